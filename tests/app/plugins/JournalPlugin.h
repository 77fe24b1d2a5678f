#pragma once

// The plug-in object of the main window's test plug-ins: it appends one line
// per thing that happens to it to the file named by ZOQ_TEST_PLUGIN_JOURNAL,
// flushed at once, so that a test reads the order of initialisation, events
// and shutdown even from a process that was killed.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "plugin/Events.h"
#include "plugin/IEventBus.h"
#include "plugin/IPlugin.h"
#include "plugin/IPluginContext.h"

namespace zoqtest {
namespace {

class JournalPlugin final : public ZOQ::plugin::IPlugin {
public:
    JournalPlugin(std::string id, std::string version)
        : id_(std::move(id))
        , version_(std::move(version))
    {
    }

    ZOQ::plugin::PluginInfo info() const override
    {
        ZOQ::plugin::PluginInfo info;
        info.id = id_;
        info.name = "Journal " + id_;
        info.version = version_;
        info.vendor = "Tests";
        return info;
    }

    bool initialize(ZOQ::plugin::IPluginContext& context) override
    {
        namespace ev = ZOQ::plugin::events;
        note("initialize");
        ZOQ::plugin::IEventBus& bus = context.eventBus();
        tokens_.push_back(bus.subscribe<ev::DocumentOpened>(
            [this](ev::DocumentOpened const& event) { note("DocumentOpened " + event.path); }));
        tokens_.push_back(bus.subscribe<ev::ActiveDocumentChanged>([this](ev::ActiveDocumentChanged const& event) {
            note("ActiveDocumentChanged " + std::to_string(event.doc));
        }));
        tokens_.push_back(
            bus.subscribe<ev::AppAboutToQuit>([this](ev::AppAboutToQuit const&) { note("AppAboutToQuit"); }));
        return true;
    }

    void shutdown() override
    {
        note("shutdown");
        tokens_.clear();
    }

private:
    void note(std::string const& what) const
    {
        char const* path = std::getenv("ZOQ_TEST_PLUGIN_JOURNAL");
        if (!path || !*path)
            return;
        if (std::FILE* file = std::fopen(path, "a")) {
            std::fputs((id_ + " " + what + "\n").c_str(), file);
            std::fclose(file);
        }
    }

    std::string id_;
    std::string version_;
    std::vector<ZOQ::plugin::SubscriptionToken> tokens_;
};

} // namespace
} // namespace zoqtest
