/*
 * Gives each accepted panel a fresh id from a counter, records it as live and passes the
 * descriptor and factory on to the bridge. Visibility changes and queries reach the bridge only
 * for live ids. Releasing a token drops the id and tells the bridge once.
 */
#include "pluginhost/DockRegistry.h"

#include <utility>

#include "pluginhost/SingleQuoted.h"

namespace ZOQ::plugin_host::detail {

DockRegistry::DockRegistry(plugin::ILogger& logger, IDockBridge& bridge)
    : logger_(logger)
    , bridge_(bridge)
{
}

// Live panels are forgotten without telling the bridge.
DockRegistry::~DockRegistry() = default;

plugin::DockPanelToken DockRegistry::addPanel(plugin::DockPanelDescriptor descriptor,
                                              std::unique_ptr<plugin::IDockPanelFactory> factory)
{
    return add(std::move(descriptor), std::move(factory), false);
}

plugin::DockPanelToken DockRegistry::addPanelMadeWhenShown(plugin::DockPanelDescriptor descriptor,
                                                           std::unique_ptr<plugin::IDockPanelFactory> factory)
{
    return add(std::move(descriptor), std::move(factory), true);
}

plugin::DockPanelToken DockRegistry::add(plugin::DockPanelDescriptor descriptor,
                                         std::unique_ptr<plugin::IDockPanelFactory> factory, bool madeWhenShown)
{
    // Rejected panels get an empty token and reach neither the live set nor the bridge.
    if (descriptor.id.empty()) {
        logger_.log(plugin::LogLevel::Error, "DockRegistry: empty panel id; ignoring.");
        return {};
    }
    if (!factory) {
        logger_.log(plugin::LogLevel::Error,
                    "DockRegistry: null factory for panel " + singleQuoted(descriptor.id) + "; ignoring.");
        return {};
    }
    // Several panels may share a descriptor id; each gets its own panel id.
    std::uint64_t const panelId = nextPanelId_.fetch_add(1);
    // The id is marked live before the bridge call, so a bridge that asks about the panel during
    // the call already sees it as live.
    livePanels_.insert(panelId);
    if (madeWhenShown)
        bridge_.onDockPanelAddedMadeWhenShown(panelId, descriptor, std::move(factory));
    else
        bridge_.onDockPanelAdded(panelId, descriptor, std::move(factory));
    return plugin::DockPanelToken(this, panelId);
}

void DockRegistry::setPanelVisible(std::uint64_t panelId, bool visible)
{
    if (!isLive(panelId))
        return;
    bridge_.onDockPanelVisibilityChanged(panelId, visible);
}

bool DockRegistry::isPanelVisible(std::uint64_t panelId) const
{
    return isLive(panelId) && bridge_.isDockPanelVisible(panelId);
}

void DockRegistry::releaseToken(std::uint64_t panelId)
{
    // An unknown id, or a second release of the same id, erases nothing and so never reaches the
    // bridge.
    if (livePanels_.erase(panelId) == 0)
        return;
    bridge_.onDockPanelRemoved(panelId);
}

bool DockRegistry::isLive(std::uint64_t panelId) const
{
    // Id 0 is never handed out, so it is rejected before the set is searched.
    return panelId != 0 && livePanels_.count(panelId) != 0;
}

} // namespace ZOQ::plugin_host::detail
