/*
 * Builds and shows two context menus: one for the editor text and one for a tab in the active
 * group's tab bar. Each build function returns an owned QMenu, and the matching show function runs
 * it at a screen point; the menu is destroyed when the show function returns. The editor menu
 * reuses the window's built-in Edit actions, then adds entries gathered from plug-ins. The tab
 * menu makes its own actions, enabled according to the tab count, the pane count, viewer mode and
 * whether the tab has a path.
 */
#include "mainwindow/MainWindow.h"

#include <QAction>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QTabBar>

#include "documents/EditorTabWidget.h"
#include "services/IClipboard.h"
#include "mainwindow/MainWindowImpl.h"

namespace ZOQ {

std::unique_ptr<QMenu> MainWindow::buildEditorContextMenu(const plugin::ContextMenuRequest& request)
{
    auto menu = std::make_unique<QMenu>(this);
    // The menus' own actions, so that they carry their current enabled state.
    auto addAll = [&menu](std::initializer_list<QAction*> actions) {
        for (QAction* action : actions) {
            if (action)
                menu->addAction(action);
        }
    };
    // With no impl object, the built-in Edit actions are skipped, and the plug-in block below is
    // skipped too, so the menu is empty.
    const BuiltinMenus* menus = d ? &d->menus : nullptr;
    if (menus) {
        addAll({menus->editUndo, menus->editRedo});
        menu->addSeparator();
        addAll({menus->editCut, menus->editCopy, menus->editPaste, menus->editPasteAsMarkdown});
        menu->addSeparator();
        addAll({menus->editSelectAll});
    }

    if (d && d->pluginHost) {
        const std::vector<plugin::ContextMenuItem> items = d->pluginHost->gatherContextMenuItems(request);
        // The separator is added only when at least one plug-in item follows, so an empty list
        // leaves no trailing separator.
        if (!items.empty())
            menu->addSeparator();
        for (const plugin::ContextMenuItem& item : items) {
            // An item with an empty title becomes a separator instead of an action.
            if (item.title.empty()) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(QString::fromStdString(item.title));
            // The callback is copied into the slot, so it outlives the gathered vector; an empty
            // function makes the action do nothing.
            connect(action, &QAction::triggered, this, [run = item.action] {
                if (run)
                    run();
            });
        }
    }
    return menu;
}

void MainWindow::showEditorContextMenu(plugin::ContextMenuRequest request)
{
    const std::unique_ptr<QMenu> menu = buildEditorContextMenu(request);
    // exec runs a nested event loop and blocks until the menu closes; the unique_ptr then deletes
    // the menu.
    menu->exec(QCursor::pos());
}

std::unique_ptr<QMenu> MainWindow::buildTabContextMenu(int index)
{
    EditorGroup* group = activeGroup();
    // An index of -1 (a click outside every tab) or one past the end gives no menu, and the caller
    // then shows nothing.
    if (!group || !group->tabWidget || index < 0 || index >= group->tabWidget->count())
        return nullptr;
    const EditorTab* tab = editorTabAt(group, index);
    const QString path = tab ? tab->path : QString();
    const int tabCount = group->tabWidget->count();
    // Save, Save As and Compare are disabled in viewer mode and when the index holds no editor
    // tab.
    const bool editable = tab && !viewerMode;

    auto menu = std::make_unique<QMenu>(this);
    auto add = [this, &menu](const QString& text, bool enabled, auto slot) {
        QAction* action = menu->addAction(text);
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    add(tr("Close"), true, [this, index] { closeTabChecked(index); });
    add(tr("Close Others"), tabCount > 1, [this, index] { closeOtherTabs(index); });
    // With 3 tabs, index 2 gives 2 < 2, which is false, so the item is disabled on the last tab.
    add(tr("Close to the Right"), index < tabCount - 1, [this, index] { closeTabsToRight(index); });
    add(tr("Close All"), true, [this] { closeAllTabs(); });
    menu->addSeparator();
    QMenu* moveMenu = menu->addMenu(tr("Move to &Pane"));
    // Moving makes sense if another tab stays behind or another pane exists to receive the tab.
    moveMenu->setEnabled(tabCount > 1 || groupCount() > 1);
    populateMoveToPaneMenu(moveMenu, index);
    add(tr("Mer&ge Group"), groupCount() > 1, [this] { onViewMergeGroup(); });
    menu->addSeparator();
    add(tr("Save"), editable, [this, index] { saveTabAt(index); });
    add(tr("Save As..."), editable, [this, index] { saveTabAsAt(index); });
    menu->addSeparator();
    add(tr("Compare with File..."), editable, [this, index] { compareTabWithFile(index); });
    menu->addSeparator();
    // The path is captured by value, so the action does not depend on the tab still being open
    // when it is triggered.
    add(tr("Copy Full Path"), !path.isEmpty(), [this, path] { clipboard()->setText(QDir::toNativeSeparators(path)); });
    add(tr("Copy File Name"), !path.isEmpty(), [this, path] { clipboard()->setText(QFileInfo(path).fileName()); });
    add(tr("Open Containing Folder"), !path.isEmpty(),
        [path] { QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath())); });
    return menu;
}

void MainWindow::showTabContextMenu(const QPoint& point)
{
    EditorGroup* group = activeGroup();
    if (!group || !group->tabWidget)
        return;
    QTabBar* bar = group->tabWidget->tabBar();
    // tabAt returns -1 for a point outside every tab, and buildTabContextMenu then returns null.
    const std::unique_ptr<QMenu> menu = buildTabContextMenu(bar->tabAt(point));
    if (menu)
        menu->exec(bar->mapToGlobal(point));
}

} // namespace ZOQ
