/*
 * Manages the panes: each group is an EditorTabWidget in a horizontal splitter. The groups vector,
 * the splitter's widgets and d->groupModel share one index order, and groupModel.active picks the
 * active group. Signals are wired per group by lambdas that capture the tab widget, not an index,
 * and find the group again when a signal arrives, because indices shift as groups come and go.
 * Moves between groups keep editorTabs in strip order and bracket insertions with
 * begin/finishTabRegistration, so the current-tab handler runs once. A group left with no tabs is
 * closed through the model.
 */
#include "app/MainWindow.h"

#include <numeric>

#include <QSplitter>
#include <QTabBar>

#include "app/DraggableTabBar.h"
#include "app/EditorGroupModel.h"
#include "app/EditorTabWidget.h"
#include "app/MainWindowImpl.h"
#include "editor/IEditorView.h"

namespace ZOQ {

MainWindow::EditorGroup::~EditorGroup()
{
    while (!pluginTabs.empty())
        pluginTabs.pop_back();
    while (!editorTabs.empty())
        editorTabs.pop_back();
}

// Panes cannot be collapsed to zero width.
MainWindow::EditorGroup* MainWindow::createTabs()
{
    groupSplitter = new QSplitter(Qt::Horizontal, this);
    groupSplitter->setChildrenCollapsible(false);
    setCentralWidget(groupSplitter);
    return addEditorGroup();
}

// The first group, or any group made while d is unset, is appended. Later groups go at the index
// the model returns for a group after the active one, and then all panes are given equal widths.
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

// Each lambda looks up the group from the captured widget when the signal arrives, since the
// group's index may have changed by then.
void MainWindow::connectGroup(EditorGroup& group)
{
    EditorTabWidget* tabs = group.tabWidget;
    DraggableTabBar* bar = tabs->draggableTabBar();
    connect(bar, &DraggableTabBar::tabDropped, this, [this, tabs](std::uint64_t viewId, std::int32_t index) {
        if (EditorGroup* own = groupOf(tabs))
            dropViewOnGroup(viewId, indexOfGroup(own), index);
    });
    connect(bar, &DraggableTabBar::filesDropped, this, [this, tabs](const QList<QUrl>& urls) {
        activateGroupOf(tabs);
        openDroppedUrls(urls);
    });
    connect(tabs, &QTabWidget::tabCloseRequested, this, [this, tabs](int index) {
        activateGroupOf(tabs);
        onTabCloseRequested(index);
    });
    connect(tabs, &QTabWidget::currentChanged, this, [this, tabs](int index) {
        activateGroupOf(tabs);
        // During a tab registration the change is only recorded, and finishTabRegistration deals
        // with it.
        if (tabRegistrationDepth < 1)
            onCurrentTabChanged(index);
        else
            currentChangePending = true;
    });
    // Dragging a tab within the strip reorders the records to match.
    connect(bar, &QTabBar::tabMoved, this, [this, tabs](int, int) {
        if (EditorGroup* own = groupOf(tabs))
            rebuildGroupOrderingFromStrip(own);
    });
}

void MainWindow::disconnectGroup(EditorGroup& group)
{
    if (!group.tabWidget)
        return;
    // Drops every connection from the widget and its bar to this window.
    group.tabWidget->disconnect(this);
    group.tabWidget->tabBar()->disconnect(this);
}

MainWindow::EditorGroup* MainWindow::activeGroup() const
{
    if (groups.empty())
        return nullptr;
    if (d && d->groupModel.active >= 0 && d->groupModel.active < groupCount())
        return groups[static_cast<std::size_t>(d->groupModel.active)].get();
    return groups.front().get();
}

EditorTabWidget* MainWindow::activeTabs() const
{
    EditorGroup* group = activeGroup();
    return group ? group->tabWidget : nullptr;
}

// onCurrentTabChanged runs here only when the active group changes. A tab change inside the same
// group arrives through currentChanged.
void MainWindow::activateGroupOf(EditorTabWidget* tabWidget)
{
    EditorGroup* group = groupOf(tabWidget);
    if (!group || !d)
        return;
    const int before = d->groupModel.active;
    d->groupModel.setActiveGroup(indexOfGroup(group));
    if (before != d->groupModel.active)
        onCurrentTabChanged(tabWidget->currentIndex());
}

MainWindow::EditorGroup* MainWindow::groupOf(const EditorTabWidget* tabWidget) const
{
    for (const std::unique_ptr<EditorGroup>& group : groups) {
        // A null widget never matches, even a group whose widget is null.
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
    return tab && locateTabPage(tab->page, group, index);
}

bool MainWindow::locateView(std::uint64_t viewId, EditorGroup** group, int* index) const
{
    *group = nullptr;
    *index = -1;
    if (viewId == 0)
        return false;
    for (const std::unique_ptr<EditorGroup>& candidate : groups) {
        // Walks strip indices; editorTabAt returns null for plug-in pages, so they are skipped.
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
            // break lists each group once, however many views of the document it holds.
            if (tab->documentId == documentId) {
                indices.push_back(static_cast<std::int32_t>(i));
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

// Example: sizes 600 and 301 sum to 901 and become 450 and 450; integer division drops the
// remainder. A zero sum, as before the first layout, leaves the sizes alone.
void MainWindow::equalizeGroupSizes()
{
    if (!groupSplitter || groupSplitter->count() == 0)
        return;
    QList<int> sizes = groupSplitter->sizes();
    const int sum = std::accumulate(sizes.begin(), sizes.end(), 0);
    if (sum <= 0)
        return;
    sizes.fill(sum / static_cast<int>(sizes.size()));
    groupSplitter->setSizes(sizes);
}

// Weights are relative: QSplitter scales the sizes to the space it has, so 1 and 3 give a
// one-to-three split. All zeros are ignored. The sum is a long long so that large weights cannot
// overflow it.
void MainWindow::setGroupWeights(const std::vector<std::int32_t>& weights)
{
    if (!groupSplitter || static_cast<int>(weights.size()) != groupSplitter->count())
        return;
    QList<int> sizes;
    long long sum = 0;
    for (const std::int32_t weight : weights) {
        if (weight < 0)
            return;
        sizes.append(weight);
        sum += weight;
    }
    if (sum > 0)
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
    // The model may refuse the close, and then the group stays.
    if (index < 0 || !d || !d->groupModel.closeGroup(index))
        return;
    disconnectGroup(*group);
    group->tabWidget->hide();
    // deleteLater, because this can run from the group's own tabCloseRequested signal through
    // closeTab.
    group->tabWidget->deleteLater();
    groups.erase(groups.begin() + index);
    if (IEditorView* view = currentEditor())
        view->grabFocus();
    // The group now active may already have been active, so the tab-change handler is run
    // explicitly.
    onCurrentTabChanged(activeTabs() ? activeTabs()->currentIndex() : -1);
}

// Rebuilds both vectors in strip order by matching pages. A record whose page is not in the strip
// is destroyed when the old vectors are replaced.
void MainWindow::rebuildGroupOrderingFromStrip(EditorGroup* group)
{
    if (!group || !group->tabWidget)
        return;
    std::vector<std::unique_ptr<EditorTab>> editors;
    std::vector<std::unique_ptr<PluginTab>> plugins;
    for (int i = 0; i < group->tabWidget->count(); ++i) {
        QWidget* page = group->tabWidget->widget(i);
        auto editor = std::find_if(group->editorTabs.begin(), group->editorTabs.end(),
                                   [page](const std::unique_ptr<EditorTab>& tab) { return tab && tab->page == page; });
        if (editor != group->editorTabs.end()) {
            editors.push_back(std::move(*editor));
            continue;
        }
        auto plugin = std::find_if(group->pluginTabs.begin(), group->pluginTabs.end(),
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
    const int position = editorTabIndexAt(source, index);
    if (position < 0)
        return;
    std::unique_ptr<EditorTab> record = std::move(source->editorTabs[static_cast<std::size_t>(position)]);
    source->editorTabs.erase(source->editorTabs.begin() + position);
    // removeTab leaves the page widget alive, so it is inserted again into the target below.
    source->tabWidget->removeTab(index);

    if (insertAt < 0 || insertAt > target->tabWidget->count())
        insertAt = target->tabWidget->count();
    beginTabRegistration();
    const int placed = target->tabWidget->insertTab(insertAt, record->page, displayNameFor(*record));
    target->tabWidget->setTabToolTip(placed, record->path);
    // Stores the view id as tab data; it is the same id that tabDropped carries to
    // dropViewOnGroup.
    target->tabWidget->tabBar()->setTabData(placed, QVariant::fromValue<qulonglong>(record->viewId));
    // Counts editor tabs before the new strip position. Example: target strip [E0, P, E1] with
    // placed 2 gives before 1, so the record goes between E0 and E1 in editorTabs.
    int before = 0;
    for (int i = 0; i < placed; ++i) {
        if (editorTabAt(target, i))
            ++before;
    }
    IEditorView* view = record->view.get();
    target->editorTabs.insert(target->editorTabs.begin() + before, std::move(record));
    d->groupModel.setActiveGroup(indexOfGroup(target));
    target->tabWidget->setCurrentIndex(placed);
    // Marked pending whether or not currentChanged fired during the insert, so
    // finishTabRegistration handles the change.
    currentChangePending = true;
    finishTabRegistration(placed);
    if (view)
        view->grabFocus();
    // An emptied source is offered to removeEmptyGroup, which the model may still refuse.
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
    const int final = splitview::reorderTargetIndex(index, insertAt, target->tabWidget->count());
    if (final != index)
        target->tabWidget->tabBar()->moveTab(index, final);
}

// Requires at least two editor tabs, so the source pane is never emptied. The new pane is placed
// after the active one, and the tab is appended to it.
void MainWindow::peelTabToNewPane(int index)
{
    EditorGroup* group = activeGroup();
    if (index < 0)
        index = group->tabWidget->currentIndex();
    if (!editorTabAt(group, index) || group->editorTabs.size() < 2)
        return;
    EditorGroup* created = addEditorGroup();
    moveTabToGroup(group, index, created, -1);
}

bool MainWindow::showDocumentInGroup(std::uint64_t documentId, int groupIndex)
{
    EditorGroup* target = groupAt(groupIndex);
    EditorTab* tab = tabForDocument(documentId);
    if (!target || !tab)
        return false;
    for (int i = 0; i < target->tabWidget->count(); ++i) {
        if (const EditorTab* shown = editorTabAt(target, i); shown && shown->documentId == documentId) {
            d->groupModel.setActiveGroup(groupIndex);
            target->tabWidget->setCurrentIndex(i);
            return true;
        }
    }
    // Not shown in the target yet: a shared view is made from the first view of the document.
    if (!tab->view)
        return false;
    std::unique_ptr<IEditorView> shared = tab->view->createSharedView();
    if (!shared)
        return false;
    // Activated first because insertEditorTab inserts into the active group.
    d->groupModel.setActiveGroup(groupIndex);
    const int index = insertEditorTab(std::move(shared), tab->path, documentId, true);
    target->tabWidget->setTabToolTip(index, tab->path);
    return true;
}

// Moves only the first view of the document.
void MainWindow::moveDocumentToGroup(std::uint64_t documentId, int groupIndex)
{
    EditorGroup* source = nullptr;
    int index = -1;
    if (locateDocument(documentId, &source, &index) && groupAt(groupIndex))
        moveTabToGroup(source, index, groupAt(groupIndex), -1);
}

// index counts editor tabs only. Example: strip [E0, P, E1] with index 1 uses E1's page at strip
// 2, so the tab moves to 2. The move emits tabMoved, which reorders the records.
void MainWindow::setDocumentTabIndex(std::uint64_t documentId, int index)
{
    EditorGroup* group = nullptr;
    int current = -1;
    if (!locateDocument(documentId, &group, &current) || index < 0 ||
        index >= static_cast<int>(group->editorTabs.size()))
        return;
    QWidget* page = group->editorTabs[static_cast<std::size_t>(index)]->page;
    const int to = group->tabWidget->indexOf(page);
    if (to >= 0 && to != current)
        group->tabWidget->tabBar()->moveTab(current, to);
}

} // namespace ZOQ
