#pragma once

#include <functional>
#include <memory>
#include <typeindex>

namespace ZOQ {

class MainWindow;

// What the main window drives of the plug-in host: events out and the
// shutdown of every plug-in. The operations carry the names of the host's own
// interface, so the full host slots in behind an adapter once the window
// creates it from its services record.
class IMainWindowPluginHost {
public:
    virtual ~IMainWindowPluginHost() = default;

    virtual void shutdownAll() = 0;
    virtual void publishRaw(std::type_index type, void const* event) = 0;
};

// Makes the window's plug-in host during construction, after the services
// exist; may return null (no plug-ins this run).
using PluginHostMaker = std::function<std::unique_ptr<IMainWindowPluginHost>(MainWindow& window)>;

} // namespace ZOQ
