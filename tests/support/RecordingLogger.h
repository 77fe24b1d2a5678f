#pragma once

// A logger that keeps every line it is given, with its level, and finds the
// lines that hold a text. ZOQ_TEST_ECHO_LOG set in the environment also
// prints each line, for reading a test's run.

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QtGlobal>

#include "plugin/ILogger.h"

namespace ZOQ::test {

class RecordingLogger final : public plugin::ILogger {
public:
    using LogLevel = plugin::LogLevel;

    void log(LogLevel level, std::string_view message) override
    {
        std::lock_guard lock(mutex);
        entries.emplace_back(level, std::string(message));
        if (qEnvironmentVariableIsSet("ZOQ_TEST_ECHO_LOG"))
            qInfo("log %d: %.*s", int(level), int(message.size()), message.data());
    }
    // How many lines hold the text.
    int count(const std::string& part) const
    {
        return int(std::count_if(entries.begin(), entries.end(),
                                 [&](const auto& entry) { return entry.second.find(part) != std::string::npos; }));
    }
    bool has(const std::string& part) const { return count(part) > 0; }
    std::optional<LogLevel> levelOf(const std::string& part) const
    {
        for (const auto& [level, text] : entries) {
            if (text.find(part) != std::string::npos)
                return level;
        }
        return std::nullopt;
    }
    std::vector<std::string> linesWith(const std::string& part) const
    {
        std::vector<std::string> lines;
        for (const auto& entry : entries) {
            if (entry.second.find(part) != std::string::npos)
                lines.push_back(entry.second);
        }
        return lines;
    }
    std::mutex mutex;
    std::vector<std::pair<LogLevel, std::string>> entries;
};

} // namespace ZOQ::test
