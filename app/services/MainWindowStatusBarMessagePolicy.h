#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "plugin/IStatusBar.h"

namespace ZOQ {

// Chooses the one transient status message shown: a message of the same or a
// higher level replaces the current one at once; a lower one waits, as the
// single pending message, until the current one has stayed its level's dwell.
class StatusMessagePolicy {
public:
    struct Config {
        int infoDwellMs = 0;
        int warningDwellMs = 2000;
        int errorDwellMs = 3000;
        int defaultTimeoutMs = 4000;
    };

    struct Message {
        std::string text;
        plugin::StatusLevel level = plugin::StatusLevel::Info;
        int timeoutMs = 0;
    };

    StatusMessagePolicy() = default;
    explicit StatusMessagePolicy(Config config)
        : config(config)
    {
    }

    void submit(std::string text, plugin::StatusLevel level, int timeoutMs, std::int64_t nowMs);
    void tick(std::int64_t nowMs);
    // Milliseconds until the next `tick` has something to do; -1 for never.
    std::int64_t nextWakeMs(std::int64_t nowMs) const;
    void clear();
    int dwellFor(plugin::StatusLevel level) const;

    const std::optional<Message>& current() const { return currentMessage; }
    const std::optional<Message>& pending() const { return pendingMessage; }
    std::int64_t shownAtMs() const { return shownAt; }

private:
    Config config;
    std::optional<Message> currentMessage;
    std::optional<Message> pendingMessage;
    std::int64_t shownAt = 0;
};

} // namespace ZOQ
