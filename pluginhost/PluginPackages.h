#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/ILogger.h"
#include "pluginhost/DiscoveredPluginInfo.h"
#include "pluginhost/IArchiveExtractor.h"
#include "pluginhost/IPluginLoaderBackend.h"
#include "pluginhost/PluginPackageTypes.h"

namespace ZOQ::plugin_host::detail {

class PluginHost;

// What the package operations borrow from the plug-in host for one call.
struct PackageHostAccess {
    plugin::ILogger& logger;
    std::filesystem::path userPluginsDir;          // empty: installation unavailable
    std::filesystem::path pythonVenvRoot;          // may be empty
    IArchiveExtractor const* extractor;            // null: unavailable
    IPluginLoaderBackend const* nativeBackend;     // null: unavailable
    std::vector<DiscoveredPluginInfo>& discovered; // the host's list, changed in place
    PluginHost& host;                              // enabling, plan states, pending lists
};

// Installing, updating and removing plug-in packages. Nothing is loaded or
// unloaded: every change takes effect at the next start, where the host runs
// processPendingUninstalls and then processPendingInstalls before discovery.
class PluginPackages {
public:
    explicit PluginPackages(PackageHostAccess access);

    PluginPackageInfo inspectPackage(std::filesystem::path const& packagePath) const;
    PluginInstallResult installPlugin(std::filesystem::path const& packagePath);
    void requestUninstall(std::string_view id);
    void cancelUninstall(std::string_view id);
    int processPendingUninstalls();
    int processPendingInstalls();
    // Beside the per-user plug-ins folder: one folder per staged update.
    std::filesystem::path stagingRoot() const;

private:
    // The per-user plug-ins folder once an interrupted replacement in it has
    // been undone; empty when none is configured.
    std::filesystem::path userDirAfterRecovery() const;
    // Removes every folder of its own that holds the plug-in; true when none
    // is left (also when there was none).
    bool removeInstalled(std::filesystem::path const& userDir, std::string const& id);
    void removeVenv(std::string const& id);

    PackageHostAccess access_;
};

// The parent of the per-user plug-ins folder joined with "PluginStaging".
std::filesystem::path stagingRootFor(std::filesystem::path const& userPluginsDir);

// Puts source in place of target so that one of the two versions is always
// there: the new files are first brought beside the target, the old folder is
// moved aside, the new one renamed in, and the old one removed only then (or
// put back when that fails). Returns the system's error text, empty on success.
std::string moveStagedFolder(std::filesystem::path const& source, std::filesystem::path const& target);

// After an interrupted moveStagedFolder: puts an old version that was moved
// aside back when its new version never arrived, and removes the leftovers.
void recoverInterruptedMoves(std::filesystem::path const& folder);

} // namespace ZOQ::plugin_host::detail
