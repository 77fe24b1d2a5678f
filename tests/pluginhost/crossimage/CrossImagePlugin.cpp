// A plug-in that knows the application only through the plug-in interface:
// it answers records published by the loading program with records of its own.

#include <QObject>
#include <QtPlugin>

#include <memory>
#include <stdexcept>
#include <typeinfo>
#include <vector>

#include "plugin/Events.h"
#include "plugin/IPluginContext.h"
#include "plugin/IPluginFactory.h"

namespace {

using namespace ZOQ::plugin;

class CrossImagePlugin final : public IPlugin {
public:
    PluginInfo info() const override
    {
        return PluginInfo{"org.zoq.test.crossimage",
                          "Cross Image",
                          "1.0.0",
                          "ZOQ",
                          "Answers events published by another image.",
                          kApiVersion,
                          kApiMinorVersion};
    }

    bool initialize(IPluginContext& context) override
    {
        IEventBus& bus = context.eventBus();
        tokens_.push_back(bus.subscribe<events::DocumentOpened>([&bus](events::DocumentOpened const& e) {
            bus.publish(events::WorkspaceRootChanged{e.path});
            bus.publish(events::WorkspaceFilesChanged{{events::WorkspaceFileEntry{e.path, "seen"}}});
        }));
        // A failing handler and an empty one come before the answering handler:
        // the bus in the other image must drop both failures and go on.
        tokens_.push_back(bus.subscribe<events::DocumentSaved>(
            [](events::DocumentSaved const&) { throw std::runtime_error("plug-in handler failed"); }));
        tokens_.push_back(bus.subscribe<events::DocumentSaved>(std::function<void(events::DocumentSaved const&)>()));
        tokens_.push_back(bus.subscribe<events::DocumentSaved>(
            [&bus](events::DocumentSaved const& e) { bus.publish(events::DocumentClosed{e.doc}); }));
        return true;
    }

    void shutdown() override { tokens_.clear(); }

private:
    std::vector<SubscriptionToken> tokens_;
};

} // namespace

class CrossImageFactory final : public QObject, public ZOQ::plugin::IPluginFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.zoq.IPluginFactory/1" FILE "crossimage.json")
    Q_INTERFACES(ZOQ::plugin::IPluginFactory)
public:
    std::unique_ptr<ZOQ::plugin::IPlugin> create() override { return std::make_unique<CrossImagePlugin>(); }
};

// Lets the test see whether this image's type information is a separate object.
extern "C" Q_DECL_EXPORT std::type_info const* zoqCrossImageDocumentOpenedType()
{
    return &typeid(ZOQ::plugin::events::DocumentOpened);
}

#include "CrossImagePlugin.moc"
