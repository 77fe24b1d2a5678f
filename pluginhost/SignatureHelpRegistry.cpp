/*
 * Registers borrowed signature-help providers in a ProviderList and forwards each request to all
 * of them, passing the requester at most one answer: the first one with a non-empty label wins and
 * later ones are dropped.
 */
#include "pluginhost/SignatureHelpRegistry.h"

#include <memory>
#include <utility>

#include "pluginhost/PluginCallGuard.h"

namespace ZOQ::plugin_host::detail {

SignatureHelpRegistry::SignatureHelpRegistry(plugin::ILogger& logger)
    : logger_(logger)
{
}

SignatureHelpRegistry::~SignatureHelpRegistry() = default;

plugin::SignatureHelpProviderToken SignatureHelpRegistry::registerProvider(plugin::ISignatureHelpProvider& provider)
{
    return plugin::SignatureHelpProviderToken(this, providers_.add(provider));
}

void SignatureHelpRegistry::releaseToken(std::uint64_t tokenId)
{
    providers_.remove(tokenId);
}

void SignatureHelpRegistry::requestSignatureHelp(plugin::SignatureHelpRequest const& request, Reply requester) const
{
    if (providers_.empty() || !requester)
        return;
    auto done = std::make_shared<bool>(false);
    auto shared = std::make_shared<Reply>(std::move(requester));
    // Walks a snapshot so that providers may withdraw during the loop; contains skips any provider
    // whose token an earlier provider's call released.
    for (auto const& entry : providers_.snapshot()) {
        if (entry.provider == nullptr || !providers_.contains(entry.tokenId))
            continue;
        // done and shared are held by shared pointers so that a reply can still arrive after this
        // method returns; an answer with an empty label is ignored and leaves the slot open for
        // another provider.
        Reply reply = [done, shared](plugin::SignatureHelp help) {
            if (*done || help.label.empty())
                return;
            *done = true;
            (*shared)(std::move(help));
        };
        callPluginCode(
            logger_, [&] { return describeProvider("SignatureHelpRegistry", entry.tokenId, typeid(*entry.provider)); },
            "taking it as no help.", [&] { entry.provider->requestSignatureHelp(request, std::move(reply)); });
    }
}

} // namespace ZOQ::plugin_host::detail
