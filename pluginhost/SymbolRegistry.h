#pragma once

#include <cstdint>

#include "plugin/ILogger.h"
#include "plugin/ISymbolRegistry.h"
#include "plugin/ITokenSink.h"
#include "pluginhost/ProviderList.h"

namespace ZOQ::plugin_host::detail {

// Asks every symbol provider; the first non-empty list goes to the requester,
// or one empty list once every provider has answered empty.
class SymbolRegistry final : public plugin::ISymbolRegistry, public plugin::detail::ITokenSink {
public:
    using Providers = ProviderList<plugin::ISymbolProvider>;

    explicit SymbolRegistry(plugin::ILogger& logger);
    ~SymbolRegistry() override;
    SymbolRegistry(SymbolRegistry const&) = delete;
    SymbolRegistry& operator=(SymbolRegistry const&) = delete;

    plugin::SymbolProviderToken registerProvider(plugin::ISymbolProvider& provider) override;
    void requestDocumentSymbols(plugin::DocumentSymbolRequest const& request,
                                plugin::SymbolReply callback) const override;
    void requestWorkspaceSymbols(plugin::WorkspaceSymbolRequest const& request,
                                 plugin::SymbolReply callback) const override;

    void releaseToken(std::uint64_t tokenId) override;

private:
    plugin::ILogger& logger_;
    Providers providers_;
};

} // namespace ZOQ::plugin_host::detail
