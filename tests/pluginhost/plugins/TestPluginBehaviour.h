/*
 * Provides the plug-in object and its factory function that each test plug-in library builds with
 * one Mode, so a test can make the host meet every failure point. These are a null or throwing
 * create, a throwing info, an initialize that returns false or throws, and a shutdown that throws.
 * TestPlugin logs at Debug level only through the logger it receives in initialize. A plug-in that
 * was never initialised therefore leaves no trace, even when it is destroyed.
 */
#pragma once

// The plug-in object behind every test plug-in library. Each library compiles
// its own copy (internal linkage) and picks a behaviour; it writes what
// happens to it into the host's logger, so a test can read the order of
// initialisation, shutdown and destruction from one log.

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "plugin/IPlugin.h"
#include "plugin/IPluginContext.h"

namespace zoqtest {
namespace {

enum class Mode { Good, NullInstance, InitFalse, InitThrows, ShutdownThrows, CreateThrows, InfoThrows };

class TestPlugin final : public ZOQ::plugin::IPlugin {
public:
    // Only the ids and API versions given here are reported by info. The remaining info fields are
    // fixed values.
    TestPlugin(Mode mode, std::string id, int apiVersion, int apiMinorVersion)
        : mode_(mode)
        , id_(std::move(id))
        , apiVersion_(apiVersion)
        , apiMinorVersion_(apiMinorVersion)
    {
    }

    ~TestPlugin() override
    {
        if (logger_)
            logger_->log(ZOQ::plugin::LogLevel::Debug, "TestPlugin: destroyed " + id_);
    }

    ZOQ::plugin::PluginInfo info() const override
    {
        if (mode_ == Mode::InfoThrows)
            throw std::runtime_error("info failed");
        ZOQ::plugin::PluginInfo info;
        info.id = id_;
        info.name = "Test " + id_;
        info.version = "2.0";
        info.vendor = "Tests";
        info.apiVersion = apiVersion_;
        info.apiMinorVersion = apiMinorVersion_;
        return info;
    }

    bool initialize(ZOQ::plugin::IPluginContext& context) override
    {
        // The logger is stored before any failure mode acts, so shutdown and the destructor can
        // still log after initialize throws or returns false.
        logger_ = &context.logger();
        std::error_code ec;
        bool const hasDataDir = std::filesystem::is_directory(context.dataDir(), ec);
        logger_->log(ZOQ::plugin::LogLevel::Debug, "TestPlugin: initialize " + id_ + (hasDataDir ? " dataDir" : ""));
        // The setting is written before the failure modes act, so a test can see that initialize
        // ran even when it failed.
        context.settings().setString("initialized", "yes");
        if (mode_ == Mode::InitThrows)
            throw std::runtime_error("initialize exploded");
        return mode_ != Mode::InitFalse;
    }

    void shutdown() override
    {
        if (logger_)
            logger_->log(ZOQ::plugin::LogLevel::Debug, "TestPlugin: shutdown " + id_);
        if (mode_ == Mode::ShutdownThrows)
            throw std::runtime_error("shutdown exploded");
    }

private:
    Mode mode_;
    std::string id_;
    int apiVersion_;
    int apiMinorVersion_;
    ZOQ::plugin::ILogger* logger_ = nullptr;
};

[[maybe_unused]] std::unique_ptr<ZOQ::plugin::IPlugin> makeTestPlugin(Mode mode, char const* id, int apiVersion,
                                                                      int apiMinorVersion)
{
    // NullInstance and CreateThrows are decided before any TestPlugin exists, so neither mode logs
    // anything.
    if (mode == Mode::NullInstance)
        return nullptr;
    if (mode == Mode::CreateThrows)
        throw std::runtime_error("create exploded");
    return std::make_unique<TestPlugin>(mode, id, apiVersion, apiMinorVersion);
}

} // namespace
} // namespace zoqtest
