#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "plugin/BasicToken.h"

namespace ZOQ::plugin {

struct HoverRequest {
    std::uint64_t doc = 0;
    std::int64_t position = 0;
    std::string languageId; // the view's colorizer id; empty when none
};

// Replies once, now or later, with the hover text or an empty string.
class IHoverProvider {
public:
    virtual ~IHoverProvider() = default;
    virtual void requestHover(HoverRequest const& request, std::function<void(std::string)> reply) = 0;
};

struct HoverProviderTokenTag {};
using HoverProviderToken = BasicToken<HoverProviderTokenTag>;

class IHoverRegistry {
public:
    virtual ~IHoverRegistry() = default;
    // The provider is borrowed and must outlive the token.
    virtual HoverProviderToken registerProvider(IHoverProvider& provider, int priority) = 0;
};

} // namespace ZOQ::plugin
