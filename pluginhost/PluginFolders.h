#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ZOQ::plugin_host {

// The folders the main window hands to discoverPlugins, in order: the
// pluginDir override alone when it is set and non-empty; otherwise the
// resource directory's "Plugins", the per-user plug-ins folder and each
// non-empty colon-separated entry of pluginPath.
std::vector<std::filesystem::path> pluginFolders(std::filesystem::path const& resourceDir,
                                                 std::filesystem::path const& userPluginsDir,
                                                 std::optional<std::string> const& pluginDir,
                                                 std::optional<std::string> const& pluginPath);

// The same, reading ZOQ_PLUGIN_DIR and ZOQ_PLUGIN_PATH from the environment.
std::vector<std::filesystem::path> pluginFoldersFromEnvironment(std::filesystem::path const& resourceDir,
                                                                std::filesystem::path const& userPluginsDir);

// The per-user plug-ins folder: "Plugins" in the application data location.
std::filesystem::path userPluginsDirectory();

} // namespace ZOQ::plugin_host
