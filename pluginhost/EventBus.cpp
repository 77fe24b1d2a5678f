/*
 * Keeps the handlers of each event type, each with an id from a counter that also serves as its
 * token id. A second map from id to type lets a release find the right list. Publishing calls a
 * copy of the type's list, in subscription order.
 */
#include "pluginhost/EventBus.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace ZOQ::plugin_host::detail {

std::size_t TypeNameHash::operator()(std::type_index type) const noexcept
{
    // Hashes the type's name rather than the type_index, so distinct type_index values with the
    // same name land in the same bucket, where TypeNameEqual treats them as equal.
    return std::hash<std::string_view>{}(std::string_view(type.name()));
}

bool TypeNameEqual::operator()(std::type_index a, std::type_index b) const noexcept
{
    // Identical type_index values match at once; otherwise the names are compared byte by byte,
    // consistent with the hash.
    return a == b || std::strcmp(a.name(), b.name()) == 0;
}

plugin::SubscriptionToken EventBus::subscribeRaw(std::type_index type, std::function<void(void const*)> handler)
{
    if (!handler)
        return {};
    std::uint64_t const id = nextId_.fetch_add(1);
    // operator[] creates the type's list on its first subscription.
    handlers_[type].push_back(Subscription{id, std::move(handler)});
    owners_.insert_or_assign(id, type);
    return plugin::SubscriptionToken(this, id);
}

void EventBus::publishRaw(std::type_index type, void const* event)
{
    auto found = handlers_.find(type);
    if (found == handlers_.end())
        return;
    // Handlers may subscribe, release and publish while they run.
    std::vector<Subscription> const snapshot = found->second;
    for (auto const& subscription : snapshot) {
        try {
            // A handler released by an earlier one during this publish still runs, because the
            // copy still holds it.
            subscription.handler(event);
        } catch (...) {
            // A failing handler must not stop delivery to the others.
        }
    }
}

void EventBus::releaseToken(std::uint64_t id)
{
    auto owner = owners_.find(id);
    if (owner == owners_.end())
        return;
    auto list = handlers_.find(owner->second);
    if (list != handlers_.end()) {
        auto& subscriptions = list->second;
        subscriptions.erase(std::remove_if(subscriptions.begin(), subscriptions.end(),
                                           [id](Subscription const& s) { return s.id == id; }),
                            subscriptions.end());
        // An empty list is removed, so publishRaw finds no entry for that type.
        if (subscriptions.empty())
            handlers_.erase(list);
    }
    owners_.erase(owner);
}

} // namespace ZOQ::plugin_host::detail
