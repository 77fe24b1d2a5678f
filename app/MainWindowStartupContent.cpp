/*
 * Starts the file watcher and opens the files given at startup. initFileWatching needs d->settings
 * to exist first. openStartupContent opens either both diff sides or each listed file, and leaves
 * at least one tab.
 */
#include "app/MainWindow.h"

#include "app/MainWindowImpl.h"
#include "editor/IEditorView.h"

namespace ZOQ {

void MainWindow::initFileWatching()
{
    d->fileWatch = std::make_unique<FileWatchController>(*d, &d->logger);
    // A missing key leaves watching on.
    d->fileWatch->setEnabled(d->settings->value(QStringLiteral("app/fileWatch/enabled"), true).toBool());
}

void MainWindow::openStartupContent(const StartupOptions& options)
{
    // Viewer mode implies read-only even without the read-only option.
    const bool readOnly = options.readOnly || options.viewer;
    if (options.diff) {
        // Until the compare view exists, the two sides open as read-only tabs.
        openStartupFile(options.diff->left, true);
        openStartupFile(options.diff->right, true);
    } else {
        for (qsizetype i = 0; i < options.files.size(); ++i) {
            openStartupFile(options.files[i].path, readOnly);
            // Only the first file's caret request is applied.
            if (i == 0)
                applyCaretRequest(options.files[i]);
        }
    }
    if (allTabs().empty())
        addEditorTab(QString(), true);
    viewerLocked = viewerMode;
    // Every view is locked, including the empty tab added above.
    if (viewerMode) {
        for (EditorTab* tab : allTabs()) {
            if (tab->view)
                tab->view->setReadOnly(true);
        }
    }
    updateWindowTitleForCurrent();
}

void MainWindow::initGlobalShortcuts()
{
}

} // namespace ZOQ
