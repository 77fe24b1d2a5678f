#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "plugin/LogLevel.h"

namespace ZOQ {

using plugin::LogLevel;

// "trace", "debug", "info", "warning" or "error"; "log" for a value outside the table.
std::string_view logLevelName(LogLevel level);

// The level whose name equals the text lower-cased; no value for anything else.
std::optional<LogLevel> logLevelFromName(std::string_view name);

bool meetsThreshold(LogLevel level, LogLevel threshold);

// Expands %T (time), %L (level name), %t (thread id), %m (message) and %% in the
// format; any other %x stays as written and the message is inserted unchanged.
std::string formatLogLine(std::string_view format, LogLevel level, std::string_view time, std::string_view threadId,
                          std::string_view message);

} // namespace ZOQ
