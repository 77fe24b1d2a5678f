/*
 * Runs the workspace plug-in: one root folder, the Open Folder, Close Folder and Refresh Workspace
 * Index commands under File, and a dock panel whose tree is built the first time it is shown. A
 * new root is saved as lastFolder, published on the event bus and scanned. The walk runs on its
 * own QThread with a shared cancel flag, and onScanFinished publishes the index only if the scan
 * is still the latest by generation. A QFileSystemWatcher behind a debounce timer, and saves of
 * new files, keep the index current.
 */
#include "plugins/Nettlewyn/Nettlewyn.h"

#include <filesystem>
#include <functional>
#include <utility>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QThread>
#include <QTimer>

#include "plugins/Nettlewyn/WorkspacePanel.h"
#include "plugins/Nettlewyn/WorkspaceSettingsPage.h"

namespace ZOQ::workspace {

namespace {

constexpr const char* kOpenFolder = "workspace.openFolder";
constexpr const char* kCloseFolder = "workspace.closeFolder";
constexpr const char* kRefreshIndex = "workspace.refreshIndex";
constexpr const char* kLastFolder = "lastFolder";
constexpr const char* kMaxFiles = "maxFiles";
constexpr const char* kIgnoreDirs = "ignoreDirs";
// Each change restarts the single-shot timer, so a burst of changes ends in one scan 2000 ms after
// the last of them.
constexpr int kDebounceMs = 2000;
// At most this many folders are handed to the watcher.
constexpr int kMaxWatchedDirectories = 128;
constexpr int kInfoTimeoutMs = 4000;
constexpr int kWarningTimeoutMs = 8000;

// Translates in the "Nettlewyn" context.
QString tr(char const* text)
{
    return QCoreApplication::translate("Nettlewyn", text);
}

// The plug-in interfaces take std::string, so text is passed as UTF-8.
std::string utf8(QString const& text)
{
    return text.toUtf8().toStdString();
}

// Hands the panel to the dock registry. Through the QPointer, nativeWidget returns null once the
// panel is deleted.
class WorkspacePanelAdapter final : public plugin::IDockPanel {
public:
    explicit WorkspacePanelAdapter(WorkspacePanel* created)
        : panel(created)
    {
    }
    QWidget* nativeWidget() override { return panel.data(); }
    std::string title() const override { return "Workspace"; }

private:
    QPointer<WorkspacePanel> panel;
};

class WorkspacePanelFactory final : public plugin::IDockPanelFactory {
public:
    WorkspacePanelFactory(QPointer<WorkspacePanel>* target, std::function<void()> made)
        : slot(target)
        , onMade(std::move(made))
    {
    }
    // The new panel is stored in the plug-in's panel pointer and onMade (wirePanel) runs before
    // the adapter is returned, so the panel is wired as soon as it exists.
    std::unique_ptr<plugin::IDockPanel> create() override
    {
        auto* created = new WorkspacePanel(nullptr);
        if (slot != nullptr)
            *slot = created;
        if (onMade)
            onMade();
        return std::make_unique<WorkspacePanelAdapter>(created);
    }

private:
    QPointer<WorkspacePanel>* slot;
    std::function<void()> onMade;
};

// A descriptor in the File category; its other fields keep their defaults.
plugin::CommandDescriptor fileCommand(char const* id, char const* title)
{
    plugin::CommandDescriptor command;
    command.id = id;
    command.title = title;
    command.category = "File";
    return command;
}

} // namespace

Nettlewyn::Nettlewyn() = default;

Nettlewyn::~Nettlewyn()
{
    // Without shutdown no walk may outlive the object either.
    if (cancelFlag)
        cancelFlag->store(true, std::memory_order_release);
    waitForScanThreads();
    // Destroying the context object after the threads have ended removes the connections whose
    // lambdas capture this, so no queued finish handler reaches a dead object.
    contextObject.reset();
    releaseTokens();
}

void Nettlewyn::releaseTokens()
{
    // Subscriptions are dropped one by one from last to first.
    while (!subscriptions.empty())
        subscriptions.pop_back();
    pageToken.reset();
    refreshIndexItem.reset();
    refreshIndexCommand.reset();
    openFolderItem.reset();
    closeFolderItem.reset();
    openFolderCommand.reset();
    closeFolderCommand.reset();
    dockToken.reset();
}

plugin::PluginInfo Nettlewyn::info() const
{
    return {"org.zoq.workspace",
            "Workspace",
            "1.0.1",
            "ZOQ",
            "Open a folder as a workspace and browse, create, rename, and delete its files in a side panel.",
            1,
            0};
}

bool Nettlewyn::initialize(plugin::IPluginContext& context)
{
    editorService = &context.editorService();
    logger = &context.logger();
    settings = &context.settings();
    eventBus = &context.eventBus();
    menuRegistry = &context.menuRegistry();
    dockRegistry = &context.dockRegistry();
    statusBar = &context.statusBar();
    promptService = &context.promptService();

    debounceTimer.reset();
    watcher.reset();
    contextObject = std::make_unique<QObject>();
    watcher = std::make_unique<QFileSystemWatcher>();
    debounceTimer = std::make_unique<QTimer>();
    // The connection uses contextObject as its context, so it ends when that object is destroyed.
    QObject::connect(watcher.get(), &QFileSystemWatcher::directoryChanged, contextObject.get(),
                     [this](QString const& path) { onDirectoryChanged(path); });
    // Single shot: a pending change leads to exactly one scan.
    debounceTimer->setSingleShot(true);
    QObject::connect(debounceTimer.get(), &QTimer::timeout, contextObject.get(), [this] { startScan(); });

    plugin::DockPanelDescriptor descriptor;
    descriptor.id = "workspace.tree";
    descriptor.title = "Workspace";
    descriptor.area = plugin::DockArea::Left;
    descriptor.initiallyVisible = false;
    // The tree (a file system model and its thread) is made when the panel is first shown.
    dockToken = context.dockRegistry().addPanelMadeWhenShown(
        descriptor, std::make_unique<WorkspacePanelFactory>(&panel, [this] { wirePanel(); }));

    auto& commands = context.commandRegistry();
    openFolderCommand = commands.registerCommand(fileCommand(kOpenFolder, "Open Folder..."), [this] { openFolder(); });
    closeFolderCommand = commands.registerCommand(fileCommand(kCloseFolder, "Close Folder"), [this] { closeFolder(); });
    // Refresh does nothing while no folder is open.
    refreshIndexCommand = commands.registerCommand(fileCommand(kRefreshIndex, "Refresh Workspace Index"), [this] {
        if (!root.isEmpty())
            startScan();
    });
    openFolderItem = context.menuRegistry().addItem("File/Open Folder...", kOpenFolder);
    closeFolderItem = context.menuRegistry().addItem("File/Close Folder", kCloseFolder);
    refreshIndexItem = context.menuRegistry().addItem("File/Refresh Workspace Index", kRefreshIndex);
    // Close and refresh start disabled until a root is set.
    updateMenuItems();

    pageToken = context.settingsRegistry().registerPage(
        std::make_unique<WorkspaceSettingsPage>(context.settings(), [this] { startScan(); }));

    // A saved document can add a new file to the index without a full scan.
    subscriptions.push_back(context.eventBus().subscribe<plugin::events::DocumentSaved>(
        [this](plugin::events::DocumentSaved const& event) { onDocumentSaved(event.doc); }));

    // Runs last, once the commands, menu items and watcher exist.
    restoreLastFolder();
    log(plugin::LogLevel::Info, QStringLiteral("Workspace plugin initialised."));
    return true;
}

void Nettlewyn::shutdown()
{
    if (cancelFlag) {
        cancelFlag->store(true, std::memory_order_release);
        // The running thread keeps its own copy of the flag, so the store still reaches it after
        // the reset.
        cancelFlag.reset();
    }
    waitForScanThreads();
    // The timer and the watcher are destroyed before the context object their connections go
    // through.
    debounceTimer.reset();
    watcher.reset();
    contextObject.reset();

    releaseTokens();

    // Flushes lastFolder and the other settings before the pointer is dropped.
    if (settings != nullptr)
        settings->sync();
    editorService = nullptr;
    logger = nullptr;
    settings = nullptr;
    eventBus = nullptr;
    menuRegistry = nullptr;
    dockRegistry = nullptr;
    statusBar = nullptr;
    promptService = nullptr;
}

void Nettlewyn::waitForScanThreads()
{
    // A cancelled walk stops at its next folder, so the wait is short; the
    // threads are deleted here because their bodies are code of this library,
    // which the host may unload once shutdown has returned.
    for (QPointer<QThread> const& thread : runningThreads) {
        // Null when the thread has already finished and deleted itself through deleteLater.
        if (thread.isNull())
            continue;
        // Blocks until the walk returns, which is short after cancellation, and then deletes the
        // thread here.
        thread->wait();
        delete thread.data();
    }
    runningThreads.clear();
}

void Nettlewyn::wirePanel()
{
    // Called from the panel factory; nothing to wire if the panel is already gone.
    if (panel.isNull())
        return;
    panel->promptService = promptService;
    // An activated path is opened in the editor as a UTF-8 filesystem path; empty paths are
    // ignored.
    panel->fileActivated = [this](QString const& path) {
        if (editorService != nullptr && !path.isEmpty())
            editorService->openFile(std::filesystem::path(utf8(path)));
    };
    // A panel made after a root was chosen takes the root here.
    if (!root.isEmpty())
        panel->setRootPath(root);
}

void Nettlewyn::restoreLastFolder()
{
    if (settings == nullptr)
        return;
    const QString path = QString::fromStdString(settings->getString(kLastFolder, ""));
    // A saved folder that is no longer a directory is ignored.
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return;
    // The restored folder does not force the panel open.
    setRoot(path, false);
    // Publishing and scanning wait until the event loop runs, after initialize has returned.
    // Because contextObject is the context, the call is dropped if shutdown destroys it first.
    QTimer::singleShot(0, contextObject.get(), [this] {
        if (eventBus == nullptr)
            return;
        publishRoot();
        startScan();
    });
}

void Nettlewyn::setRoot(QString const& path, bool showPanel)
{
    root = path;
    // A panel made by showing it takes the root as it is made.
    const bool made = !panel.isNull();
    if (showPanel && dockRegistry != nullptr)
        dockRegistry->setPanelVisible(dockToken.id(), true);
    if (made)
        panel->setRootPath(path);
    // Closing a folder stores an empty path, so the next start restores nothing.
    if (settings != nullptr)
        settings->setString(kLastFolder, utf8(path));
    updateMenuItems();
}

void Nettlewyn::updateMenuItems()
{
    if (menuRegistry == nullptr)
        return;
    menuRegistry->setItemEnabled(closeFolderItem.id(), !root.isEmpty());
    menuRegistry->setItemEnabled(refreshIndexItem.id(), !root.isEmpty());
}

void Nettlewyn::publishRoot()
{
    if (eventBus != nullptr)
        eventBus->publish(plugin::events::WorkspaceRootChanged{utf8(root)});
}

void Nettlewyn::openFolder()
{
    // The picker starts at the home folder when no workspace is open.
    const QString start = root.isEmpty() ? QDir::homePath() : root;
    if (promptService == nullptr)
        return;
    const std::string answer = promptService->askDirectory(plugin::DirectoryRequest{
        kOpenFolder, utf8(QCoreApplication::translate("QObject", "Open Folder")), utf8(start), {}});
    // An empty answer means no folder was chosen; the root stays as it was.
    if (answer.empty())
        return;
    setRoot(QString::fromStdString(answer), true);
    // Without an event bus the root is set, but nothing is published or scanned.
    if (eventBus == nullptr)
        return;
    publishRoot();
    startScan();
}

void Nettlewyn::closeFolder()
{
    if (editorService != nullptr && !root.isEmpty()) {
        // The documents under the root are collected first and closed afterwards, so openDocuments
        // is not walked while it changes.
        std::vector<std::uint64_t> inside;
        for (std::uint64_t doc : editorService->openDocuments()) {
            const std::optional<std::string> path = editorService->filePath(doc);
            if (path && pathIsWithinRoot(QString::fromStdString(*path), root, fileSystemIgnoresCase()))
                inside.push_back(doc);
        }
        for (std::uint64_t doc : inside) {
            // A refused close stops at once. The root stays open, while documents already closed
            // stay closed.
            if (!editorService->closeDocument(doc)) {
                if (statusBar != nullptr)
                    statusBar->showMessage(utf8(tr("Close Folder cancelled; the folder is still open.")),
                                           kInfoTimeoutMs, plugin::StatusLevel::Info);
                return;
            }
        }
    }
    // With an empty root, startScan clears the index and publishes it.
    setRoot(QString(), false);
    if (eventBus == nullptr)
        return;
    publishRoot();
    startScan();
}

int Nettlewyn::fileLimit() const
{
    // A stored limit goes through clampIndexedFileLimit; with no setting the default applies
    // unclamped.
    if (settings != nullptr && settings->contains(kMaxFiles))
        return clampIndexedFileLimit(settings->getInt(kMaxFiles, kDefaultFileLimit));
    return kDefaultFileLimit;
}

SkipSet Nettlewyn::ignoreDirs() const
{
    // With no setting the default skip set applies; a stored value is parsed even when it is
    // empty.
    if (settings == nullptr || !settings->contains(kIgnoreDirs))
        return defaultSkipDirs();
    return parseIgnoreDirs(QString::fromStdString(settings->getString(kIgnoreDirs, "")));
}

void Nettlewyn::startScan()
{
    // The previous walk is cancelled. Its finish still arrives, but onScanFinished sees its flag
    // set and drops the result.
    if (cancelFlag) {
        cancelFlag->store(true, std::memory_order_release);
        cancelFlag.reset();
    }
    if (debounceTimer)
        debounceTimer->stop();
    // Each start bumps the generation; only a finish whose generation still matches publishes.
    ++generation;
    const SkipSet skip = ignoreDirs();

    if (watcher) {
        const std::vector<QString> wanted = watchableDirectories(root, skip, kMaxWatchedDirectories,
                                                                 systemDirectoryLister());
        const QStringList watched = watcher->directories();
        // Only the difference is applied, so folders watched both before and after stay watched.
        const WatchDelta delta = watchDelta(std::vector<QString>(watched.begin(), watched.end()), wanted);
        if (!delta.toRemove.empty())
            watcher->removePaths(QStringList(delta.toRemove.begin(), delta.toRemove.end()));
        if (!delta.toAdd.empty()) {
            const QStringList refused = watcher->addPaths(QStringList(delta.toAdd.begin(), delta.toAdd.end()));
            if (!refused.isEmpty())
                log(plugin::LogLevel::Debug, QStringLiteral("Workspace: the watcher refused %1 director(y/ies), "
                                                            "starting with %2")
                                                 .arg(refused.size())
                                                 .arg(refused.first()));
        }
    }

    // No root: an empty index is published and no thread starts.
    if (root.isEmpty()) {
        publishFiles({});
        return;
    }
    if (statusBar != nullptr)
        statusBar->showMessage(utf8(tr("Indexing %1...").arg(root)), 0, plugin::StatusLevel::Info);

    // A new flag for each scan, shared by copy with the thread and its finish handler.
    cancelFlag = std::make_shared<std::atomic<bool>>(false);
    // The thread writes its result into this shared holder, and the main thread reads it after
    // finished.
    auto holder = std::make_shared<FileIndex>();
    const int limit = fileLimit();
    Flag flag = cancelFlag;
    // The root, skip set and limit are captured by value, so later changes do not reach a running
    // walk.
    QThread* thread = QThread::create([walkRoot = root, skip, limit, flag, holder] {
        FileIndex result = scanWorkspaceFiles(walkRoot, skip, limit, [&flag] { return flag->load(); });
        *holder = std::move(result);
        // A walk cancelled during or after the scan leaves an empty holder.
        if (flag->load())
            holder->clear();
    });
    const int scanGeneration = generation;
    // finished is emitted on the scan thread and delivered through contextObject. Holder and flag
    // travel with the handler.
    QObject::connect(thread, &QThread::finished, contextObject.get(), [this, scanGeneration, limit, holder, flag] {
        onScanFinished(scanGeneration, limit, holder, flag);
    });
    // The thread deletes itself after finishing, which nulls its QPointer in runningThreads.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    scanThread = thread;
    // Finished threads are dropped from the list as new ones start.
    std::erase_if(runningThreads, [](QPointer<QThread> const& t) { return t.isNull(); });
    runningThreads.emplace_back(thread);
    thread->start(QThread::InheritPriority);
}

void Nettlewyn::onScanFinished(int scanGeneration, int limit, Holder const& holder, Flag const& flag)
{
    // A cancelled scan publishes nothing.
    if (flag->load())
        return;
    // The result leaves the holder before the generation check, so a stale result is freed as
    // well.
    FileIndex result = std::move(*holder);
    holder->clear();
    if (scanGeneration != generation)
        return;
    // A rescan of the same root that finds the same files shows no status message and logs only at
    // debug level.
    const bool unchanged = lastIndexedRoot == root && sameFileIndex(files, result);
    const std::size_t count = result.size();
    publishFiles(std::move(result));
    lastIndexedRoot = root;
    // Reaching the limit counts as hitting it: with a limit of 100, exactly 100 files gives the
    // warning.
    const bool limitReached = count >= static_cast<std::size_t>(limit);
    if (statusBar != nullptr && !unchanged) {
        if (limitReached)
            statusBar->showMessage(
                utf8(tr("Indexed %1 file(s) - limit reached, later files are not listed.").arg(count)),
                kWarningTimeoutMs, plugin::StatusLevel::Warning);
        else
            statusBar->showMessage(utf8(tr("Indexed %1 file(s).").arg(count)), kInfoTimeoutMs,
                                   plugin::StatusLevel::Info);
    }
    QString line = QStringLiteral("Workspace: indexed %1 file(s)").arg(count);
    if (limitReached)
        line += QStringLiteral(" (limit reached)");
    line += QStringLiteral(" under ") + root;
    if (unchanged)
        line += QStringLiteral(" (unchanged)");
    log(unchanged ? plugin::LogLevel::Debug : plugin::LogLevel::Info, line);
}

void Nettlewyn::onDirectoryChanged(QString const& path)
{
    // Every change is logged, but only an open root restarts the debounce.
    log(plugin::LogLevel::Debug, QStringLiteral("Workspace: change in %1, re-indexing shortly.").arg(path));
    if (!root.isEmpty() && debounceTimer)
        debounceTimer->start(kDebounceMs);
}

void Nettlewyn::onDocumentSaved(std::uint64_t doc)
{
    if (editorService == nullptr || root.isEmpty())
        return;
    const std::optional<std::string> path = editorService->filePath(doc);
    if (!path)
        return;
    // In place: the index changes only when the file is new, and a save of an
    // indexed file, the usual case, copies nothing of a large index.
    if (addFileToIndex(files, QString::fromStdString(*path), root, fileSystemIgnoresCase(), fileLimit()))
        publishCurrentFiles();
}

// Replaces the index and publishes it.
void Nettlewyn::publishFiles(FileIndex index)
{
    files = std::move(index);
    publishCurrentFiles();
}

void Nettlewyn::publishCurrentFiles()
{
    // Nothing is published when no event bus is set.
    if (eventBus != nullptr)
        eventBus->publish(plugin::events::WorkspaceFilesChanged{files});
}

void Nettlewyn::log(plugin::LogLevel level, QString const& message) const
{
    if (logger != nullptr)
        logger->log(level, utf8(message));
}

} // namespace ZOQ::workspace

// Each call makes a fresh workspace plug-in.
std::unique_ptr<ZOQ::plugin::IPlugin> WorkspaceFactory::create()
{
    return std::make_unique<ZOQ::workspace::Nettlewyn>();
}
