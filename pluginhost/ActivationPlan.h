#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ZOQ::plugin_host::detail {

// What the host knows about a plug-in itself, before its requirements count.
enum class PluginNodeState : std::int32_t {
    Available,   // nothing about the plug-in itself prevents activation
    Disabled,    // compatible but not enabled
    Unavailable, // incompatible, or it failed
};

// Why a plug-in that could be activated on its own is left out. The numbers
// are stored in DiscoveredPluginInfo::blockReason (0 for none) and read by
// the Plugins settings page; 3 is not used.
enum class BlockReason : std::int32_t {
    NotInstalled = 1,         // a required id names no plug-in
    RequirementDisabled = 2,  // the required plug-in is disabled
    RequirementNotLoaded = 4, // the required plug-in cannot be activated otherwise
    DependencyCycle = 5,      // the plug-in lies on a requirement cycle
};

struct PluginNode {
    std::string id;
    std::int32_t order = 1000;
    std::vector<std::string> requires_; // "requires" is a keyword
    PluginNodeState state = PluginNodeState::Available;
};

struct ActivationBlock {
    BlockReason reason = BlockReason::NotInstalled;
    std::string requirement; // as written in the plug-in's requires
};

struct ActivationPlan {
    std::vector<std::string> order; // first to last
    std::map<std::string, ActivationBlock> blocked;
};

// Pure: the ids to activate, each after everything it requires, the lowest
// (order, id) first among those ready; and why the other available plug-ins
// are left out. Of several nodes with one id only the first counts.
ActivationPlan planActivation(std::vector<PluginNode> const& nodes);

} // namespace ZOQ::plugin_host::detail
