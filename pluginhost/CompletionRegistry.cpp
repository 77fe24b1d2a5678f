/*
 * Registers completion providers in a provider list whose ids serve as token ids. On each request,
 * it asks every provider in a snapshot of that list, in turn, and appends that provider's items to
 * one result.
 */
#include "pluginhost/CompletionRegistry.h"

#include <iterator>

#include "pluginhost/PluginCallGuard.h"

namespace ZOQ::plugin_host::detail {

CompletionRegistry::CompletionRegistry(plugin::ILogger& logger)
    : logger_(logger)
{
}

CompletionRegistry::~CompletionRegistry() = default;

plugin::CompletionProviderToken CompletionRegistry::registerProvider(plugin::ICompletionProvider& provider)
{
    return plugin::CompletionProviderToken(this, providers_.add(provider));
}

void CompletionRegistry::releaseToken(std::uint64_t tokenId)
{
    providers_.remove(tokenId);
}

std::vector<plugin::CompletionItem> CompletionRegistry::gather(plugin::CompletionRequest const& request) const
{
    std::vector<plugin::CompletionItem> result;
    // Providers may withdraw themselves or others while they answer.
    for (auto const& entry : providers_.snapshot()) {
        // A provider released by an earlier provider during this same gather is still in the
        // snapshot, so it is skipped here rather than called after release.
        if (entry.provider == nullptr || !providers_.contains(entry.tokenId))
            continue;
        std::vector<plugin::CompletionItem> items;
        // items stays empty when the call fails, so the insert below adds nothing for that
        // provider.
        callPluginCode(
            logger_, [&] { return describeProvider("CompletionRegistry", entry.tokenId, typeid(*entry.provider)); },
            "skipping its items.", [&] { items = entry.provider->complete(request); });
        // Items are moved rather than copied into the result.
        result.insert(result.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    }
    return result;
}

} // namespace ZOQ::plugin_host::detail
