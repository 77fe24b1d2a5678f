#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ZOQ::plugin_host::detail {

// Chooses the one hover text of a request from the providers' replies: the
// best provider still in the running wins; after the time-out the best
// answer so far does. Knows nothing of timers or providers.
class HoverArbitration {
public:
    struct Participant {
        std::uint64_t providerId = 0;
        int priority = 0;
        std::uint64_t order = 0; // lower wins among equal priorities
    };

    enum class ReplyState : int {
        Pending = 0,
        Empty = 1, // nothing to show, or withdrawn
        Answered = 2,
    };

    struct Slot {
        Participant participant;
        ReplyState state = ReplyState::Pending;
        std::string text;
    };

    struct Outcome {
        bool decided = false; // true only for the step that settles the request
        std::optional<std::string> text;
    };

    explicit HoverArbitration(std::vector<Participant> participants);
    HoverArbitration(HoverArbitration const&) = delete;
    HoverArbitration& operator=(HoverArbitration const&) = delete;

    Slot* find(std::uint64_t providerId);
    // A reply for a slot that is no longer pending, or after the decision, is ignored.
    Outcome onReply(std::uint64_t providerId, std::string text);
    Outcome onProviderGone(std::uint64_t providerId);
    Outcome onTimeout();

    bool isDecided() const { return decided_; }
    bool hasTimedOut() const { return timedOut_.load(); }

private:
    Outcome settle();
    Outcome decide(std::optional<std::string> text);

    std::vector<Slot> slots_; // by priority descending, then order ascending
    std::atomic<bool> timedOut_{false};
    bool decided_ = false;
};

} // namespace ZOQ::plugin_host::detail
