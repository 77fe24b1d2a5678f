#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "plugin/BasicToken.h"

namespace ZOQ::plugin {

struct ContextMenuRequest {
    std::uint64_t doc = 0;
    // The caret without a mouse, the position under the mouse in the text, the
    // start of the clicked line in the margins.
    std::int64_t position = 0;
    std::int64_t line = 0;
    bool inMargin = false;
};

// An item with an empty title stands for a separator.
struct ContextMenuItem {
    std::string title;
    std::function<void()> action;
};

class IContextMenuProvider {
public:
    virtual ~IContextMenuProvider() = default;
    virtual std::vector<ContextMenuItem> contextMenuItems(ContextMenuRequest const& request) = 0;
};

struct ContextMenuProviderTokenTag {};
using ContextMenuProviderToken = BasicToken<ContextMenuProviderTokenTag>;

class IContextMenuRegistry {
public:
    virtual ~IContextMenuRegistry() = default;
    // The provider is borrowed and must outlive the token.
    virtual ContextMenuProviderToken registerProvider(IContextMenuProvider& provider) = 0;
};

} // namespace ZOQ::plugin
