#pragma once

#include <cstdint>
#include <vector>

#include "plugin/ICompletionRegistry.h"
#include "plugin/ILogger.h"
#include "plugin/ITokenSink.h"
#include "pluginhost/ProviderList.h"

namespace ZOQ::plugin_host::detail {

// Gathers the completion items of every provider, in registration order.
class CompletionRegistry final : public plugin::ICompletionRegistry, public plugin::detail::ITokenSink {
public:
    explicit CompletionRegistry(plugin::ILogger& logger);
    ~CompletionRegistry() override;
    CompletionRegistry(CompletionRegistry const&) = delete;
    CompletionRegistry& operator=(CompletionRegistry const&) = delete;

    plugin::CompletionProviderToken registerProvider(plugin::ICompletionProvider& provider) override;
    void releaseToken(std::uint64_t tokenId) override;

    // The providers' items concatenated, neither sorted nor de-duplicated. A
    // provider that throws is logged and contributes nothing.
    std::vector<plugin::CompletionItem> gather(plugin::CompletionRequest const& request) const;

private:
    plugin::ILogger& logger_;
    ProviderList<plugin::ICompletionProvider> providers_;
};

} // namespace ZOQ::plugin_host::detail
