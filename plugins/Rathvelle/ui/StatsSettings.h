#pragma once

#include "plugins/Rathvelle/engine/DocumentStats.h"

namespace ZOQ::plugin {
class ISettings;
}

namespace ZOQ::docstats {

// The keys of the statistics settings in the plug-in's scope.
namespace keys {
inline constexpr const char* kStatusBarEnabled = "statusBar/enabled";
inline constexpr const char* kShowWords = "statusBar/showWords";
inline constexpr const char* kShowChars = "statusBar/showChars";
inline constexpr const char* kShowCharsNoSpaces = "statusBar/showCharsNoSpaces";
inline constexpr const char* kShowLines = "statusBar/showLines";
inline constexpr const char* kShowBytes = "statusBar/showBytes";
inline constexpr const char* kShowReadingTime = "statusBar/showReadingTime";
inline constexpr const char* kReadingWordsPerMinute = "readingWordsPerMinute";
inline constexpr const char* kAutoUpdateLimitKB = "autoUpdateLimitKB";
} // namespace keys

inline constexpr int kMinWordsPerMinute = 50;
inline constexpr int kMaxWordsPerMinute = 2000;
inline constexpr int kMaxAutoUpdateLimitKB = 1048576;

// The nine settings with their defaults, out-of-range numbers clamped.
Config readConfig(const plugin::ISettings& settings);

} // namespace ZOQ::docstats
