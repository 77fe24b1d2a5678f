#pragma once

#include <cstdint>
#include <functional>

#include "plugin/ILogger.h"
#include "plugin/ISignatureHelpRegistry.h"
#include "plugin/ITokenSink.h"
#include "pluginhost/ProviderList.h"

namespace ZOQ::plugin_host::detail {

// Asks every signature help provider; the first non-empty answer goes to the
// requester, the others are ignored.
class SignatureHelpRegistry final : public plugin::ISignatureHelpRegistry, public plugin::detail::ITokenSink {
public:
    using Reply = std::function<void(plugin::SignatureHelp)>;

    explicit SignatureHelpRegistry(plugin::ILogger& logger);
    ~SignatureHelpRegistry() override;
    SignatureHelpRegistry(SignatureHelpRegistry const&) = delete;
    SignatureHelpRegistry& operator=(SignatureHelpRegistry const&) = delete;

    plugin::SignatureHelpProviderToken registerProvider(plugin::ISignatureHelpProvider& provider) override;
    void releaseToken(std::uint64_t tokenId) override;

    // The requester is called at most once, possibly before this returns. A
    // provider that throws is logged and counts as having no help.
    void requestSignatureHelp(plugin::SignatureHelpRequest const& request, Reply requester) const;

private:
    plugin::ILogger& logger_;
    ProviderList<plugin::ISignatureHelpProvider> providers_;
};

} // namespace ZOQ::plugin_host::detail
