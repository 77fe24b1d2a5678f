// Thistlevane: Edit › Indent, and every document's indentation from the
// plug-in's settings. The window has the last word on a document's
// indentation (an EditorConfig rule, a language's own), so the commands indent
// by what the document really uses.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QObject>

#include "plugin/Events.h"
#include "plugin/IPluginFactory.h"
#include "plugins/EditingCommandPlugin.h"
#include "plugins/Thistlevane/engine/Indent.h"
#include "plugins/Thistlevane/page/IndentationSettings.h"
#include "plugins/Thistlevane/page/IndentationSettingsPage.h"

namespace {

using namespace ZOQ::plugin;
namespace indent = zoq::indent;

constexpr const char* kDescription = "Increase or decrease indentation and choose between tabs and spaces.";

const char* const kNoDocument = QT_TRANSLATE_NOOP("Thistlevane", "No active document.");

class Thistlevane final : public zoq::editing::EditingCommandPlugin {
public:
    Thistlevane()
        : EditingCommandPlugin("Thistlevane", "Indentation", "Edit/Indent")
    {
    }

    // Dropping the tokens here as well ends the subscriptions and the settings page even when
    // shutdown was never called.
    ~Thistlevane() override { releaseOwn(); }

    PluginInfo info() const override
    {
        return {"org.zoq.indentation", "Indentation", "1.0.1", "ZOQ", kDescription, 1, 0};
    }

    bool initialize(IPluginContext& context) override
    {
        takeServices(context);
        settings = &context.settings();
        // Settings are read before any subscription or applyTo, so the first push already uses
        // stored values.
        readSettings();
        ICommandRegistry& commands = context.commandRegistry();
        IMenuRegistry& menus = context.menuRegistry();
        addCommand(commands, menus, "indent.increase", "Increase Indent", "Ctrl+]", {}, [this] { applyEdits(true); });
        addCommand(commands, menus, "indent.decrease", "Decrease Indent", "Ctrl+[", {}, [this] { applyEdits(false); });
        // The token is kept so releaseOwn can drop the page registration.
        pageToken = context.settingsRegistry().registerPage(
            std::make_unique<indent::IndentationSettingsPage>(*settings));
        IEventBus& bus = context.eventBus();
        settingsSubscription = bus.subscribe<events::SettingsChanged>(
            [this](auto const& event) { settingsChanged(event.scope); });
        // New documents and activations both get the indentation pushed.
        openedSubscription = bus.subscribe<events::DocumentOpened>([this](auto const& event) { applyTo(event.doc); });
        activeSubscription = bus.subscribe<events::ActiveDocumentChanged>(
            [this](auto const& event) { applyTo(event.doc); });
        if (editor)
            applyTo(editor->activeDocument());
        logInitialised("Indentation plugin initialised.");
        return true;
    }

    void shutdown() override
    {
        releaseOwn();
        EditingCommandPlugin::shutdown();
        settings = nullptr;
    }

private:
    void releaseOwn()
    {
        // Subscriptions are dropped in the reverse of their creation order, then the page
        // registration.
        activeSubscription = {};
        openedSubscription = {};
        settingsSubscription = {};
        pageToken = {};
    }

    void readSettings()
    {
        if (!settings)
            return;
        mode = indent::readMode(*settings);
        width = indent::readWidth(*settings);
        wrapIndent = indent::readWrapIndent(*settings);
    }

    void settingsChanged(std::string const& scope)
    {
        // An empty scope is taken as a change that may concern every scope, including this
        // plug-in's.
        if (!scope.empty() && scope != indent::kScope)
            return;
        if (!settings)
            return;
        readSettings();
        if (editor)
            applyTo(editor->activeDocument());
    }

    // Tabs mode gives tabs and Spaces mode gives spaces, both at the configured width; any other
    // mode detects from the text, choosing spaces at the detected width only when space
    // indentation was found, e.g. a file indented with two spaces gives {true, 2}, and tabs at the
    // configured width otherwise.
    indent::IndentConfig resolveConfigFor(std::uint64_t doc) const
    {
        if (mode == indent::Mode::Tabs)
            return {false, width};
        if (mode == indent::Mode::Spaces)
            return {true, width};
        if (!editor)
            return {false, width};
        const indent::DetectedIndent detected = indent::detectIndent(editor->text(doc));
        if (detected.found && detected.useSpaces)
            return {true, detected.width};
        return {false, width};
    }

    // The window keeps a document's EditorConfig indentation over what is
    // pushed here, and publishes every activation: pushing is safe.
    void applyTo(std::uint64_t doc)
    {
        if (doc == 0 || !editor)
            return;
        const indent::IndentConfig config = resolveConfigFor(doc);
        // setIndentation takes a use-tabs flag, hence the negation of useSpaces.
        editor->setIndentation(doc, !config.useSpaces, config.width);
        editor->setWrapIndent(doc, wrapIndent);
    }

    void applyEdits(bool increase)
    {
        const std::uint64_t doc = activeDocumentOr(kNoDocument);
        if (doc == 0)
            return;
        const std::string text = editor->text(doc);
        const MatchRange selection = editor->selectionRange(doc);
        // A negative start or an end before the start is ignored.
        if (selection.start < 0 || selection.end < selection.start)
            return;
        const std::vector<std::int64_t> starts = indent::computeLineStarts(text);
        const std::vector<std::uint64_t> lines = indent::affectedLines(starts, selection.start, selection.end);
        if (lines.empty())
            return;
        // What the document indents with after the window had its say.
        applyTo(doc);
        // Reading the indentation back lets the window's own rule win over what applyTo pushed;
        // useTabs is negated again into an IndentConfig.
        const Indentation effective = editor->indentation(doc);
        const indent::IndentConfig config{!effective.useTabs, effective.width};
        const std::vector<indent::Edit> edits = increase ? indent::increaseIndentEdits(text, starts, lines, config)
                                                         : indent::decreaseIndentEdits(text, starts, lines, config);
        if (edits.empty())
            return;
        // Edits go from last to first so each replacement leaves the offsets of the earlier ones
        // valid.
        for (auto edit = edits.rbegin(); edit != edits.rend(); ++edit)
            editor->replaceTarget(doc, {edit->start, edit->end}, edit->replacement, literal());
        const std::int64_t start = indent::mapPosition(selection.start, edits);
        // An empty selection stays a caret at the mapped start position.
        const std::int64_t end = selection.end == selection.start ? start : indent::mapPosition(selection.end, edits);
        editor->setSelection(doc, {start, end});
    }

    ISettings* settings = nullptr;
    // Defaults used until readSettings finds a settings service.
    indent::Mode mode = indent::Mode::Tabs;
    std::int32_t width = 4;
    WrapIndentMode wrapIndent = WrapIndentMode::Same;
    SettingsPageToken pageToken;
    SubscriptionToken settingsSubscription;
    SubscriptionToken openedSubscription;
    SubscriptionToken activeSubscription;
};

} // namespace

class IndentationFactory final : public QObject, public ZOQ::plugin::IPluginFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ZOQ_PLUGIN_FACTORY_IID FILE "plugin.json")
    Q_INTERFACES(ZOQ::plugin::IPluginFactory)
public:
    std::unique_ptr<ZOQ::plugin::IPlugin> create() override { return std::make_unique<Thistlevane>(); }
};

#include "Thistlevane.moc"
