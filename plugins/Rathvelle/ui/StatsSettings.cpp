/*
 * Turns the plug-in's stored statistics settings into a Config, using a default-constructed Config
 * as the fallback for each key so the defaults are defined in one place. The two numeric settings
 * are clamped to their allowed ranges before being narrowed to 32 bits.
 */
#include "plugins/Rathvelle/ui/StatsSettings.h"

#include <algorithm>

#include "plugin/ISettings.h"

namespace ZOQ::docstats {

Config readConfig(const plugin::ISettings& settings)
{
    const Config defaults;
    Config config;
    config.statusBarEnabled = settings.getBool(keys::kStatusBarEnabled, defaults.statusBarEnabled);
    config.showWords = settings.getBool(keys::kShowWords, defaults.showWords);
    config.showChars = settings.getBool(keys::kShowChars, defaults.showChars);
    config.showCharsNoSpaces = settings.getBool(keys::kShowCharsNoSpaces, defaults.showCharsNoSpaces);
    config.showLines = settings.getBool(keys::kShowLines, defaults.showLines);
    config.showBytes = settings.getBool(keys::kShowBytes, defaults.showBytes);
    config.showReadingTime = settings.getBool(keys::kShowReadingTime, defaults.showReadingTime);
    // Clamping in 64 bits before the cast keeps out-of-range values from wrapping: a stored 5000
    // becomes 2000 and 10 becomes 50.
    config.readingWordsPerMinute = std::int32_t(
        std::clamp<std::int64_t>(settings.getInt(keys::kReadingWordsPerMinute, defaults.readingWordsPerMinute),
                                 kMinWordsPerMinute, kMaxWordsPerMinute));
    // The limit may be 0 and is capped at kMaxAutoUpdateLimitKB, 1048576.
    config.autoUpdateLimitKB = std::int32_t(std::clamp<std::int64_t>(
        settings.getInt(keys::kAutoUpdateLimitKB, defaults.autoUpdateLimitKB), 0, kMaxAutoUpdateLimitKB));
    return config;
}

} // namespace ZOQ::docstats
