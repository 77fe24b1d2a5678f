#pragma once

// A private freedesktop setup for the association tests: config and data
// folders of their own holding the program's desktop file and another
// editor's, the system's MIME database, and `xdg-mime` to cross-check with.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "support/TestPaths.h"

namespace xdgtest {

inline void write(QString const& path, QByteArray const& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

struct XdgSandbox {
    QTemporaryDir dir;

    QString config() const { return dir.filePath("config"); }
    QString systemConfig() const { return dir.filePath("etc-xdg"); }
    QString data() const { return dir.filePath("data"); }
    QString systemData() const { return dir.filePath("usr-share"); }
    QString applications() const { return data() + "/applications"; }
    QString ourDesktopFile() const { return applications() + "/tarnwick.desktop"; }

    // The variables are the process's own, so that the backend and xdg-mime
    // both see them; the system's MIME database stays reachable.
    void enter()
    {
        QDir().mkpath(config());
        QDir().mkpath(systemConfig());
        QDir().mkpath(systemData() + "/applications");
        qputenv("XDG_CONFIG_HOME", config().toUtf8());
        qputenv("XDG_CONFIG_DIRS", systemConfig().toUtf8());
        qputenv("XDG_DATA_HOME", data().toUtf8());
        qputenv("XDG_DATA_DIRS", (systemData() + ":/usr/local/share:/usr/share").toUtf8());
        qunsetenv("XDG_CURRENT_DESKTOP");
        // The program's desktop file names `tarnwick`, which xdg-mime looks for on PATH.
        const QByteArray path = qgetenv("PATH");
        if (!path.startsWith(zoqtest::binaryPathBytes(":")))
            qputenv("PATH", zoqtest::binaryPathBytes(":") + path);
        reset();
    }

    // The program's desktop file installed, another editor the default of Markdown.
    void reset()
    {
        QFile::remove(config() + "/mimeapps.list");
        QDir(applications()).removeRecursively();
        QFile shipped(zoqtest::sourcePath("/resources/applications/tarnwick.desktop"));
        if (!shipped.open(QIODevice::ReadOnly))
            qFatal("no shipped desktop file");
        write(ourDesktopFile(), shipped.readAll());
        write(applications() + "/other.desktop",
              "[Desktop Entry]\nType=Application\nName=Other Editor\nName[de]=Anderer\nExec=true %F\n");
        setDefaults("text/markdown=other.desktop\n");
    }

    void setDefaults(QByteArray const& lines)
    {
        write(config() + "/mimeapps.list", "[Default Applications]\n" + lines);
    }

    // What the desktop's own tool says.
    static QString queryDefault(QString const& mimeType)
    {
        QProcess process;
        process.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), mimeType});
        if (!process.waitForFinished(30000))
            qFatal("xdg-mime did not finish");
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }
};

} // namespace xdgtest
