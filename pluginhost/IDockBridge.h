#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "plugin/IDockRegistry.h"

namespace ZOQ::plugin_host {

// The main window's side of the dock registry: it makes and owns the dock
// widgets and the panels in them.
class IDockBridge {
public:
    virtual ~IDockBridge() = default;
    // Creates the panel through the factory at once and docks its widget in
    // the descriptor's area (hidden unless initially visible), with a toggle
    // in the Window menu. Logs a null factory, panel or widget.
    virtual void onDockPanelAdded(std::uint64_t panelId, plugin::DockPanelDescriptor const& descriptor,
                                  std::unique_ptr<plugin::IDockPanelFactory> factory) = 0;
    // The same, but a panel not initially visible is made when its dock is
    // first shown; a bridge that cannot wait makes it at once.
    virtual void onDockPanelAddedMadeWhenShown(std::uint64_t panelId, plugin::DockPanelDescriptor const& descriptor,
                                               std::unique_ptr<plugin::IDockPanelFactory> factory)
    {
        onDockPanelAdded(panelId, descriptor, std::move(factory));
    }
    // Removes and destroys the dock widget and the panel.
    virtual void onDockPanelRemoved(std::uint64_t panelId) = 0;
    virtual void onDockPanelVisibilityChanged(std::uint64_t panelId, bool visible) = 0;
    virtual bool isDockPanelVisible(std::uint64_t panelId) const = 0;
};

} // namespace ZOQ::plugin_host
