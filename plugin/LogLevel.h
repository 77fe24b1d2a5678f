#pragma once

#include <cstdint>

namespace ZOQ::plugin {

// Severity of a log message, ordered from the most verbose to the most severe.
enum class LogLevel : std::int32_t {
    Trace = 0,
    Debug = 1,
    Info = 2,
    Warning = 3,
    Error = 4,
};

} // namespace ZOQ::plugin
