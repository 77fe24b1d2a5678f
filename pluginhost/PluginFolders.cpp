/*
 * Builds the ordered list of folders to search for plug-ins from a resource directory, a per-user
 * folder and two optional strings, and locates the per-user folder under Qt's application data
 * location. pluginFoldersFromEnvironment reads the two variables and passes them to pluginFolders,
 * which does the ordering and splitting.
 */
#include "pluginhost/PluginFolders.h"

#include <QByteArray>
#include <QStandardPaths>
#include <QString>

namespace ZOQ::plugin_host {

namespace {

// Returns nullopt only when the variable is unset, so a variable set to an empty string yields an
// empty string; pluginFolders then treats an empty ZOQ_PLUGIN_DIR as absent.
std::optional<std::string> environment(char const* name)
{
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qEnvironmentVariable(name).toStdString();
}

} // namespace

std::vector<std::filesystem::path> pluginFolders(std::filesystem::path const& resourceDir,
                                                 std::filesystem::path const& userPluginsDir,
                                                 std::optional<std::string> const& pluginDir,
                                                 std::optional<std::string> const& pluginPath)
{
    if (pluginDir && !pluginDir->empty())
        return {std::filesystem::path(*pluginDir)};
    std::vector<std::filesystem::path> folders;
    if (!resourceDir.empty())
        folders.push_back(resourceDir / "Plugins");
    if (!userPluginsDir.empty())
        folders.push_back(userPluginsDir);
    if (pluginPath) {
        std::size_t start = 0;
        // The loop runs one step past the last colon so that the final entry is read. For example,
        // "a::b:" yields "a" and "b", because end > start skips the empty pieces between and after
        // the colons.
        while (start <= pluginPath->size()) {
            std::size_t end = pluginPath->find(':', start);
            if (end == std::string::npos)
                end = pluginPath->size();
            if (end > start)
                folders.emplace_back(pluginPath->substr(start, end - start));
            start = end + 1;
        }
    }
    return folders;
}

std::vector<std::filesystem::path> pluginFoldersFromEnvironment(std::filesystem::path const& resourceDir,
                                                                std::filesystem::path const& userPluginsDir)
{
    return pluginFolders(resourceDir, userPluginsDir, environment("ZOQ_PLUGIN_DIR"), environment("ZOQ_PLUGIN_PATH"));
}

std::filesystem::path userPluginsDirectory()
{
    QString const data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // An empty location gives an empty path, which pluginFolders leaves out of the list.
    if (data.isEmpty())
        return {};
    return std::filesystem::path(data.toStdString()) / "Plugins";
}

} // namespace ZOQ::plugin_host
