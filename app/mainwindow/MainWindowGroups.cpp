/*
 * Manages the editor groups (panes) of the main window. Each group owns a tab widget placed in one
 * horizontal splitter, plus vectors of editor-tab and plugin-tab records kept in the same order as
 * the tab strip. A group's index in groups, its position in the splitter and its index in
 * d->groupModel are kept equal. That is why insertion and removal always go through the model
 * first and then use its index. Moving a tab takes its EditorTab record out of the source group
 * and inserts the page into the target between beginTabRegistration and finishTabRegistration. A
 * source group that is left empty is then removed. Shared views let one document appear in several
 * groups, and merging closes the duplicates.
 */
#include "mainwindow/MainWindow.h"

#include <numeric>

#include <QAction>
#include <QMenu>
#include <QSplitter>
#include <QTabBar>

#include "documents/DraggableTabBar.h"
#include "documents/EditorGroupModel.h"
#include "documents/EditorTabWidget.h"
#include "mainwindow/MainWindowImpl.h"
#include "editor/IEditorView.h"

namespace ZOQ {

// Records are destroyed in a fixed order: plugin tabs first, then editor tabs, each from last to
// first.
MainWindow::EditorGroup::~EditorGroup()
{
    while (!pluginTabs.empty())
        pluginTabs.pop_back();
    while (!editorTabs.empty())
        editorTabs.pop_back();
}

MainWindow::EditorGroup* MainWindow::createTabs()
{
    // createTabs must run before any addEditorGroup, because new tab widgets are parented to
    // groupSplitter. Non-collapsible children stop a pane from being dragged to zero width.
    groupSplitter = new QSplitter(Qt::Horizontal, this);
    groupSplitter->setChildrenCollapsible(false);
    setCentralWidget(groupSplitter);
    return addEditorGroup();
}

MainWindow::EditorGroup* MainWindow::addEditorGroup()
{
    auto record = std::make_unique<EditorGroup>();
    record->tabWidget = new EditorTabWidget(groupSplitter);
    record->tabWidget->setTabsClosable(true);
    record->tabWidget->setMovable(true);
    record->tabWidget->setDocumentMode(true);
    record->tabWidget->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
    EditorGroup* group = record.get();
    connectGroup(*group);
    // The first group is simply appended. Later groups go right after the active group; the model
    // returns that index, and the same index is used for the splitter and the vector so all three
    // stay aligned.
    if (!groups.empty() && d) {
        const int index = d->groupModel.addGroupAfter(d->groupModel.active);
        groupSplitter->insertWidget(index, group->tabWidget);
        groups.insert(groups.begin() + index, std::move(record));
        equalizeGroupSizes();
    } else {
        groupSplitter->addWidget(group->tabWidget);
        groups.push_back(std::move(record));
    }
    return group;
}

void MainWindow::connectGroup(EditorGroup& group)
{
    EditorTabWidget* tabs = group.tabWidget;
    DraggableTabBar* bar = tabs->draggableTabBar();
    connect(bar, &DraggableTabBar::tabDropped, this,
            [this, tabs](std::uint64_t viewId, std::int32_t index) { onTabDropped(tabs, viewId, index); });
    connect(bar, &DraggableTabBar::filesDropped, this, [this, tabs](const QList<QUrl>& urls) {
        // The group that sent the signal is made active first, so the shared handlers act on that
        // group.
        activateGroupOf(tabs);
        openDroppedUrls(urls);
    });
    connect(tabs, &QTabWidget::tabCloseRequested, this, [this, tabs](int index) {
        activateGroupOf(tabs);
        onTabCloseRequested(index);
    });
    connect(tabs, &QTabWidget::currentChanged, this, [this, tabs](int index) {
        activateGroupOf(tabs);
        // While a tab registration is running, the change is only recorded as pending instead of
        // being handled half-way through an insert.
        if (tabRegistrationDepth < 1)
            onCurrentTabChanged(index);
        else
            currentChangePending = true;
    });
    connect(bar, &QWidget::customContextMenuRequested, this, [this, tabs](const QPoint& point) {
        activateGroupOf(tabs);
        showTabContextMenu(point);
    });
    connect(bar, &QTabBar::tabMoved, this, [this, tabs](int, int) {
        // After a drag in the strip, the record vectors are reordered so they match the new tab
        // order.
        if (EditorGroup* own = groupOf(tabs))
            rebuildGroupOrderingFromStrip(own);
    });
}

void MainWindow::disconnectGroup(EditorGroup& group)
{
    if (!group.tabWidget)
        return;
    // Disconnecting by receiver removes every connection from the widget and its bar to this
    // window, so a group being removed can no longer call the handlers.
    group.tabWidget->disconnect(this);
    group.tabWidget->tabBar()->disconnect(this);
}

MainWindow::EditorGroup* MainWindow::activeGroup() const
{
    if (groups.empty())
        return nullptr;
    // An out-of-range or negative active index falls back to the first group.
    if (d && d->groupModel.active >= 0 && d->groupModel.active < groupCount())
        return groups[static_cast<std::size_t>(d->groupModel.active)].get();
    return groups.front().get();
}

EditorTabWidget* MainWindow::activeTabs() const
{
    EditorGroup* group = activeGroup();
    return group ? group->tabWidget : nullptr;
}

void MainWindow::activateGroupOf(EditorTabWidget* tabWidget)
{
    EditorGroup* group = groupOf(tabWidget);
    if (!group || !d)
        return;
    const int before = d->groupModel.active;
    d->groupModel.setActiveGroup(indexOfGroup(group));
    // onCurrentTabChanged runs here only when the active group really changed, so switching groups
    // refreshes the current-tab state even if the strip's own index stays the same.
    if (before != d->groupModel.active)
        onCurrentTabChanged(tabWidget->currentIndex());
}

MainWindow::EditorGroup* MainWindow::groupOf(const EditorTabWidget* tabWidget) const
{
    for (const std::unique_ptr<EditorGroup>& group : groups) {
        // A null tab widget never matches, even if some group's widget pointer were null.
        if (tabWidget && group->tabWidget == tabWidget)
            return group.get();
    }
    return nullptr;
}

int MainWindow::indexOfGroup(const EditorGroup* group) const
{
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (groups[i].get() == group)
            return static_cast<int>(i);
    }
    return -1;
}

MainWindow::EditorGroup* MainWindow::groupAt(int index) const
{
    return index >= 0 && index < groupCount() ? groups[static_cast<std::size_t>(index)].get() : nullptr;
}

bool MainWindow::locateDocument(std::uint64_t documentId, EditorGroup** group, int* index) const
{
    *group = nullptr;
    *index = -1;
    const EditorTab* tab = tabForDocument(documentId);
    // The document's record is found first, and then its page is searched for in every strip.
    return tab && locateTabPage(tab->page, group, index);
}

bool MainWindow::locateView(std::uint64_t viewId, EditorGroup** group, int* index) const
{
    *group = nullptr;
    *index = -1;
    // View id 0 never matches any tab.
    if (viewId == 0)
        return false;
    for (const std::unique_ptr<EditorGroup>& candidate : groups) {
        for (int i = 0; candidate->tabWidget && i < candidate->tabWidget->count(); ++i) {
            if (const EditorTab* tab = editorTabAt(candidate.get(), i); tab && tab->viewId == viewId) {
                *group = candidate.get();
                *index = i;
                return true;
            }
        }
    }
    return false;
}

bool MainWindow::locateTabPage(QWidget* page, EditorGroup** group, int* index) const
{
    *group = nullptr;
    *index = -1;
    if (!page)
        return false;
    for (const std::unique_ptr<EditorGroup>& candidate : groups) {
        // indexOf gives -1 when the page is not in that widget, so the search moves on to the next
        // group.
        const int found = candidate->tabWidget ? candidate->tabWidget->indexOf(page) : -1;
        if (found >= 0) {
            *group = candidate.get();
            *index = found;
            return true;
        }
    }
    return false;
}

std::vector<MainWindow::EditorTab*> MainWindow::allTabs() const
{
    std::vector<EditorTab*> tabs;
    for (const std::unique_ptr<EditorGroup>& group : groups) {
        // The result is ordered by group, then by strip order within each group.
        for (const std::unique_ptr<EditorTab>& tab : group->editorTabs)
            tabs.push_back(tab.get());
    }
    return tabs;
}

std::vector<std::int32_t> MainWindow::groupsOfDocument(std::uint64_t documentId) const
{
    std::vector<std::int32_t> indices;
    if (documentId == 0)
        return indices;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        for (const std::unique_ptr<EditorTab>& tab : groups[i]->editorTabs) {
            if (tab->documentId == documentId) {
                indices.push_back(static_cast<std::int32_t>(i));
                // The break lists each group once, even when it holds several views of the
                // document.
                break;
            }
        }
    }
    return indices;
}

bool MainWindow::sharedViewOpenElsewhere(std::uint64_t documentId) const
{
    return viewCountOfDocument(documentId) > 1;
}

void MainWindow::equalizeGroupSizes()
{
    if (!groupSplitter || groupSplitter->count() == 0)
        return;
    QList<int> sizes = groupSplitter->sizes();
    const int sum = std::accumulate(sizes.begin(), sizes.end(), 0);
    if (sum <= 0)
        return;
    // Integer division drops the remainder: 1000 pixels over 3 panes asks for 333 each, and the
    // splitter handles the leftover.
    sizes.fill(sum / static_cast<int>(sizes.size()));
    groupSplitter->setSizes(sizes);
}

void MainWindow::setGroupWeights(const std::vector<std::int32_t>& weights)
{
    // The weights are ignored unless their count matches the panes, none is negative and their sum
    // is positive.
    if (!groupSplitter || static_cast<int>(weights.size()) != groupSplitter->count())
        return;
    long long sum = 0;
    for (const std::int32_t weight : weights) {
        if (weight < 0)
            return;
        sum += weight;
    }
    if (sum <= 0)
        return;
    // The splitter shares out only what differs from its current sizes, so the
    // weights are scaled to the room it has, the rounding left to the last pane.
    QList<int> current = groupSplitter->sizes();
    long long room = 0;
    for (const int size : current)
        room += size;
    if (room <= 0) {
        // Before the splitter has any room (for example, before layout), the raw weights are
        // passed through as sizes.
        groupSplitter->setSizes(QList<int>(weights.begin(), weights.end()));
        return;
    }
    QList<int> sizes;
    long long given = 0;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        // Each pane but the last gets its share rounded to nearest, and the last gets the
        // remainder. For room 1000 with weights 1,1,1: (1000+1)/3 = 333, then 333, then 1000-666 =
        // 334.
        const long long size = i + 1 < weights.size() ? (room * weights[i] + sum / 2) / sum : room - given;
        sizes.append(static_cast<int>(size));
        given += size;
    }
    groupSplitter->setSizes(sizes);
}

std::vector<std::int32_t> MainWindow::groupWeights() const
{
    std::vector<std::int32_t> weights;
    if (groupSplitter) {
        for (const int size : groupSplitter->sizes())
            weights.push_back(size);
    }
    return weights;
}

void MainWindow::removeEmptyGroup(EditorGroup* group)
{
    const int index = indexOfGroup(group);
    // The model may refuse to close the group; then nothing is touched. After it closes, erasing
    // the same index keeps groups aligned with the model.
    if (index < 0 || !d || !d->groupModel.closeGroup(index))
        return;
    disconnectGroup(*group);
    group->tabWidget->hide();
    // deleteLater rather than delete, because this can run from inside a signal that the widget
    // itself emitted.
    group->tabWidget->deleteLater();
    groups.erase(groups.begin() + index);
    if (IEditorView* view = currentEditor())
        view->grabFocus();
    // Current-tab state is refreshed for whichever group is now active, with -1 when it has no tab
    // widget.
    onCurrentTabChanged(activeTabs() ? activeTabs()->currentIndex() : -1);
}

void MainWindow::rebuildGroupOrderingFromStrip(EditorGroup* group)
{
    if (!group || !group->tabWidget)
        return;
    std::vector<std::unique_ptr<EditorTab>> editors;
    std::vector<std::unique_ptr<PluginTab>> plugins;
    // The strip is walked in order, and each page's record is moved into the new vectors, giving
    // records the strip's order.
    for (int i = 0; i < group->tabWidget->count(); ++i) {
        QWidget* page = group->tabWidget->widget(i);
        auto editor = std::find_if(group->editorTabs.begin(), group->editorTabs.end(),
                                   [page](const std::unique_ptr<EditorTab>& tab) { return tab && tab->page == page; });
        if (editor != group->editorTabs.end()) {
            editors.push_back(std::move(*editor));
            continue;
        }
        auto plugin = std::find_if(
            group->pluginTabs.begin(), group->pluginTabs.end(),
            [page](const std::unique_ptr<PluginTab>& tab) { return tab && tab->widget == page; });
        if (plugin != group->pluginTabs.end())
            plugins.push_back(std::move(*plugin));
    }
    group->editorTabs = std::move(editors);
    group->pluginTabs = std::move(plugins);
}

void MainWindow::moveTabToGroup(EditorGroup* source, int index, EditorGroup* target, int insertAt)
{
    if (!source || !target || source == target)
        return;
    // The strip index is mapped to a position in editorTabs; a tab with no editor record cannot be
    // moved.
    const int position = editorTabIndexAt(source, index);
    if (position < 0)
        return;
    // The record is taken out before removeTab, so the page is still owned by its record while it
    // has no tab.
    std::unique_ptr<EditorTab> record = std::move(source->editorTabs[static_cast<std::size_t>(position)]);
    source->editorTabs.erase(source->editorTabs.begin() + position);
    source->tabWidget->removeTab(index);

    // -1 or any out-of-range position means append at the end.
    if (insertAt < 0 || insertAt > target->tabWidget->count())
        insertAt = target->tabWidget->count();
    // The insert is bracketed as a registration so the currentChanged signals it fires are
    // deferred, not handled mid-insert.
    beginTabRegistration();
    const int placed = target->tabWidget->insertTab(insertAt, record->page, displayNameFor(*record));
    target->tabWidget->setTabToolTip(placed, record->path);
    target->tabWidget->tabBar()->setTabData(placed, QVariant::fromValue<qulonglong>(record->viewId));
    // Counting editor tabs before the new one gives its vector position, so editorTabs keeps strip
    // order. For strip [editor, plugin, editor] and placed 3, before is 2.
    int before = 0;
    for (int i = 0; i < placed; ++i) {
        if (editorTabAt(target, i))
            ++before;
    }
    // The view pointer is saved now, because the record is moved into the target vector below.
    IEditorView* view = record->view.get();
    target->editorTabs.insert(target->editorTabs.begin() + before, std::move(record));
    d->groupModel.setActiveGroup(indexOfGroup(target));
    target->tabWidget->setCurrentIndex(placed);
    // The change is marked pending explicitly, because setCurrentIndex emits nothing when the
    // index is already current.
    currentChangePending = true;
    finishTabRegistration(placed);
    if (view)
        view->grabFocus();
    // The source group is removed only once it holds no tabs of either kind; after that, source
    // must not be used.
    if (source->editorTabs.empty() && source->pluginTabs.empty())
        removeEmptyGroup(source);
    updateWindowTitleForCurrent();
}

void MainWindow::dropViewOnGroup(std::uint64_t viewId, int groupIndex, int insertAt)
{
    EditorGroup* source = nullptr;
    int index = -1;
    if (!locateView(viewId, &source, &index) || groupIndex < 0 || groupIndex >= groupCount())
        return;
    EditorGroup* target = groups[static_cast<std::size_t>(groupIndex)].get();
    if (source != target) {
        moveTabToGroup(source, index, target, insertAt);
        return;
    }
    // When the drop is in the tab's own group, it is only a reorder within the strip.
    const int final = splitview::reorderTargetIndex(index, insertAt, target->tabWidget->count());
    if (final != index)
        target->tabWidget->tabBar()->moveTab(index, final);
}

void MainWindow::onTabDropped(EditorTabWidget* tabWidget, std::uint64_t viewId, int insertAt)
{
    if (EditorGroup* own = groupOf(tabWidget))
        dropViewOnGroup(viewId, indexOfGroup(own), insertAt);
}

void MainWindow::moveTabToGroupByIndex(int index, int groupIndex)
{
    EditorGroup* group = activeGroup();
    if (!group || !group->tabWidget)
        return;
    if (index == -1)
        index = group->tabWidget->currentIndex();
    // index is checked against the editor-record count, not the strip's tab count.
    if (index < 0 || groupIndex < 0 || index >= static_cast<int>(group->editorTabs.size())
        || groupIndex >= groupCount())
        return;
    EditorGroup* target = groupAt(groupIndex);
    if (target != group)
        moveTabToGroup(group, index, target, -1);
}

void MainWindow::peelTabToNewPane(int index)
{
    EditorGroup* group = activeGroup();
    if (!group || !group->tabWidget)
        return;
    if (index == -1)
        index = group->tabWidget->currentIndex();
    // A group with fewer than two editor tabs is not peeled, since that would leave it without an
    // editor.
    if (!editorTabAt(group, index) || group->editorTabs.size() < 2)
        return;
    // The new group is inserted after the active group, which is the source, so the tab lands to
    // its right.
    EditorGroup* created = addEditorGroup();
    moveTabToGroup(group, index, created, -1);
}

void MainWindow::onViewSplitRight()
{
    EditorGroup* group = activeGroup();
    if (!group || !group->tabWidget || group->editorTabs.size() < 2
        || !editorTabAt(group, group->tabWidget->currentIndex()))
        return;
    peelTabToNewPane(group->tabWidget->currentIndex());
}

void MainWindow::onViewSplitDocumentRight()
{
    EditorGroup* group = activeGroup();
    EditorTab* tab = group ? editorTabAt(group, group->tabWidget ? group->tabWidget->currentIndex() : -1) : nullptr;
    if (!tab || !tab->view)
        return;
    // The document goes into the neighbouring group if there is one; otherwise a new group is
    // added.
    const int neighbour = d ? d->groupModel.neighbourOf(indexOfGroup(group)) : -1;
    if (neighbour < 0)
        addEditorGroup();
    else
        d->groupModel.setActiveGroup(neighbour);
    cloneTabIntoActiveGroup(*tab);
}

int MainWindow::cloneTabIntoActiveGroup(EditorTab& tab)
{
    if (!tab.view)
        return -1;
    // The clone shares the document with the original view; if the view cannot share, nothing is
    // added.
    std::unique_ptr<IEditorView> shared = tab.view->createSharedView();
    if (!shared)
        return -1;
    shared->setMinimapMode(false);
    IEditorView* view = shared.get();
    // The record is copied first: inserting may move the source record's storage.
    const QString path = tab.path;
    const bool hasChosenLanguage = tab.hasChosenLanguage;
    const std::string chosenLanguageId = tab.chosenLanguageId;
    const int index = insertEditorTab(std::move(shared), path, tab.documentId, true);
    EditorTab* added = editorTabAt(activeGroup(), index);
    if (!added)
        return -1;
    added->hasChosenLanguage = hasChosenLanguage;
    added->chosenLanguageId = chosenLanguageId;
    if (d && d->syntaxController) {
        d->syntaxController->applyChrome(*view);
        // A language the user chose earlier is reapplied if it is still in the catalog; otherwise
        // the language is detected from the path and first line.
        if (hasChosenLanguage && d->syntaxController->catalog().findById(chosenLanguageId))
            d->syntaxController->applyById(*view, QString::fromStdString(chosenLanguageId));
        else
            d->syntaxController->detectAndApply(*view, path, firstLineOf(*view));
    }
    activeTabs()->setTabToolTip(index, path);
    view->grabFocus();
    return index;
}

bool MainWindow::showDocumentInGroup(std::uint64_t documentId, int groupIndex)
{
    EditorTab* tab = tabForDocument(documentId);
    if (documentId == 0 || groupIndex < 0 || !tab || !tab->view || !d)
        return false;
    if (EditorGroup* target = groupAt(groupIndex)) {
        // If the target group already shows the document, that tab is simply brought forward and
        // no clone is made.
        for (int i = 0; target->tabWidget && i < target->tabWidget->count(); ++i) {
            if (const EditorTab* shown = editorTabAt(target, i); shown && shown->documentId == documentId) {
                d->groupModel.setActiveGroup(groupIndex);
                target->tabWidget->setCurrentIndex(i);
                onCurrentTabChanged(i);
                return true;
            }
        }
        d->groupModel.setActiveGroup(groupIndex);
    } else {
        // For an index past the last group, the last group is made active and a new group is added
        // after it, so the clone lands at the end.
        d->groupModel.setActiveGroup(groupCount() - 1);
        addEditorGroup();
    }
    return cloneTabIntoActiveGroup(*tab) != -1;
}

void MainWindow::moveDocumentToGroup(std::uint64_t documentId, int groupIndex)
{
    EditorGroup* source = nullptr;
    int index = -1;
    if (groupIndex < 0 || groups.empty() || !locateDocument(documentId, &source, &index))
        return;
    EditorGroup* target = groupAt(groupIndex);
    // An out-of-range group index creates a new group at the end, as in showDocumentInGroup.
    if (!target) {
        if (d)
            d->groupModel.setActiveGroup(groupCount() - 1);
        target = addEditorGroup();
    }
    if (target != source)
        moveTabToGroup(source, index, target, -1);
}

void MainWindow::setDocumentTabIndex(std::uint64_t documentId, int n)
{
    EditorGroup* group = nullptr;
    int current = -1;
    if (n < 0 || !locateDocument(documentId, &group, &current))
        return;
    // Positions are counted as if the tab were taken out of the strip first.
    int position = 0;
    int editorsSeen = 0;
    int target = -1;
    int afterLastEditor = -1;
    for (int i = 0; i < group->tabWidget->count(); ++i) {
        if (i == current)
            continue;
        if (editorTabAt(group, i)) {
            if (editorsSeen == n)
                target = position;
            ++editorsSeen;
            afterLastEditor = position + 1;
        }
        ++position;
    }
    // When the document's tab is the group's only editor tab, there is nothing to order against.
    if (editorsSeen == 0)
        return;
    if (target < 0)
        target = afterLastEditor;
    if (target != current)
        group->tabWidget->tabBar()->moveTab(current, target);
}

void MainWindow::populateMoveToPaneMenu(QMenu* menu, int index)
{
    if (!menu)
        return;
    menu->clear();
    if (!d || groups.empty())
        return;
    const int active = d->groupModel.active;
    if (groupCount() > 1) {
        for (int j = 0; j < groupCount(); ++j) {
            if (j == active)
                continue;
            // Adjacent groups get Left and Right labels; the others are numbered from 1.
            const QString label = j == active - 1   ? tr("&Left Pane")
                                  : j == active + 1 ? tr("&Right Pane")
                                                    : tr("Pane %1").arg(j + 1);
            connect(menu->addAction(label), &QAction::triggered, this,
                    [this, index, j] { moveTabToGroupByIndex(index, j); });
        }
        return;
    }
    QAction* action = menu->addAction(tr("New Pane on the &Right"));
    // With a single group, the only choice is a new pane, enabled under the same two-editor rule
    // as peelTabToNewPane.
    action->setEnabled(activeGroup()->editorTabs.size() >= 2);
    connect(action, &QAction::triggered, this, [this, index] { peelTabToNewPane(index); });
}

void MainWindow::onViewMergeGroup()
{
    if (!d || groupCount() < 2)
        return;
    EditorGroup* group = activeGroup();
    // neighbourOf may give -1, which groupAt turns into null, ending the merge.
    EditorGroup* neighbour = groupAt(d->groupModel.neighbourOf(indexOfGroup(group)));
    if (!neighbour)
        return;
    // Pages are collected first because each move changes the strip indices; each index is looked
    // up again before its move.
    std::vector<QWidget*> pages;
    for (int i = 0; i < group->tabWidget->count(); ++i) {
        if (const EditorTab* tab = editorTabAt(group, i))
            pages.push_back(tab->page);
    }
    // Without plugin tabs, moving the last editor empties the group and removes it, so the loop
    // must stop there.
    const bool loosesAll = group->pluginTabs.empty();
    for (QWidget* page : pages) {
        const int index = group->tabWidget->indexOf(page);
        // The last move removes the group; nothing of it is touched after that.
        const bool last = loosesAll && page == pages.back();
        moveTabToGroup(group, index, neighbour, -1);
        if (last)
            break;
    }
    // After the merge, the neighbour may hold two views of one document; the extras are closed.
    dropRedundantSharedViews(neighbour);
}

void MainWindow::dropRedundantSharedViews(EditorGroup* group)
{
    if (!group)
        return;
    // One record per document is kept. An original view (sharedDocumentId 0) is preferred over
    // shared clones; otherwise the first one seen stays. For example, clone then original of one
    // document keeps the original and marks the clone.
    std::vector<std::pair<std::uint64_t, EditorTab*>> keepers;
    std::vector<std::uint64_t> marked;
    for (const std::unique_ptr<EditorTab>& record : group->editorTabs) {
        auto keeper = std::find_if(keepers.begin(), keepers.end(),
                                   [&record](const auto& entry) { return entry.first == record->documentId; });
        if (keeper == keepers.end()) {
            keepers.emplace_back(record->documentId, record.get());
        } else if (record->sharedDocumentId != 0) {
            marked.push_back(record->viewId);
        } else if (keeper->second->sharedDocumentId != 0) {
            marked.push_back(keeper->second->viewId);
            keeper->second = record.get();
        } else {
            marked.push_back(record->viewId);
        }
    }
    if (marked.empty())
        return;
    if (d)
        d->groupModel.setActiveGroup(indexOfGroup(group));
    for (const std::uint64_t viewId : marked) {
        EditorGroup* owner = nullptr;
        int index = -1;
        // Each marked view is located again, because closing an earlier tab shifts the indices of
        // later ones.
        if (locateView(viewId, &owner, &index) && owner == group)
            closeTab(group, index);
    }
}

void MainWindow::onViewCloseGroup()
{
    if (!d || groupCount() < 2)
        return;
    EditorGroup* group = activeGroup();
    std::vector<QWidget*> pages;
    // Pages are collected from right to left, and closing stops at the first page whose checked
    // close returns false, leaving the rest open.
    for (int i = group->tabWidget->count() - 1; i >= 0; --i) {
        if (const EditorTab* tab = editorTabAt(group, i))
            pages.push_back(tab->page);
    }
    for (QWidget* page : pages) {
        if (!closeTabPageChecked(page))
            return;
    }
}

} // namespace ZOQ
