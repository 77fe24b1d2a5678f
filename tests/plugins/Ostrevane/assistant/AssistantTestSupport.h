/*
 * Test doubles for the compile-database assistant. The logger and the status bar record every call
 * in order. The command runner never runs anything; it holds each completion until the test
 * releases it. The host environment reports a platform and a set of programs chosen by the test,
 * and sends path checks to the real file system. All records live in public fields, which tests
 * read directly.
 */
#pragma once

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QFileInfo>

#include "plugin/ILogger.h"
#include "plugin/IStatusBar.h"
#include "plugins/Ostrevane/discovery/HostEnvironment.h"
#include "plugins/Ostrevane/wire/CommandRunner.h"

namespace ZOQ::test {

struct LogLine {
    plugin::LogLevel level;
    std::string text;
};

class RecordingLogger final : public plugin::ILogger {
public:
    std::vector<LogLine> lines;
    void log(plugin::LogLevel level, std::string_view message) override
    {
        lines.push_back({level, std::string(message)});
    }
    // Matches whole message text exactly; a substring or a different level is not checked.
    bool has(const std::string& text) const
    {
        for (const LogLine& line : lines) {
            if (line.text == text)
                return true;
        }
        return false;
    }
};

struct StatusMessage {
    std::string text;
    int timeoutMs;
    plugin::StatusLevel level;
};

class RecordingStatusBar final : public plugin::IStatusBar {
public:
    std::vector<StatusMessage> messages;
    void showMessage(std::string_view text, int timeoutMs, plugin::StatusLevel level) override
    {
        messages.push_back({std::string(text), timeoutMs, level});
    }
    void clearMessage() override {}
    // Segments are not supported, so callers get nullptr.
    std::unique_ptr<plugin::IStatusSegment> addSegment(std::string_view, int) override { return nullptr; }
    // Returns an empty string when nothing has been shown yet.
    std::string last() const { return messages.empty() ? std::string() : messages.back().text; }
};

// Keeps each command and its completion for the test to finish by hand.
class HeldRunner final : public lsp::ICommandRunner {
public:
    std::vector<lsp::CommandSpec> specs;
    std::vector<std::function<void(lsp::CommandResult)>> pending;
    void run(const lsp::CommandSpec& spec, std::function<void(lsp::CommandResult)> onDone) override
    {
        specs.push_back(spec);
        pending.push_back(std::move(onDone));
    }
    // Completes the most recently started command first (last in, first out). At least one command
    // must be pending, because back() is taken without a check.
    void finish(lsp::CommandResult result)
    {
        auto done = std::move(pending.back());
        pending.pop_back();
        done(std::move(result));
    }
};

// The real file system with a chosen set of programs and platform.
class FakeHost final : public lsp::ILspHostEnvironment {
public:
    // Defaults to Linux; a test assigns this field to try another platform.
    lsp::HostPlatform platformValue = lsp::HostPlatform::Linux;
    std::set<std::string> programs;

    lsp::HostPlatform platform() const override { return platformValue; }
    lsp::DiscoveryEnv discoveryEnv() const override { return {}; }
    lsp::DiscoveryEnv extendedDiscoveryEnv() const override { return {}; }
    std::vector<std::pair<std::string, std::string>> serverEnvironment() const override
    {
        // The single PATH entry matches the folder programPath reports, so a spec built from this
        // host carries a consistent environment.
        return {{"PATH", "/fake/bin"}};
    }
    std::optional<std::string> lookupVar(std::string_view) const override { return std::nullopt; }
    bool exists(const std::string& path) const override { return QFileInfo::exists(QString::fromStdString(path)); }
    bool hasFileWithExtension(const std::string&, std::string_view) const override { return false; }
    bool isEditorConfigRoot(const std::string&) const override { return false; }
    bool hasProgram(const std::string& name) const override { return programs.contains(name); }
    std::optional<std::string> programPath(const std::string& name) const override
    {
        if (!programs.contains(name))
            return std::nullopt;
        // For example, "cmake" in programs gives "/fake/bin/cmake", and any name not in the set
        // gives nullopt.
        return "/fake/bin/" + name;
    }
};

} // namespace ZOQ::test
