/*
 * Declares the dock panel registry. Plug-ins add panels through the public interface and get a
 * token whose release removes the panel. Every call for a panel id is checked against the live set
 * before it is forwarded to the bridge.
 */
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <unordered_set>

#include "plugin/IDockRegistry.h"
#include "plugin/ILogger.h"
#include "plugin/ITokenSink.h"
#include "pluginhost/IDockBridge.h"

namespace ZOQ::plugin_host::detail {

// Keeps the ids of the plug-ins' dock panels; the bridge makes and owns the
// panels. Panel ids and token ids are the same numbers.
class DockRegistry final : public plugin::IDockRegistry, public plugin::detail::ITokenSink {
public:
    DockRegistry(plugin::ILogger& logger, IDockBridge& bridge);
    ~DockRegistry() override;
    DockRegistry(DockRegistry const&) = delete;
    DockRegistry& operator=(DockRegistry const&) = delete;

    plugin::DockPanelToken addPanel(plugin::DockPanelDescriptor descriptor,
                                    std::unique_ptr<plugin::IDockPanelFactory> factory) override;
    plugin::DockPanelToken addPanelMadeWhenShown(plugin::DockPanelDescriptor descriptor,
                                                 std::unique_ptr<plugin::IDockPanelFactory> factory) override;
    void setPanelVisible(std::uint64_t panelId, bool visible) override;
    bool isPanelVisible(std::uint64_t panelId) const override;

    void releaseToken(std::uint64_t panelId) override;

private:
    bool isLive(std::uint64_t panelId) const;
    // Shared by both add methods: madeWhenShown only selects which bridge notification receives
    // the factory.
    plugin::DockPanelToken add(plugin::DockPanelDescriptor descriptor,
                               std::unique_ptr<plugin::IDockPanelFactory> factory, bool madeWhenShown);

    plugin::ILogger& logger_;
    IDockBridge& bridge_;
    // Starts at 1 so that no panel receives id 0.
    std::atomic<std::uint64_t> nextPanelId_{1};
    // Ids added and not yet released; this set alone decides whether a call for an id reaches the
    // bridge.
    std::unordered_set<std::uint64_t> livePanels_;
};

} // namespace ZOQ::plugin_host::detail
