#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string_view>

#include "shell/LogConfig.h"
#include "plugin/ILogger.h"

namespace ZOQ {

// The application's logger: echoes to standard error, appends formatted lines to a
// size-rotated file and takes over Qt's message handler. Callable from any thread.
class QtLogger final : public plugin::ILogger {
public:
    QtLogger();
    ~QtLogger() override;
    void log(plugin::LogLevel level, std::string_view message) override;

    QtLogger(const QtLogger&) = delete;
    QtLogger& operator=(const QtLogger&) = delete;

    void setConfig(const LogConfig& config);
    LogConfig config() const;

    // Captures Qt messages from the very start of the process until a logger is
    // installed; they are echoed at once and replayed into that logger's file.
    static void beginEarlyCapture();
    void installAsQtMessageHandler();

    // Switches the file output; an empty path turns it off. keepCopies rotated files
    // named <path>.1 .. <path>.N are kept; a limit of 0 never rotates.
    void setFileOutput(const std::filesystem::path& path, std::uint64_t rotateAtBytes, int keepCopies);

    void logFromQt(plugin::LogLevel level, std::string_view message);
    void writeToFile(plugin::LogLevel level, std::string_view message);

private:
    void rotate();

    LogConfig m_config;
    // The console thresholds are read without the mutex, from any thread.
    std::atomic<plugin::LogLevel> m_consoleLevel{plugin::LogLevel::Info};
    bool m_formatHasThread = false;
    mutable std::mutex m_mutex;
    std::filesystem::path m_path;
    std::uint64_t m_rotateAt = 0;
    int m_keepCopies = 0;
    std::ofstream m_file;
};

} // namespace ZOQ
