#pragma once

#include "plugin/PluginInfo.h"

namespace ZOQ::plugin {

class IPluginContext;

// The plug-in object. info() must not need the context; initialize() registers
// everything and keeps the tokens; shutdown() releases them before the host's
// services go away.
class IPlugin {
public:
    virtual ~IPlugin() = default;
    virtual PluginInfo info() const = 0;
    virtual bool initialize(IPluginContext& context) = 0;
    virtual void shutdown() = 0;
};

} // namespace ZOQ::plugin
