// The mark plug-in: Mark..., Mark All Selection and Clear All Marks under
// Search, its Mark window, and that window's state in the plug-in's settings.
#include <memory>
#include <string>

#include <QCoreApplication>
#include <QObject>
#include <QPointer>

#include "plugin/IPlugin.h"
#include "plugin/IPluginContext.h"
#include "plugin/IPluginFactory.h"
#include "plugins/Mossgarth/MarkDialog.h"
#include "plugins/Mossgarth/MarkState.h"
#include "shared/search/CommandSet.h"
#include "shared/search/SearchController.h"
#include "shared/search/SearchHistory.h"

namespace {

using namespace ZOQ::plugin;
using ZOQ::mark::MarkDialog;
using ZOQ::search::SearchController;

// The plug-in id, also reported by info.
constexpr const char* kId = "org.zoq.mark";

class Mossgarth final : public IPlugin {
public:
    // release also runs here, so the commands, the controller and the dialog go away even when
    // shutdown was never called.
    ~Mossgarth() override { release(); }

    PluginInfo info() const override
    {
        return {kId, "Mark", "1.0.1", "ZOQ", "Highlight every occurrence of a search term using styled marks.", 1, 0};
    }

    bool initialize(IPluginContext& context) override
    {
        editor_ = &context.editorService();
        logger_ = &context.logger();
        statusBar_ = &context.statusBar();
        settings_ = &context.settings();
        // Every mark goes through this controller, which is bound to the editor service.
        controller_ = std::make_unique<SearchController>(*editor_);

        // The command callbacks capture this; release drops the commands before the plug-in is
        // destroyed.
        commands_.registerAll(
            context, "Mark", "Search",
            {
                {"mark.open", "Mark...", "", nullptr, [this] { openDialog(); }},
                {"mark.markAllSelection", "Mark All Selection", "Ctrl+Alt+M", "Meta+Alt+M",
                 [this] { markSelection(); }},
                {"mark.clearAll", "Clear All Marks", "Ctrl+Alt+Shift+M", "Meta+Alt+Shift+M", [this] { clearAll(); }},
            });
        logger_->log(LogLevel::Info, "Mark plugin initialised.");
        return true;
    }

    void shutdown() override
    {
        // finishDialog is given the dialog, the settings and a way to save the dialog's state,
        // before release deletes the dialog.
        ZOQ::search::finishDialog(dialog_, settings_, [this] { saveDialogState(); });
        release();
        editor_ = nullptr;
        logger_ = nullptr;
        statusBar_ = nullptr;
        settings_ = nullptr;
    }

private:
    void release()
    {
        commands_.release();
        controller_.reset();
        // dialog_ is a QPointer, so data() is null once the dialog is gone, and deleting null does
        // nothing.
        delete dialog_.data();
    }

    void openDialog()
    {
        // Before initialize or after shutdown no controller exists, so no dialog opens.
        if (!controller_)
            return;
        if (!dialog_) {
            // Made once, with no parent, and reused. Closing only hides it, so the query and
            // options survive and the QPointer stays set.
            dialog_ = new MarkDialog(nullptr);
            dialog_->setAttribute(Qt::WA_DeleteOnClose, false);
            dialog_->setMarkCallback([this](QString const& query, SearchOptions const& options) {
                // An empty query marks nothing and shows no message.
                if (!controller_ || query.isEmpty())
                    return;
                controller_->setQuery(query.toStdString());
                controller_->setOptions(options);
                show(ZOQ::mark::markedMessage(controller_->markAll(true)));
            });
            dialog_->setClearCallback([this] { clearAll(); });
            dialog_->setAfterActionCallback([this] { saveDialogState(); });
            // History and options are loaded only once, when the dialog is first made.
            if (settings_) {
                dialog_->setQueryHistory(ZOQ::mark::loadHistory(*settings_, "history/mark"));
                dialog_->setOptions(ZOQ::mark::loadOptions(*settings_));
            }
        }
        // Document id 0 means no active document. A non-empty selection replaces the query each
        // time the dialog is opened.
        const std::uint64_t doc = editor_->activeDocument();
        if (doc != 0) {
            const std::string selected = editor_->selectedText(doc);
            if (!selected.empty())
                dialog_->setQuery(QString::fromStdString(selected));
        }
        dialog_->show();
        dialog_->raise();
        dialog_->activateWindow();
    }

    void markSelection()
    {
        if (!editor_ || !controller_)
            return;
        const std::uint64_t doc = editor_->activeDocument();
        if (doc == 0)
            return;
        std::string selected = editor_->selectedText(doc);
        if (selected.empty()) {
            // An empty selection reports a count of 0, which shows the warning.
            show(ZOQ::mark::markedMessage(0));
            return;
        }
        // The selection replaces the controller's query and options; the dialog's Mark sets its
        // own again before marking.
        controller_->setQuery(std::move(selected));
        controller_->setOptions(ZOQ::mark::selectionMarkOptions());
        const std::int64_t count = controller_->markAll(true);
        if (logger_)
            logger_->log(LogLevel::Info, "Mark: highlighted " + std::to_string(count) + " occurrence(s).");
        show(ZOQ::mark::markedMessage(count));
    }

    void clearAll()
    {
        if (!editor_)
            return;
        const std::uint64_t doc = editor_->activeDocument();
        if (doc == 0)
            return;
        // Only the active document's marks are cleared.
        editor_->clearMarks(doc);
        if (statusBar_)
            statusBar_->showMessage(QCoreApplication::translate("Mossgarth", "All marks cleared.").toStdString(), 0,
                                    StatusLevel::Info);
    }

    void show(ZOQ::mark::Message const& message)
    {
        if (statusBar_)
            statusBar_->showMessage(message.text, 0, message.level);
    }

    void saveDialogState()
    {
        // Nothing is saved before the dialog exists or without settings.
        if (!settings_ || !dialog_)
            return;
        // History and options are saved together after every Mark All or Clear All, through the
        // after-action callback.
        ZOQ::mark::saveHistory(*settings_, "history/mark", dialog_->queryHistory());
        ZOQ::mark::saveOptions(*settings_, dialog_->currentOptions());
    }

    IEditorService* editor_ = nullptr;
    ILogger* logger_ = nullptr;
    IStatusBar* statusBar_ = nullptr;
    ISettings* settings_ = nullptr;
    std::unique_ptr<SearchController> controller_;
    QPointer<MarkDialog> dialog_;
    ZOQ::search::CommandSet commands_;
};

} // namespace

class MarkFactory final : public QObject, public ZOQ::plugin::IPluginFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ZOQ_PLUGIN_FACTORY_IID FILE "plugin.json")
    Q_INTERFACES(ZOQ::plugin::IPluginFactory)
public:
    // Each call makes a fresh plug-in instance.
    std::unique_ptr<ZOQ::plugin::IPlugin> create() override { return std::make_unique<Mossgarth>(); }
};

#include "Mossgarth.moc"
