#pragma once

#include <cstdint>
#include <vector>

#include "plugin/IContextMenuRegistry.h"
#include "plugin/ILogger.h"
#include "plugin/ITokenSink.h"
#include "pluginhost/ProviderList.h"

namespace ZOQ::plugin_host::detail {

// Gathers the editor context menu entries of every provider, in registration
// order, with a separator between two non-empty groups.
class ContextMenuRegistry final : public plugin::IContextMenuRegistry, public plugin::detail::ITokenSink {
public:
    explicit ContextMenuRegistry(plugin::ILogger& logger);
    ~ContextMenuRegistry() override;
    ContextMenuRegistry(ContextMenuRegistry const&) = delete;
    ContextMenuRegistry& operator=(ContextMenuRegistry const&) = delete;

    plugin::ContextMenuProviderToken registerProvider(plugin::IContextMenuProvider& provider) override;
    void releaseToken(std::uint64_t tokenId) override;

    // A provider that throws is logged and contributes nothing. The actions
    // handed out are guarded the same way, so that the menu can run them from
    // a Qt slot.
    std::vector<plugin::ContextMenuItem> gather(plugin::ContextMenuRequest const& request) const;

private:
    plugin::ILogger& logger_;
    ProviderList<plugin::IContextMenuProvider> providers_;
};

} // namespace ZOQ::plugin_host::detail
