// Vintercress: the Edit › Convert Case to commands. Each converts the text of
// every selection in place with one transform of the convert-case engine and
// leaves the converted main selection selected.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QObject>
#include <QString>

#include "plugin/IPluginFactory.h"
#include "plugins/EditingCommandPlugin.h"
#include "plugins/Vintercress/engine/ConvertCase.h"

namespace {

using namespace ZOQ::plugin;
namespace convertcase = zoq::convertcase;

constexpr const char* kDescription = "Convert the selected text between upper, lower, and other letter cases.";

const char* const kNoDocument = QT_TRANSLATE_NOOP("Vintercress", "No active document.");
const char* const kNeedsSelection = QT_TRANSLATE_NOOP("Vintercress", "Convert Case requires a selection.");

using CaseTransform = std::function<QString(QString const&, std::mt19937&)>;

// Adapts a one-argument engine transform to CaseTransform by ignoring the random engine, so every
// command shares one signature.
template <QString (*transform)(QString const&)>
QString ignoringEngine(QString const& text, std::mt19937&)
{
    return transform(text);
}

class Vintercress final : public zoq::editing::EditingCommandPlugin {
public:
    Vintercress()
        : EditingCommandPlugin("Vintercress", "Convert Case", "Edit/Convert Case to")
    {
    }

    PluginInfo info() const override
    {
        return {"org.zoq.convertcase", "Convert Case", "1.0.1", "ZOQ", kDescription, 1, 0};
    }

    bool initialize(IPluginContext& context) override
    {
        takeServices(context);
        // rng is passed to seed before any command is registered.
        seed(rng);
        ICommandRegistry& commands = context.commandRegistry();
        IMenuRegistry& menus = context.menuRegistry();
        // Each call pairs a command id, menu title and shortcut with a transform; the last
        // argument is the macOS shortcut, or empty for none.
        registerOp(commands, menus, "convertcase.upper", "UPPERCASE", "Ctrl+Shift+U",
                   ignoringEngine<convertcase::toUpper>, "");
        registerOp(commands, menus, "convertcase.lower", "lowercase", "Ctrl+U", ignoringEngine<convertcase::toLower>,
                   "");
        registerOp(commands, menus, "convertcase.proper", "Proper Case", "Alt+U",
                   ignoringEngine<convertcase::properCase>, "Meta+Alt+U");
        registerOp(commands, menus, "convertcase.properBlend", "Proper Case (blend)", "Alt+Shift+U",
                   ignoringEngine<convertcase::properCaseBlend>, "Meta+Alt+Shift+U");
        registerOp(commands, menus, "convertcase.sentence", "Sentence case", "Ctrl+Alt+U",
                   ignoringEngine<convertcase::sentenceCase>, "");
        registerOp(commands, menus, "convertcase.sentenceBlend", "Sentence case (blend)", "",
                   ignoringEngine<convertcase::sentenceCaseBlend>, "");
        registerOp(commands, menus, "convertcase.invert", "iNVERT cASE", "", ignoringEngine<convertcase::invertCase>,
                   "");
        // randomCase takes the engine itself, so it needs no adapter.
        registerOp(commands, menus, "convertcase.random", "ranDOm CasE", "", convertcase::randomCase, "");
        logInitialised("Convert Case plugin initialised.");
        return true;
    }

private:
    void registerOp(ICommandRegistry& commands, IMenuRegistry& menus, const char* id, const char* title,
                    const char* shortcut, CaseTransform transform, const char* macShortcut)
    {
        // Only a non-empty macOS shortcut adds a "macos" entry; an empty one leaves the map empty.
        std::map<std::string, std::string> platform;
        if (*macShortcut != '\0')
            platform["macos"] = macShortcut;
        // The transform is moved into the command's lambda, which calls convert on this plug-in
        // each time the command fires.
        addCommand(commands, menus, id, title, shortcut, std::move(platform),
                   [this, transform = std::move(transform)] { convert(transform); });
    }

    // Each selection is converted by itself, from the last to the first so
    // that the earlier ranges stay where they are.
    void convert(CaseTransform const& transform)
    {
        const std::uint64_t doc = activeDocumentOr(kNoDocument);
        if (doc == 0)
            return;
        const MatchRange main = editor->selectionRange(doc);
        // A bare caret is refused: the main selection must span at least one byte.
        if (main.start < 0 || main.start >= main.end) {
            warn(kNeedsSelection);
            return;
        }
        std::vector<MatchRange> ranges = editor->selectionRanges(doc);
        // If the editor reports no ranges, the main selection is converted alone.
        if (ranges.empty())
            ranges.push_back(main);
        std::int64_t mainStart = main.start;
        // mainEnd stays -1 until the backward loop reaches the main range, so ranges after it do
        // not shift it.
        std::int64_t mainEnd = -1;
        bool changed = false;
        for (auto range = ranges.rbegin(); range != ranges.rend(); ++range) {
            // Empty or invalid ranges among the others are skipped.
            if (range->start < 0 || range->start >= range->end)
                continue;
            // The main range is found by comparing values, so it is whichever range equals main.
            const bool isMain = *range == main;
            const std::string before = editor->textRange(doc, range->start, range->end);
            const std::string after =
                transform(QString::fromUtf8(before.data(), static_cast<qsizetype>(before.size())), rng).toStdString();
            std::int64_t end = range->end;
            // Text that is already in the target case is not written back.
            if (after != before) {
                end = editor->replaceTarget(doc, *range, after, literal());
                // A negative result stops the whole command: replacements already made stay, and
                // the selection is left as it was.
                if (end < 0)
                    return;
                changed = true;
            }
            // Ranges before the main one that change length move it.
            if (isMain)
                mainEnd = end;
            else if (mainEnd >= 0) {
                // The shift is the range's change in length: with main at 10 to 15, an earlier
                // range 2 to 4 that becomes 2 to 6 moves main to 12 to 17.
                mainStart += end - range->end;
                mainEnd += end - range->end;
            }
        }
        // The converted main selection stays selected, even where its length
        // in bytes changed; the others are converted but no longer selected.
        if (changed && mainEnd >= 0)
            editor->setSelection(doc, {mainStart, mainEnd});
    }

    // rng is kept across calls; only the random-case command draws from it.
    std::mt19937 rng;
};

} // namespace

class ConvertCaseFactory final : public QObject, public ZOQ::plugin::IPluginFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ZOQ_PLUGIN_FACTORY_IID FILE "plugin.json")
    Q_INTERFACES(ZOQ::plugin::IPluginFactory)
public:
    // Each call makes a new plug-in instance.
    std::unique_ptr<ZOQ::plugin::IPlugin> create() override { return std::make_unique<Vintercress>(); }
};

#include "Vintercress.moc"
