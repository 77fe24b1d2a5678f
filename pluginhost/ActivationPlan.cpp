/*
 * Orders plug-in activation from each plug-in's own state and its list of required ids. The ids
 * are first mapped to positions, with later repeats marked duplicate, and turned into requirement
 * edges. Components then finds requirement cycles. A memoized decide() walks the edges to settle,
 * per plug-in, whether it is usable and, if not, which requirement blocks it. Kahn's algorithm
 * then emits the usable plug-ins so that each comes after everything it requires, choosing the
 * lowest (order, id) whenever several are ready.
 */
#include "pluginhost/ActivationPlan.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>

#include "pluginhost/PluginMetadata.h"

namespace ZOQ::plugin_host::detail {

namespace {

// Marks a node not yet visited, a component not yet assigned, and an id that names no plug-in.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// Tarjan's strongly connected components; the result maps a node to the
// number of its component.
class Components {
public:
    // Runs the whole analysis at construction, starting a search from every node no earlier search
    // reached, so each node is visited exactly once.
    explicit Components(std::vector<std::vector<std::size_t>> const& edges)
        : edges_(edges)
        , visit_(edges.size(), kNone)
        , low_(edges.size(), 0)
        , onStack_(edges.size(), false)
        , component_(edges.size(), kNone)
    {
        for (std::size_t node = 0; node < edges_.size(); ++node) {
            if (visit_[node] == kNone)
                strongConnect(node);
        }
    }

    std::size_t of(std::size_t node) const { return component_[node]; }
    std::size_t sizeOf(std::size_t component) const { return sizes_[component]; }

private:
    // Recursive: requirement chains of plug-ins are short.
    void strongConnect(std::size_t node)
    {
        // The visit number and the low-link start equal; the low-link then drops to the smallest
        // visit number reachable back through nodes still on the stack.
        visit_[node] = low_[node] = counter_++;
        stack_.push_back(node);
        onStack_[node] = true;
        for (std::size_t next : edges_[node]) {
            if (visit_[next] == kNone) {
                strongConnect(next);
                low_[node] = std::min(low_[node], low_[next]);
            } else if (onStack_[next]) {
                low_[node] = std::min(low_[node], visit_[next]);
            }
        }
        // Only a component's root keeps its low-link equal to its visit number; any other node
        // stays on the stack for an ancestor to collect.
        if (low_[node] != visit_[node])
            return;
        // Numbers are given as components finish, so a component is numbered only after every
        // component it can reach.
        std::size_t const number = sizes_.size();
        sizes_.push_back(0);
        std::size_t member = kNone;
        do {
            member = stack_.back();
            stack_.pop_back();
            onStack_[member] = false;
            component_[member] = number;
            ++sizes_[number];
        } while (member != node);
    }

    std::vector<std::vector<std::size_t>> const& edges_;
    std::vector<std::size_t> visit_;
    std::vector<std::size_t> low_;
    std::vector<bool> onStack_;
    std::vector<std::size_t> component_;
    std::vector<std::size_t> sizes_;
    std::vector<std::size_t> stack_;
    std::size_t counter_ = 0;
};

struct Decision {
    bool usable = false;
    std::optional<ActivationBlock> block;
};

} // namespace

ActivationPlan planActivation(std::vector<PluginNode> const& nodes)
{
    std::size_t const count = nodes.size();

    // Only the first node with an id enters the index, so requirements always resolve to that node
    // and later copies receive no edges.
    std::unordered_map<std::string, std::size_t> index;
    std::vector<bool> duplicate(count, false);
    for (std::size_t i = 0; i < count; ++i) {
        if (!index.emplace(nodes[i].id, i).second)
            duplicate[i] = true;
    }
    auto positionOf = [&index](std::string const& id) {
        auto const it = index.find(id);
        return it == index.end() ? kNone : it->second;
    };

    // Edges run from a plug-in to what it requires. Ids with no plug-in get no edge and become
    // NotInstalled in decide(). Repeated requirements collapse, so pending counts distinct
    // targets.
    std::vector<std::vector<std::size_t>> edges(count);
    for (std::size_t i = 0; i < count; ++i) {
        for (std::string const& required : nodes[i].requires_) {
            std::size_t const target = positionOf(required);
            if (target != kNone && std::find(edges[i].begin(), edges[i].end(), target) == edges[i].end())
                edges[i].push_back(target);
        }
    }

    Components const components(edges);
    std::vector<bool> onCycle(count, false);
    for (std::size_t i = 0; i < count; ++i) {
        // A lone node counts as a cycle only when it requires itself.
        onCycle[i] = components.sizeOf(components.of(i)) >= 2
                     || std::find(edges[i].begin(), edges[i].end(), i) != edges[i].end();
    }

    std::vector<std::optional<Decision>> decisions(count);
    // Only requirements of nodes off every cycle are followed, so this ends.
    auto decide = [&](auto& self, std::size_t i) -> Decision const& {
        if (decisions[i])
            return *decisions[i];
        Decision decision;
        PluginNode const& node = nodes[i];
        // Duplicates end not usable and with no block, so they never appear in blocked or in
        // order.
        if (duplicate[i]) {
            // not usable, no reason
        } else if (onCycle[i]) {
            // A strongly connected node always has a requirement inside its component, so the
            // block names the first one; for example, A requires B and B requires A gives A the
            // block DependencyCycle with "B".
            if (node.state == PluginNodeState::Available) {
                for (std::string const& required : node.requires_) {
                    std::size_t const target = positionOf(required);
                    if (target != kNone && components.of(target) == components.of(i)) {
                        decision.block = ActivationBlock{BlockReason::DependencyCycle, required};
                        break;
                    }
                }
            }
        } else if (node.state == PluginNodeState::Available) {
            decision.usable = true;
            for (std::string const& required : node.requires_) {
                std::size_t const target = positionOf(required);
                if (target == kNone) {
                    decision.block = ActivationBlock{BlockReason::NotInstalled, required};
                } else if (!self(self, target).usable) {
                    // Example: X requires Y. If Y is Disabled, X gets RequirementDisabled. If Y is
                    // Unavailable, or is Available but itself blocked, X gets
                    // RequirementNotLoaded.
                    BlockReason reason = BlockReason::RequirementNotLoaded;
                    if (!onCycle[target] && nodes[target].state == PluginNodeState::Disabled)
                        reason = BlockReason::RequirementDisabled;
                    decision.block = ActivationBlock{reason, required};
                }
                if (decision.block) {
                    decision.usable = false;
                    break;
                }
            }
        }
        decisions[i] = std::move(decision);
        return *decisions[i];
    };

    ActivationPlan plan;
    for (std::size_t i = 0; i < count; ++i) {
        Decision const& decision = decide(decide, i);
        // Plug-ins that are Disabled or Unavailable are left out of blocked, even when decide()
        // found nothing usable about them.
        if (!decision.usable && decision.block && nodes[i].state == PluginNodeState::Available)
            plan.blocked.emplace(nodes[i].id, *decision.block);
    }

    // A usable node's targets are all usable, and usable nodes are off every cycle, so every
    // pending count reaches zero and every usable node is emitted.
    std::vector<std::size_t> pending(count, 0);
    std::vector<std::vector<std::size_t>> dependants(count);
    auto readyLess = [&nodes](std::size_t a, std::size_t b) {
        return metadata::lessByOrderThenId(nodes[a].order, nodes[a].id, nodes[b].order, nodes[b].id);
    };
    // Example: B (order 2000) and C (order 500) require nothing, and A requires B. The order is
    // then C, B, A.
    std::set<std::size_t, decltype(readyLess)> ready(readyLess);
    for (std::size_t i = 0; i < count; ++i) {
        if (!decisions[i]->usable)
            continue;
        pending[i] = edges[i].size();
        for (std::size_t target : edges[i])
            dependants[target].push_back(i);
        if (pending[i] == 0)
            ready.insert(i);
    }
    while (!ready.empty()) {
        std::size_t const next = *ready.begin();
        ready.erase(ready.begin());
        plan.order.push_back(nodes[next].id);
        for (std::size_t dependant : dependants[next]) {
            if (--pending[dependant] == 0)
                ready.insert(dependant);
        }
    }
    return plan;
}

} // namespace ZOQ::plugin_host::detail
