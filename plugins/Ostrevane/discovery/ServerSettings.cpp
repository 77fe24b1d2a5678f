/*
 * Builds the per-language settings keys, reads and writes the three values through ISettings, and
 * holds LspRestartPolicy's back-off arithmetic. onServerExited is called once per process exit
 * with its uptime: it counts restarts, doubles the delay and sets gaveUp at the limit, while reset
 * clears both counters.
 */
#include "plugins/Ostrevane/discovery/ServerSettings.h"

#include <algorithm>

namespace ZOQ::lsp {

std::string serverEnabledKey(const std::string& language)
{
    return "servers/" + language + "/enabled";
}

std::string serverPathKey(const std::string& language)
{
    return "servers/" + language + "/path";
}

std::string serverArgsKey(const std::string& language)
{
    return "servers/" + language + "/args";
}

bool isServerEnabled(const plugin::ISettings& settings, const std::string& language)
{
    // A language with no stored value counts as enabled.
    return settings.getBool(serverEnabledKey(language), true);
}

std::string serverPathOverride(const plugin::ISettings& settings, const std::string& language)
{
    return settings.getString(serverPathKey(language), {});
}

std::string serverArgsOverride(const plugin::ISettings& settings, const std::string& language)
{
    return settings.getString(serverArgsKey(language), {});
}

void setServerEnabled(plugin::ISettings& settings, const std::string& language, bool enabled)
{
    settings.setBool(serverEnabledKey(language), enabled);
}

void setServerPathOverride(plugin::ISettings& settings, const std::string& language, const std::string& value)
{
    settings.setString(serverPathKey(language), value);
}

void setServerArgsOverride(plugin::ISettings& settings, const std::string& language, const std::string& value)
{
    settings.setString(serverArgsKey(language), value);
}

LspRestartPolicy::LspRestartPolicy(std::int32_t baseDelay, std::int32_t maxDelay, std::int32_t restartLimit,
                                   std::int64_t resetAfter)
    : baseDelayMs(baseDelay)
    , maxDelayMs(maxDelay)
    , maxRestarts(restartLimit)
    , resetAfterMs(resetAfter)
{
}

std::optional<std::int32_t> LspRestartPolicy::onServerExited(std::int64_t uptimeMs)
{
    // A long run resets before counting, so this exit gets baseDelayMs again. A short exit after
    // giving up returns nothing and is not counted.
    if (uptimeMs >= resetAfterMs)
        reset();
    else if (gaveUp)
        return std::nullopt;

    // attempt is the count before this exit. With 1000, 30000 and 5, attempts 0 to 4 wait 1000,
    // 2000, 4000, 8000 and 16000 ms. The sixth quick exit has attempt 5, sets gaveUp and returns
    // nothing.
    const std::int32_t attempt = restarts;
    ++restarts;
    if (attempt >= maxRestarts) {
        gaveUp = true;
        return std::nullopt;
    }
    // Doubling is done in 64 bits and stops once the cap is reached. The min then trims the
    // result, so 16000 doubled to 32000 returns 30000.
    std::int64_t delay = baseDelayMs;
    for (std::int32_t i = 0; i < attempt && delay < maxDelayMs; ++i)
        delay *= 2;
    return std::int32_t(std::min<std::int64_t>(delay, maxDelayMs));
}

void LspRestartPolicy::reset()
{
    restarts = 0;
    gaveUp = false;
}

} // namespace ZOQ::lsp
