// The host's package operations: installing, updating and removing plug-in
// packages, carried out by PluginPackages over the host's own state.
#include "pluginhost/LibzipArchiveExtractor.h"
#include "pluginhost/PluginHost.h"
#include "pluginhost/PluginPackages.h"

namespace ZOQ::plugin_host::detail {

void PluginHost::setArchiveExtractor(std::unique_ptr<IArchiveExtractor> extractor)
{
    archiveExtractor_ = std::move(extractor);
}

PluginPackages PluginHost::packages()
{
    ensureBackend(); // the removal check probes libraries
    if (!archiveExtractor_)
        archiveExtractor_ = std::make_unique<LibzipArchiveExtractor>();
    return PluginPackages({*services_.logger, services_.userPluginsDir, services_.pythonVenvRoot,
                           archiveExtractor_.get(), nativeBackend_.get(), discovered_, *this});
}

PluginInstallResult PluginHost::installPlugin(std::filesystem::path const& packagePath)
{
    return packages().installPlugin(packagePath);
}

PluginPackageInfo PluginHost::inspectPackage(std::filesystem::path const& packagePath) const
{
    // Inspection changes nothing of the host; the access record wants it whole.
    return const_cast<PluginHost*>(this)->packages().inspectPackage(packagePath);
}

void PluginHost::requestUninstall(std::string_view id)
{
    packages().requestUninstall(id);
}

void PluginHost::cancelUninstall(std::string_view id)
{
    packages().cancelUninstall(id);
}

int PluginHost::processPendingUninstalls()
{
    return packages().processPendingUninstalls();
}

int PluginHost::processPendingInstalls()
{
    return packages().processPendingInstalls();
}

std::filesystem::path PluginHost::stagingRoot() const
{
    return stagingRootFor(services_.userPluginsDir);
}

} // namespace ZOQ::plugin_host::detail
