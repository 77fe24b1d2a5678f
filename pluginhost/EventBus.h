#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "plugin/IEventBus.h"
#include "plugin/ITokenSink.h"

namespace ZOQ::plugin_host::detail {

// Type identities compared by their mangled names, so that the copy of a
// record's type information in a separately built plug-in matches the
// application's even where the standard library compares by address.
struct TypeNameHash {
    std::size_t operator()(std::type_index type) const noexcept;
};
struct TypeNameEqual {
    bool operator()(std::type_index a, std::type_index b) const noexcept;
};

// The host's publish and subscribe service. Delivery is synchronous, runs on
// a copy of the handler list and drops exceptions that handlers throw.
class EventBus final : public plugin::IEventBus, public plugin::detail::ITokenSink {
public:
    EventBus() = default;
    EventBus(EventBus const&) = delete;
    EventBus& operator=(EventBus const&) = delete;

    plugin::SubscriptionToken subscribeRaw(std::type_index type, std::function<void(void const*)> handler) override;
    void publishRaw(std::type_index type, void const* event) override;
    void releaseToken(std::uint64_t id) override;

private:
    struct Subscription {
        std::uint64_t id = 0;
        std::function<void(void const*)> handler;
    };

    std::atomic<std::uint64_t> nextId_{1};
    std::unordered_map<std::type_index, std::vector<Subscription>, TypeNameHash, TypeNameEqual> handlers_;
    std::unordered_map<std::uint64_t, std::type_index> owners_;
};

} // namespace ZOQ::plugin_host::detail
