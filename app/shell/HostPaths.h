#pragma once

#include <filesystem>

// The per-user folders the window hands to the crash handler's triage, the
// plug-in host and the plug-in start. None of them is created here.
namespace ZOQ::hostpaths {

// The application-local data location followed by `name`; the temporary
// folder followed by "ZOQ" and `name` when the platform has no such location.
std::filesystem::path perUserFolder(const char* name);

std::filesystem::path diagnosticsFolder();
std::filesystem::path userPluginsFolder();
// ZOQ_PLUGIN_DATA_DIR when set and not empty, else the per-user "PluginData".
std::filesystem::path pluginDataRoot();

} // namespace ZOQ::hostpaths
