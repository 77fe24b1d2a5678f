// libFuzzer target for the HTML preview's page scheme: a previewed page asks
// for any address it likes, and the local file it is given must lie inside
// the document's folder, whatever dots, encodings and links the address holds.

#include "plugins/Kestrelune/panel/HtmlPreviewPanel.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// outside/secret.txt beside site/, which holds a file, a folder and a link out.
struct Tree {
    QTemporaryDir dir;
    ZOQ::htmlpreview::ServedDocument served;
    Tree()
    {
        QDir().mkpath(dir.filePath("site/sub"));
        QDir().mkpath(dir.filePath("outside"));
        for (const char* name : {"site/page.html", "site/sub/index.html", "outside/secret.txt"}) {
            QFile file(dir.filePath(QLatin1String(name)));
            if (file.open(QIODevice::WriteOnly))
                file.write("x");
        }
        QFile::link(dir.filePath("outside/secret.txt"), dir.filePath("site/out.txt"));
        QFile::link(dir.filePath("outside"), dir.filePath("site/outdir"));
        served.root = QDir(dir.filePath("site")).canonicalPath();
        served.textPath = QStringLiteral("/page.html");
    }
};

void check(const Tree& tree, const QUrl& url)
{
    const QString local = ZOQ::htmlpreview::servedLocalPath(tree.served, url);
    if (!local.isEmpty() && local != tree.served.root && !local.startsWith(tree.served.root + QLatin1Char('/')))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Tree tree;
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    check(tree, QUrl(QStringLiteral("zoq-preview://doc/") + QString::fromUtf8(input), QUrl::TolerantMode));
    check(tree, QUrl::fromEncoded("zoq-preview://doc/" + input));
    QUrl direct(QStringLiteral("zoq-preview://doc/"));
    direct.setPath(QString::fromUtf8(input), QUrl::DecodedMode);
    check(tree, direct);
    return 0;
}
