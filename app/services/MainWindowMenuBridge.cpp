/*
 * Maps plug-in menu entries, each known by a numeric entry id and a slash-separated path, onto
 * QActions in the main window's menu bar. Every path segment but the last finds or creates a
 * submenu, matched by a mnemonic-free key stored as a property on the menu action, so lookups
 * still match after retranslation; the last segment becomes the item's text. placeAction inserts
 * items by priority, using a sorted per-menu list of placements and the anchors the window
 * registers with setInsertAnchor. Each item's record in entries_ drives its enabled state from the
 * editor context, its retranslation and its removal. Commands and shortcuts go through
 * currentHost, which may be null until the host exists.
 */
#include "services/MainWindowMenuBridge.h"

#include <algorithm>
#include <climits>

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QVariant>

#include "documents/ITabAccess.h"
#include "pluginhost/IPluginHost.h"

namespace ZOQ {
namespace {

// Dynamic property names set on QActions: the key by which paths find a menu, the untranslated
// text, and the command id.
constexpr const char* kLogicalId = "zoqMenuLogicalId";
constexpr const char* kSource = "zoqMenuSource";
constexpr const char* kCommandId = "zoqMenuCommandId";
// Translation context for every menu, item and category text looked up through
// QCoreApplication::translate.
constexpr const char* kContext = "PluginMenus";

// Empty segments are dropped, so "Tools//Foo/" gives ["Tools", "Foo"], and "" or "/" gives an
// empty list, which resolveParentMenu treats as failure.
QStringList pathSegments(const std::string& path)
{
    return QString::fromStdString(path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// Yields null when the action is absent or last; insertAction with a null "before" appends, so
// "after the last action" becomes "at the end".
QAction* actionAfter(QMenu* menu, QAction* action)
{
    const QList<QAction*> actions = menu->actions();
    const qsizetype index = actions.indexOf(action);
    return index < 0 || index + 1 >= actions.size() ? nullptr : actions[index + 1];
}

} // namespace

// Both references are kept, so the tab access and the logger must outlive the bridge.
MainWindowMenuBridge::MainWindowMenuBridge(ITabAccess& tabs, plugin::ILogger& logger, QObject* parent)
    : QObject(parent)
    , tabs_(tabs)
    , logger_(logger)
{
}

// Actions and menus made here have Qt parents (a menu or the bar), which own and delete them.
MainWindowMenuBridge::~MainWindowMenuBridge() = default;

// A lone '&' is dropped and "&&" becomes one literal '&': "&File" gives "File", "Save && Quit"
// gives "Save & Quit", and a trailing '&' vanishes.
QString MainWindowMenuBridge::stripMnemonic(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('&')) {
            out += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
            out += QLatin1Char('&');
            // Skips the second '&' of the pair so it is not read again as a marker.
            ++i;
        }
    }
    return out;
}

void MainWindowMenuBridge::setMenuLogicalId(QMenu* menu, const QString& id)
{
    // Set on menuAction because that is the entry listed in the parent's actions() and the one
    // logicalKeyOf reads.
    if (menu)
        menu->menuAction()->setProperty(kLogicalId, id);
}

QString MainWindowMenuBridge::menuLogicalId(const QAction* action)
{
    return action ? action->property(kLogicalId).toString() : QString();
}

QString MainWindowMenuBridge::menuSourceText(const QAction* action)
{
    return action ? action->property(kSource).toString() : QString();
}

QString MainWindowMenuBridge::menuCommandId(const QAction* action)
{
    return action ? action->property(kCommandId).toString() : QString();
}

QString MainWindowMenuBridge::displayTextFor(const QString& untranslated)
{
    // With no translation installed for this context, Qt returns the source text unchanged.
    return QCoreApplication::translate(kContext, untranslated.toUtf8().constData());
}

QString MainWindowMenuBridge::categoryTextFor(const QString& untranslated)
{
    return stripMnemonic(displayTextFor(untranslated));
}

// Menus the window built without a stored id fall back to their visible text minus mnemonics, so
// those match only their current, possibly translated, text.
QString MainWindowMenuBridge::logicalKeyOf(const QAction* menuAction)
{
    const QString id = menuLogicalId(menuAction);
    return id.isEmpty() && menuAction ? stripMnemonic(menuAction->text()) : id;
}

// A host set directly wins; otherwise hostProvider is asked on every call, which lets items added
// before the host existed reach it later.
plugin_host::IPluginHost* MainWindowMenuBridge::currentHost() const
{
    if (host)
        return host;
    return hostProvider ? hostProvider() : nullptr;
}

// Keeps each menu's anchors in ascending priority; stable_sort leaves anchors of equal priority in
// registration order.
void MainWindowMenuBridge::setInsertAnchor(QMenu* menu, QAction* anchor, int priority)
{
    if (!menu || !anchor)
        return;
    std::vector<Placed>& list = anchors_[menu];
    list.push_back({anchor, priority});
    std::stable_sort(list.begin(), list.end(),
                     [](const Placed& a, const Placed& b) { return a.priority < b.priority; });
}

// Returns the first live anchor whose priority is at least the given one. With anchors at 100 and
// 200, priority 50 gives the 100 anchor, 150 gives the 200 anchor, and 250 gives null, the section
// with no anchor.
QAction* MainWindowMenuBridge::anchorFor(QMenu* menu, int priority) const
{
    const auto found = anchors_.find(menu);
    if (found == anchors_.end())
        return nullptr;
    for (const Placed& anchor : found->second) {
        if (anchor.priority >= priority && anchor.action)
            return anchor.action;
    }
    return nullptr;
}

void MainWindowMenuBridge::placeAction(QMenu* menu, QAction* action, int priority)
{
    if (!menu || !action)
        return;
    std::vector<Placed>& placed = placements_[menu];
    // Purges placements whose actions were deleted so neighbours found below are live actions.
    placed.erase(std::remove_if(placed.begin(), placed.end(), [](const Placed& p) { return !p.action; }), placed.end());
    // First placement with strictly greater priority, so an item of equal priority lands after
    // those already placed.
    const auto after = std::find_if(placed.begin(), placed.end(),
                                    [priority](const Placed& p) { return p.priority > priority; });
    const auto e = static_cast<std::size_t>(after - placed.begin());
    QAction* const section = anchorFor(menu, priority);
    QAction* before = nullptr;
    // Inserts before the next placement, or right after the previous one, or right after the
    // section's anchor, and only when that neighbour shares the item's section. Example:
    // placements A at 10 and B at 30 in one section; a new item at 20 gives e = 1 and goes before
    // B.
    if (e < placed.size() && anchorFor(menu, placed[e].priority) == section)
        before = placed[e].action;
    else if (e > 0 && anchorFor(menu, placed[e - 1].priority) == section)
        before = actionAfter(menu, placed[e - 1].action);
    else if (section)
        before = actionAfter(menu, section);
    // A null "before" appends to the end of the menu.
    menu->insertAction(before, action);
    // Inserting at e keeps placements_ sorted by priority and in the same order as the menu.
    placed.insert(placed.begin() + static_cast<std::ptrdiff_t>(e), Placed{action, priority});
}

// Searches only the direct children of parent, or the bar when parent is null, so "&Tools" and
// "Tools" resolve to the same menu there. A new menu stores the stripped key and the raw segment
// and is remembered for retranslation. A submenu is placed by the priority of the item that first
// needed it; top-level menus are appended and ordered by applyTopLevelMenuOrder.
QMenu* MainWindowMenuBridge::findOrCreateMenu(QMenuBar* bar, QMenu* parent, const QString& segment, int priority)
{
    const QString key = stripMnemonic(segment);
    const QList<QAction*> actions = parent ? parent->actions() : bar->actions();
    for (QAction* candidate : actions) {
        if (candidate->menu() && logicalKeyOf(candidate) == key)
            return candidate->menu();
    }
    QMenu* menu = nullptr;
    if (parent) {
        // The new submenu stays hidden until placeAction inserts its menuAction below.
        menu = new QMenu(displayTextFor(segment), parent);
    } else {
        menu = bar->addMenu(displayTextFor(segment));
    }
    setMenuLogicalId(menu, key);
    menu->menuAction()->setProperty(kSource, segment);
    createdMenus_.emplace_back(menu, segment);
    if (parent)
        placeAction(parent, menu->menuAction(), priority);
    return menu;
}

// "Plugins/Foo/Run" yields menus Plugins > Foo and the leaf "Run". With a single segment, that
// segment names both the top-level menu and the leaf. Returns null for a path with no segments or
// a window without a menu bar.
QMenu* MainWindowMenuBridge::resolveParentMenu(const std::string& path, QString* leafTitle, int priority)
{
    const QStringList segments = pathSegments(path);
    QMenuBar* bar = tabs_.menuBar();
    if (segments.isEmpty() || !bar)
        return nullptr;
    QMenu* current = findOrCreateMenu(bar, nullptr, segments.front(), priority);
    for (qsizetype i = 1; i + 1 < segments.size(); ++i)
        current = findOrCreateMenu(bar, current, segments[i], priority);
    if (leafTitle)
        *leafTitle = segments.back();
    return current;
}

void MainWindowMenuBridge::onMenuItemAdded(std::uint64_t entryId, std::string const& path, std::string const& commandId,
                                           int priority)
{
    QString leaf;
    QMenu* menu = resolveParentMenu(path, &leaf, priority);
    if (!menu) {
        logger_.log(plugin::LogLevel::Error, "MenuBridge: failed to resolve menu path '" + path + "'.");
        return;
    }
    // The menu owns the action, so it is destroyed with the menu.
    auto* action = new QAction(displayTextFor(leaf), menu);
    action->setProperty(kSource, leaf);
    action->setProperty(kCommandId, QString::fromStdString(commandId));
    placeAction(menu, action, priority);
    plugin_host::IPluginHost* const commands = currentHost();
    if (commands) {
        const std::string shortcut = commands->commandShortcut(commandId);
        if (!shortcut.empty()) {
            // Parsed as native text; a window-wide context lets the shortcut fire from any widget
            // in the window.
            action->setShortcut(QKeySequence::fromString(QString::fromStdString(shortcut), QKeySequence::NativeText));
            action->setShortcutContext(Qt::WindowShortcut);
        }
    }
    // Looks up the host at trigger time rather than capturing it, and copies commandId so the
    // lambda does not hold the caller's reference.
    connect(action, &QAction::triggered, this, [this, commandId] {
        if (plugin_host::IPluginHost* running = currentHost())
            running->invokeCommand(commandId);
    });
    Entry record;
    record.action = action;
    record.source = leaf;
    record.commandId = commandId;
    // Without requirementsOf, both requirement flags stay false and only the plug-in's own flag
    // governs enabling.
    if (requirementsOf) {
        const CommandEditorRequirements needs = requirementsOf(commandId);
        record.requiresEditor = needs.requiresEditor;
        record.requiresWritableEditor = needs.requiresWritableEditor;
    }
    // Assigning by entryId replaces any earlier record under that id; the reference into the map
    // is what applyEnabledState receives.
    const Entry& stored = entries_[entryId] = record;
    applyEnabledState(stored);
    // Enrols only when both the hook and a host exist, with the host's category translated and
    // stripped of mnemonics.
    if (shortcutHooks.enrol && commands)
        shortcutHooks.enrol(commandId, action,
                            categoryTextFor(QString::fromStdString(commands->commandCategory(commandId))),
                            commands->commandShortcut(commandId));
}

void MainWindowMenuBridge::onSeparatorAdded(std::uint64_t entryId, std::string const& path, int priority)
{
    // Appending a dummy "_" segment turns the whole given path into menus: "Plugins/Foo" makes Foo
    // the separator's parent.
    QMenu* menu = resolveParentMenu(path + "/_", nullptr, priority);
    if (!menu) {
        logger_.log(plugin::LogLevel::Error, "MenuBridge: failed to resolve separator path '" + path + "'.");
        return;
    }
    auto* action = new QAction(menu);
    action->setSeparator(true);
    placeAction(menu, action, priority);
    Entry record;
    record.action = action;
    // The record has no source text and no command id, so retranslation and shortcut withdrawal
    // pass it by.
    entries_[entryId] = record;
}

void MainWindowMenuBridge::onMenuEntryRemoved(std::uint64_t entryId)
{
    const auto found = entries_.find(entryId);
    if (found == entries_.end())
        return;
    // The record is taken out of the map first; withdraw still runs before the delete, so the hook
    // gets a live action.
    Entry record = std::move(found->second);
    entries_.erase(found);
    if (shortcutHooks.withdraw && !record.commandId.empty())
        shortcutHooks.withdraw(record.commandId, record.action);
    // QPointer::data is null if the action is already gone, and deleting null does nothing. Menus
    // made for the path remain.
    delete record.action.data();
}

void MainWindowMenuBridge::onMenuItemCheckedChanged(std::uint64_t entryId, bool checked)
{
    const auto found = entries_.find(entryId);
    if (found == entries_.end() || !found->second.action)
        return;
    QAction* action = found->second.action;
    // An item becomes checkable only once a checked state is first pushed for it.
    if (!action->isCheckable())
        action->setCheckable(true);
    action->setChecked(checked);
}

void MainWindowMenuBridge::onMenuItemEnabledChanged(std::uint64_t entryId, bool enabled)
{
    const auto found = entries_.find(entryId);
    if (found == entries_.end() || !found->second.action)
        return;
    // The plug-in's flag is stored apart from the editor context; applyEnabledState combines the
    // two.
    found->second.enabled = enabled;
    applyEnabledState(found->second);
}

void MainWindowMenuBridge::setTopLevelMenuPriority(std::string const& title, int priority)
{
    // Keyed by the stripped title so it matches logicalKeyOf of a top-level menu.
    topLevelPriorities_[stripMnemonic(QString::fromStdString(title))] = priority;
}

void MainWindowMenuBridge::applyTopLevelMenuOrder()
{
    QMenuBar* bar = tabs_.menuBar();
    if (!bar)
        return;
    QList<QAction*> menus;
    for (QAction* action : bar->actions()) {
        if (action->menu())
            menus << action;
    }
    // Menus with no priority get INT_MAX and, through stable_sort, keep their current relative
    // order at the end.
    const auto priorityOf = [this](const QAction* action) {
        const auto found = topLevelPriorities_.find(logicalKeyOf(action));
        return found == topLevelPriorities_.end() ? INT_MAX : found->second;
    };
    std::stable_sort(menus.begin(), menus.end(),
                     [&](const QAction* a, const QAction* b) { return priorityOf(a) < priorityOf(b); });
    for (QAction* action : menus) {
        // Removing and re-adding each menu in sorted order rebuilds the bar's order; bar actions
        // without a menu are not moved, so all menus end up after them.
        bar->removeAction(action);
        bar->addAction(action);
    }
}

void MainWindowMenuBridge::setEditorContext(EditorContextState state)
{
    // The window tells after every edit; each entry already shows the context
    // it had, and applies its own changes as they come.
    if (state.hasEditor == context_.hasEditor && state.writable == context_.writable
        && state.foldingEnabled == context_.foldingEnabled)
        return;
    // A change in foldingEnabled alone still re-applies every entry, though applyEnabledState
    // reads only hasEditor and writable.
    context_ = state;
    for (const auto& [id, record] : entries_) {
        if (record.action)
            applyEnabledState(record);
    }
}

// The plug-in's flag gates everything, and the writable requirement outranks requiresEditor.
// Example: enabled, requiresWritableEditor, hasEditor true, writable false gives a disabled
// action.
void MainWindowMenuBridge::applyEnabledState(const Entry& record)
{
    if (!record.action)
        return;
    bool enabled = record.enabled;
    if (enabled && record.requiresWritableEditor)
        enabled = context_.hasEditor && context_.writable;
    else if (enabled && record.requiresEditor)
        enabled = context_.hasEditor;
    record.action->setEnabled(enabled);
}

void MainWindowMenuBridge::forgetDeadMenus()
{
    // A QPointer turns null when its menu is destroyed, which marks the pair as dead.
    createdMenus_.erase(
        std::remove_if(createdMenus_.begin(), createdMenus_.end(), [](const auto& created) { return !created.first; }),
        createdMenus_.end());
}

// Retitles from the stored untranslated text; logical ids are untouched, so later path lookups
// still match.
void MainWindowMenuBridge::retranslateUi()
{
    forgetDeadMenus();
    for (const auto& [menu, title] : createdMenus_)
        menu->setTitle(displayTextFor(title));
    for (const auto& [id, record] : entries_) {
        if (record.action && !record.source.isEmpty())
            record.action->setText(displayTextFor(record.source));
    }
}

QAction* MainWindowMenuBridge::actionForCommand(std::string_view commandId) const
{
    // Scans in ascending entryId order and returns the first live action if several entries share
    // the command.
    for (const auto& [id, record] : entries_) {
        if (record.action && record.commandId == commandId)
            return record.action;
    }
    return nullptr;
}

const MainWindowMenuBridge::Entry* MainWindowMenuBridge::entry(std::uint64_t entryId) const
{
    const auto found = entries_.find(entryId);
    // The pointer is invalidated once the entry is erased from the map.
    return found == entries_.end() ? nullptr : &found->second;
}

} // namespace ZOQ
