/*
 * Maps log levels to and from their names through one table whose index equals the level's numeric
 * value. It compares levels by that value and expands the placeholders of a log-line format. The
 * two name functions are inverse over the five table entries.
 */
#include "shell/LogFormat.h"

#include <array>

#include "shared/AsciiCase.h"

namespace ZOQ {

namespace {

// Position i names the LogLevel with value i; meetsThreshold relies on higher values being more
// severe.
constexpr std::array<std::string_view, 5> levelNames{"trace", "debug", "info", "warning", "error"};

} // namespace

std::string_view logLevelName(LogLevel level)
{
    const auto index = static_cast<std::int32_t>(level);
    if (index < 0 || index >= static_cast<std::int32_t>(levelNames.size()))
        return "log";
    return levelNames[static_cast<std::size_t>(index)];
}

std::optional<LogLevel> logLevelFromName(std::string_view name)
{
    const std::string lower = asciiLower(name);
    for (std::size_t i = 0; i < levelNames.size(); ++i) {
        if (lower == levelNames[i])
            return static_cast<LogLevel>(i);
    }
    return std::nullopt;
}

bool meetsThreshold(LogLevel level, LogLevel threshold)
{
    // Example: warning (3) meets threshold info (2); debug (1) does not.
    return static_cast<std::int32_t>(level) >= static_cast<std::int32_t>(threshold);
}

std::string formatLogLine(std::string_view format, LogLevel level, std::string_view time, std::string_view threadId,
                          std::string_view message)
{
    std::string out;
    // The 16 spare bytes leave room for the level name and thread id without a reallocation in the
    // usual case.
    out.reserve(format.size() + time.size() + message.size() + 16);
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        // A lone % at the very end is copied literally.
        if (c != '%' || i + 1 == format.size()) {
            out += c;
            continue;
        }
        const char next = format[++i];
        switch (next) {
        case 'T':
            out += time;
            break;
        case 'L':
            out += logLevelName(level);
            break;
        case 't':
            out += threadId;
            break;
        case 'm':
            out += message;
            break;
        case '%':
            out += '%';
            break;
        // "%x" stays "%x"; the message is appended as one unit, so a % inside it is never
        // expanded.
        default:
            out += '%';
            out += next;
            break;
        }
    }
    return out;
}

} // namespace ZOQ
