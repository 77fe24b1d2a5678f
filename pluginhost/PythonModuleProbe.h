#pragma once

#include <filesystem>
#include <optional>

#include "pluginhost/PluginManifest.h"

namespace ZOQ::plugin_host::detail {

// Whether a Python module file is a plug-in entry: no result unless it is a
// regular file of at most 4 MiB that can be read whole; otherwise a probe
// (empty id, versions 0) that is valid exactly when a line starts, without
// indentation, with "def", blanks or tabs, "register", optional blanks or
// tabs and "(". The Python loader backend answers probeLibrary with this.
std::optional<LibraryProbe> probePythonModule(std::filesystem::path const& path);

} // namespace ZOQ::plugin_host::detail
