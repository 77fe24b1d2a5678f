// Umberlith: Edit › Column Editor... writes one text into every selection
// range of the active document: the same text, or consecutive numbers, one per
// range in document order, so a rectangular selection or several carets fill
// a column.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QObject>

#include "plugin/IPluginFactory.h"
#include "plugins/EditingCommandPlugin.h"
#include "plugins/Umberlith/engine/ColumnEditorDialog.h"
#include "plugins/Umberlith/engine/NumberFormat.h"

namespace {

using namespace ZOQ::plugin;

constexpr const char* kDescription = "Insert text or auto-incrementing numbers across a column/block selection.";

// QT_TRANSLATE_NOOP only marks these strings for extraction in the "Umberlith" context; they are
// translated where they are used.
const char* const kNoDocument = QT_TRANSLATE_NOOP("Umberlith", "No active document.");
const char* const kNoSelection = QT_TRANSLATE_NOOP("Umberlith", "No selection.");
const char* const kEmptyText = QT_TRANSLATE_NOOP("Umberlith", "Column Editor: text to insert is empty.");
// %n is filled from the count passed to translate, which also picks the plural form.
const char* const kInserted = QT_TRANSLATE_NOOP("Umberlith", "Column Editor: inserted %n row(s).");

class Umberlith final : public zoq::editing::EditingCommandPlugin {
public:
    Umberlith()
        : EditingCommandPlugin("Umberlith", "Column Editor", "Edit")
    {
    }

    PluginInfo info() const override
    {
        return {"org.zoq.columneditor", "Column Editor", "1.0.1", "ZOQ", kDescription, 1, 0};
    }

    bool initialize(IPluginContext& context) override
    {
        takeServices(context);
        // Alt+C, or Meta+Alt+C on macOS, runs run() on this plug-in.
        addCommand(context.commandRegistry(), context.menuRegistry(), "columneditor.open", "Column Editor...", "Alt+C",
                   {{"macos", "Meta+Alt+C"}}, [this] { run(); });
        logInitialised("Column Editor plugin initialised.");
        return true;
    }

private:
    void run()
    {
        const std::uint64_t doc = activeDocumentOr(kNoDocument);
        // A document id of 0 stands for no active document.
        if (doc == 0)
            return;
        std::vector<MatchRange> ranges;
        // Ranges with a negative start or an end before the start are dropped, so indexes below
        // count only the valid ranges.
        for (const MatchRange& range : editor->selectionRanges(doc)) {
            if (range.start >= 0 && range.end >= range.start)
                ranges.push_back(range);
        }
        if (ranges.empty()) {
            warn(kNoSelection);
            return;
        }
        zoq::column::ColumnEditorDialog dialog;
        // The dialog is modal, and nothing changes unless it is accepted.
        if (dialog.exec() != QDialog::Accepted)
            return;
        const auto count = static_cast<std::int32_t>(ranges.size());
        std::vector<std::string> texts;
        if (dialog.mode() == 1) {
            // One text per range, with index i going to ranges[i]; with repeat 2, ranges 0 and 1
            // share the first number.
            texts = zoq::column::sequenceFor(count, dialog.numberSpec());
        } else {
            const std::string text = dialog.text().toUtf8().toStdString();
            // Empty text in text mode is refused rather than clearing every selection.
            if (text.empty()) {
                warn(kEmptyText);
                return;
            }
            texts.assign(ranges.size(), text);
        }
        // Replaces from the last range back, so each replacement leaves the offsets of the earlier
        // ranges as they were; this relies on the ranges being in ascending order.
        for (std::size_t i = ranges.size(); i-- > 0;)
            editor->replaceTarget(doc, ranges[i], texts[i], literal());
        // The message is shown only when there is a status bar.
        if (statusBar)
            statusBar->showMessage(QCoreApplication::translate("Umberlith", kInserted, nullptr, count).toStdString(), 0,
                                   StatusLevel::Info);
    }
};

} // namespace

class ColumnEditorFactory final : public QObject, public ZOQ::plugin::IPluginFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ZOQ_PLUGIN_FACTORY_IID FILE "plugin.json")
    Q_INTERFACES(ZOQ::plugin::IPluginFactory)
public:
    // Each call makes a new plug-in instance.
    std::unique_ptr<ZOQ::plugin::IPlugin> create() override { return std::make_unique<Umberlith>(); }
};

#include "Umberlith.moc"
