#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "pluginhost/PluginManifest.h"

namespace ZOQ::plugin_host::detail {

// Answers whether the plug-in with this id may be loaded.
using EnabledFilter = std::function<bool(std::string_view)>;

// How the host reaches one kind of plug-in (native libraries, Python folders)
// without opening plug-in files itself.
class IPluginLoaderBackend {
public:
    virtual ~IPluginLoaderBackend() = default;
    // The bytes of a plugin.json; nothing for malformed JSON or a non-object.
    virtual std::optional<PluginManifest> parseManifest(std::vector<std::uint8_t> const& bytes) const = 0;
    // Nothing when the path is not a readable plug-in file of this backend's kind.
    virtual std::optional<LibraryProbe> probeLibrary(std::filesystem::path const& path) const = 0;
    // Plug-ins in dir and its immediate subfolders, sorted by (order, id); an
    // empty filter counts every plug-in as enabled.
    virtual std::vector<PluginCandidate> discover(std::filesystem::path const& dir, EnabledFilter const& enabled) = 0;
};

} // namespace ZOQ::plugin_host::detail
