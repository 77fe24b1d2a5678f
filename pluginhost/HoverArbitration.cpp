/*
 * Decides one hover text per request from the replies of a ranked set of providers. The
 * constructor fixes the ranking once; onReply, onProviderGone and onTimeout each update one slot
 * or the time-out flag and then call settle. settle looks at the best slot that has not come back
 * empty and either waits or calls decide. decide marks the request decided, so every later event
 * returns an undecided Outcome and at most one step ever reports a decision.
 */
#include "pluginhost/HoverArbitration.h"

#include <algorithm>
#include <utility>

namespace ZOQ::plugin_host::detail {

HoverArbitration::HoverArbitration(std::vector<Participant> participants)
{
    slots_.reserve(participants.size());
    for (auto const& participant : participants)
        slots_.push_back(Slot{participant, ReplyState::Pending, {}});
    // Higher priority first, then lower order. Example: (priority 5, order 2), (5, 1) and (9, 3)
    // end up ranked as order 3, then 1, then 2.
    std::stable_sort(slots_.begin(), slots_.end(), [](Slot const& a, Slot const& b) {
        if (a.participant.priority != b.participant.priority)
            return a.participant.priority > b.participant.priority;
        return a.participant.order < b.participant.order;
    });
    // With no participants there is nothing to wait for, so the request starts decided and no
    // event ever yields a decided Outcome.
    decided_ = slots_.empty();
}

HoverArbitration::Slot* HoverArbitration::find(std::uint64_t providerId)
{
    auto found = std::find_if(slots_.begin(), slots_.end(),
                              [providerId](Slot const& s) { return s.participant.providerId == providerId; });
    return found == slots_.end() ? nullptr : &*found;
}

HoverArbitration::Outcome HoverArbitration::onReply(std::uint64_t providerId, std::string text)
{
    if (decided_)
        return {};
    Slot* slot = find(providerId);
    // An unknown id or a second reply from the same provider is dropped, so an answer cannot be
    // replaced.
    if (slot == nullptr || slot->state != ReplyState::Pending)
        return {};
    // Empty text counts as nothing to show; onProviderGone withdraws a provider this way.
    if (text.empty()) {
        slot->state = ReplyState::Empty;
    } else {
        slot->state = ReplyState::Answered;
        slot->text = std::move(text);
    }
    return settle();
}

HoverArbitration::Outcome HoverArbitration::onProviderGone(std::uint64_t providerId)
{
    return onReply(providerId, {});
}

HoverArbitration::Outcome HoverArbitration::onTimeout()
{
    // exchange lets only the first time-out settle.
    if (decided_ || timedOut_.exchange(true))
        return {};
    return settle();
}

HoverArbitration::Outcome HoverArbitration::settle()
{
    auto best = std::find_if(slots_.begin(), slots_.end(), [](Slot const& s) { return s.state != ReplyState::Empty; });
    // Every slot is empty: decided with no text.
    if (best == slots_.end())
        return decide(std::nullopt);
    if (best->state == ReplyState::Answered)
        return decide(std::move(best->text));
    // The best provider still in the running has not answered: a lower answer
    // waits for it, until the time-out.
    if (!timedOut_.load())
        return {};
    // After the time-out, the highest answered slot below the pending best wins. Example: A
    // pending, B answered "x" gives nothing before the time-out and "x" after it. With nothing
    // answered yet, later replies settle again.
    auto answered = std::find_if(best, slots_.end(), [](Slot const& s) { return s.state == ReplyState::Answered; });
    if (answered == slots_.end())
        return {};
    return decide(std::move(answered->text));
}

HoverArbitration::Outcome HoverArbitration::decide(std::optional<std::string> text)
{
    decided_ = true;
    return Outcome{true, std::move(text)};
}

} // namespace ZOQ::plugin_host::detail
