/*
 * Maps a preview-scheme address to a canonical local file inside the served folder, resolving dot
 * segments and symlinks first, so a request can only reach files that exist under that folder.
 */
#include "plugins/Kestrelune/panel/PreviewWebView.h"

#include <QDir>
#include <QFileInfo>

namespace ZOQ::htmlpreview {

QString servedLocalPath(const ServedDocument& served, const QUrl& url)
{
    if (url.scheme() != QLatin1String(kPreviewScheme) || served.root.isEmpty())
        return {};
    const QString local = QDir::cleanPath(served.root + QLatin1Char('/') + url.path(QUrl::FullyDecoded));
    const QString canonical = QFileInfo(local).canonicalFilePath();
    if (canonical.isEmpty())
        return {};
    const QString prefix = served.root.endsWith(QLatin1Char('/')) ? served.root : served.root + QLatin1Char('/');
    // Comparing against the root plus a slash keeps a sibling such as "/site-old" from passing as
    // "/site"; the root itself is let through.
    if (canonical != served.root && !canonical.startsWith(prefix))
        return {};
    return canonical;
}

} // namespace ZOQ::htmlpreview
