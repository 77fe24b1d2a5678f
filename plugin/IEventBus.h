#pragma once

#include <functional>
#include <typeindex>
#include <typeinfo>
#include <utility>

#include "plugin/BasicToken.h"

namespace ZOQ::plugin {

// Publish and subscribe for the event records of plugin/Events.h. Records are
// keyed by their type's run-time identity, compared by the mangled type name,
// so a record published in one image reaches subscribers in another. Event
// records must therefore live in a named namespace (a type with internal
// linkage is compared by address only).
class IEventBus {
public:
    virtual ~IEventBus() = default;

    // An empty handler is refused with an empty token.
    virtual SubscriptionToken subscribeRaw(std::type_index type, std::function<void(void const*)> handler) = 0;
    // Delivers synchronously to every handler of the type; the record belongs
    // to the caller and lives only for the call.
    virtual void publishRaw(std::type_index type, void const* event) = 0;

    // Typed subscription. The wrapper is never empty, so the token is always
    // live; an empty typed handler fails inside the wrapper at delivery, and
    // the bus drops that failure.
    template <typename E>
    SubscriptionToken subscribe(std::function<void(E const&)> handler)
    {
        return subscribeRaw(std::type_index(typeid(E)),
                            [h = std::move(handler)](void const* event) { h(*static_cast<E const*>(event)); });
    }

    template <typename E>
    void publish(E const& event)
    {
        publishRaw(std::type_index(typeid(E)), &event);
    }
};

} // namespace ZOQ::plugin
