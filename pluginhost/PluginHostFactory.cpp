/*
 * Creates a PluginHost only when its required services are present, and returns null otherwise.
 */
#include "pluginhost/PluginHostFactory.h"

#include <utility>

#include "pluginhost/PluginHost.h"

namespace ZOQ::plugin_host {

std::unique_ptr<IPluginHost> PluginHostFactory::create(PluginHostServices services)
{
    // PluginHost dereferences all five without checks.
    if (!services.editor || !services.logger || !services.menuBridge || !services.dockBridge
        || !services.documentTabBridge)
        return nullptr;
    return std::make_unique<detail::PluginHost>(std::move(services));
}

} // namespace ZOQ::plugin_host
