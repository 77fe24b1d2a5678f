/*
 * Sends one hover request to every registered provider and passes their replies through a shared
 * Pending that holds a HoverArbitration and the requester. Each provider's reply callable and the
 * scheduled time-out keep the Pending alive through a shared_ptr. The registry keeps only
 * weak_ptrs in open_, so that releasing a provider token can withdraw that provider from requests
 * still open. deliver is the one place that hands a decided Outcome to the requester.
 */
#include "pluginhost/HoverRegistry.h"

#include <algorithm>
#include <utility>

#include "pluginhost/PluginCallGuard.h"

namespace ZOQ::plugin_host::detail {

HoverRegistry::HoverRegistry(plugin::ILogger& logger)
    : logger_(logger)
{
}

// Requests under way go on through the callbacks that hold them.
HoverRegistry::~HoverRegistry() = default;

plugin::HoverProviderToken HoverRegistry::registerProvider(plugin::IHoverProvider& provider, int priority)
{
    // The token names this registry as its sink, so releasing it reaches releaseToken.
    return plugin::HoverProviderToken(this, providers_.add(provider, priority));
}

void HoverRegistry::setTimerScheduler(TimerScheduler scheduler)
{
    scheduler_ = std::move(scheduler);
}

void HoverRegistry::requestHover(plugin::HoverRequest const& request, Reply requester) const
{
    if (providers_.empty() || !requester)
        return;
    auto const providers = providers_.snapshot();
    std::vector<HoverArbitration::Participant> participants;
    participants.reserve(providers.size());
    for (auto const& entry : providers)
        participants.push_back(HoverArbitration::Participant{entry.tokenId, entry.extra, entry.tokenId});
    auto pending = std::make_shared<Pending>(std::move(participants), std::move(requester));

    // Finished requests are pruned here, so open_ does not grow with every request.
    std::erase_if(open_, [](std::weak_ptr<Pending> const& p) { return p.expired(); });
    open_.push_back(pending);

    for (auto const& entry : providers) {
        // A provider withdrawn meanwhile has already dropped out of the arbitration.
        if (entry.provider == nullptr || !providers_.contains(entry.tokenId))
            continue;
        std::uint64_t const providerId = entry.tokenId;
        // The callable holds the Pending by shared_ptr, so it may be called after requestHover has
        // returned.
        Reply reply = [pending, providerId](std::string text) {
            deliver(*pending, pending->arbitration.onReply(providerId, std::move(text)));
        };
        bool const asked = callPluginCode(
            logger_, [&] { return describeProvider("HoverRegistry", providerId, typeid(*entry.provider)); },
            "taking it as no hover.", [&] { entry.provider->requestHover(request, std::move(reply)); });
        // When callPluginCode returns false, the provider is withdrawn as if it had gone, which
        // may settle the request at once.
        if (!asked)
            deliver(*pending, pending->arbitration.onProviderGone(providerId));
    }

    // A timer is set only while the request is undecided and a scheduler is set; without one, the
    // request waits for every provider.
    if (!pending->arbitration.isDecided() && scheduler_) {
        scheduler_(kTimeoutMs, [pending] { deliver(*pending, pending->arbitration.onTimeout()); });
    }
}

void HoverRegistry::deliver(Pending& pending, HoverArbitration::Outcome outcome)
{
    // An undecided outcome is only an intermediate step.
    if (!outcome.decided)
        return;
    // Taken out first, so that the requester can never run twice.
    Reply requester = std::exchange(pending.reply, nullptr);
    // A decision without text, or a requester already taken, tells no one.
    if (outcome.text && requester)
        requester(std::move(*outcome.text));
}

void HoverRegistry::releaseToken(std::uint64_t tokenId)
{
    // An unknown or already released token changes nothing.
    if (!providers_.remove(tokenId))
        return;
    // A copy: a requester may start new requests while it is told.
    auto const open = open_;
    for (auto const& weak : open) {
        if (auto pending = weak.lock()) {
            try {
                deliver(*pending, pending->arbitration.onProviderGone(tokenId));
            } catch (...) {
                // Dropped, so that the remaining requests are still told.
            }
        }
    }
}

} // namespace ZOQ::plugin_host::detail
