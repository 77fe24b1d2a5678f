// Wrenfallow: Edit › EOL Conversion. Each command rewrites every line break of
// the active document with one ending and makes it the document's mode; the
// check marks show the active document's mode, which the window keeps.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QObject>
#include <QString>

#include "plugin/Events.h"
#include "plugin/IPluginFactory.h"
#include "plugins/EditingCommandPlugin.h"
#include "plugins/Wrenfallow/engine/Eol.h"

namespace {

using namespace ZOQ::plugin;
namespace eol = zoq::eol;

constexpr const char* kDescription = "Convert line endings between Windows (CRLF), Unix (LF), and Mac (CR).";

// Marked for translation in the "Wrenfallow" context and translated in say, where %1 receives the
// translated menu title.
const char* const kNoDocument = QT_TRANSLATE_NOOP("Wrenfallow", "No active document.");
const char* const kConverted = QT_TRANSLATE_NOOP("Wrenfallow", "Converted EOL to %1.");
const char* const kAlready = QT_TRANSLATE_NOOP("Wrenfallow", "EOL already %1.");
const char* const kRefused = QT_TRANSLATE_NOOP("Wrenfallow",
                                               "Could not convert EOL to %1: the document refused the change.");

// The status bar takes std::string, so translated text is passed as UTF-8.
std::string toStd(QString const& text)
{
    return text.toUtf8().toStdString();
}

class Wrenfallow final : public zoq::editing::EditingCommandPlugin {
public:
    Wrenfallow()
        : EditingCommandPlugin("Wrenfallow", "EOL Conversion", "Edit/EOL Conversion")
    {
    }

    PluginInfo info() const override
    {
        return {"org.zoq.eolconversion", "EOL Conversion", "1.0.1", "ZOQ", kDescription, 1, 0};
    }

    bool initialize(IPluginContext& context) override
    {
        takeServices(context);
        // Kept for refresh, which returns early while this is null, so marking before initialize
        // or after shutdown does nothing.
        menuRegistry = &context.menuRegistry();
        ICommandRegistry& commands = context.commandRegistry();
        // Each registration appends one Marker, so markers holds three entries in the order
        // Windows, macOS, Linux.
        registerOp(commands, *menuRegistry, "eol.windows", "Windows (CR LF)", eol::Target::Windows);
        registerOp(commands, *menuRegistry, "eol.macos", "macOS (CR)", eol::Target::MacOS);
        registerOp(commands, *menuRegistry, "eol.linux", "Linux (LF)", eol::Target::Linux);
        IEventBus& bus = context.eventBus();
        // The second callback refreshes only when the document passed in is the active one, so a
        // mode change in a background document leaves the marks alone.
        followActiveDocument<events::DocumentLineEndingChanged>(
            bus, [this](std::uint64_t doc) { refresh(doc); }, [this](std::uint64_t doc) { refreshIfActive(doc); });
        // Sets the marks for the document active at load; with no editor the id 0 clears every
        // mark.
        refresh(editor ? editor->activeDocument() : 0);
        logInitialised("EOL Conversion plugin initialised.");
        return true;
    }

    void shutdown() override
    {
        // Markers are dropped before the base shutdown and the registry pointer after it, so a
        // later refresh has nothing to mark.
        markers.clear();
        EditingCommandPlugin::shutdown();
        menuRegistry = nullptr;
    }

private:
    // Ties one menu entry to the editor mode it stands for.
    struct Marker {
        LineEnding ending;
        std::uint64_t menuItemId;
    };

    void registerOp(ICommandRegistry& commands, IMenuRegistry& menus, const char* id, const char* title,
                    eol::Target target)
    {
        // title points to a string literal from initialize, which lives for the whole program, so
        // the captured pointer stays valid.
        const std::uint64_t item = addCommand(commands, menus, id, title, "", {},
                                              [this, target, title] { convert(target, title); });
        markers.push_back({eol::lineEndingOf(target), item});
    }

    void refresh(std::uint64_t doc)
    {
        if (!menuRegistry)
            return;
        // No document or no editor gives None, which matches no marker and clears every mark.
        const LineEnding ending = doc != 0 && editor ? editor->lineEnding(doc) : LineEnding::None;
        for (const Marker& marker : markers)
            menuRegistry->setItemChecked(marker.menuItemId, marker.ending == ending);
    }

    void refreshIfActive(std::uint64_t doc)
    {
        if (editor && doc == editor->activeDocument())
            refresh(doc);
    }

    void say(const char* text, QString const& name, StatusLevel level) const
    {
        if (statusBar)
            statusBar->showMessage(toStd(QCoreApplication::translate("Wrenfallow", text).arg(name)), 0, level);
    }

    // Choosing a checkable entry toggles its mark by itself; the marks are
    // put back to the document's mode whatever the command did.
    void convert(eol::Target target, const char* title)
    {
        convertActive(target, title);
        refresh(editor ? editor->activeDocument() : 0);
    }

    void convertActive(eol::Target target, const char* title)
    {
        // A zero id means there is no document to convert.
        const std::uint64_t doc = activeDocumentOr(kNoDocument);
        if (doc == 0)
            return;
        // The title is translated in the "PluginMenus" context; this text fills %1 in every status
        // message below.
        const QString name = QCoreApplication::translate("PluginMenus", title);
        const std::string text = editor->text(doc);
        std::string converted = eol::convert(text, target);
        // Text already in the target form skips the replacement but still has its mode set and
        // reports kAlready.
        const bool changed = converted != text;
        // The range from 0 to the document length replaces the whole text; a negative result
        // counts as refused.
        if (changed && editor->replaceTarget(doc, {0, editor->length(doc)}, converted, literal()) < 0) {
            // A refused replacement (a read-only view) leaves the text and
            // the mode as they were; the mode must keep describing the text.
            say(kRefused, name, StatusLevel::Warning);
            return;
        }
        // Reached only after a successful or unneeded replacement, so the mode always matches the
        // text.
        editor->setLineEnding(doc, eol::lineEndingOf(target));
        say(changed ? kConverted : kAlready, name, StatusLevel::Info);
    }

    IMenuRegistry* menuRegistry = nullptr;
    std::vector<Marker> markers;
};

} // namespace

class EolConversionFactory final : public QObject, public ZOQ::plugin::IPluginFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ZOQ_PLUGIN_FACTORY_IID FILE "plugin.json")
    Q_INTERFACES(ZOQ::plugin::IPluginFactory)
public:
    // Each call builds a new plugin instance owned by the caller.
    std::unique_ptr<ZOQ::plugin::IPlugin> create() override { return std::make_unique<Wrenfallow>(); }
};

#include "Wrenfallow.moc"
