/*
 * Collects context menu items from every registered provider. Each provider's items form one
 * group, and groups are separated by a default-constructed item. Each action is wrapped so that a
 * throw is logged with the item's title instead of escaping to the caller that runs it later.
 */
#include "pluginhost/ContextMenuRegistry.h"

#include <string>
#include <utility>

#include "pluginhost/PluginCallGuard.h"
#include "pluginhost/SingleQuoted.h"

namespace ZOQ::plugin_host::detail {

namespace {
// The entry's action, logged instead of thrown on when it fails.
std::function<void()> guardedAction(plugin::ILogger& logger, std::string title, std::function<void()> action)
{
    // An empty action is returned as is, so the item still has no action rather than a wrapper
    // around nothing.
    if (!action)
        return action;
    // The wrapper owns its title and action but holds the logger by reference, so the logger must
    // outlive every action handed out.
    return [&logger, title = std::move(title), action = std::move(action)] {
        callPluginCode(
            logger, [&] { return "ContextMenuRegistry: action " + singleQuoted(title); }, "ignoring it.", action);
    };
}
} // namespace

ContextMenuRegistry::ContextMenuRegistry(plugin::ILogger& logger)
    : logger_(logger)
{
}

ContextMenuRegistry::~ContextMenuRegistry() = default;

plugin::ContextMenuProviderToken ContextMenuRegistry::registerProvider(plugin::IContextMenuProvider& provider)
{
    return plugin::ContextMenuProviderToken(this, providers_.add(provider));
}

void ContextMenuRegistry::releaseToken(std::uint64_t tokenId)
{
    providers_.remove(tokenId);
}

std::vector<plugin::ContextMenuItem> ContextMenuRegistry::gather(plugin::ContextMenuRequest const& request) const
{
    std::vector<plugin::ContextMenuItem> result;
    // Providers may withdraw themselves or others while they answer.
    for (auto const& entry : providers_.snapshot()) {
        if (entry.provider == nullptr || !providers_.contains(entry.tokenId))
            continue;
        std::vector<plugin::ContextMenuItem> items;
        callPluginCode(
            logger_, [&] { return describeProvider("ContextMenuRegistry", entry.tokenId, typeid(*entry.provider)); },
            "skipping its entries.", [&] { items = entry.provider->contextMenuItems(request); });
        if (items.empty())
            continue;
        // Example: providers giving 2, 0 and 3 items yield 2 items, one separator and 3 items, six
        // entries in all. An empty group adds no separator, and no separator ever leads the list.
        if (!result.empty())
            result.push_back(plugin::ContextMenuItem{});
        for (auto& item : items) {
            // The title is copied before item.title is moved into the result, because the wrapper
            // needs its own copy for the log message.
            std::string title = item.title;
            result.push_back(plugin::ContextMenuItem{std::move(item.title),
                                                     guardedAction(logger_, std::move(title), std::move(item.action))});
        }
    }
    return result;
}

} // namespace ZOQ::plugin_host::detail
