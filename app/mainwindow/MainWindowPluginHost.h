#pragma once

#include <functional>
#include <memory>

#include "pluginhost/IPluginHost.h"
#include "pluginhost/PluginHostServices.h"

namespace ZOQ {

class MainWindow;

// Makes the window's plug-in host from the filled services record, at its
// place in the construction. The program leaves it empty and gets the host of
// PluginHostFactory; tests wrap or replace that host. May return null (no
// plug-ins this run).
using PluginHostMaker = std::function<std::unique_ptr<plugin_host::IPluginHost>(
    MainWindow& window, plugin_host::PluginHostServices services)>;

} // namespace ZOQ
