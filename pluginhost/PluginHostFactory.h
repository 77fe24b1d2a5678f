#pragma once

#include <memory>

#include "pluginhost/IPluginHost.h"
#include "pluginhost/PluginHostServices.h"

namespace ZOQ::plugin_host {

class PluginHostFactory {
public:
    // Null, without a message, unless editor, logger and the menu, dock and
    // document tab bridges are all set.
    static std::unique_ptr<IPluginHost> create(PluginHostServices services);
};

} // namespace ZOQ::plugin_host
