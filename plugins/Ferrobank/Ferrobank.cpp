// The find-in-files plug-in: "Find in Files..." and "Show Find Results" under
// Search, the dialog, the "Find Results" dock, the folder search on a thread
// of its own and the search of the open documents.
#include <filesystem>
#include <memory>
#include <string>

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QThread>

#include "plugin/Events.h"
#include "plugin/IPlugin.h"
#include "plugin/IPluginContext.h"
#include "plugin/IPluginFactory.h"
#include "plugins/Ferrobank/engine/FindInFilesWorker.h"
#include "plugins/Ferrobank/engine/LineMatcher.h"
#include "plugins/Ferrobank/engine/OpenDocumentSearch.h"
#include "plugins/Ferrobank/ui/FindInFilesDialog.h"
#include "plugins/Ferrobank/ui/FindInFilesResultsPanel.h"
#include "shared/KeepModuleLoaded.h"
#include "shared/WidgetDockPanel.h"
#include "shared/search/SearchHistory.h"

namespace {

using namespace ZOQ::plugin;
using namespace ZOQ::findinfiles;

constexpr const char* kId = "org.zoq.findinfiles";
constexpr const char* kOpenCommand = "findinfiles.open";
constexpr const char* kShowResultsCommand = "findinfiles.showResults";
// How long the window waits for a canceled search to end; a worker stuck in a
// read ends on its own later, and what it still sends is dropped.
constexpr unsigned long kCancelWaitMs = 1000;
constexpr unsigned long kShutdownWaitMs = 5000;

// Translates in the "Ferrobank" context; its address also serves in cancelRunningSearch as an
// address inside this library's code.
QString tr(const char* text)
{
    return QCoreApplication::translate("Ferrobank", text);
}

class Ferrobank final : public IPlugin {
public:
    // Running shutdown here as well means a plug-in destroyed without an explicit shutdown still
    // cancels its search and drops its registrations.
    ~Ferrobank() override { shutdown(); }

    PluginInfo info() const override
    {
        return {kId, "Find in Files", "1.0.1", "ZOQ", "Search a folder of files on disk and jump to each match.", 1, 0};
    }

    // Takes the services first, so that every callback registered below finds them set. Makes the
    // receiver before any search can start, then the dock, the commands, the menu entries and the
    // separator; it always returns true.
    bool initialize(IPluginContext& context) override
    {
        editor = &context.editorService();
        logger = &context.logger();
        settings = &context.settings();
        statusBar = &context.statusBar();
        docks = &context.dockRegistry();
        receiver = std::make_unique<QObject>();

        // Keeps the workspace root current; openDialog prefers it as the folder to search and
        // offers the workspace scope only while it is non-empty.
        workspaceSubscription = context.eventBus().subscribe<events::WorkspaceRootChanged>(
            [this](events::WorkspaceRootChanged const& event) { workspaceRoot = QString::fromStdString(event.root); });

        DockPanelDescriptor dock;
        dock.id = "findinfiles.results";
        dock.title = "Find Results";
        dock.area = DockArea::Bottom;
        dock.initiallyVisible = false;
        // The results panel is made when it is first shown: by a search or "Show Find Results".
        dockToken = docks->addPanelMadeWhenShown(
            std::move(dock), std::make_unique<ZOQ::dockpanel::WidgetPanelFactory<FindInFilesResultsPanel>>(
                                 panel, "Find Results", nullptr));

        openCommandToken = context.commandRegistry().registerCommand(
            descriptor(kOpenCommand, "Find in Files...", "Ctrl+Shift+F"), [this] { openDialog(); });
        showResultsCommandToken = context.commandRegistry().registerCommand(
            descriptor(kShowResultsCommand, "Show Find Results", ""), [this] { showResults(); });
        openMenuToken = context.menuRegistry().addItem("Search/Find in Files...", kOpenCommand);
        showResultsMenuToken = context.menuRegistry().addItem("Search/Show Find Results", kShowResultsCommand);
        separatorToken = context.menuRegistry().addSeparator("Search");
        logger->log(LogLevel::Info, "Find in Files plugin initialised.");
        return true;
    }

    // The order matters. The search is canceled first, with the longer wait. The dialog is
    // finished while settings is still set, because persistDialogState returns early once settings
    // is null. The service pointers are nulled only after every token is released.
    void shutdown() override
    {
        cancelRunningSearch(kShutdownWaitMs);
        // Queued notices of a search canceled here must not reach this object.
        receiver.reset();
        if (dialog)
            ZOQ::search::finishDialog(dialog, settings, [this] { persistDialogState(); });
        openMenuToken.reset();
        showResultsMenuToken.reset();
        openCommandToken.reset();
        showResultsCommandToken.reset();
        dockToken.reset();
        separatorToken.reset();
        workspaceSubscription.reset();
        editor = nullptr;
        logger = nullptr;
        settings = nullptr;
        statusBar = nullptr;
        docks = nullptr;
    }

private:
    // These commands set no editor requirement, so they run with no document open; both fall in
    // the "Search" category.
    static CommandDescriptor descriptor(const char* id, const char* title, const char* shortcut)
    {
        CommandDescriptor command;
        command.id = id;
        command.title = title;
        command.shortcut = shortcut;
        command.category = "Search";
        return command;
    }

    // Makes the dialog only once, with no parent. With delete-on-close off, closing only hides it,
    // so the QPointer and its histories survive between openings. Without settings it starts with
    // empty histories and default options.
    void ensureDialog()
    {
        if (dialog)
            return;
        dialog = new FindInFilesDialog(nullptr);
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        dialog->onSearchRequested = [this](FindRequest const& request) { startSearch(request); };
        if (settings) {
            dialog->setQueryHistory(ZOQ::search::loadHistory(*settings, "history/query"));
            dialog->setDirectoryHistory(ZOQ::search::loadHistory(*settings, "history/directory"));
            dialog->setFilterHistory(ZOQ::search::loadHistory(*settings, "history/filter"));
            SearchOptions options;
            options.matchCase = settings->getBool("options/matchCase", false);
            options.wholeWord = settings->getBool("options/wholeWord", false);
            const std::int64_t mode = settings->getInt("options/searchMode", 0);
            // A stored mode of 1 gives Extended and 2 gives Regex; any other number, such as 0 or
            // 7, falls back to Normal.
            options.mode = mode == 1 ? SearchMode::Extended : mode == 2 ? SearchMode::Regex : SearchMode::Normal;
            dialog->setOptions(options, settings->getBool("options/recurse", true));
        }
        dialog->onHistoryUpdated = [this] { persistDialogState(); };
    }

    // Prefills the dialog from the active document: the selected text becomes the query. The
    // folder is the workspace root if there is one; otherwise it is the folder of the document's
    // file, so /a/b/c.txt gives /a/b. With no active document, only the workspace root can fill
    // the folder.
    void openDialog()
    {
        ensureDialog();
        if (editor) {
            const std::uint64_t doc = editor->activeDocument();
            if (doc != 0) {
                const std::string selected = editor->selectedText(doc);
                if (!selected.empty())
                    dialog->setInitialQuery(QString::fromStdString(selected));
                if (!workspaceRoot.isEmpty()) {
                    dialog->setInitialDirectory(workspaceRoot);
                } else if (const auto path = editor->filePath(doc); path && !path->empty()) {
                    dialog->setInitialDirectory(
                        QString::fromStdString(std::filesystem::path(*path).parent_path().string()));
                }
            } else if (!workspaceRoot.isEmpty()) {
                dialog->setInitialDirectory(workspaceRoot);
            }
        }
        const QString dir = dialog->currentDirectory();
        // The folder scope needs a directory, and the workspace scope needs both a directory and a
        // workspace root.
        dialog->setFolderScopeAvailable(!dir.isEmpty(), !dir.isEmpty() && !workspaceRoot.isEmpty());
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
        dialog->focusQuery();
    }

    void showResults()
    {
        if (docks)
            docks->setPanelVisible(dockToken.id(), true);
    }

    // Takes a request from the dialog and ignores it if the query is empty, or if the folder scope
    // is chosen with no directory. It cancels any running search, then bumps the generation so
    // that notices from earlier searches are dropped. Open documents are searched at once on this
    // thread; a folder is searched by a worker on a new thread.
    void startSearch(FindRequest const& request)
    {
        if (request.query.isEmpty())
            return;
        if (request.scope == kScopeFolder && request.directory.isEmpty())
            return;
        // A search shows its results; a panel not yet made is made by that.
        if (!panel)
            showResults();
        if (!panel) {
            if (logger)
                logger->log(LogLevel::Warning, "FindInFiles: results panel not ready.");
            return;
        }
        cancelRunningSearch(kCancelWaitMs);
        // The panel must not keep the previous search's flow; a folder search hands it a new one
        // below.
        panel->flow.reset();
        wireResultsPanel();
        const std::uint64_t searchGeneration = ++generation;

        if (request.scope == kScopeOpenDocuments) {
            panel->beginSearch(request.query, FindInFilesResultsPanel::openDocumentsScopeLabel());
            showResults();
            // If the matcher cannot be made, or no editor is set, the search ends with zero counts
            // and no status message.
            const std::optional<LineMatcher> matcher = LineMatcher::create(request.query, request.options);
            if (editor && matcher) {
                OpenDocumentSearchResult result = searchOpenDocuments(*editor, *matcher);
                bool truncated = false;
                // Trims to the cap and marks the result truncated; for example, kMaxHits plus one
                // hits are cut back to kMaxHits.
                if (result.hits.size() > kMaxHits) {
                    result.hits.resize(kMaxHits);
                    truncated = true;
                }
                const int count = int(result.hits.size());
                panel->appendHits(result.hits);
                panel->endSearch(result.documentsSearched, count, false, truncated);
                reportSearchOutcome(result.documentsSearched, count, false, truncated);
            } else {
                panel->endSearch(0, 0, false, false);
            }
            return;
        }

        panel->beginSearch(request.query, request.directory);
        showResults();
        if (statusBar)
            statusBar->showMessage(tr("Searching for \"%1\"...").arg(request.query).toStdString(), 0,
                                   StatusLevel::Info);
        // The panel and the worker share the flow, so it stays alive for whichever of them
        // outlives the other.
        flow = std::make_shared<BatchFlow>();
        panel->flow = flow;
        // The thread and worker have no parent; they are freed only by the deleteLater connections
        // below, once the thread finishes.
        thread = new QThread;
        worker = new FindInFilesWorker(request, flow, nullptr);
        worker->moveToThread(thread);

        // Every notice of the worker is tagged with its search: one from a
        // search that was canceled since is dropped, so that it neither adds
        // to nor ends the search that replaced it.
        QObject* context = receiver.get();
        QObject::connect(thread.data(), &QThread::started, worker.data(), &FindInFilesWorker::run);
        QObject::connect(
            worker.data(), &FindInFilesWorker::hits, context,
            [this, searchGeneration](QList<FileHit> const& batch) {
                // The panel may be gone by the time a queued batch arrives, hence the check.
                if (searchGeneration == generation && panel)
                    panel->queueHits(batch);
            },
            Qt::QueuedConnection);
        QObject::connect(
            worker.data(), &FindInFilesWorker::finished, context,
            [this, searchGeneration](int files, int matches, bool canceled, bool truncated) {
                if (searchGeneration != generation)
                    return;
                if (panel)
                    panel->endSearch(files, matches, canceled, truncated);
                reportSearchOutcome(files, matches, canceled, truncated);
                // This only clears the pointers. Deletion follows the chain of the worker
                // finishing, the thread quitting, and the thread's finished signal firing
                // deleteLater on both.
                thread.clear();
                worker.clear();
                flow.reset();
            },
            Qt::QueuedConnection);
        QObject::connect(worker.data(), &FindInFilesWorker::finished, thread.data(), &QThread::quit);
        QObject::connect(thread.data(), &QThread::finished, worker.data(), &QObject::deleteLater);
        QObject::connect(thread.data(), &QThread::finished, thread.data(), &QObject::deleteLater);
        thread->start(QThread::InheritPriority);
    }

    // Sets the worker's cancel request, asks the thread to quit and waits up to waitMs. The
    // pointers are cleared whether or not the thread ended; an unfinished thread still deletes
    // itself and its worker when it does end. After the Stop button, the queued finished notice
    // carries the current generation, so it still ends the search as canceled.
    void cancelRunningSearch(unsigned long waitMs)
    {
        if (worker)
            worker->cancel();
        if (thread) {
            thread->quit();
            if (!thread->wait(waitMs)) {
                // The thread runs this library's code until its read returns,
                // perhaps after the plug-in is gone: the library must stay.
                bool const pinned = ZOQ::platform::keepModuleLoaded(reinterpret_cast<const void*>(&tr));
                if (logger)
                    logger->log(LogLevel::Warning,
                                pinned ? "FindInFiles: the canceled search is still reading; it will end on its own."
                                       : "FindInFiles: the canceled search is still reading and this plug-in's "
                                         "library could not be kept loaded for it.");
            }
            thread.clear();
        }
        worker.clear();
        flow.reset();
    }

    // The panel's callbacks are set again at each search and capture this. Activating a hit opens
    // it only while an editor is set.
    void wireResultsPanel()
    {
        panel->onHitActivated = [this](FileHit const& hit) {
            if (editor)
                openHit(*editor, hit);
        };
        panel->onStopRequested = [this] { cancelRunningSearch(kCancelWaitMs); };
    }

    // Only one message is shown, chosen in this order: canceled, then truncated, then matches
    // found, then none. For example, 3 matches in 2 files gives "Found 3 match(es) in 2 file(s)."
    void reportSearchOutcome(int filesScanned, int matches, bool canceled, bool truncated)
    {
        if (!statusBar)
            return;
        if (canceled)
            statusBar->showMessage(tr("Find in Files canceled.").toStdString(), 0, StatusLevel::Info);
        else if (truncated)
            statusBar->showMessage(FindInFilesResultsPanel::truncatedNotice(kMaxHits).toStdString(), 0,
                                   StatusLevel::Warning);
        else if (matches > 0)
            statusBar->showMessage("Found " + std::to_string(matches) + " match(es) in " + std::to_string(filesScanned)
                                       + " file(s).",
                                   0, StatusLevel::Info);
        else
            statusBar->showMessage(tr("No matches found.").toStdString(), 0, StatusLevel::Warning);
    }

    // Writes back what ensureDialog reads, under the same keys, so that a new dialog restores the
    // histories, the options and the recurse box.
    void persistDialogState()
    {
        if (!settings || !dialog)
            return;
        ZOQ::search::saveHistory(*settings, "history/query", dialog->queryHistory());
        ZOQ::search::saveHistory(*settings, "history/directory", dialog->directoryHistory());
        ZOQ::search::saveHistory(*settings, "history/filter", dialog->filterHistory());
        const SearchOptions options = dialog->currentOptions();
        settings->setBool("options/matchCase", options.matchCase);
        settings->setBool("options/wholeWord", options.wholeWord);
        settings->setInt("options/searchMode", static_cast<std::int64_t>(options.mode));
        settings->setBool("options/recurse", dialog->recurseChecked());
    }

    IEditorService* editor = nullptr;
    ILogger* logger = nullptr;
    ISettings* settings = nullptr;
    IStatusBar* statusBar = nullptr;
    IDockRegistry* docks = nullptr;
    // These QPointers become null when their objects are deleted, which lets each use check them
    // first.
    QPointer<FindInFilesDialog> dialog;
    QPointer<FindInFilesResultsPanel> panel;
    QPointer<QThread> thread;
    QPointer<FindInFilesWorker> worker;
    CommandToken openCommandToken;
    CommandToken showResultsCommandToken;
    MenuToken openMenuToken;
    MenuToken showResultsMenuToken;
    DockPanelToken dockToken;
    // The flow of the running folder search; it is null when no search is running.
    std::shared_ptr<BatchFlow> flow;
    MenuToken separatorToken;
    SubscriptionToken workspaceSubscription;
    QString workspaceRoot;
    // The context of the worker's queued notices; gone at shutdown.
    std::unique_ptr<QObject> receiver;
    // Starts at 0, so the first search is tagged 1; a notice whose tag differs from the current
    // value is ignored.
    std::uint64_t generation = 0;
};

} // namespace

class FindInFilesFactory final : public QObject, public ZOQ::plugin::IPluginFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ZOQ_PLUGIN_FACTORY_IID FILE "plugin.json")
    Q_INTERFACES(ZOQ::plugin::IPluginFactory)
public:
    // Each call makes a separate plug-in with no state shared with others.
    std::unique_ptr<ZOQ::plugin::IPlugin> create() override { return std::make_unique<Ferrobank>(); }
};

#include "Ferrobank.moc"
