#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "plugin/ISettings.h"

// The three settings of each language under the plug-in's own scope, and the
// back-off that decides when a crashed server is started again.
namespace ZOQ::lsp {

// "servers/<language>/enabled", ".../path" and ".../args"; the language name
// goes in as it is.
std::string serverEnabledKey(const std::string& language);
std::string serverPathKey(const std::string& language);
std::string serverArgsKey(const std::string& language);

bool isServerEnabled(const plugin::ISettings& settings, const std::string& language);           // default true
std::string serverPathOverride(const plugin::ISettings& settings, const std::string& language); // empty: discover
std::string serverArgsOverride(const plugin::ISettings& settings, const std::string& language); // added arguments
void setServerEnabled(plugin::ISettings& settings, const std::string& language, bool enabled);
void setServerPathOverride(plugin::ISettings& settings, const std::string& language, const std::string& value);
void setServerArgsOverride(plugin::ISettings& settings, const std::string& language, const std::string& value);

// Exponential back-off for a server that keeps exiting: the n-th quick exit
// waits base * 2^(n-1) ms, capped, until maxRestarts; a run of resetAfterMs or
// more forgives the earlier exits.
struct LspRestartPolicy {
    LspRestartPolicy(std::int32_t baseDelayMs, std::int32_t maxDelayMs, std::int32_t maxRestarts,
                     std::int64_t resetAfterMs);

    // The delay before the next start, or nothing when the server is given up.
    std::optional<std::int32_t> onServerExited(std::int64_t uptimeMs);
    void reset();

    std::int32_t baseDelayMs;
    std::int32_t maxDelayMs;
    std::int32_t maxRestarts;  // restarts allowed in a row
    std::int64_t resetAfterMs; // an uptime this long forgives earlier exits
    std::int32_t restarts = 0; // granted since the last reset
    bool gaveUp = false;
};

} // namespace ZOQ::lsp
