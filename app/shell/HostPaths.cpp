#include "shell/HostPaths.h"

#include <QDir>
#include <QStandardPaths>
#include <QString>

namespace ZOQ::hostpaths {

namespace {

std::filesystem::path fromQt(const QString& path)
{
    return std::filesystem::path(path.toStdString());
}

} // namespace

std::filesystem::path perUserFolder(const char* name)
{
    QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // A relative XDG_DATA_HOME is to be ignored, as the crash handler (which
    // runs before Qt) does; Qt 6.4 would take it relative to the current folder.
    if (const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
        !data.isEmpty() && QDir::isRelativePath(data) && data.startsWith(dataHome))
        data = QDir::homePath() + QStringLiteral("/.local/share") + data.mid(dataHome.size());
#endif
    if (data.isEmpty())
        return fromQt(QDir::tempPath()) / "ZOQ" / name;
    return fromQt(data) / name;
}

std::filesystem::path diagnosticsFolder()
{
    return perUserFolder("Diagnostics");
}

std::filesystem::path userPluginsFolder()
{
    return perUserFolder("Plugins");
}

std::filesystem::path pluginDataRoot()
{
    const QString overridden = qEnvironmentVariable("ZOQ_PLUGIN_DATA_DIR");
    if (!overridden.isEmpty())
        return fromQt(overridden);
    return perUserFolder("PluginData");
}

} // namespace ZOQ::hostpaths
