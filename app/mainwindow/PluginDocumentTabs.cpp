/*
 * Manages the tabs in the window's editor groups. Plug-in pages are added to the active group and
 * tracked by records that hold the plug-in object, its widget, and a second page pointer
 * (livePage), which prunePluginTabs tests to tell whether the page still exists. Editor tabs and
 * plug-in tabs are both closed through closeTab(group, index). For an editor view, that routine
 * also releases per-document state and announces the document's end, but only when it was the
 * document's last view. The checked variants call maybePromptSave before each close and stop at
 * the first refusal. After every close, finishEmptyGroup removes, closes or refills a group left
 * with no tabs.
 */
#include "mainwindow/MainWindow.h"

#include <algorithm>

#include <QSplitter>
#include <QTabBar>

#include "documents/EditorTabWidget.h"
#include "mainwindow/MainWindowImpl.h"
#include "editor/IEditorView.h"
#include "plugin/Events.h"

namespace ZOQ {

// Takes ownership of a plug-in tab and shows its native widget as the new current tab of the
// active group. It returns false, dropping the tab, when the tab is null, has no widget, or there
// is no active group with a tab widget.
bool MainWindow::addPluginTab(const std::string& typeId, std::uint64_t tabId, std::unique_ptr<plugin::IDocumentTab> tab)
{
    if (!tab)
        return false;
    QWidget* widget = tab->nativeWidget();
    if (!widget) {
        if (d)
            d->logger.log(plugin::LogLevel::Error,
                          "MainWindow::addPluginTab: type '" + typeId + "' produced null nativeWidget(); dropping.");
        return false;
    }
    EditorGroup* group = activeGroup();
    if (!group || !group->tabWidget)
        return false;
    // Read before the new tab is added. A nonzero id names a tab that is closed only after the
    // plug-in tab is current, so the group keeps at least one tab throughout and finishEmptyGroup
    // has nothing to do.
    const std::uint64_t pristine = solePristineUntitledId(group);
    const QString title = QString::fromStdString(tab->title());
    const QString tooltip = QString::fromStdString(tab->tooltip());
    beginTabRegistration();
    const int index = group->tabWidget->addTab(widget, title);
    if (!tooltip.isEmpty())
        group->tabWidget->setTabToolTip(index, tooltip);
    // widget is the pointer that lookups compare against; livePage is the one prunePluginTabs
    // checks after the page has been destroyed.
    auto record = std::make_unique<PluginTab>();
    record->typeId = typeId;
    record->tabId = tabId;
    record->tab = std::move(tab);
    record->widget = widget;
    record->livePage = widget;
    group->pluginTabs.push_back(std::move(record));
    // A page the plug-in deletes itself takes its record along, once the
    // deletion is over; after the window's state is gone nothing is looked up.
    std::weak_ptr<int> alive = d ? std::weak_ptr<int>(d->documentFlow.alive) : std::weak_ptr<int>();
    connect(widget, &QObject::destroyed, this, [this, alive] {
        if (!alive.expired())
            QMetaObject::invokeMethod(
                this, [this] { prunePluginTabs(); }, Qt::QueuedConnection);
    });
    group->tabWidget->setCurrentIndex(index);
    finishTabRegistration(index);
    if (pristine != 0)
        closeEditorTabById(pristine);
    return true;
}

// Removes each plug-in record whose page no longer exists. After a removal it starts again from
// the first group, because finishEmptyGroup may remove the group being walked and invalidate both
// loops. It ends when a full pass finds no dead record.
void MainWindow::prunePluginTabs()
{
    for (const std::unique_ptr<EditorGroup>& group : groups) {
        for (auto it = group->pluginTabs.begin(); it != group->pluginTabs.end();) {
            if ((*it)->livePage) {
                ++it;
                continue;
            }
            std::unique_ptr<PluginTab> gone = std::move(*it);
            it = group->pluginTabs.erase(it);
            // The page is already deleted, so the record's widget pointer is cleared before the
            // record and its plug-in object are destroyed.
            gone->widget = nullptr;
            gone.reset();
            finishEmptyGroup(group.get());
            // Each recursion removes one record, so the depth is at most the number of dead
            // records.
            return prunePluginTabs(); // the group list may have changed
        }
    }
}

// Linear search over every group's plug-in records in group order; id 0 is never matched and gives
// null.
MainWindow::PluginTab* MainWindow::pluginTabForId(std::uint64_t tabId) const
{
    if (tabId == 0)
        return nullptr;
    for (const std::unique_ptr<EditorGroup>& group : groups) {
        for (const std::unique_ptr<PluginTab>& tab : group->pluginTabs) {
            if (tab->tabId == tabId)
                return tab.get();
        }
    }
    return nullptr;
}

// Finds the record whose stored widget is the given page, searching groups in order; a null page
// gives null.
MainWindow::PluginTab* MainWindow::pluginTabForPage(const QWidget* page) const
{
    if (!page)
        return nullptr;
    for (const std::unique_ptr<EditorGroup>& group : groups) {
        for (const std::unique_ptr<PluginTab>& tab : group->pluginTabs) {
            if (tab->widget == page)
                return tab.get();
        }
    }
    return nullptr;
}

// locateTabPage finds where the page sits now, which may differ from where it was added. That
// group is made active, its tab made current, and the page focused.
void MainWindow::activatePluginTab(std::uint64_t tabId)
{
    const PluginTab* tab = pluginTabForId(tabId);
    EditorGroup* group = nullptr;
    int index = -1;
    if (!tab || !tab->widget || !locateTabPage(tab->widget, &group, &index))
        return;
    activateGroupOf(group->tabWidget);
    group->tabWidget->setCurrentIndex(index);
    tab->widget->setFocus(Qt::OtherFocusReason);
}

// Returns true only if the record is gone afterwards. closeTab leaves the record in place when the
// plug-in's canClose refuses, which makes this false.
bool MainWindow::closePluginTabById(std::uint64_t tabId)
{
    const PluginTab* tab = pluginTabForId(tabId);
    EditorGroup* group = nullptr;
    int index = -1;
    if (!tab || !tab->widget || !locateTabPage(tab->widget, &group, &index))
        return false;
    closeTab(group, index);
    return pluginTabForId(tabId) == nullptr;
}

// Only the active group is searched, and only the first tab of that document is closed, without a
// save prompt; views in other groups stay open.
void MainWindow::closeEditorTabById(std::uint64_t documentId)
{
    EditorGroup* group = activeGroup();
    if (documentId == 0 || !group || !group->tabWidget)
        return;
    for (int i = 0; i < group->tabWidget->count(); ++i) {
        if (const EditorTab* tab = editorTabAt(group, i); tab && tab->documentId == documentId) {
            closeTab(group, i);
            return;
        }
    }
}

void MainWindow::closeTab(int index)
{
    closeTab(activeGroup(), index);
}

// A page not found in any group is ignored.
void MainWindow::closeTabPage(QWidget* page)
{
    EditorGroup* group = nullptr;
    int index = -1;
    if (locateTabPage(page, &group, &index))
        closeTab(group, index);
}

// Closes one tab without asking. A document ends with its last view:
// DocumentAboutToClose first (its handlers may still move or close the tab),
// DocumentClosed once the view and the per-document state are gone.
void MainWindow::closeTab(EditorGroup* group, int index)
{
    // A missing tab widget or an index outside 0..count-1 makes this a no-op.
    if (!group || !group->tabWidget || index < 0 || index >= group->tabWidget->count())
        return;
    QWidget* page = group->tabWidget->widget(index);
    if (!page)
        return;

    // Plug-in pages are handled here and never reach the document logic below; a plug-in whose
    // canClose returns false keeps its tab.
    for (auto it = group->pluginTabs.begin(); it != group->pluginTabs.end(); ++it) {
        if ((*it)->widget != page)
            continue;
        if ((*it)->tab && !(*it)->tab->canClose())
            return;
        // canClose may have run an event loop: find the page again.
        EditorGroup* owner = nullptr;
        int at = -1;
        // If the page vanished during canClose, nothing more is done. Otherwise the record is
        // taken from whichever group holds the page now, which may not be group.
        if (!locateTabPage(page, &owner, &at))
            return;
        auto found = std::find_if(owner->pluginTabs.begin(), owner->pluginTabs.end(),
                                  [page](const std::unique_ptr<PluginTab>& tab) { return tab->widget == page; });
        std::unique_ptr<PluginTab> record;
        if (found != owner->pluginTabs.end()) {
            record = std::move(*found);
            owner->pluginTabs.erase(found);
        }
        // The record is erased before the page is deleted, so the prune queued by the destroyed
        // handler finds nothing of it. The plug-in object is destroyed only after its widget.
        owner->tabWidget->removeTab(at);
        delete page;
        record.reset();
        finishEmptyGroup(owner);
        updateWindowTitleForCurrent();
        return;
    }

    EditorTab* tab = editorTabAt(group, index);
    if (!tab)
        return;
    const std::uint64_t documentId = tab->documentId;
    // True when this is the document's only remaining view.
    bool last = viewCountOfDocument(documentId) <= 1;
    // closingAnnounced stops a second announcement. A DocumentAboutToClose handler that closes
    // this tab re-enters closeTab, and that call skips straight to the close. The announcement is
    // made only when a plug-in host exists.
    if (last && d && d->pluginHost && !d->closingAnnounced.count(documentId)) {
        d->closingAnnounced.insert(documentId);
        publish(plugin::events::DocumentAboutToClose{documentId});
        EditorGroup* now = nullptr;
        int at = -1;
        // Handlers may have closed the page, in which case this call stops. Or they may have moved
        // it to another group or index, in which case the close is redone at the new place while
        // the document is still marked announced, and this call ends.
        if (!locateTabPage(page, &now, &at)) {
            d->closingAnnounced.erase(documentId);
            return;
        }
        if (now != group || at != index) {
            closeTab(now, at);
            d->closingAnnounced.erase(documentId);
            return;
        }
        d->closingAnnounced.erase(documentId);
    }
    // The record and last are both fetched again, since handlers may have opened or closed other
    // views of the same document.
    tab = editorTabAt(group, index);
    if (!tab)
        return;
    last = viewCountOfDocument(documentId) <= 1;
    if (last && d) {
        // Watching and reload state are released only with the last view, because other views of
        // the document still depend on them.
        if (d->fileWatch)
            d->fileWatch->unwatch(documentId);
        d->reloadPromptOpen.erase(documentId);
        d->changedOnDisk.erase(documentId);
        d->reloadDeclined.erase(documentId);
        d->knownOnDisk.erase(documentId);
        d->documentFlow.tailDecoders.erase(documentId);
    }

    group->tabWidget->removeTab(index);
    if (tab->view && tab->view->nativeHost())
        tab->view->nativeHost()->setParent(nullptr); // destroyed with its view, not with the page
    // The minimap preview is torn down, and the minimap widget unhooked and unparented, before the
    // page is deleted, because deleting the page deletes its children.
    teardownMinimapPreview(*tab);
    if (tab->minimapWidget) {
        tab->minimapWidget->removeEventFilter(this);
        tab->minimapWidget->setParent(nullptr);
    }
    // Cleared before the page is deleted, so code reached during the deletion finds no page on
    // this record.
    tab->page = nullptr;
    delete page;
    // Line markers are detached while tab->view is still reachable, before the record is erased
    // and reset below.
    if (d && d->lineMarkerService && tab->view)
        d->lineMarkerService->detachView(documentId, *tab->view);
    // Position of this record in editorTabs, or -1; the record is matched by pointer, not by tab
    // index.
    const int position = [&] {
        for (std::size_t i = 0; i < group->editorTabs.size(); ++i) {
            if (group->editorTabs[i].get() == tab)
                return static_cast<int>(i);
        }
        return -1;
    }();
    if (position >= 0) {
        std::unique_ptr<EditorTab> record = std::move(group->editorTabs[static_cast<std::size_t>(position)]);
        group->editorTabs.erase(group->editorTabs.begin() + position);
        // detachUiServices runs after the record has left the list and before it is destroyed.
        detachUiServices(*record);
        record.reset();
    }
    // Diagnostics and editor-service state are forgotten only with the last view, after the view
    // itself is gone.
    if (last && d) {
        if (d->diagnosticsService)
            d->diagnosticsService->forgetDocument(documentId);
        if (d->editorService)
            d->editorService->forgetDocument(documentId);
    }
    // The snippet session is ended for every closed view, not only the last one.
    if (d && d->snippetController)
        d->snippetController->endSessionFor(documentId);
    // DocumentClosed is published after all per-document state has been released.
    if (last)
        publish(plugin::events::DocumentClosed{documentId});
    finishEmptyGroup(group);
    updateWindowTitleForCurrent();
}

// The window never shows zero tabs outside viewer mode.
void MainWindow::finishEmptyGroup(EditorGroup* group)
{
    // Acts only when the group has neither editor nor plug-in records and its tab widget shows no
    // pages. With more than one group, the empty one is removed. In viewer mode the window closes,
    // queued so the current close finishes first. Otherwise a new tab with an empty path is added.
    if (!group || !group->editorTabs.empty() || !group->pluginTabs.empty() || !d)
        return;
    if (group->tabWidget && group->tabWidget->count() > 0)
        return;
    if (groupCount() > 1)
        removeEmptyGroup(group);
    else if (viewerMode)
        QMetaObject::invokeMethod(
            this, [this] { close(); }, Qt::QueuedConnection);
    else
        addEditorTab(QString(), true);
}

void MainWindow::onTabCloseRequested(int index)
{
    closeTabChecked(index);
}

// Returns true when the index names no tab, and false only when maybePromptSave refuses.
bool MainWindow::closeTabChecked(int index)
{
    EditorTabWidget* tabs = activeTabs();
    if (!tabs || index < 0 || index >= tabs->count())
        return true;
    return closeTabPageChecked(tabs->widget(index));
}

bool MainWindow::closeTabPageChecked(QWidget* page)
{
    EditorGroup* group = nullptr;
    int index = -1;
    if (!locateTabPage(page, &group, &index))
        return true;
    if (!maybePromptSave(group, index, CloseScope::Tab))
        return false;
    closeTabPage(page);
    return true;
}

// Each page is located again before it is closed, since closing one page can move or remove
// others. Pages no longer found are skipped, and the first refused prompt stops the loop, leaving
// the rest open.
bool MainWindow::closeTabPagesChecked(const QList<QWidget*>& pages)
{
    for (QWidget* page : pages) {
        EditorGroup* group = nullptr;
        int index = -1;
        if (!locateTabPage(page, &group, &index))
            continue;
        if (!maybePromptSave(group, index, CloseScope::Tab))
            return false;
        closeTabPage(page);
    }
    return true;
}

// Collects every view of the document across all groups and closes them in turn. It returns false
// for id 0, no groups, no open view, or a refused prompt.
bool MainWindow::closeDocumentChecked(std::uint64_t documentId)
{
    if (documentId == 0 || groups.empty())
        return false;
    QList<QWidget*> pages;
    for (const std::unique_ptr<EditorGroup>& group : groups) {
        for (int i = 0; group->tabWidget && i < group->tabWidget->count(); ++i) {
            if (const EditorTab* tab = editorTabAt(group.get(), i); tab && tab->documentId == documentId)
                pages << tab->page;
        }
    }
    if (pages.isEmpty())
        return false;
    return closeTabPagesChecked(pages);
}

// Pages are listed right to left, so closing them in order takes tabs from the end first.
QList<QWidget*> MainWindow::tabPagesOfActiveGroup() const
{
    QList<QWidget*> pages;
    if (EditorTabWidget* tabs = activeTabs()) {
        for (int i = tabs->count() - 1; i >= 0; --i)
            pages << tabs->widget(i);
    }
    return pages;
}

// The kept page is removed from the list by pointer, so every other page of the active group is
// offered for closing.
void MainWindow::closeOtherTabs(int index)
{
    EditorTabWidget* tabs = activeTabs();
    if (!tabs || index < 0 || index >= tabs->count())
        return;
    QWidget* keep = tabs->widget(index);
    QList<QWidget*> pages = tabPagesOfActiveGroup();
    pages.removeAll(keep);
    closeTabPagesChecked(pages);
}

// Collects tabs with an index greater than index, right to left; an index of -1 collects every
// tab.
void MainWindow::closeTabsToRight(int index)
{
    EditorTabWidget* tabs = activeTabs();
    if (!tabs)
        return;
    QList<QWidget*> pages;
    for (int i = tabs->count() - 1; i > index; --i)
        pages << tabs->widget(i);
    closeTabPagesChecked(pages);
}

// Collects every group's pages right to left; a group without a tab widget contributes none.
void MainWindow::closeAllTabs()
{
    QList<QWidget*> pages;
    for (const std::unique_ptr<EditorGroup>& group : groups) {
        for (int i = group->tabWidget ? group->tabWidget->count() - 1 : -1; i >= 0; --i)
            pages << group->tabWidget->widget(i);
    }
    closeTabPagesChecked(pages);
}

} // namespace ZOQ
