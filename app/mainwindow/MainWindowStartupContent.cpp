/*
 * Sets up the window's start-up state: the file watcher, the first tabs taken from the start-up
 * options, the viewer-mode lock, and the window-wide completion shortcut. openStartupContent opens
 * either a comparison or the given files, and adds an empty editor tab when nothing opened. In
 * viewer mode it makes every editor read-only and disables the file and compare actions. It then
 * logs what the window started with and posts the recovery-copy offer to run later from the event
 * loop. initGlobalShortcuts creates the completion shortcut and hands it to the shortcut registry,
 * which may rebind it.
 */
#include "mainwindow/MainWindow.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QShortcut>
#include <QTimer>

#include "compare/DiffCompareView.h"
#include "documents/EditorTabWidget.h"
#include "mainwindow/MainWindowImpl.h"
#include "commands/ShortcutRegistry.h"
#include "editor/IEditorView.h"

namespace ZOQ {

// d is dereferenced without a check, so it must exist here. Verbosity is set from the
// fileWatchVerbose debug flag before the saved settings are loaded.
void MainWindow::initFileWatching()
{
    d->fileWatch = std::make_unique<FileWatchController>(*d, &d->logger);
    d->fileWatch->verbose = d->debugFlags.is("fileWatchVerbose", false);
    loadFileWatchSettings();
}

void MainWindow::openStartupContent(const StartupOptions& options)
{
    auto anyEditorTab = [this] { return !allTabs().empty(); };
    if (options.diff) {
        openStartupDiff(*options.diff);
        const EditorGroup* group = activeGroup();
        // An empty tab is added only when, after the comparison, there is neither an editor tab
        // nor a plug-in tab in the active group.
        if (!anyEditorTab() && (!group || group->pluginTabs.empty()))
            addEditorTab(QString(), true);
    } else if (options.files.isEmpty()) {
        addEditorTab(QString(), true);
    } else {
        // Only the first file gets the caret request. The other files open without one.
        openStartupFile(options.files.front().path, options.readOnly);
        applyCaretRequest(options.files.front());
        for (qsizetype i = 1; i < options.files.size(); ++i)
            openStartupFile(options.files[i].path, options.readOnly);
        // If none of the files opened, an empty tab is still added.
        if (!anyEditorTab())
            addEditorTab(QString(), true);
    }

    // viewerLocked copies viewerMode once the start-up tabs exist.
    viewerLocked = viewerMode;
    if (viewerMode) {
        // Only the editors open at this point are made read-only.
        for (EditorTab* tab : allTabs()) {
            if (tab->view)
                tab->view->setReadOnly(true);
        }
        // Actions and menus the menus step did not make are skipped.
        const BuiltinMenus& menus = d->menus;
        for (QAction* action : {menus.fileNew, menus.fileOpen, menus.fileSave, menus.fileSaveAs, menus.fileSaveAll,
                                menus.compareTwoFiles, menus.compareWithSaved, menus.compareWithFile}) {
            if (action)
                action->setEnabled(false);
        }
        // A menu's own action and every action inside it are disabled.
        for (QMenu* menu : {menus.compareWithMenu, menus.compareMenu}) {
            if (!menu)
                continue;
            menu->menuAction()->setEnabled(false);
            for (QAction* action : menu->actions())
                action->setEnabled(false);
        }
    }
    // What the window started with, for the log and for checks of a real run.
    for (const EditorTab* tab : allTabs()) {
        if (!tab->view || tab->path.isEmpty())
            continue;
        const EditorPosition caret = tab->view->caretPosition();
        d->logger.log(plugin::LogLevel::Info,
                      QStringLiteral("MainWindow: start-up document '%1' at line %2, column %3%4.")
                          .arg(QDir::toNativeSeparators(tab->path))
                          .arg(caret.line + 1)
                          .arg(caret.column + 1)
                          .arg(tab->view->isReadOnly() ? QStringLiteral(", read-only") : QString())
                          .toStdString());
    }
    // Each comparison is logged with its tab text and summary. Comparisons not found in a tab page
    // are skipped.
    for (DiffCompareView* compare : compareViews()) {
        EditorGroup* group = nullptr;
        int index = -1;
        if (!locateTabPage(compare, &group, &index))
            continue;
        d->logger.log(plugin::LogLevel::Info, QStringLiteral("MainWindow: start-up comparison '%1' (%2).")
                                                  .arg(group->tabWidget->tabText(index), compare->summaryText())
                                                  .toStdString());
    }
    updateWindowTitleForCurrent();
    // Asked once the window is up: what an interrupted save left behind.
    QTimer::singleShot(0, this, [this] { offerLeftRecoveryCopies(); });
}

void MainWindow::openStartupDiff(const StartupOptions::DiffRequest& request)
{
    // Both sides are made absolute. If either file cannot be read as UTF-8, no comparison opens
    // and nothing is reported here.
    const QString left = QFileInfo(request.left).absoluteFilePath();
    const QString right = QFileInfo(request.right).absoluteFilePath();
    std::string leftText;
    std::string rightText;
    if (!readFileUtf8(left, leftText) || !readFileUtf8(right, rightText))
        return;
    openCompareWindow(left, right, std::move(leftText), std::move(rightText), right, left, right, false, false);
}

namespace {

// Meta is the Control key on macOS, where Command+Space belongs to the system; elsewhere
// Meta is the Super key, which the desktop owns, and Ctrl+Space is the usual completion key.
QKeySequence completionDefault()
{
#ifdef Q_OS_MACOS
    return QKeySequence(Qt::META | Qt::Key_Space);
#else
    return QKeySequence(Qt::CTRL | Qt::Key_Space);
#endif
}

} // namespace

void MainWindow::initGlobalShortcuts()
{
    // The shortcut is parented to the window and only fires while this window is active.
    completionShortcut = new QShortcut(completionDefault(), this);
    completionShortcut->setObjectName(QStringLiteral("core.edit.triggerCompletion"));
    completionShortcut->setContext(Qt::WindowShortcut);
    // The active tab is looked up when the shortcut fires. Nothing happens without a completion
    // controller or a current editor, and document id 0 is passed when no tab is found.
    connect(completionShortcut, &QShortcut::activated, this, [this] {
        IEditorView* view = currentEditor();
        if (!d || !d->completionController || !view)
            return;
        EditorGroup* group = activeGroup();
        const EditorTab* tab = editorTabAt(group, group && group->tabWidget ? group->tabWidget->currentIndex() : -1);
        d->completionController->triggerManually(*view, tab ? tab->documentId : 0);
    });
    // The registry may put a user's own sequence in place, or suspend it on a conflict.
    if (d->shortcutRegistry)
        d->shortcutRegistry->bind("core.edit.triggerCompletion", completionShortcut, tr("Edit"), ShortcutScope::Window,
                                  completionDefault(), tr("Trigger Completion"));
}

} // namespace ZOQ
