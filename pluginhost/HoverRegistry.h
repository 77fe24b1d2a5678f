#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plugin/IHoverRegistry.h"
#include "plugin/ILogger.h"
#include "plugin/ITokenSink.h"
#include "pluginhost/HoverArbitration.h"
#include "pluginhost/ProviderList.h"

namespace ZOQ::plugin_host::detail {

// Asks every hover provider and hands the requester one answer at most, by
// priority, waiting no longer than the time-out for slow better providers.
class HoverRegistry final : public plugin::IHoverRegistry, public plugin::detail::ITokenSink {
public:
    using Reply = std::function<void(std::string)>;
    // Runs the callable once after the delay in milliseconds, on the GUI thread.
    using TimerScheduler = std::function<void(int, std::function<void()>)>;

    static constexpr int kTimeoutMs = 300;

    // What can still act on one request: the provider replies and the
    // time-out hold it; the registry only watches it.
    struct Pending {
        explicit Pending(std::vector<HoverArbitration::Participant> participants, Reply requester)
            : arbitration(std::move(participants))
            , reply(std::move(requester))
        {
        }
        HoverArbitration arbitration;
        Reply reply;
    };

    explicit HoverRegistry(plugin::ILogger& logger);
    ~HoverRegistry() override;
    HoverRegistry(HoverRegistry const&) = delete;
    HoverRegistry& operator=(HoverRegistry const&) = delete;

    plugin::HoverProviderToken registerProvider(plugin::IHoverProvider& provider, int priority) override;
    void releaseToken(std::uint64_t tokenId) override;

    // An empty callable removes the scheduler; requests then wait for every provider.
    void setTimerScheduler(TimerScheduler scheduler);
    // The requester is called once with the chosen text, or never when no
    // provider has anything to show. A provider that throws drops out.
    void requestHover(plugin::HoverRequest const& request, Reply requester) const;

    static void deliver(Pending& pending, HoverArbitration::Outcome outcome);

private:
    plugin::ILogger& logger_;
    ProviderList<plugin::IHoverProvider, int> providers_; // extra: the priority
    TimerScheduler scheduler_;
    mutable std::vector<std::weak_ptr<Pending>> open_;
};

} // namespace ZOQ::plugin_host::detail
