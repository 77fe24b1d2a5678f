/*
 * Routes every desktop open through one opener that can be replaced, defaulting to a Qt wrapper
 * created on first use. openUrlWithDesktop parses the text tolerantly, rejects invalid URLs, and
 * for a local launchable file opens the folder that holds it instead of the file.
 */
#include "editor/DesktopOpener.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QString>
#include <QUrl>

namespace ZOQ::editor {
namespace {

class QtDesktopOpener final : public IDesktopOpener {
public:
    bool openUrl(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

QtDesktopOpener& qtOpener()
{
    static QtDesktopOpener opener;
    return opener;
}

// Null means the Qt opener is in use; the pointed-to opener is not owned here.
IDesktopOpener* g_replacement = nullptr;

} // namespace

IDesktopOpener& desktopOpener()
{
    // The cast gives both branches of the conditional one type.
    return g_replacement ? *g_replacement : static_cast<IDesktopOpener&>(qtOpener());
}

IDesktopOpener* setDesktopOpener(IDesktopOpener* opener)
{
    IDesktopOpener* previous = g_replacement;
    g_replacement = opener;
    return previous;
}

bool isLaunchableFile(const QString& path)
{
    const QFileInfo info(path);
    // A launcher suffix matches in any case, such as "app.DESKTOP", whether or not the file is
    // executable.
    if (info.suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) == 0)
        return true;
    return info.isFile() && info.isExecutable();
}

bool openUrlWithDesktop(std::string_view url)
{
    const QUrl parsed(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size())), QUrl::TolerantMode);
    if (!parsed.isValid())
        return false;
    if (parsed.isLocalFile()) {
        const QString path = parsed.toLocalFile();
        if (isLaunchableFile(path))
            return desktopOpener().openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
    }
    return desktopOpener().openUrl(parsed);
}

} // namespace ZOQ::editor
