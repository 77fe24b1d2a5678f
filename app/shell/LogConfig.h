#pragma once

#include <cstdint>
#include <string>

#include "plugin/LogLevel.h"

class QSettings;

namespace ZOQ {

// How the logger filters and where it writes; read from the log/ settings and the
// environment (ZOQ_LOG_LEVEL, ZOQ_LOG_NO_FILE, ZOQ_LOG_FILE). By default the
// terminal gets warnings and errors only, the log file information as well.
struct LogConfig {
    plugin::LogLevel level = plugin::LogLevel::Warning; // the terminal's
    bool fileEnabled = true;
    plugin::LogLevel fileLevel = plugin::LogLevel::Info;
    std::uint64_t maxFileBytes = 1048576;
    int maxFiles = 3;
    std::string format = "%T [%L] %m";

    static LogConfig fromSettings(QSettings& settings);
    // The terminal's level before the settings are read: ZOQ_LOG_LEVEL, else the default.
    static plugin::LogLevel earlyConsoleLevel();
};

} // namespace ZOQ
