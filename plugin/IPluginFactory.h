#pragma once

#include <memory>

#include <QtPlugin>

#include "plugin/IPlugin.h"

// Qt interface id under which every native plug-in's factory is declared.
#define ZOQ_PLUGIN_FACTORY_IID "org.zoq.IPluginFactory/1"

namespace ZOQ::plugin {

// Entry of a plug-in file. In a plug-in the factory is a QObject at global
// scope that also derives from this interface; create() returns a fresh object
// on each call, and null is a failure the host reports.
class IPluginFactory {
public:
    virtual ~IPluginFactory() = default;
    virtual std::unique_ptr<IPlugin> create() = 0;
};

} // namespace ZOQ::plugin

Q_DECLARE_INTERFACE(ZOQ::plugin::IPluginFactory, ZOQ_PLUGIN_FACTORY_IID)
