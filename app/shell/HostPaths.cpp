/*
 * Builds per-user folder paths under Qt's application-local data location. When none exists, the
 * temporary folder plus "ZOQ" is used instead. The plug-in data root can be redirected with an
 * environment variable.
 */
#include "shell/HostPaths.h"

#include <QDir>
#include <QStandardPaths>
#include <QString>

namespace ZOQ::hostpaths {

namespace {

std::filesystem::path fromQt(const QString& path)
{
    // Converted through toStdString, that is as UTF-8 text.
    return std::filesystem::path(path.toStdString());
}

} // namespace

std::filesystem::path perUserFolder(const char* name)
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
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
