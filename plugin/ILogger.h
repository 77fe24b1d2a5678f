#pragma once

#include <string_view>

#include "plugin/LogLevel.h"

namespace ZOQ::plugin {

// A sink for log messages. A message is UTF-8 without a trailing line break and,
// by convention, begins with the writing component's name and a colon.
// Implementations may be called from any thread.
class ILogger {
public:
    virtual ~ILogger() = default;
    virtual void log(LogLevel level, std::string_view message) = 0;
};

} // namespace ZOQ::plugin
