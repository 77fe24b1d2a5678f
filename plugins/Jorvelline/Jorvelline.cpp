// The find-and-replace plug-in: six commands under Search, the Find and
// Replace window, status-bar reports and the window's state in the plug-in's
// settings.
#include <memory>
#include <string>

#include <QObject>
#include <QPointer>

#include "plugin/IPlugin.h"
#include "plugin/IPluginContext.h"
#include "plugin/IPluginFactory.h"
#include "plugins/Jorvelline/FindReplaceDialog.h"
#include "plugins/Jorvelline/FindReplaceState.h"
#include "shared/search/CommandSet.h"
#include "shared/search/SearchController.h"
#include "shared/search/SearchHistory.h"

namespace {

using namespace ZOQ::plugin;
using ZOQ::findreplace::FindReplaceDialog;
using ZOQ::search::SearchController;
using ZOQ::search::SearchResult;

constexpr const char* kId = "org.zoq.findreplace";

class Jorvelline final : public IPlugin {
public:
    // Because the destructor also releases, a plug-in destroyed without shutdown still drops its
    // commands, controller and dialog.
    ~Jorvelline() override { release(); }

    PluginInfo info() const override
    {
        return {kId,
                "Find and Replace",
                "1.0.1",
                "ZOQ",
                "Find and replace text in the current document, with whole-word, case, and regular-expression "
                "options.",
                1,
                0};
    }

    bool initialize(IPluginContext& context) override
    {
        editor_ = &context.editorService();
        logger_ = &context.logger();
        settings_ = &context.settings();
        statusBar_ = &context.statusBar();
        // Every command and dialog action goes through this controller, and each one checks
        // controller_ first because release resets it.
        controller_ = std::make_unique<SearchController>(*editor_);

        // The Find Next and Select commands call the controller directly with its last query and
        // options; only the dialog's buttons push new texts and options into it.
        commands_.registerAll(
            context, "Search", "Search",
            {
                {"findreplace.find", "Find...", "Ctrl+F", nullptr, [this] { openFind(); }},
                {"findreplace.replace", "Replace...", "Ctrl+H", "Ctrl+Alt+F", [this] { openReplace(); }},
                {"findreplace.findNext", "Find Next", "F3", nullptr, [this] { run(&SearchController::findNext); }},
                {"findreplace.findPrevious", "Find Previous", "Shift+F3", nullptr,
                 [this] { run(&SearchController::findPrevious); }},
                {"findreplace.selectFindNext", "Select and Find Next", "Ctrl+F3", nullptr,
                 [this] { run(&SearchController::selectAndFindNext); }},
                {"findreplace.selectFindPrevious", "Select and Find Previous", "Ctrl+Shift+F3", nullptr,
                 [this] { run(&SearchController::selectAndFindPrevious); }},
            });
        logger_->log(LogLevel::Info, "Find/Replace plugin initialised.");
        return true;
    }

    void shutdown() override
    {
        // Dialog state is saved through finishDialog before release deletes the dialog, so there
        // is still a dialog to read.
        ZOQ::search::finishDialog(dialog_, settings_, [this] { persistDialogState(); });
        release();
        editor_ = nullptr;
        logger_ = nullptr;
        settings_ = nullptr;
        statusBar_ = nullptr;
    }

private:
    // Runs from both shutdown and the destructor; the QPointer's data() is null once the dialog is
    // gone, and deleting null does nothing.
    void release()
    {
        commands_.release();
        controller_.reset();
        // A dialog still alive when the host unloads the library must not
        // outlive its code.
        delete dialog_.data();
    }

    void openFind() { showDialog(FindReplaceDialog::Mode::Find); }
    void openReplace() { showDialog(FindReplaceDialog::Mode::Replace); }

    void showDialog(FindReplaceDialog::Mode mode)
    {
        if (!controller_)
            return;
        if (!dialog_)
            createDialog();
        // A document id of 0 means no active document; a non-empty selection in the active
        // document becomes the query.
        const std::uint64_t doc = editor_->activeDocument();
        if (doc != 0) {
            const std::string selected = editor_->selectedText(doc);
            if (!selected.empty())
                dialog_->setQuery(QString::fromStdString(selected));
        }
        // Replacing is disabled for a read-only document and stays enabled when there is no
        // document.
        dialog_->setReplaceEnabled(doc == 0 || !editor_->isReadOnly(doc));
        dialog_->showMode(mode);
    }

    void createDialog()
    {
        // The dialog has no parent and is not deleted on close, so closing only hides it, and the
        // QPointer keeps it for the next openFind or openReplace.
        dialog_ = new FindReplaceDialog(nullptr);
        dialog_->setAttribute(Qt::WA_DeleteOnClose, false);
        dialog_->setFindNextCallback([this](QString const& query, QString const&, SearchOptions const& options) {
            applyAndFind(query, options, SearchDirection::Forward);
        });
        dialog_->setFindPreviousCallback([this](QString const& query, QString const&, SearchOptions const& options) {
            applyAndFind(query, options, SearchDirection::Backward);
        });
        dialog_->setReplaceCallback(
            [this](QString const& query, QString const& replacement, SearchOptions const& options) {
                // apply fails only when there is no controller, and the replace then does nothing.
                if (!apply(query, replacement, options))
                    return;
                // Replace applies the query, the replacement and the options before it acts,
                // whereas the find callbacks push no replacement.
                reportFind(controller_->replaceAndFindNext());
            });
        dialog_->setReplaceAllCallback(
            [this](QString const& query, QString const& replacement, SearchOptions const& options) {
                if (!apply(query, replacement, options))
                    return;
                // The count is reported both in the log and as an Info status message; for
                // example, 3 gives "Replaced 3 occurrence(s).".
                const std::int64_t count = controller_->replaceAll();
                if (logger_)
                    logger_->log(LogLevel::Info, "Find/Replace: replaced " + std::to_string(count) + " occurrence(s).");
                if (statusBar_)
                    statusBar_->showMessage(ZOQ::findreplace::replacedMessage(count), 0, StatusLevel::Info);
            });
        dialog_->setAfterActionCallback([this] { persistDialogState(); });
        // Without settings, the dialog keeps its built-in defaults and empty histories.
        if (settings_) {
            dialog_->setQueryHistory(ZOQ::findreplace::loadHistory(*settings_, "history/find"));
            dialog_->setReplacementHistory(ZOQ::findreplace::loadHistory(*settings_, "history/replace"));
            dialog_->setOptions(ZOQ::findreplace::loadOptions(*settings_));
        }
    }

    bool apply(QString const& query, QString const& replacement, SearchOptions const& options)
    {
        if (!controller_)
            return false;
        controller_->setQuery(query.toStdString());
        controller_->setReplacement(replacement.toStdString());
        controller_->setOptions(options);
        return true;
    }

    void applyAndFind(QString const& query, SearchOptions const& options, SearchDirection direction)
    {
        if (!controller_)
            return;
        controller_->setQuery(query.toStdString());
        // The button decides the direction, overriding the dialog's radio buttons, so Find
        // Previous searches backward even with Forward checked.
        controller_->setOptions(ZOQ::findreplace::withDirection(options, direction));
        reportFind(direction == SearchDirection::Forward ? controller_->findNext() : controller_->findPrevious());
    }

    void run(SearchResult (SearchController::*operation)())
    {
        // Calls the given member on the controller; for example, F3 passes
        // &SearchController::findNext.
        if (controller_)
            reportFind(((*controller_).*operation)());
    }

    void reportFind(SearchResult const& result)
    {
        if (!statusBar_)
            return;
        const ZOQ::findreplace::Report report = ZOQ::findreplace::reportFor(result.outcome);
        // clear takes precedence over show, and a Report with neither leaves the status bar
        // untouched.
        if (report.clear)
            statusBar_->clearMessage();
        else if (report.show)
            statusBar_->showMessage(report.text, 0, report.level);
    }

    void persistDialogState()
    {
        // Runs after every dialog action and at shutdown; without settings or a dialog there is
        // nothing to save.
        if (!settings_ || !dialog_)
            return;
        ZOQ::findreplace::saveHistory(*settings_, "history/find", dialog_->queryHistory());
        ZOQ::findreplace::saveHistory(*settings_, "history/replace", dialog_->replacementHistory());
        ZOQ::findreplace::saveOptions(*settings_, dialog_->currentOptions());
    }

    IEditorService* editor_ = nullptr;
    ILogger* logger_ = nullptr;
    ISettings* settings_ = nullptr;
    IStatusBar* statusBar_ = nullptr;
    std::unique_ptr<SearchController> controller_;
    // QPointer turns null if the dialog is deleted elsewhere, and showDialog then creates a new
    // one.
    QPointer<FindReplaceDialog> dialog_;
    ZOQ::search::CommandSet commands_;
};

} // namespace

class FindReplaceFactory final : public QObject, public ZOQ::plugin::IPluginFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ZOQ_PLUGIN_FACTORY_IID FILE "plugin.json")
    Q_INTERFACES(ZOQ::plugin::IPluginFactory)
public:
    // Each create call returns a new, independent plug-in instance.
    std::unique_ptr<ZOQ::plugin::IPlugin> create() override { return std::make_unique<Jorvelline>(); }
};

#include "Jorvelline.moc"
