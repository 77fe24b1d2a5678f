/*
 * Binds command ids to Qt actions and shortcuts, keeps their sequences in a ShortcutMap and stores
 * user overrides and the list of known commands in QSettings. Every bind or enrolment goes through
 * registerDefault, which records the Target, gives the map its default and calls applyChanges;
 * that runs applyAll, which puts each effective sequence on its actions and shortcuts and emits
 * bindingChanged for changed ones, then collectNewSuppressions. Override edits go through
 * afterOverridesChanged, which persists before applying. While a Hold is alive, holds is above
 * zero, so applying and known-command writes are deferred until the last Hold goes.
 */
#include "commands/ShortcutRegistry.h"

#include <algorithm>
#include <functional>

#include <QAction>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QSaveFile>
#include <QSet>
#include <QSettings>
#include <QShortcut>
#include <QTimer>

namespace ZOQ {

namespace {

const QString kKnownCommandsKey = QStringLiteral("shortcuts/knownCommands");
// Each override is one key in this group, named by overrideKeyFor, so reading it back needs
// idFromOverrideKey.
const QString kOverridesGroup = QStringLiteral("shortcuts/overrides");

// Portable text is the single form kept in the map and in the settings, so stored values can be
// compared as plain strings.
QString portable(const QKeySequence& sequence)
{
    return sequence.toString(QKeySequence::PortableText);
}

// Turns stored portable text back into a sequence to put on actions and shortcuts.
QKeySequence parsePortable(const std::string& text)
{
    return QKeySequence(QString::fromStdString(text), QKeySequence::PortableText);
}

// True when the text is empty or parses as a key sequence.
bool parses(const QString& text)
{
    // Input here is native text, as a user would type it. Empty text counts as valid because it
    // stands for "no shortcut", so an import can clear a binding.
    return text.isEmpty() || !QKeySequence(text, QKeySequence::NativeText).isEmpty();
}

} // namespace

// Destroyed actions stay in the list as null QPointers until a withdraw or bind removes them, so
// this skips them.
QAction* ShortcutRegistry::Target::action() const
{
    for (const QPointer<QAction>& action : actions) {
        if (action)
            return action.data();
    }
    return nullptr;
}

// The known commands are loaded before the overrides. Settings keys are decoded so that ids
// containing escaped characters come back whole.
ShortcutRegistry::ShortcutRegistry(QSettings& store, QObject* parent)
    : QObject(parent)
    , settings(store)
{
    std::set<std::string> knownIds;
    for (const QString& id : settings.value(kKnownCommandsKey).toStringList())
        knownIds.insert(id.toStdString());
    map.loadKnownCommands(knownIds);

    std::map<std::string, std::string> stored;
    settings.beginGroup(kOverridesGroup);
    for (const QString& key : settings.childKeys())
        stored[idFromOverrideKey(key)] = settings.value(key).toString().toStdString();
    settings.endGroup();
    map.loadOverrides(stored);
}

// The timer lambdas use this object as their context, so they will not run after it is destroyed.
// A delayed known-commands write or a deferred sync still outstanding is therefore finished here.
ShortcutRegistry::~ShortcutRegistry()
{
    if (knownCommandsWritePending)
        writeKnownCommands();
    if (knownCommandsSyncPending || knownCommandsWritePending)
        settings.sync();
}

void ShortcutRegistry::setKnownCommandsWriteDelay(int ms)
{
    // A negative delay counts as 0, which writes at once.
    knownCommandsWriteDelayMs = std::max(0, ms);
}

QString ShortcutRegistry::normalise(const QString& sequence)
{
    // Parses native text and returns it in portable form; the header states unparsable text gives
    // "".
    return portable(QKeySequence(sequence, QKeySequence::NativeText));
}

// "%" is escaped too, so decoding can be reversed. For example, "a/b%2F" becomes "a%2Fb%252F" and
// decodes back to "a/b%2F". "/" must not appear raw because QSettings treats it as a group
// separator.
QString ShortcutRegistry::overrideKeyFor(const std::string& id)
{
    QString key;
    for (const QChar c : QString::fromStdString(id)) {
        if (c == QLatin1Char('%'))
            key += QStringLiteral("%25");
        else if (c == QLatin1Char('/'))
            key += QStringLiteral("%2F");
        else if (c == QLatin1Char('\\'))
            key += QStringLiteral("%5C");
        else
            key += c;
    }
    return key;
}

std::string ShortcutRegistry::idFromOverrideKey(const QString& key)
{
    QString id;
    // Near the end of the key, mid returns fewer than three characters, which match no escape and
    // are copied as they are. A match adds 2 to i; with the loop's ++i that skips all three
    // characters. Matching ignores case, so "%2f" decodes too.
    for (qsizetype i = 0; i < key.size(); ++i) {
        const QStringView escape = QStringView(key).mid(i, 3);
        if (escape.compare(QLatin1String("%25"), Qt::CaseInsensitive) == 0) {
            id += QLatin1Char('%');
            i += 2;
        } else if (escape.compare(QLatin1String("%2F"), Qt::CaseInsensitive) == 0) {
            id += QLatin1Char('/');
            i += 2;
        } else if (escape.compare(QLatin1String("%5C"), Qt::CaseInsensitive) == 0) {
            id += QLatin1Char('\\');
            i += 2;
        } else {
            id += key[i];
        }
    }
    return id.toStdString();
}

void ShortcutRegistry::bind(const std::string& id, QAction* action, const QString& category, ShortcutScope scope,
                            const QKeySequence& defaultSequence)
{
    Target target;
    target.actions.append(action);
    target.category = category;
    target.scope = scope;
    registerDefault(id, std::move(target), portable(defaultSequence).toStdString(), ShortcutMap::Source::Core);
}

void ShortcutRegistry::bind(const std::string& id, QAction* action, const QString& category, ShortcutScope scope,
                            QKeySequence::StandardKey standardKey)
{
    Target target;
    target.actions.append(action);
    target.category = category;
    target.scope = scope;
    // The map only knows the first platform binding as the default; applyEffective adds the others
    // through standardBindingsFor. With no platform bindings the default is "".
    target.standardKey = standardKey;
    target.useStandardKey = true;
    const QList<QKeySequence> bindings = QKeySequence::keyBindings(standardKey);
    const std::string first = bindings.isEmpty() ? std::string() : portable(bindings.first()).toStdString();
    registerDefault(id, std::move(target), first, ShortcutMap::Source::Core);
}

void ShortcutRegistry::bind(const std::string& id, QShortcut* shortcut, const QString& category, ShortcutScope scope,
                            const QKeySequence& defaultSequence, const QString& label)
{
    Target target;
    target.shortcuts.append(shortcut);
    target.category = category;
    // A QShortcut has no text of its own, so this label is what labelFor shows.
    target.label = label;
    target.scope = scope;
    registerDefault(id, std::move(target), portable(defaultSequence).toStdString(), ShortcutMap::Source::Core);
}

void ShortcutRegistry::enrolPluginCommand(const std::string& id, QAction* action, const QString& category,
                                          const std::string& defaultSequence)
{
    auto it = targets.find(id);
    // A further menu entry joins the existing plug-in target. The category and default of the
    // first enrolment stay, and applyChanges puts the keys on the new action. An existing id that
    // is not from a plug-in falls through and its target is replaced.
    if (it != targets.end() && it->second.fromPlugin) {
        // One target per command: a further menu entry shares its binding.
        if (!it->second.actions.contains(action))
            it->second.actions.append(action);
        applyChanges();
        return;
    }
    Target target;
    target.actions.append(action);
    target.category = category;
    target.fromPlugin = true;
    registerDefault(id, std::move(target), defaultSequence, ShortcutMap::Source::Plugin);
}

void ShortcutRegistry::enrolPluginWindowCommand(const std::string& id, const QString& category,
                                                const std::string& defaultSequence, const QString& label)
{
    auto it = targets.find(id);
    // An existing plug-in target only gains the window flag; its label is set only if it had none.
    // Nothing is applied because no action or shortcut was added.
    if (it != targets.end() && it->second.fromPlugin) {
        it->second.windowCommand = true;
        if (it->second.label.isEmpty())
            it->second.label = label;
        return;
    }
    Target target;
    target.category = category;
    target.label = label;
    target.fromPlugin = true;
    target.windowCommand = true;
    registerDefault(id, std::move(target), defaultSequence, ShortcutMap::Source::Plugin);
}

void ShortcutRegistry::bindInstance(const std::string& id, QShortcut* shortcut, const QString& category,
                                    ShortcutScope scope, const QKeySequence& defaultSequence, const QString& label)
{
    auto it = targets.find(id);
    // The first instance registers the command. Later ones join its target after destroyed
    // shortcuts are dropped, and only this target is applied, so no bindingChanged is emitted.
    if (it == targets.end()) {
        bind(id, shortcut, category, scope, defaultSequence, label);
        return;
    }
    Target& target = it->second;
    target.shortcuts.removeAll(QPointer<QShortcut>());
    target.shortcuts.append(shortcut);
    applyEffective(id, target);
}

void ShortcutRegistry::withdrawPluginCommand(const std::string& id)
{
    auto it = targets.find(id);
    if (it == targets.end() || !it->second.fromPlugin)
        return;
    // The target, its last applied sequence and its map entry all go. applyChanges then reapplies
    // the remaining commands.
    targets.erase(it);
    appliedSequences.erase(id);
    map.remove(id);
    applyChanges();
}

void ShortcutRegistry::withdrawPluginCommand(const std::string& id, QAction* action)
{
    auto it = targets.find(id);
    if (it == targets.end() || !it->second.fromPlugin)
        return;
    Target& target = it->second;
    // Removes this action and any destroyed ones, then clears the removed action's keys so it
    // keeps no stale shortcut. The command survives while live actions remain or it is a window
    // command.
    target.actions.removeAll(QPointer<QAction>(action));
    target.actions.removeAll(QPointer<QAction>());
    if (action)
        action->setShortcuts({});
    if (target.actions.isEmpty() && !target.windowCommand) {
        withdrawPluginCommand(id);
        return;
    }
    applyEffective(id, target); // the next entry takes over the window shortcut
}

bool ShortcutRegistry::applyOverride(const std::string& id, const QString& sequence)
{
    // The sequence is normalised before it reaches the map. If the map refuses it, nothing is
    // persisted or applied.
    if (!map.setOverride(id, normalise(sequence).toStdString()))
        return false;
    afterOverridesChanged();
    return true;
}

void ShortcutRegistry::resetOne(const std::string& id)
{
    map.clearOverride(id);
    afterOverridesChanged();
}

void ShortcutRegistry::resetAll()
{
    map.clearAllOverrides();
    afterOverridesChanged();
}

void ShortcutRegistry::afterOverridesChanged()
{
    // Settings are written before the bindings are applied, so receivers of bindingChanged find
    // the new overrides already saved.
    persistOverrides();
    applyChanges();
}

QString ShortcutRegistry::effectiveSequence(const std::string& id) const
{
    return QString::fromStdString(map.effective(id));
}

bool ShortcutRegistry::hasOverride(const std::string& id) const
{
    return map.hasOverride(id);
}

QString ShortcutRegistry::labelFor(const std::string& id) const
{
    auto it = targets.find(id);
    if (it == targets.end())
        return {};
    if (QAction* action = it->second.action()) {
        // Mnemonic ampersands and trailing dots are stripped, so "&Open..." shows as "Open".
        QString text = action->text();
        text.remove(QLatin1Char('&'));
        while (text.endsWith(QLatin1Char('.')))
            text.chop(1);
        return text;
    }
    return it->second.label;
}

QList<ShortcutRegistry::Row> ShortcutRegistry::rows() const
{
    const std::map<std::string, std::string> overrides = map.overrides();
    QList<Row> result;
    for (const auto& [id, target] : targets) {
        const ShortcutMap::Entry* entry = map.find(id);
        Row row;
        row.id = id;
        row.category = target.category;
        row.label = labelFor(id);
        row.effective = effectiveSequence(id);
        const auto over = overrides.find(id);
        row.defaultSequence = entry ? QString::fromStdString(entry->defaultSequence) : QString();
        // assigned is the override text when there is one, otherwise the default; effective is
        // what the map resolves for the command.
        row.assigned = over != overrides.end() ? QString::fromStdString(over->second) : row.defaultSequence;
        row.hasOverride = map.hasOverride(id);
        row.suppressed = map.isSuppressed(id);
        row.suppressedBy = map.suppressorOf(id);
        row.scope = target.scope;
        row.fromPlugin = target.fromPlugin;
        result.append(row);
    }
    return result;
}

std::vector<std::string> ShortcutRegistry::conflictsWith(const std::string& id, const QString& sequence) const
{
    // The candidate is normalised like stored sequences, so the map compares portable texts.
    return map.conflictsOf(id, normalise(sequence).toStdString());
}

bool ShortcutRegistry::isReservedSequence(const QString& sequence)
{
    const QKeySequence parsed(sequence, QKeySequence::NativeText);
    if (parsed.isEmpty())
        return false;
    // Judge each combination of the parsed sequence on its own, so that the
    // comma key ("Ctrl+,") is never mistaken for a chord separator.
    for (int i = 0; i < parsed.count(); ++i) {
        if (ShortcutMap::isReservedSequence(portable(QKeySequence(parsed[i])).toStdString()))
            return true;
    }
    return false;
}

QList<ShortcutRegistry::Suppression> ShortcutRegistry::takeNewSuppressions()
{
    QList<Suppression> taken;
    // Swapping hands over the list and empties it, so each batch reaches the caller once.
    taken.swap(pendingSuppressions);
    return taken;
}

QString ShortcutRegistry::exportKeymap() const
{
    // Only overrides are written, never defaults, under format version 1.
    QJsonObject overrides;
    for (const auto& [id, sequence] : map.overrides())
        overrides.insert(QString::fromStdString(id), QString::fromStdString(sequence));
    QJsonObject root;
    root.insert(QStringLiteral("version"), 1);
    root.insert(QStringLiteral("overrides"), overrides);
    return QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Indented));
}

bool ShortcutRegistry::exportKeymapToFile(const QString& path, QString* error) const
{
    // QSaveFile writes to a temporary file that replaces the target only on commit; cancelWriting
    // discards it.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QByteArray bytes = exportKeymap().toUtf8();
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

ShortcutRegistry::KeymapImportResult ShortcutRegistry::importKeymap(const QString& json)
{
    KeymapImportResult result;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
    // ok stays false, and nothing changes, unless the text is an object with version 1 and an
    // "overrides" object.
    if (!document.isObject())
        return result;
    const QJsonObject root = document.object();
    if (root.value(QStringLiteral("version")).toInt(0) != 1 || !root.value(QStringLiteral("overrides")).isObject())
        return result;
    const QJsonObject overrides = root.value(QStringLiteral("overrides")).toObject();
    result.ok = true;

    // The import replaces the customisations of the commands loaded now; the
    // saved overrides of commands that are not loaded stay waiting for them.
    const std::map<std::string, std::string> waiting = map.pending();
    // Loaded commands go back to their defaults while pending overrides are reloaded, and this
    // cleared state is saved and applied before the imported entries are added.
    map.clearAllOverrides();
    map.loadOverrides(waiting);
    persistOverrides();
    applyChanges();

    std::map<std::string, std::string> laterOnes;
    for (auto it = overrides.begin(); it != overrides.end(); ++it) {
        const std::string id = it.key().toStdString();
        const QJsonValue value = it.value();
        // Every unknown id is counted, but its value is kept only if it is a string that parses
        // and is not reserved; it is stored in normalised form.
        if (targets.count(id) == 0) {
            ++result.unknownCommands;
            // Kept for when its plug-in is loaded again.
            if (value.isString() && parses(value.toString()) && !isReservedSequence(value.toString()))
                laterOnes[id] = normalise(value.toString()).toStdString();
            continue;
        }
        // A command that is loaded counts as invalid when its value is not a string, does not
        // parse, or is refused by the map. Each accepted override persists and applies on its own.
        if (!value.isString() || !parses(value.toString())) {
            ++result.invalid;
            continue;
        }
        if (applyOverride(id, value.toString()))
            ++result.applied;
        else
            ++result.invalid;
    }
    // Overrides kept for later are loaded into the map after the known ones and saved in one
    // write.
    if (!laterOnes.empty()) {
        map.loadOverrides(laterOnes);
        persistOverrides();
    }
    // Lists every override still pending after the import, including ones that were waiting before
    // it.
    for (const auto& [id, sequence] : map.pending())
        result.pendingIds.append(QString::fromStdString(id));
    return result;
}

QStringList ShortcutRegistry::staleOverrideIds() const
{
    QStringList ids;
    // An override is stale when no target with its id is bound now.
    for (const auto& [id, sequence] : map.overrides()) {
        if (targets.count(id) == 0)
            ids.append(QString::fromStdString(id));
    }
    return ids;
}

int ShortcutRegistry::removeStaleOverrides()
{
    const QStringList stale = staleOverrideIds();
    for (const QString& id : stale)
        map.clearOverride(id.toStdString());
    if (!stale.isEmpty())
        persistOverrides();
    return static_cast<int>(stale.size());
}

bool ShortcutRegistry::knowsAction(const QAction* action) const
{
    if (!action)
        return false;
    // A linear scan over every target's actions.
    for (const auto& [id, target] : targets) {
        for (const QPointer<QAction>& own : target.actions) {
            if (own == action)
                return true;
        }
    }
    return false;
}

QList<std::pair<QString, QString>> ShortcutRegistry::unregisteredShortcuts(const QList<QAction*>& actions) const
{
    QList<std::pair<QString, QString>> found;
    QSet<const QMenu*> visited;
    // Descends into submenus. The visited set keeps a menu reached twice, or through a cycle, from
    // being walked again. Widget-context shortcuts act only inside their widget, so they are not
    // reported. Pairs are (portable sequence, text).
    std::function<void(const QList<QAction*>&)> walk = [&](const QList<QAction*>& list) {
        for (QAction* action : list) {
            if (!action)
                continue;
            if (!action->shortcut().isEmpty() && action->shortcutContext() != Qt::WidgetShortcut
                && !knowsAction(action))
                found.append({portable(action->shortcut()), action->text()});
            if (QMenu* menu = action->menu(); menu && !visited.contains(menu)) {
                visited.insert(menu);
                walk(menu->actions());
            }
        }
    };
    walk(actions);
    return found;
}

void ShortcutRegistry::registerDefault(const std::string& id, Target target, const std::string& defaultSequence,
                                       ShortcutMap::Source source)
{
    // Checked before setDefault. An id already listed in the settings from an earlier run is not
    // new, so it causes no write.
    const bool isNew = map.knownCommands().count(id) == 0;
    // Any earlier target with the same id is replaced.
    targets[id] = std::move(target);
    map.setDefault(id, defaultSequence, targets[id].scope, source);
    if (isNew) {
        // Each write lists every known command: held, the list is written once.
        if (holds > 0)
            knownCommandsHeld = true;
        else
            persistKnownCommands();
    }
    applyChanges();
}

QList<QKeySequence> ShortcutRegistry::standardBindingsFor(const std::string& id, QKeySequence::StandardKey key) const
{
    QList<QKeySequence> result;
    const QList<QKeySequence> bindings = QKeySequence::keyBindings(key);
    for (qsizetype i = 0; i < bindings.size(); ++i) {
        // The first platform binding is always kept, and later ones only when the map reports no
        // conflict with them. With three bindings where only the second conflicts, the first and
        // third are set.
        if (i == 0 || map.conflictsOf(id, portable(bindings[i]).toStdString()).empty())
            result.append(bindings[i]);
    }
    return result;
}

void ShortcutRegistry::applyEffective(const std::string& id, Target& target)
{
    const std::string effective = map.effective(id);
    const QKeySequence parsed = parsePortable(effective);
    QList<QKeySequence> keys;
    // The full standard-key list is used only with no override, no suppression and a non-empty
    // effective sequence. Otherwise the single parsed sequence is used, or an empty list, which
    // clears the keys.
    if (target.useStandardKey && !map.hasOverride(id) && !map.isSuppressed(id) && !effective.empty())
        keys = standardBindingsFor(id, target.standardKey);
    else if (!parsed.isEmpty())
        keys = {parsed};

    bool first = true;
    for (const QPointer<QAction>& action : target.actions) {
        if (!action)
            continue;
        action->setShortcuts(keys);
        // Further menu entries of a plug-in command show the keys but leave
        // the window-wide shortcut to the first, so the key is never ambiguous.
        if (target.fromPlugin)
            action->setShortcutContext(first ? Qt::WindowShortcut : Qt::WidgetShortcut);
        // Null entries are skipped before this point, so the window context goes to the first live
        // action.
        first = false;
    }
    for (const QPointer<QShortcut>& shortcut : target.shortcuts) {
        if (!shortcut)
            continue;
        shortcut->setKey(parsed);
        // A shortcut with no key is disabled as well.
        shortcut->setEnabled(!parsed.isEmpty());
    }
}

ShortcutRegistry::Hold::Hold(ShortcutRegistry* held)
    : registry(held)
{
    if (registry)
        ++registry->holds;
}

ShortcutRegistry::Hold::~Hold()
{
    // Only the release that brings holds to zero acts. The known-commands list is written before
    // the held bindings are applied.
    if (!registry || --registry->holds > 0)
        return;
    if (registry->knownCommandsHeld) {
        registry->knownCommandsHeld = false;
        registry->persistKnownCommands();
    }
    if (!registry->changesHeld)
        return;
    registry->changesHeld = false;
    registry->applyAll();
    registry->collectNewSuppressions();
}

void ShortcutRegistry::applyChanges()
{
    // The map is already updated; only putting keys on widgets and collecting suppressions wait.
    if (holds > 0) {
        changesHeld = true;
        return;
    }
    applyAll();
    collectNewSuppressions();
}

void ShortcutRegistry::applyAll()
{
    std::vector<std::pair<std::string, QString>> changed;
    for (auto& [id, target] : targets) {
        applyEffective(id, target);
        const QString now = effectiveSequence(id);
        auto applied = appliedSequences.find(id);
        if (applied == appliedSequences.end()) {
            // A command's first application is recorded without a signal; later changes are
            // gathered and emitted after the loop, once every target holds its keys.
            appliedSequences.emplace(id, now);
        } else if (applied->second != now) {
            applied->second = now;
            changed.emplace_back(id, now);
        }
    }
    for (const auto& [id, sequence] : changed)
        emit bindingChanged(QString::fromStdString(id), sequence);
}

void ShortcutRegistry::collectNewSuppressions()
{
    const std::vector<Suppression>& current = map.suppressions();
    bool anyNew = false;
    // A pair not yet reported is queued and remembered.
    for (const Suppression& pair : current) {
        if (reportedSuppressions.insert(pair).second) {
            pendingSuppressions.append(pair);
            anyNew = true;
        }
    }
    const std::set<Suppression> now(current.begin(), current.end());
    // Pairs that no longer hold are forgotten, so a conflict that ends and later returns is
    // reported again.
    for (auto it = reportedSuppressions.begin(); it != reportedSuppressions.end();) {
        if (now.count(*it) == 0)
            it = reportedSuppressions.erase(it);
        else
            ++it;
    }
    // A conflict that passed within one burst (an import swapping two keys) is
    // not worth a notice.
    pendingSuppressions.erase(std::remove_if(pendingSuppressions.begin(), pendingSuppressions.end(),
                                             [&now](const Suppression& pair) { return now.count(pair) == 0; }),
                              pendingSuppressions.end());
    // Pairs queued in this call are all in the current list, so they survive the pruning above.
    if (anyNew)
        emit newSuppressions();
}

void ShortcutRegistry::persistOverrides()
{
    // The whole group is removed and rewritten so that cleared overrides disappear, then synced at
    // once.
    settings.remove(kOverridesGroup);
    settings.beginGroup(kOverridesGroup);
    for (const auto& [id, sequence] : map.overrides())
        settings.setValue(overrideKeyFor(id), QString::fromStdString(sequence));
    settings.endGroup();
    settings.sync();
}

void ShortcutRegistry::writeKnownCommands()
{
    // Clearing the flag here stops the pending timer and the destructor from writing again.
    knownCommandsWritePending = false;
    QStringList ids;
    for (const std::string& id : map.knownCommands())
        ids.append(QString::fromStdString(id));
    settings.setValue(kKnownCommandsKey, ids);
}

void ShortcutRegistry::persistKnownCommands()
{
    if (knownCommandsWriteDelayMs > 0) {
        // Even the value waits: QSettings writes its file soon after any change.
        if (knownCommandsWritePending)
            return;
        knownCommandsWritePending = true;
        QTimer::singleShot(knownCommandsWriteDelayMs, Qt::CoarseTimer, this, [this] {
            if (knownCommandsWritePending)
                writeKnownCommands();
        });
        return;
    }
    writeKnownCommands();
    // The window registers its commands one by one at start; one write serves them all.
    if (knownCommandsSyncPending)
        return;
    knownCommandsSyncPending = true;
    // A zero-delay timer syncs once after the current event is handled, so every write made in the
    // meantime shares one sync.
    QTimer::singleShot(0, this, [this] {
        knownCommandsSyncPending = false;
        settings.sync();
    });
}

} // namespace ZOQ
