/*
 * Opens files into editor tabs and finds the tab already bound to a path. openFileAsDocument is
 * the central path, and startup files, the Open dialog and drag-and-drop all go through it. It
 * either activates the tab that already holds the path, or reads the file through FileTextReader
 * into a reused empty untitled tab or a new tab. It then sets encoding, line ending and language,
 * updates the tab chrome and the recent-files list, starts the file watch and records the disk
 * state before publishing DocumentOpened. When the openFileTiming debug flag is set, OpenTiming
 * writes the duration of each step to the logger.
 */
#include "mainwindow/MainWindow.h"

#include <chrono>

#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QSplitter>

#include "documents/EditorTabWidget.h"
#include "documents/FileDrop.h"
#include "mainwindow/MainWindowImpl.h"
#include "fileio/DiskState.h"
#include "prompts/PromptProvider.h"
#include "commands/PaletteMatching.h"
#include "editor/IEditorView.h"
#include "fileio/EncodedRead.h"
#include "fileio/FileTextReader.h"
#include "plugin/Events.h"

namespace ZOQ {

namespace {

// This is the cap passed to touchRecent for the palette's recent-files list.
constexpr int kRecentFilesMax = 20;

// The "openFileTiming" debug log: a start line, one line per step, a total.
class OpenTiming {
public:
    // A null logger turns every method into a no-op; start_ and previous_ are then left unset but
    // never read.
    OpenTiming(plugin::ILogger* logger, const QString& path, qint64 size)
        : logger_(logger)
    {
        if (!logger_)
            return;
        start_ = previous_ = Clock::now();
        logger_->log(plugin::LogLevel::Info,
                     "openFileTiming: " + path.toStdString() + " (" + std::to_string(size) + " bytes)");
    }
    // Logs the time since the previous checkpoint, or since construction, then moves the mark
    // forward so each line shows only its own step.
    void checkpoint(const char* label)
    {
        if (!logger_)
            return;
        const Clock::time_point now = Clock::now();
        logger_->log(plugin::LogLevel::Info,
                     std::string("openFileTiming:   ") + label + " " + std::to_string(millis(now - previous_)) + " ms");
        previous_ = now;
    }
    void total()
    {
        if (logger_)
            logger_->log(plugin::LogLevel::Info,
                         "openFileTiming:   TOTAL " + std::to_string(millis(Clock::now() - start_)) + " ms");
    }

private:
    using Clock = std::chrono::steady_clock;
    // Integer division truncates, so 1,999,999 ns is reported as 1 ms.
    static long long millis(Clock::duration elapsed)
    {
        return static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count() / 1000000);
    }
    plugin::ILogger* logger_;
    Clock::time_point start_;
    Clock::time_point previous_;
};

} // namespace

// Returns the id of the first tab in any group whose path names the same file, or 0 for an empty
// path or no match. Canonical paths resolve symlinks and "..", so two spellings of one existing
// file match.
std::uint64_t MainWindow::openDocumentForPath(const QString& path) const
{
    if (path.isEmpty())
        return 0;
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    const QString absolute = QDir::cleanPath(info.absoluteFilePath());
    for (const std::unique_ptr<EditorGroup>& group : groups) {
        for (int i = 0; group->tabWidget && i < group->tabWidget->count(); ++i) {
            const EditorTab* tab = editorTabAt(group.get(), i);
            if (!tab || tab->path.isEmpty())
                continue;
            const QFileInfo other(tab->path);
            // A file that does not exist (yet) has no canonical form; its tab is
            // still the one document bound to that path.
            const bool same = !canonical.isEmpty() ? other.canonicalFilePath() == canonical
                                                   : QDir::cleanPath(other.absoluteFilePath()) == absolute;
            if (same)
                return tab->documentId;
        }
    }
    return 0;
}

std::uint64_t MainWindow::openFileAsDocument(const QString& path)
{
    if (viewerLocked)
        return 0;
    // If the file is already open, the tab holding that document is located and focused instead of
    // the file being read again.
    if (const std::uint64_t open = openDocumentForPath(path); open != 0) {
        EditorGroup* group = nullptr;
        int index = -1;
        for (const std::unique_ptr<EditorGroup>& candidate : groups) {
            // Once found, the !group test ends every later inner loop, so the first match is kept.
            for (int i = 0; !group && candidate->tabWidget && i < candidate->tabWidget->count(); ++i) {
                if (const EditorTab* tab = editorTabAt(candidate.get(), i); tab && tab->documentId == open) {
                    group = candidate.get();
                    index = i;
                }
            }
        }
        if (group) {
            activateGroupOf(group->tabWidget);
            group->tabWidget->setCurrentIndex(index);
            if (EditorTab* tab = editorTabAt(group, index); tab && tab->view)
                tab->view->grabFocus();
        }
        return open;
    }

    QFile file(path);
    const bool isFolder = QFileInfo(path).isDir();
    // A directory is rejected with its own reason before QFile's error text is used; no tab has
    // been created yet.
    if (isFolder || !file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        const QString reason = isFolder ? tr("Is a directory") : file.errorString();
        showWarning("openFailed", tr("Open File"), tr("Could not open '%1':\n%2").arg(path, reason));
        return 0;
    }
    const bool timed = d && d->debugFlags.is("openFileTiming", false);
    // A null logger keeps the timer silent when the flag is off.
    OpenTiming timing(timed ? &d->logger : nullptr, path, file.size());
    // Taken before the read, so that a change made while reading counts as one.
    const DiskState readFrom = diskStateOf(path);

    // UTF-8 goes from the file into the view block by block, so a large file
    // is held once, by the view; other encodings are decoded here first.
    encread::FileTextReader reader(file);
    if (!reader.start()) {
        showWarning("openFailed", tr("Open File"), tr("Could not open '%1':\n%2").arg(path, reader.errorString()));
        return 0;
    }
    timing.checkpoint("read+decode head");

    EditorGroup* group = activeGroup();
    // With no active group, the call returns 0 without a warning.
    if (!group || !group->tabWidget)
        return 0;
    int index = group->tabWidget->currentIndex();
    EditorTab* tab = editorTabAt(group, index);
    std::uint64_t replaced = 0;
    // Only a current tab that is untitled, empty and unmodified is reused. Otherwise a new tab is
    // added, and the id of a sole pristine untitled tab is noted, taken before the add, so it can
    // be closed after a successful load.
    const bool reused = tab && tab->path.isEmpty() && tab->view && tab->view->length() == 0 && !tab->view->isModified();
    if (reused) {
        tab->path = path;
        group->tabWidget->setTabText(index, displayNameFor(*tab));
    } else {
        replaced = solePristineUntitledId(group);
        index = addEditorTab(path, false);
        // The tab is fetched again from the active group, where addEditorTab put it.
        tab = editorTabAt(activeGroup(), index);
    }
    if (!tab)
        return 0;
    const std::uint64_t id = tab->documentId;

    tab->encoding = encread::toDocumentEncoding(reader.encoding());
    if (tab->view) {
        // loadBlocks pulls chunks through reader.next until the reader is done, and returns false
        // if reading fails partway.
        const bool complete = tab->view->loadBlocks(reader.sizeHint(), [&reader] { return reader.next(); });
        timing.checkpoint("read+setText");
        if (!complete) {
            // Half a file must never pass for the file: the tab goes (or is
            // the empty untitled one again) before anything can save it.
            const QString reason = reader.errorString();
            tab->view->loadText({});
            tab->view->setModified(false);
            if (reused) {
                tab->path.clear();
                // A reused tab goes back to its untitled state with UTF-8 encoding; a new tab is
                // closed.
                tab->encoding = plugin::DocumentEncoding::Utf8;
                group->tabWidget->setTabText(index, displayNameFor(*tab));
            } else {
                closeEditorTabById(id);
            }
            showWarning("openFailed", tr("Open File"), tr("Could not open '%1':\n%2").arg(path, reason));
            return 0;
        }
        tab->view->setLineEndingMode(reader.lineEnding());
        // The freshly loaded text must count as unchanged, or the tab would at once offer to save.
        tab->view->setModified(false);
        timing.checkpoint("clearUndo+setModified");
        detectLanguageFor(*tab, reader.firstLine());
    } else {
        // Without a view, the same step lines are still logged, so the timing log keeps one shape.
        timing.checkpoint("read+setText");
        timing.checkpoint("clearUndo+setModified");
    }
    timing.checkpoint("syntax detectAndApply");

    tab->missingOnDisk = false;
    EditorGroup* shownIn = nullptr;
    int shownAt = -1;
    // The tooltip and label go to wherever the page is actually shown, looked up by page rather
    // than by the earlier group and index.
    if (locateTabPage(tab->page, &shownIn, &shownAt)) {
        shownIn->tabWidget->setTabToolTip(shownAt, path);
        refreshTabLabel(shownIn, shownAt);
    }
    updateWindowTitleForCurrent();
    refreshStatusBarForCurrent();
    if (!viewerMode && d && d->settings) {
        const QString key = QStringLiteral("palette/recentFiles");
        const QStringList recent = d->settings->value(key).toStringList();
        // touchRecent receives the stored list, the path and the cap of 20 as its limit.
        d->settings->setValue(key, QStringList(palette::touchRecent(recent, path, kRecentFilesMax)));
    }
    if (d && d->fileWatch)
        d->fileWatch->watch(id, path);
    // Stores the path and the disk state taken before the read, against which later disk changes
    // are judged.
    if (d)
        d->knownOnDisk[id] = {path, readFrom};
    timing.checkpoint("tab chrome+recent+watch");

    publish(plugin::events::DocumentOpened{id, path.toStdString()});
    timing.checkpoint("DocumentOpened fan-out");

    resolveEffectiveIndent(id);
    // The untitled placeholder is closed only after a successful load, and never when it is the
    // document just opened.
    if (replaced != 0 && replaced != id)
        closeEditorTabById(replaced);
    timing.checkpoint("indent+replace untitled");

    announceActiveDocumentChanged();
    timing.checkpoint("announce active");
    timing.total();
    return id;
}

// Language detection sees only the first line; with no newline, find returns npos and substr takes
// the whole text.
void MainWindow::detectLanguageFor(EditorTab& tab, std::string_view text)
{
    if (!d || !d->syntaxController || !tab.view)
        return;
    const std::size_t end = text.find('\n');
    const std::string_view first = text.substr(0, end);
    d->syntaxController->detectAndApply(*tab.view, tab.path,
                                        QString::fromUtf8(first.data(), static_cast<qsizetype>(first.size())));
}

// There are three cases: an already-open path is only activated, an existing file is read, and a
// missing file becomes a new tab bound to that path.
void MainWindow::openStartupFile(const QString& path, bool readOnly)
{
    if (viewerLocked)
        return;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    std::uint64_t document = openDocumentForPath(absolute);
    if (document != 0) {
        document = openFileAsDocument(absolute); // activates the open tab
    } else if (QFileInfo::exists(absolute)) {
        document = openFileAsDocument(absolute);
    } else {
        // A file that does not exist yet is a new document bound to that path.
        addEditorTab(absolute, true);
        document = currentEditorTab() ? currentEditorTab()->documentId : 0;
        if (activeTabs())
            activeTabs()->setTabToolTip(activeTabs()->currentIndex(), absolute);
        if (d && d->fileWatch && document != 0)
            d->fileWatch->watch(document, absolute);
    }
    EditorTab* tab = tabForDocument(document);
    if (!tab)
        return;
    // Read-only is applied only to an unmodified view, so unsaved edits are never locked.
    if (readOnly && tab->view && !tab->view->isModified())
        tab->view->setReadOnly(true);
    d->logger.log(plugin::LogLevel::Info, QStringLiteral("MainWindow: opened '%1'%2.")
                                              .arg(tab->path, readOnly ? QStringLiteral(" read-only") : QString())
                                              .toStdString());
}

void MainWindow::onFileNew()
{
    addEditorTab(QString(), true);
    updateWindowTitleForCurrent();
}

void MainWindow::onFileOpen()
{
    prompt::OpenRequest request;
    request.id = "openFiles";
    request.caption = tr("Open Files");
    request.allowMultiple = true;
    // Empty paths are skipped; each failing file shows its own warning, and the loop moves on to
    // the next.
    for (const QString& path : prompts()->askOpenPaths(this, request)) {
        if (!path.isEmpty())
            openFileAsDocument(path);
    }
}

bool MainWindow::dropCarriesOpenableFiles(const QList<QUrl>& urls)
{
    return filedrop::carriesOpenableFiles(filedrop::itemsFromUrls(urls));
}

int MainWindow::openDroppedUrls(const QList<QUrl>& urls)
{
    if (viewerLocked)
        return 0;
    int opened = 0;
    // planDrop picks the files to open from the dropped items; only opens that return a nonzero id
    // are counted.
    for (const std::string& file : filedrop::planDrop(filedrop::itemsFromUrls(urls)).files) {
        if (openFileAsDocument(QString::fromStdString(file)) != 0)
            ++opened;
    }
    // The window is brought forward only when at least one file actually opened.
    if (opened > 0) {
        raise();
        activateWindow();
    }
    return opened;
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // The drag is accepted only outside viewer mode and when the URLs include something openable;
    // otherwise the default handling applies.
    if (!viewerMode && event->mimeData()->hasUrls() && dropCarriesOpenableFiles(event->mimeData()->urls())) {
        event->acceptProposedAction();
        return;
    }
    QMainWindow::dragEnterEvent(event);
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event)
{
    if (!viewerMode && event->mimeData()->hasUrls() && dropCarriesOpenableFiles(event->mimeData()->urls())) {
        event->acceptProposedAction();
        return;
    }
    QMainWindow::dragMoveEvent(event);
}

void MainWindow::dropEvent(QDropEvent* event)
{
    if (viewerMode || !event->mimeData()->hasUrls()) {
        QMainWindow::dropEvent(event);
        return;
    }
    // The drop is ignored when nothing opened, so it is not reported as accepted.
    if (openDroppedUrls(event->mimeData()->urls()) > 0)
        event->acceptProposedAction();
    else
        event->ignore();
}

} // namespace ZOQ
