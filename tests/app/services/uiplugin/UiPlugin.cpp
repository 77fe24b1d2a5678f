// A native plug-in that uses the window's line markers, diagnostics, hover,
// signature help and status bar through its plug-in context. Commands run
// each step; the plug-in writes what it saw into its own settings.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QObject>

#include "plugin/IPlugin.h"
#include "plugin/IPluginContext.h"
#include "plugin/IPluginFactory.h"

namespace {

using namespace ZOQ::plugin;

// Prefix for command ids and marker kind names. It matches the scope the test reads.
constexpr const char* kId = "org.test.uiplugin";

// Keeps each hover reply callback instead of answering, so the test decides when and with what
// text to reply, even after the dwell has ended.
class HeldHover final : public IHoverProvider {
public:
    void requestHover(HoverRequest const& request, std::function<void(std::string)> reply) override
    {
        lastDoc = request.doc;
        held.push_back(std::move(reply));
    }
    void answerAll(const std::string& text)
    {
        // Takes the held callbacks out before calling them, so a reply that leads to a new request
        // adds to a fresh list, not the one being iterated.
        auto replies = std::move(held);
        held.clear();
        for (auto& reply : replies)
            reply(text);
    }
    std::vector<std::function<void(std::string)>> held;
    std::uint64_t lastDoc = 0;
};

// Holds signature-help replies the same way, until answerSignature answers them all with one
// label.
class HeldSignatureHelp final : public ISignatureHelpProvider {
public:
    void requestSignatureHelp(SignatureHelpRequest const&, std::function<void(SignatureHelp)> reply) override
    {
        held.push_back(std::move(reply));
    }
    void answerAll(const std::string& label)
    {
        auto replies = std::move(held);
        held.clear();
        for (auto& reply : replies)
            reply(SignatureHelp{label, 0, 3});
    }
    std::vector<std::function<void(SignatureHelp)>> held;
};

class UiPlugin final : public IPlugin {
public:
    PluginInfo info() const override
    {
        return {kId, "UI services test plug-in", "1.0", "Tests", "Uses the window's UI services."};
    }

    bool initialize(IPluginContext& context) override
    {
        context_ = &context;
        command("registerKinds", [this] {
            // Clears tokens from any earlier run, then asks for nine kinds under one name,
            // counting each token that tests true as accepted.
            kinds_.clear();
            int accepted = 0;
            for (int i = 0; i < 9; ++i) {
                kinds_.push_back(context_->lineMarkerService().registerKind(
                    LineMarkerKind{LineMarkerGlyph::Circle, std::string(kId) + "/marker", "", i}));
                accepted += kinds_.back() ? 1 : 0;
            }
            // A tenth kind, which the test expects the service to refuse.
            LineMarkerKindToken tenth = context_->lineMarkerService().registerKind(
                LineMarkerKind{LineMarkerGlyph::Arrow, std::string(kId) + "/marker", "", 99});
            settings().setInt("kindsAccepted", accepted);
            settings().setBool("tenthRefused", !tenth);
        });
        command("addMarker", [this] {
            const std::uint64_t doc = context_->editorService().activeDocument();
            marker_ = context_->lineMarkerService().addMarker(kinds_.at(0).id(), doc, 2);
            settings().setInt("marker", static_cast<std::int64_t>(marker_));
        });
        command("reportMarker",
                [this] { settings().setInt("markerLine", context_->lineMarkerService().lineOf(marker_)); });
        command("publishDiagnostics", [this] {
            const std::uint64_t doc = context_->editorService().activeDocument();
            // One diagnostic per source: a Warning at 10..12 from "first" and an Error "E1" at
            // 2..4 from "second".
            context_->diagnosticsSink().publishDiagnostics(doc, "first",
                                                           {Diagnostic{10, 12, DiagnosticSeverity::Warning, "", "w"}});
            context_->diagnosticsSink().publishDiagnostics(doc, "second",
                                                           {Diagnostic{2, 4, DiagnosticSeverity::Error, "E1", "e"}});
        });
        command("answerHover", [this] { hover_.answerAll(context_->settings().getString("hoverText", "")); });
        command("answerSignature",
                [this] { signature_.answerAll(context_->settings().getString("signatureText", "")); });
        command("status", [this] {
            segment_ = context_->statusBar().addSegment("ui.segment", 3);
            segment_->setText("UI plug-in segment");
            // An Error and then an Info in a row, so the status policy keeps the Error and holds
            // the Info.
            context_->statusBar().showMessage("error from the plug-in", 0, StatusLevel::Error);
            context_->statusBar().showMessage("info from the plug-in", 0, StatusLevel::Info);
        });
        // Destroying the segment handle removes it from the bar.
        command("dropSegment", [this] { segment_.reset(); });
        command("readFormSetting",
                [this] { settings().setString("seenServer", context_->settings().getString("server", "(none)")); });
        hoverToken_ = context.hoverRegistry().registerProvider(hover_, 10);
        signatureToken_ = context.signatureHelpRegistry().registerProvider(signature_);
        return true;
    }

    void shutdown() override
    {
        // Segment, provider tokens and commands go before context_ is cleared, because the command
        // lambdas use context_.
        segment_.reset();
        hoverToken_.reset();
        signatureToken_.reset();
        kinds_.clear();
        commands_.clear();
        context_ = nullptr;
    }

private:
    ISettings& settings() { return context_->settings(); }

    void command(const std::string& name, std::function<void()> handler)
    {
        CommandDescriptor descriptor;
        descriptor.id = std::string(kId) + "." + name;
        descriptor.title = name;
        descriptor.category = "UI Tests";
        // Each handler is followed by sync(), so the values it wrote can be read through the
        // window's settings once invokeCommand returns. The token is kept in commands_ so the
        // registration lasts until shutdown.
        commands_.push_back(context_->commandRegistry().registerCommand(descriptor, [this, handler] {
            handler();
            context_->settings().sync();
        }));
    }

    IPluginContext* context_ = nullptr;
    std::vector<CommandToken> commands_;
    std::vector<LineMarkerKindToken> kinds_;
    std::uint64_t marker_ = 0;
    HeldHover hover_;
    HeldSignatureHelp signature_;
    HoverProviderToken hoverToken_;
    SignatureHelpProviderToken signatureToken_;
    std::unique_ptr<IStatusSegment> segment_;
};

} // namespace

// Qt plug-in entry point, with its metadata read from plugin.json. Each create() call returns a
// new UiPlugin.
class UiPluginFactory final : public QObject, public ZOQ::plugin::IPluginFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ZOQ_PLUGIN_FACTORY_IID FILE "plugin.json")
    Q_INTERFACES(ZOQ::plugin::IPluginFactory)
public:
    std::unique_ptr<ZOQ::plugin::IPlugin> create() override { return std::make_unique<UiPlugin>(); }
};

#include "UiPlugin.moc"
