#pragma once

#include <cstdint>
#include <string>

#include "plugin/LogLevel.h"

class QSettings;

namespace ZOQ {

// How the logger filters and where it writes; read from the log/ settings and the
// environment (ZOQ_LOG_LEVEL, ZOQ_LOG_NO_FILE, ZOQ_LOG_FILE).
struct LogConfig {
    plugin::LogLevel level = plugin::LogLevel::Info;
    bool fileEnabled = true;
    plugin::LogLevel fileLevel = plugin::LogLevel::Info;
    std::uint64_t maxFileBytes = 1048576;
    int maxFiles = 3;
    std::string format = "%T [%L] %m";

    static LogConfig fromSettings(QSettings& settings);
};

} // namespace ZOQ
