#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plugin/ILogger.h"
#include "pluginhost/IPluginLoaderBackend.h"

class QPluginLoader;

namespace ZOQ::plugin_host::detail {

// The backend for native plug-ins: Qt plug-in libraries whose embedded
// metadata is read during a scan, and whose code is loaded only when the host
// asks a candidate's loadFactory for its factory.
class QtPluginLoaderBackend final : public IPluginLoaderBackend {
public:
    explicit QtPluginLoaderBackend(plugin::ILogger& logger);
    // Unloads the loaded libraries, last loaded first: every factory obtained
    // from a loadFactory, and every plug-in object, must be gone by then.
    ~QtPluginLoaderBackend() override;

    QtPluginLoaderBackend(QtPluginLoaderBackend const&) = delete;
    QtPluginLoaderBackend& operator=(QtPluginLoaderBackend const&) = delete;

    std::optional<PluginManifest> parseManifest(std::vector<std::uint8_t> const& bytes) const override;
    std::optional<LibraryProbe> probeLibrary(std::filesystem::path const& path) const override;
    std::vector<PluginCandidate> discover(std::filesystem::path const& dir, EnabledFilter const& enabled) override;

    // Loads one pending library; null (and the entry emptied) when it fails,
    // null without a message when the entry is already empty.
    std::unique_ptr<plugin::IPluginFactory> loadDeferred(std::unique_ptr<QPluginLoader>& loader, std::string const& id,
                                                         std::string const& path, std::int32_t order);

private:
    struct LoadedLibrary {
        std::unique_ptr<QPluginLoader> loader;
        plugin::IPluginFactory* factory = nullptr; // lives in the library
        std::string path;
    };

    plugin::ILogger& logger_;
    std::vector<std::unique_ptr<LoadedLibrary>> loadedLibraries_;
    std::vector<std::unique_ptr<QPluginLoader>> pendingLoaders_;
};

} // namespace ZOQ::plugin_host::detail
