/*
 * Applies the one-current, one-pending message rule using times the caller passes in, with no
 * clock or timer of its own. The caller waits for nextWakeMs and then calls tick. For example, a
 * message shown at 0 whose level has a 2000 ms dwell, followed by a lower-level message at 500:
 * the second becomes pending, and tick at 2000 promotes it with shownAt 2000.
 */
#include "services/MainWindowStatusBarMessagePolicy.h"

#include <algorithm>
#include <utility>

namespace ZOQ {

int StatusMessagePolicy::dwellFor(plugin::StatusLevel level) const
{
    switch (level) {
    case plugin::StatusLevel::Error:
        return config.errorDwellMs;
    case plugin::StatusLevel::Warning:
        return config.warningDwellMs;
    default:
        return config.infoDwellMs;
    }
}

void StatusMessagePolicy::submit(std::string text, plugin::StatusLevel level, int timeoutMs, std::int64_t nowMs)
{
    // The tick first clears an expired current message, so a new message never waits behind one
    // that has already ended.
    tick(nowMs);
    // A timeout of zero or below takes the configured default, 4000 ms unless changed.
    Message message{std::move(text), level, timeoutMs > 0 ? timeoutMs : config.defaultTimeoutMs};
    // Only a lower level waits, and only while the current message is still inside its dwell; a
    // newer waiting message replaces an older pending one.
    if (currentMessage && static_cast<int>(level) < static_cast<int>(currentMessage->level)
        && nowMs - shownAt < dwellFor(currentMessage->level)) {
        pendingMessage = std::move(message);
        return;
    }
    currentMessage = std::move(message);
    shownAt = nowMs;
    pendingMessage.reset();
}

void StatusMessagePolicy::tick(std::int64_t nowMs)
{
    if (!currentMessage)
        return;
    const auto promotePending = [&] {
        currentMessage = std::move(pendingMessage);
        pendingMessage.reset();
        shownAt = nowMs;
    };
    // Expiry is checked before dwell: an expired message is replaced by the pending one, or
    // dropped if none is waiting.
    if (nowMs >= shownAt + currentMessage->timeoutMs) {
        if (pendingMessage)
            promotePending();
        else
            currentMessage.reset();
        return;
    }
    if (pendingMessage && nowMs - shownAt >= dwellFor(currentMessage->level))
        promotePending();
}

std::int64_t StatusMessagePolicy::nextWakeMs(std::int64_t nowMs) const
{
    if (!currentMessage)
        return -1;
    std::int64_t wake = shownAt + currentMessage->timeoutMs;
    // With a message waiting, the wake is the earlier of the expiry and the end of the dwell; an
    // overdue time gives 0.
    if (pendingMessage)
        wake = std::min(wake, shownAt + dwellFor(currentMessage->level));
    return std::max<std::int64_t>(wake - nowMs, 0);
}

void StatusMessagePolicy::clear()
{
    currentMessage.reset();
    pendingMessage.reset();
    shownAt = 0;
}

} // namespace ZOQ
