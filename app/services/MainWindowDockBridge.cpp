/*
 * Turns plug-in dock registrations into QDockWidgets on the main window, each with a toggle action
 * in a Window menu that is found or created, optional proportional sizing through a
 * DockProportionController, and tabbing of docks that share a group and area. A panel is built at
 * once, or, for a hidden dock registered as made-when-shown, on its first showing. restackGroup
 * tabs together the group members that came neither from a saved layout nor from a user move.
 * captureUserArrangement marks docks the user pulled out of their group, so later restacks leave
 * them alone.
 */
#include "services/MainWindowDockBridge.h"

#include <algorithm>
#include <set>
#include <utility>

#include <QAction>
#include <QDataStream>
#include <QIODevice>
#include <QDockWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include "services/DockProportionController.h"
#include "documents/ITabAccess.h"
#include "services/MainWindowMenuBridge.h"

namespace ZOQ {

MainWindowDockBridge::MainWindowDockBridge(ITabAccess& tabs, plugin::ILogger& logger)
    : tabs_(tabs)
    , logger_(logger)
{
}

// The docks stay with the window, which owns them as children.
MainWindowDockBridge::~MainWindowDockBridge()
{
    windowMenu_ = nullptr;
    for (auto& [registration, record] : entries_) {
        // Cutting the show hook stops a dock that becomes visible during window teardown from
        // calling makePanel on this destroyed bridge, since the hook captures this.
        QObject::disconnect(record.makeOnShow);
        record.panel.reset();
        record.factory.reset();
    }
    entries_.clear();
    lateStateRestore = nullptr;
}

Qt::DockWidgetArea MainWindowDockBridge::qtArea(plugin::DockArea area)
{
    switch (area) {
    case plugin::DockArea::Left:
        return Qt::LeftDockWidgetArea;
    case plugin::DockArea::Right:
        return Qt::RightDockWidgetArea;
    case plugin::DockArea::Top:
        return Qt::TopDockWidgetArea;
    case plugin::DockArea::Bottom:
        return Qt::BottomDockWidgetArea;
    }
    // Reached only for a value outside the four enumerators, which falls back to the right area.
    return Qt::RightDockWidgetArea;
}

void MainWindowDockBridge::onDockPanelAdded(std::uint64_t registration, plugin::DockPanelDescriptor const& descriptor,
                                            std::unique_ptr<plugin::IDockPanelFactory> factory)
{
    addDock(registration, descriptor, std::move(factory), false);
}

void MainWindowDockBridge::onDockPanelAddedMadeWhenShown(std::uint64_t registration,
                                                         plugin::DockPanelDescriptor const& descriptor,
                                                         std::unique_ptr<plugin::IDockPanelFactory> factory)
{
    // Deferral applies only to docks that start hidden; a dock visible from the start gets its
    // panel at once.
    addDock(registration, descriptor, std::move(factory), !descriptor.initiallyVisible);
}

std::unique_ptr<plugin::IDockPanel> MainWindowDockBridge::panelFrom(plugin::IDockPanelFactory& factory,
                                                                    const std::string& id)
{
    std::unique_ptr<plugin::IDockPanel> panel = factory.create();
    // Either failure is logged and returns null, which makes addDock abandon the registration and
    // makes makePanel remove it.
    if (!panel) {
        logger_.log(plugin::LogLevel::Error, "DockBridge: factory for '" + id + "' returned null panel.");
        return nullptr;
    }
    if (!panel->nativeWidget()) {
        logger_.log(plugin::LogLevel::Error, "DockBridge: panel '" + id + "' provided null nativeWidget().");
        return nullptr;
    }
    return panel;
}

void MainWindowDockBridge::addDock(std::uint64_t registration, plugin::DockPanelDescriptor const& descriptor,
                                   std::unique_ptr<plugin::IDockPanelFactory> factory, bool madeWhenShown)
{
    QMainWindow* window = tabs_.mainWindow();
    if (!window || !factory) {
        logger_.log(plugin::LogLevel::Error, "DockBridge: missing host window or factory for '" + descriptor.id + "'.");
        return;
    }
    Entry record;
    record.factory = std::move(factory);
    // Without deferral the panel must exist now; a factory that fails leaves no dock behind.
    if (!madeWhenShown) {
        record.panel = panelFrom(*record.factory, descriptor.id);
        if (!record.panel)
            return;
    }
    const std::string panelTitle = record.panel ? record.panel->title() : std::string();
    // The panel's own title wins over the descriptor's; a deferred dock shows the descriptor title
    // until makePanel.
    record.title = QString::fromStdString(panelTitle.empty() ? descriptor.title : panelTitle);
    auto* dock = new QDockWidget(MainWindowMenuBridge::displayTextFor(record.title), window);
    // The descriptor id becomes the object name, which saved window state and stateMentionsDock
    // both match on.
    dock->setObjectName(QString::fromStdString(descriptor.id));
    if (record.panel) {
        dock->setWidget(record.panel->nativeWidget());
    } else {
        // Shown by the Window menu, a tab of its group or a restored layout:
        // the panel comes before the dock is painted.
        const auto makeWhenShown = [this, registration](bool shown) {
            if (shown)
                makePanel(registration);
        };
        // The dock is the context object, so the connection dies with the dock; the handle is kept
        // so that makePanel can cut it once the panel exists.
        record.makeOnShow = QObject::connect(dock, &QDockWidget::visibilityChanged, dock, makeWhenShown);
    }
    window->addDockWidget(qtArea(descriptor.area), dock);
    // A dock added to a window already on screen is shown only when asked to.
    dock->setVisible(descriptor.initiallyVisible);
    record.dock = dock;
    record.id = descriptor.id;
    record.area = descriptor.area;
    record.tabGroup = descriptor.tabGroup;
    record.order = nextOrder_++;
    // The window's saved state has already been applied, so a dock added later restores its own
    // place from it.
    if (stateRestored) {
        window->restoreDockWidget(dock);
        if (lateStateRestore)
            lateStateRestore();
    }
    if (proportions)
        proportions->addDock(descriptor.id, dock, descriptor.proportionalSize);
    if (QMenu* menu = ensureWindowMenu(window)) {
        record.toggleAction = dock->toggleViewAction();
        menu->addAction(record.toggleAction);
    }
    if (entries_.count(registration) != 0) {
        // The first panel under a registration stays; this one goes with its dock.
        QObject::disconnect(record.makeOnShow);
        record.panel.reset();
        delete dock;
        return;
    }
    entries_.emplace(registration, std::move(record));
    if (!descriptor.tabGroup.empty())
        restackGroup(window, descriptor.tabGroup, descriptor.area);
}

void MainWindowDockBridge::onDockPanelRemoved(std::uint64_t registration)
{
    const auto found = entries_.find(registration);
    if (found == entries_.end())
        return;
    // The entry is moved out and erased first, so any callback during the deletion below no longer
    // finds this registration.
    Entry record = std::move(found->second);
    entries_.erase(found);
    QObject::disconnect(record.makeOnShow);
    if (windowMenu_ && record.toggleAction)
        windowMenu_->removeAction(record.toggleAction);
    if (proportions && !record.id.empty())
        proportions->removeDock(record.id);
    // The panel goes while its widget still stands in the dock: a panel that
    // deletes its own widget takes it out of the dock, and the dock then
    // deletes only what is left, so no widget is deleted twice.
    record.panel.reset();
    delete record.dock.data();
    record.factory.reset();
}

bool MainWindowDockBridge::makePanel(std::uint64_t registration)
{
    const auto found = entries_.find(registration);
    // Does nothing when the registration is unknown (returns false) or already has its panel
    // (returns true).
    if (found == entries_.end() || found->second.panel)
        return found != entries_.end();
    Entry& record = found->second;
    // The hook is cut before creation, so it fires at most once whether creation succeeds or not.
    QObject::disconnect(record.makeOnShow);
    record.panel = panelFrom(*record.factory, record.id);
    if (!record.panel || !record.dock) {
        // This may run inside the dock's own showing: it goes once that has returned.
        QPointer<QDockWidget> dock = record.dock;
        // Clearing the dock pointer keeps onDockPanelRemoved from deleting the dock on the spot;
        // it is hidden and deleted later instead.
        record.dock = nullptr;
        onDockPanelRemoved(registration);
        if (dock) {
            dock->hide();
            dock->deleteLater();
        }
        return false;
    }
    if (const std::string title = record.panel->title(); !title.empty()) {
        record.title = QString::fromStdString(title);
        record.dock->setWindowTitle(MainWindowMenuBridge::displayTextFor(record.title));
    }
    record.dock->setWidget(record.panel->nativeWidget());
    return true;
}

void MainWindowDockBridge::onDockPanelVisibilityChanged(std::uint64_t registration, bool visible)
{
    const auto found = entries_.find(registration);
    if (found == entries_.end() || !found->second.dock)
        return;
    // Showing a deferred dock builds its panel first; if that fails the entry is already erased
    // and the dock is queued for deletion, so nothing more is done.
    if (visible && !found->second.panel && !makePanel(registration))
        return;
    found->second.dock->setVisible(visible);
    if (visible)
        found->second.dock->raise();
}

bool MainWindowDockBridge::isDockPanelVisible(std::uint64_t registration) const
{
    const auto found = entries_.find(registration);
    // The dock is checked with isHidden rather than isVisible, so it counts as shown even while
    // the window itself is not on screen.
    return found != entries_.end() && found->second.dock && !found->second.dock->isHidden();
}

QMenu* MainWindowDockBridge::ensureWindowMenu(QMainWindow* window)
{
    if (windowMenu_)
        return windowMenu_;
    QMenuBar* bar = window ? window->menuBar() : nullptr;
    if (!bar)
        return nullptr;
    for (QAction* action : bar->actions()) {
        if (!action->menu())
            continue;
        QString key = MainWindowMenuBridge::menuLogicalId(action);
        // Without a logical id, the menu title with its mnemonic ampersands removed is compared,
        // so a menu titled "&Window" matches.
        if (key.isEmpty())
            key = action->menu()->title().remove(QLatin1Char('&'));
        if (key == QLatin1String("Window")) {
            windowMenu_ = action->menu();
            return windowMenu_;
        }
    }
    // No Window menu exists, so one is added with its logical id set, and later lookups match it
    // whatever its displayed title; the menu bridge may then reorder the top-level menus.
    QMenu* menu = bar->addMenu(MainWindowMenuBridge::displayTextFor(QStringLiteral("&Window")));
    MainWindowMenuBridge::setMenuLogicalId(menu, QStringLiteral("Window"));
    if (menuBridge)
        menuBridge->applyTopLevelMenuOrder();
    windowMenu_ = menu;
    return menu;
}

void MainWindowDockBridge::restackGroup(QMainWindow* window, const std::string& group, plugin::DockArea area)
{
    if (!window || group.empty())
        return;
    const Qt::DockWidgetArea qt = qtArea(area);
    std::vector<Entry*> members;
    for (auto& [registration, record] : entries_) {
        if (record.dock && record.tabGroup == group && record.area == area)
            members.push_back(&record);
    }
    // Members are sorted by the order in which they were added, so the earliest dock leads.
    std::sort(members.begin(), members.end(), [](const Entry* a, const Entry* b) { return a->order < b->order; });
    const auto stackable = [](const Entry* e) {
        return !e->fromSavedLayout && !e->movedByUser && !e->dock->isFloating();
    };
    Entry* anchor = nullptr;
    for (Entry* e : members) {
        // A dock placed by the saved layout and still docked in its declared area becomes the
        // anchor, so new members join it without disturbing the restored arrangement; otherwise
        // the first stackable dock anchors.
        if (e->fromSavedLayout && !e->movedByUser && !e->dock->isFloating() && window->dockWidgetArea(e->dock) == qt) {
            anchor = e;
            break;
        }
    }
    if (!anchor) {
        const auto first = std::find_if(members.begin(), members.end(), stackable);
        if (first == members.end())
            return;
        anchor = *first;
    }
    QDockWidget* previous = anchor->dock;
    std::vector<QPointer<QDockWidget>> stack{anchor->dock};
    for (Entry* e : members) {
        if (e == anchor || !stackable(e))
            continue;
        // Each member is tabbed onto the previous one, so all of them end up in one tab set behind
        // the anchor, in their added order.
        window->tabifyDockWidget(previous, e->dock);
        previous = e->dock;
        stack.emplace_back(e->dock);
    }
    // A saved-layout anchor is not counted as grouped, so captureUserArrangement never marks it as
    // moved.
    if (anchor->fromSavedLayout)
        anchor->grouped = false;
    for (Entry* e : members) {
        // Only docks this code placed, plus the anchor, get their sibling list refreshed; grouped
        // is set for the docked ones, and captureUserArrangement checks it. Example: anchor A with
        // B and C stacked gives B the siblings A and C.
        const bool recorded = !e->fromSavedLayout && !e->movedByUser && (e == anchor || !e->dock->isFloating());
        if (!recorded && e != anchor)
            continue;
        if (recorded)
            e->grouped = !e->dock->isFloating();
        e->groupSiblings.clear();
        for (const QPointer<QDockWidget>& sibling : stack) {
            if (sibling != e->dock)
                e->groupSiblings.push_back(sibling);
        }
    }
    Entry* front = nullptr;
    for (Entry* e : members) {
        // The first member in the added order that is docked in the area and not hidden is raised,
        // so the earliest dock shows as the front tab.
        if (window->dockWidgetArea(e->dock) == qt && !e->dock->isFloating() && !e->dock->isHidden()) {
            front = e;
            break;
        }
    }
    if (front)
        front->dock->raise();
}

void MainWindowDockBridge::joinTabGroup(QMainWindow* window, const Entry& record, QDockWidget*)
{
    restackGroup(window, record.tabGroup, record.area);
}

void MainWindowDockBridge::captureUserArrangement()
{
    QMainWindow* window = tabs_.mainWindow();
    if (!window)
        return;
    for (auto& [registration, record] : entries_) {
        // Only grouped, visible docks not yet marked are examined; once a dock is marked as moved
        // it stays marked for the session.
        if (!record.grouped || record.movedByUser || !record.dock || record.dock->isHidden())
            continue;
        bool moved = record.dock->isFloating() || window->dockWidgetArea(record.dock) != qtArea(record.area);
        if (!moved) {
            const QList<QDockWidget*> tabified = window->tabifiedDockWidgets(record.dock);
            bool anyLiveSibling = false;
            bool anyTogether = false;
            for (const QPointer<QDockWidget>& sibling : record.groupSiblings) {
                if (!sibling || sibling->isHidden())
                    continue;
                anyLiveSibling = true;
                anyTogether = anyTogether || tabified.contains(sibling.data());
            }
            // A dock still in its area counts as moved when at least one visible sibling exists
            // and none shares its tab set; with no visible sibling nothing can be judged.
            moved = anyLiveSibling && !anyTogether;
        }
        if (moved) {
            record.movedByUser = true;
            logger_.log(plugin::LogLevel::Debug,
                        "DockBridge: panel '" + record.id
                            + "' was moved by the user; its tab group no longer applies this session.");
        }
    }
}

bool MainWindowDockBridge::stateMentionsDock(const QByteArray& state, const QString& objectName)
{
    if (state.isEmpty() || objectName.isEmpty())
        return false;
    // The name is written the way QDataStream encodes a QString, and those bytes are searched for
    // in the state blob; this is a byte-substring check, not a parse of the state.
    QByteArray serialized;
    QDataStream stream(&serialized, QIODevice::WriteOnly);
    stream << objectName;
    return state.contains(serialized);
}

void MainWindowDockBridge::reapplyTabGroups(const QByteArray& state)
{
    QMainWindow* window = tabs_.mainWindow();
    if (!window)
        return;
    std::vector<std::pair<std::string, plugin::DockArea>> pairs;
    for (auto& [registration, record] : entries_) {
        if (record.tabGroup.empty() || !record.dock)
            continue;
        // Docks named in the restored state are flagged, so restackGroup anchors on them instead
        // of re-tabbing them; each group and area pair is then restacked once.
        if (stateMentionsDock(state, record.dock->objectName()))
            record.fromSavedLayout = true;
        const std::pair<std::string, plugin::DockArea> key{record.tabGroup, record.area};
        if (std::find(pairs.begin(), pairs.end(), key) == pairs.end())
            pairs.push_back(key);
    }
    for (const auto& [group, area] : pairs)
        restackGroup(window, group, area);
}

void MainWindowDockBridge::retranslateUi()
{
    if (windowMenu_)
        windowMenu_->setTitle(MainWindowMenuBridge::displayTextFor(QStringLiteral("&Window")));
    for (auto& [registration, record] : entries_) {
        // Titles are kept as given and passed through displayTextFor again on each retranslation.
        if (record.dock && !record.title.isEmpty())
            record.dock->setWindowTitle(MainWindowMenuBridge::displayTextFor(record.title));
    }
}

const MainWindowDockBridge::Entry* MainWindowDockBridge::entry(std::uint64_t registration) const
{
    const auto found = entries_.find(registration);
    // The pointer points into the map and stays valid only until that entry is removed.
    return found == entries_.end() ? nullptr : &found->second;
}

} // namespace ZOQ
