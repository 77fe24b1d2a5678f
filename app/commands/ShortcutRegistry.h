#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "commands/ShortcutMap.h"

class QAction;
class QSettings;
class QShortcut;

namespace ZOQ {

// The one place through which every keyboard shortcut is bound: it keeps the
// shortcut map, puts effective sequences on actions and shortcuts, persists
// the user's overrides and reads and writes keymap files. GUI thread only.
class ShortcutRegistry : public QObject {
    Q_OBJECT
public:
    struct Target {
        // Every live action of the command; only the first live one carries a
        // window-wide shortcut, so a command in two menus is never ambiguous.
        QList<QPointer<QAction>> actions;
        QList<QPointer<QShortcut>> shortcuts;
        QKeySequence::StandardKey standardKey = QKeySequence::UnknownKey;
        bool useStandardKey = false;
        QString category;
        QString label;
        ShortcutScope scope = ShortcutScope::Window;
        bool fromPlugin = false;
        bool windowCommand = false; // enrolled as a plug-in window command

        QAction* action() const; // the first live action, or null
    };

    struct Row {
        std::string id;
        QString category;
        QString label;
        QString effective;
        QString assigned;
        QString defaultSequence;
        bool hasOverride = false;
        bool suppressed = false;
        std::string suppressedBy;
        ShortcutScope scope = ShortcutScope::Window;
        bool fromPlugin = false;
    };

    struct KeymapImportResult {
        bool ok = false;
        int applied = 0;
        int unknownCommands = 0;
        int invalid = 0;
        // Overrides of commands that are not loaded now (disabled or removed
        // plug-ins), kept waiting for their command; part of unknownCommands.
        QStringList pendingIds;
    };

    using Suppression = ShortcutMap::Suppression;

    ShortcutRegistry(QSettings& settings, QObject* parent = nullptr);
    ~ShortcutRegistry() override;

    void bind(const std::string& id, QAction* action, const QString& category, ShortcutScope scope,
              const QKeySequence& defaultSequence);
    void bind(const std::string& id, QAction* action, const QString& category, ShortcutScope scope,
              QKeySequence::StandardKey standardKey);
    void bind(const std::string& id, QShortcut* shortcut, const QString& category, ShortcutScope scope,
              const QKeySequence& defaultSequence, const QString& label);
    // A plug-in command placed in a menu; a second menu entry of the same
    // command joins the existing target.
    void enrolPluginCommand(const std::string& id, QAction* action, const QString& category,
                            const std::string& defaultSequence);
    void enrolPluginWindowCommand(const std::string& id, const QString& category, const std::string& defaultSequence,
                                  const QString& label);
    void bindInstance(const std::string& id, QShortcut* shortcut, const QString& category, ShortcutScope scope,
                      const QKeySequence& defaultSequence, const QString& label);
    // Withdraws a plug-in command with all its entries.
    void withdrawPluginCommand(const std::string& id);
    // Withdraws one menu entry of a plug-in command; the command stays while
    // another entry (or its window enrolment) remains.
    void withdrawPluginCommand(const std::string& id, QAction* action);

    // While held, bindings reach the actions and shortcuts (and conflicts
    // their notice) only when the last hold is released, once for all the
    // commands that came or went meanwhile: the plug-ins' start and stop
    // enrol hundreds, and each enrolment would otherwise apply every binding
    // (and write the list of every known command to the settings).
    // The effective sequences themselves are always up to date.
    class Hold {
    public:
        explicit Hold(ShortcutRegistry* registry);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        QPointer<ShortcutRegistry> registry;
    };

    // The list of known commands goes to the settings `ms` after it changed
    // (and when the registry goes) rather than at once. A start enrols every
    // command, and on a first start each is new: the window writes no
    // settings then, which nothing the user did has changed. 0 writes at once.
    void setKnownCommandsWriteDelay(int ms);

    bool applyOverride(const std::string& id, const QString& sequence);
    void resetOne(const std::string& id);
    void resetAll();

    QString effectiveSequence(const std::string& id) const;
    bool hasOverride(const std::string& id) const;
    QString labelFor(const std::string& id) const;
    QList<Row> rows() const;
    std::vector<std::string> conflictsWith(const std::string& id, const QString& sequence) const;
    static bool isReservedSequence(const QString& sequence);
    bool hasTarget(const std::string& id) const { return targets.count(id) > 0; }
    QList<Suppression> takeNewSuppressions();

    QString exportKeymap() const;
    // Writes the keymap atomically; false with a message when the file could
    // not be written (the previous file then stays as it was).
    bool exportKeymapToFile(const QString& path, QString* error = nullptr) const;
    KeymapImportResult importKeymap(const QString& json);
    QStringList staleOverrideIds() const;
    int removeStaleOverrides();
    bool knowsAction(const QAction* action) const;
    QList<std::pair<QString, QString>> unregisteredShortcuts(const QList<QAction*>& actions) const;

    // Text from users, files or widgets in portable form; unparsable text gives "".
    static QString normalise(const QString& sequence);
    // The settings key of a command id under "shortcuts/overrides": "/", "\"
    // and "%" are escaped so that every id survives as one key.
    static QString overrideKeyFor(const std::string& id);
    static std::string idFromOverrideKey(const QString& key);

signals:
    void newSuppressions();
    void bindingChanged(const QString& id, const QString& sequence);

private:
    void registerDefault(const std::string& id, Target target, const std::string& defaultSequence,
                         ShortcutMap::Source source);
    void applyEffective(const std::string& id, Target& target);
    QList<QKeySequence> standardBindingsFor(const std::string& id, QKeySequence::StandardKey key) const;
    void applyAll();
    void collectNewSuppressions();
    // applyAll and collectNewSuppressions, now or when the last hold goes.
    void applyChanges();
    void persistOverrides();
    void persistKnownCommands();
    void writeKnownCommands();
    void afterOverridesChanged();

    QSettings& settings;
    bool knownCommandsSyncPending = false;
    bool knownCommandsWritePending = false; // the list waits for its delayed write
    int knownCommandsWriteDelayMs = 0;
    ShortcutMap map;
    std::map<std::string, Target> targets;
    std::map<std::string, QString> appliedSequences;
    std::set<Suppression> reportedSuppressions;
    QList<Suppression> pendingSuppressions;
    int holds = 0;
    bool changesHeld = false;
    bool knownCommandsHeld = false; // commands came while held; their list is written at the release
};

} // namespace ZOQ
