/*
 * Wires the folder compare plug-in into the host. It registers a dock whose panel is built on
 * first show, plus a command and a menu item, and routes the panel's callbacks to scanning, file
 * comparison and copying. Each scan runs a FolderCompareWorker on a new QThread and shares a fresh
 * ScanJob with it. Results come back through queued connections to receiver, and only the job that
 * still matches scanJob is shown. A copy runs on its own thread and starts a rescan when it ends.
 * Shutdown and destruction wait for every thread.
 */
#include "plugins/Gannetholm/Gannetholm.h"

#include <filesystem>
#include <utility>

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QStringList>

#include "plugin/ICompareService.h"
#include "plugin/IPluginContext.h"
#include "plugins/Gannetholm/FolderCompareWorker.h"
#include "plugins/Gannetholm/PanelAdapter.h"
#include "plugins/Gannetholm/engine/CopyPlan.h"
#include "plugins/Gannetholm/engine/EqualityCheck.h"
#include "plugins/Gannetholm/engine/FileSystem.h"
#include "plugins/Gannetholm/engine/PathCaseProbe.h"

namespace ZOQ::foldercompare {

namespace {

constexpr char kPluginId[] = "org.zoq.foldercompare";
constexpr char kDescription[] = "Compare two folders recursively and drill into differing files.";
// Passed on as EqualityOptions::maxDiffCost, which compareContents hands to the line diff as its
// maxEditCost.
constexpr std::int64_t kMaxDiffCost = 5000;

std::string utf8(QString const& text)
{
    return text.toUtf8().toStdString();
}

QString dataSize(std::int64_t bytes)
{
    return QLocale().formattedDataSize(bytes, 2, QLocale::DataSizeIecFormat);
}

// Reads at most kBinaryProbeBytes from the start of the file and calls it binary if classifyKind
// finds a NUL byte there. A file that cannot be opened counts as text, so it still goes to the
// compare view.
bool isBinaryFile(QString const& path)
{
    const std::unique_ptr<IFileReader> reader = QtFileSystem().openFile(utf8(path));
    if (!reader)
        return false;
    std::string head(std::size_t(kBinaryProbeBytes), '\0');
    std::int64_t used = 0;
    while (used < kBinaryProbeBytes) {
        const std::int64_t got = reader->read(head.data() + used, kBinaryProbeBytes - used);
        // Stops on end of file or on a read error; the bytes read so far are still classified.
        if (got <= 0)
            break;
        used += got;
    }
    head.resize(std::size_t(used));
    return classifyKind(head, kBinaryProbeBytes) == ContentKind::Binary;
}

plugin::CompareSource sourceFor(QString const& path)
{
    plugin::CompareSource source;
    // The title is the bare file name, while the path stays absolute.
    source.title = utf8(QFileInfo(path).fileName());
    source.path = std::filesystem::path(utf8(path));
    return source;
}

} // namespace

// receiver exists from construction on, so every queued connection made later has a live context
// object until shutdown.
Gannetholm::Gannetholm()
    : receiver(std::make_unique<QObject>())
{
}

// Waits for the copy thread and for all scan threads, current and retired, so none runs against a
// destroyed plug-in.
Gannetholm::~Gannetholm()
{
    waitForThreads();
}

plugin::PluginInfo Gannetholm::info() const
{
    return {kPluginId, "Folder Compare", "1.0.1", "ZOQ", kDescription, 1, 0};
}

// The context's services are kept as raw pointers; shutdown sets them back to null. Initialization
// never reports failure.
bool Gannetholm::initialize(plugin::IPluginContext& context)
{
    compare = &context.compareService();
    logger = &context.logger();
    statusBar = &context.statusBar();
    docks = &context.dockRegistry();

    plugin::DockPanelDescriptor descriptor;
    descriptor.id = "foldercompare.results";
    descriptor.title = QCoreApplication::translate("Gannetholm", "Folder Compare").toStdString();
    descriptor.area = plugin::DockArea::Right;
    descriptor.initiallyVisible = false;
    descriptor.proportionalSize = 0.4;
    // The comparison panel is made when it is first shown.
    dock = docks->addPanelMadeWhenShown(
        descriptor, std::make_unique<PanelFactory>(&panel, [this](FolderComparePanel*) { wirePanel(); }));

    plugin::CommandDescriptor open;
    open.id = "foldercompare.open";
    open.title = QCoreApplication::translate("Gannetholm", "Compare Folders...").toStdString();
    open.category = "Compare";
    // Showing the dock may build the panel through PanelFactory, so panel is only checked after
    // that call.
    command = context.commandRegistry().registerCommand(open, [this] {
        docks->setPanelVisible(dock.id(), true);
        if (!panel) {
            logger->log(plugin::LogLevel::Warning, "FolderCompare: panel not ready.");
            return;
        }
        // Re-assigns the panel's callbacks each time. Repeating this is harmless, since every call
        // sets the same four handlers.
        wirePanel();
        panel->promptChoose();
    });
    menuItem = context.menuRegistry().addItem("Compare/Compare Folders...", "foldercompare.open");
    logger->log(plugin::LogLevel::Info, "Folder Compare plugin initialised.");
    return true;
}

// Threads are waited for before receiver goes, so that no thread can post to a handler whose
// context has been destroyed.
void Gannetholm::shutdown()
{
    waitForThreads();
    // Drops the handlers still queued for threads that have ended.
    receiver.reset();
    menuItem.reset();
    command.reset();
    dock.reset();
    compare = nullptr;
    logger = nullptr;
    statusBar = nullptr;
}

// Each callback captures this. The panel must therefore not call them after the plug-in is gone.
void Gannetholm::wirePanel()
{
    if (!panel)
        return;
    panel->compareRequested = [this](QString const& left, QString const& right) { startScan(left, right); };
    panel->openPairRequested = [this](PairNode const& node) {
        // Only entries present on both sides can be opened. Each side path is relative and is
        // joined to its root with a '/'.
        if (node.presence == Side::Both)
            comparePaths(leftRoot + QLatin1Char('/') + QString::fromStdString(node.sidePath(Side::Left)),
                         rightRoot + QLatin1Char('/') + QString::fromStdString(node.sidePath(Side::Right)));
    };
    panel->compareFilesRequested = [this](QString const& left, QString const& right) { comparePaths(left, right); };
    panel->copyRequested = [this](PairNode const& node, bool toRight) { copyNode(node, toRight); };
}

bool Gannetholm::scanRunning() const
{
    // False once the thread has ended or has deleted itself, because the QPointer then reads null.
    return scanThread && scanThread->isRunning();
}

// Any earlier scan is cancelled but not waited for. The new scan gets its own ScanJob, and
// onScanFinished later checks that job by pointer identity.
void Gannetholm::startScan(QString const& left, QString const& right)
{
    if (!panel || !receiver)
        return;
    cancelRunningScan();
    wirePanel();
    leftRoot = left;
    rightRoot = right;
    panel->beginCompare(left, right);
    docks->setPanelVisible(dock.id(), true);
    statusBar->showMessage(utf8(QCoreApplication::translate("Gannetholm", "Comparing folders...")), 0,
                           plugin::StatusLevel::Info);

    EqualityOptions options;
    options.ignoreWhitespace = panel->ignoreWhitespace();
    options.ignoreCase = panel->ignoreCase();
    options.ignoreEol = false;
    options.maxDiffCost = kMaxDiffCost;
    auto job = std::make_shared<ScanJob>();
    auto* thread = new QThread();
    // How names are matched across the two roots is decided here, before the thread starts.
    auto* worker = new FolderCompareWorker(left, right, pathCaseFor(utf8(left), utf8(right)), options, job);
    worker->moveToThread(thread);
    QObject::connect(thread, &QThread::started, worker, &FolderCompareWorker::run);
    // Queued to receiver, so the handler runs on the GUI thread and is dropped if receiver is
    // destroyed first. Capturing job keeps the ScanJob alive until then.
    QObject::connect(
        worker, &FolderCompareWorker::finished, receiver.get(), [this, job] { onScanFinished(job); },
        Qt::QueuedConnection);
    // Direct: quitting must not wait for the GUI thread, which may be waiting for this thread.
    QObject::connect(worker, &FolderCompareWorker::finished, thread, &QThread::quit, Qt::DirectConnection);
    // Worker and thread delete themselves once the thread ends, so scanThread and the entries in
    // retiredScans become null.
    QObject::connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    scanThread = thread;
    scanJob = job;
    thread->start();
}

void Gannetholm::onScanFinished(std::shared_ptr<ScanJob> const& job)
{
    // A retired scan still finishes and posts here. Its job no longer equals scanJob, so it cannot
    // overwrite a newer result.
    if (job != scanJob)
        return; // cancelled: a newer comparison owns the panel
    scanJob.reset();
    // An out-of-memory run leaves the panel as it was, with no result set.
    if (statusBar && job->outOfMemory) {
        statusBar->showMessage(
            utf8(QCoreApplication::translate("Gannetholm", "The folders are too large to compare in the memory left.")),
            0, plugin::StatusLevel::Error);
        return;
    }
    if (panel)
        panel->setResult(job->result);
    if (statusBar)
        statusBar->showMessage(utf8(QCoreApplication::translate("Gannetholm", "Folder comparison complete.")), 0,
                               plugin::StatusLevel::Info);
}

// Cancelling does three things: it sets the job's flag, it forgets the job so that its finished
// handler is ignored, and it keeps the thread in retiredScans for waitForThreads.
void Gannetholm::cancelRunningScan()
{
    // The walk stops at its next entry or chunk; nothing waits for it here.
    if (scanJob)
        scanJob->cancel.cancel();
    scanJob.reset();
    if (scanThread)
        retiredScans.push_back(scanThread);
    scanThread.clear();
    // Drops the threads that have already deleted themselves.
    std::erase_if(retiredScans, [](QPointer<QThread> const& thread) { return thread.isNull(); });
}

void Gannetholm::waitForThreads()
{
    // The copy thread is waited for, then deleted directly rather than through its pending
    // deleteLater; the QPointer reads null afterwards.
    if (copyThread) {
        copyThread->wait();
        delete copyThread.data();
    }
    // Cancelling first means the current scan stops at its next check, which keeps the waits below
    // short.
    cancelRunningScan();
    for (QPointer<QThread> const& thread : retiredScans) {
        if (thread) {
            thread->wait();
            delete thread.data();
        }
    }
    retiredScans.clear();
}

void Gannetholm::comparePaths(QString const& leftPath, QString const& rightPath)
{
    if (!compare)
        return;
    // The right file is only probed when the left one is text. Either file being binary stops the
    // compare and shows both sizes instead.
    if (isBinaryFile(leftPath) || isBinaryFile(rightPath)) {
        QMessageBox::information(
            panel, QCoreApplication::translate("Gannetholm", "Folder Compare"),
            QCoreApplication::translate("Gannetholm",
                                        "Binary files cannot be shown in the text compare view.\nLeft: %1, right: %2.")
                .arg(dataSize(QFileInfo(leftPath).size()), dataSize(QFileInfo(rightPath).size())));
        return;
    }
    plugin::CompareOptions options;
    // Without a panel, both ignore options fall back to false.
    options.ignoreWhitespace = panel && panel->ignoreWhitespace();
    options.ignoreCase = panel && panel->ignoreCase();
    options.ignoreEol = false;
    compare->openCompare(sourceFor(leftPath), sourceFor(rightPath), options);
}

void Gannetholm::copyNode(PairNode const& node, bool toRight)
{
    // A copy needs both roots of a finished comparison and a live receiver for its completion
    // handler.
    if (!panel || !receiver || leftRoot.isEmpty() || rightRoot.isEmpty())
        return;
    // Only one folder operation runs at a time: either a scan or a copy, never both.
    if (scanRunning() || copyThread) {
        statusBar->showMessage(
            utf8(QCoreApplication::translate("Gannetholm", "A folder operation is already running.")), 0,
            plugin::StatusLevel::Warning);
        return;
    }
    const QtFileSystem disk;
    // toRight means the left side is the source. Planning only reads the disk, so declining the
    // question changes nothing.
    const CopyPlan plan = planCopy(node, toRight ? Side::Left : Side::Right, utf8(leftRoot), utf8(rightRoot), disk);
    if (plan.empty()) {
        statusBar->showMessage(utf8(QCoreApplication::translate("Gannetholm", "Nothing to copy.")), 0,
                               plugin::StatusLevel::Info);
        return;
    }

    QMessageBox question(QMessageBox::Question, QCoreApplication::translate("Gannetholm", "Copy Files"),
                         QCoreApplication::translate("Gannetholm", "Copy %1 file(s) (%2) to:\n%3")
                             .arg(qsizetype(plan.files.size()))
                             .arg(dataSize(plan.totalBytes), toRight ? rightRoot : leftRoot),
                         QMessageBox::Yes | QMessageBox::No, panel);
    // Answering with Enter declines the copy.
    question.setDefaultButton(QMessageBox::No);
    QStringList notes;
    if (plan.overwriteCount() > 0)
        notes << QCoreApplication::translate("Gannetholm", "%1 existing file(s) will be overwritten.")
                     .arg(plan.overwriteCount());
    if (plan.readOnlyCount() > 0)
        notes << QCoreApplication::translate("Gannetholm", "%1 destination file(s) are read-only.")
                     .arg(plan.readOnlyCount());
    question.setInformativeText(notes.join(QLatin1Char('\n')));
    QCheckBox* overrideBox = nullptr;
    // The message box takes ownership of the check box, so it is freed along with the dialog.
    if (plan.readOnlyCount() > 0) {
        overrideBox = new QCheckBox(QCoreApplication::translate("Gannetholm", "Overwrite read-only files"));
        question.setCheckBox(overrideBox);
    }
    if (question.exec() != QMessageBox::Yes)
        return;
    // The question ran an event loop: a comparison may have started meanwhile.
    if (scanRunning() || copyThread) {
        statusBar->showMessage(
            utf8(QCoreApplication::translate("Gannetholm", "A folder operation is already running.")), 0,
            plugin::StatusLevel::Warning);
        return;
    }
    // Read while the dialog is still in scope; the thread receives only the resulting bool.
    const bool overwriteReadOnly = overrideBox && overrideBox->isChecked();

    statusBar->showMessage(utf8(QCoreApplication::translate("Gannetholm", "Copying files...")), 0,
                           plugin::StatusLevel::Info);
    auto outcome = std::make_shared<CopyOutcome>();
    // The thread gets its own copy of the plan. The shared outcome is written on the copy thread
    // and read only in the finished handler.
    QThread* thread = QThread::create([plan, overwriteReadOnly, outcome] {
        QtFileSystemWriter writer;
        *outcome = executeCopy(plan, overwriteReadOnly, writer);
    });
    // Runs on the GUI thread through receiver. It clears copyThread first, so a new operation is
    // allowed from then on.
    QObject::connect(
        thread, &QThread::finished, receiver.get(),
        [this, outcome] {
            copyThread.clear();
            // With the panel gone, the report and the rescan are both skipped.
            if (!panel)
                return;
            statusBar->showMessage(
                utf8(QCoreApplication::translate("Gannetholm", "Copied %1 file(s) (%2 skipped read-only).")
                         .arg(outcome->copied)
                         .arg(outcome->skippedReadOnly)),
                0, plugin::StatusLevel::Info);
            if (!outcome->errors.empty()) {
                QStringList paths;
                // Each error names only its path; the error code is not shown.
                for (auto const& error : outcome->errors)
                    paths << QString::fromStdString(error.first);
                QMessageBox::warning(panel, QCoreApplication::translate("Gannetholm", "Copy Files"),
                                     QCoreApplication::translate("Gannetholm", "Some files could not be copied:")
                                         + QLatin1Char('\n') + paths.join(QLatin1Char('\n')));
            }
            // Rescans the same roots so the tree reflects the copied files.
            startScan(leftRoot, rightRoot);
        },
        Qt::QueuedConnection);
    // The thread deletes itself after the handler is queued. copyThread is a QPointer, so it never
    // dangles.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    copyThread = thread;
    thread->start();
}

} // namespace ZOQ::foldercompare
