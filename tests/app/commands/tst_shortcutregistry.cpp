/*
 * Tests ShortcutRegistry directly. It binds actions, QShortcut instances and plug-in commands to
 * ids, stores overrides and the known-commands list in a QSettings INI file, and imports and
 * exports JSON keymaps. init() gives every test a fresh temporary folder, and openSettings() opens
 * the store in it, so a second registry over the same file stands for a restart. Conflicts between
 * plug-in and core commands are observed through the newSuppressions signal and
 * takeNewSuppressions(). Hold objects defer applying bindings until the last hold ends. The last
 * pair of tests covers the AltGr rule for Ctrl+Alt key presses that produce text.
 */
#include <QtTest>

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QShortcut>
#include <QTemporaryDir>

#include "commands/AltGrGuard.h"
#include "commands/ShortcutRegistry.h"
#include "support/TestPaths.h"

using ZOQ::ShortcutRegistry;
using ZOQ::ShortcutScope;

namespace {

// Parses portable text, so expected values compare equal to the registry's on any platform.
QKeySequence seq(const char* text)
{
    return QKeySequence(QString::fromLatin1(text), QKeySequence::PortableText);
}

// Three core commands on Ctrl+J, Ctrl+L and Ctrl+M.
struct ThreeCommands {
    // Binds three core Window commands on distinct keys. The actions are members, so they stay
    // alive as long as the struct.
    explicit ThreeCommands(ShortcutRegistry& registry)
    {
        registry.bind("core.a", &a, "File", ShortcutScope::Window, seq("Ctrl+J"));
        registry.bind("core.b", &b, "File", ShortcutScope::Window, seq("Ctrl+L"));
        registry.bind("core.c", &c, "File", ShortcutScope::Window, seq("Ctrl+M"));
    }
    QAction a;
    QAction b;
    QAction c;
};

} // namespace

class TestShortcutRegistry : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void overrideSurvivesRestart();
    void idsWithSeparatorsSurviveRestart_data();
    void idsWithSeparatorsSurviveRestart();
    void standardKeyBindings();
    void pluginCommandSuspendedAndGivenBack();
    void heldBindingsArriveOnceWhenReleased();
    void knownCommandsWaitForTheirDelay();
    void firstRegistrationEmitsNothing();
    void storedOverrideEqualToDefaultDisappears();
    void reservedKeysAndTheCommaKey_data();
    void reservedKeysAndTheCommaKey();
    void keymapRoundTrip();
    void keymapRejectsNonKeymaps_data();
    void keymapRejectsNonKeymaps();
    void keymapCountsItsEntries();
    void importKeepsOverridesOfCommandsNotLoaded();
    void importSwappingTwoKeysRaisesNoNotice();
    void exportToFileIsAtomicAndReportsFailure();
    void staleOverridesAndWithdrawal();
    void labelsAndUnregisteredShortcuts();
    void commandInTwoMenusFiresOnceAndSurvivesWithdrawal();
    void shortcutInstancesFollowTheCommand();
    void shippedPresetsAreKeymaps();
    void altGrRule_data();
    void altGrRule();

private:
    // Each call opens a new QSettings over the same INI file in the per-test folder. Reopening it
    // after a scope ends stands for a restart.
    std::unique_ptr<QSettings> openSettings() const
    {
        return std::make_unique<QSettings>(dir->filePath("settings.ini"), QSettings::IniFormat);
    }
    // Created in init() and deleted in cleanup(), so every test starts with an empty folder and no
    // settings file.
    std::unique_ptr<QTemporaryDir> dir;
};

void TestShortcutRegistry::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

void TestShortcutRegistry::cleanup()
{
    dir.reset();
}

void TestShortcutRegistry::overrideSurvivesRestart()
{
    {
        // First session: the override is applied, and the action's shortcut changes at once.
        auto settings = openSettings();
        ShortcutRegistry registry(*settings);
        QAction action;
        registry.bind("core.file.saveAll", &action, "File", ShortcutScope::Window, seq("Ctrl+Alt+S"));
        QCOMPARE(action.shortcut(), seq("Ctrl+Alt+S"));
        QVERIFY(registry.applyOverride("core.file.saveAll", "Ctrl+Alt+Shift+S"));
        QCOMPARE(action.shortcut(), seq("Ctrl+Alt+Shift+S"));
    }
    // Second session over the same file: binding with the old default still yields the stored
    // override, and the id is on the known-commands list.
    auto settings = openSettings();
    ShortcutRegistry registry(*settings);
    QAction action;
    registry.bind("core.file.saveAll", &action, "File", ShortcutScope::Window, seq("Ctrl+Alt+S"));
    QCOMPARE(action.shortcut(), seq("Ctrl+Alt+Shift+S"));
    QVERIFY(registry.hasOverride("core.file.saveAll"));
    QVERIFY(settings->value("shortcuts/knownCommands").toStringList().contains("core.file.saveAll"));
}

void TestShortcutRegistry::idsWithSeparatorsSurviveRestart_data()
{
    QTest::addColumn<QString>("id");
    // Slash and backslash are key separators in QSettings, and the percent rows look like escapes.
    // Each id must still round-trip unchanged.
    QTest::newRow("slash") << "tools/format.run";
    QTest::newRow("backslash") << "tools\\format.run";
    QTest::newRow("percent") << "tools%2Fformat";
    QTest::newRow("mixed") << "a/b\\c%5Cd";
}

void TestShortcutRegistry::idsWithSeparatorsSurviveRestart()
{
    QFETCH(QString, id);
    const std::string cmd = id.toStdString();
    {
        auto settings = openSettings();
        ShortcutRegistry registry(*settings);
        registry.enrolPluginWindowCommand(cmd, "Tools", "Ctrl+J", "Format");
        QVERIFY(registry.applyOverride(cmd, "Ctrl+Shift+J"));
    }
    auto settings = openSettings();
    ShortcutRegistry registry(*settings);
    // After the restart and before the plug-in enrols, the stored override is listed as stale
    // under its exact id.
    QCOMPARE(registry.staleOverrideIds(), QStringList{id});
    registry.enrolPluginWindowCommand(cmd, "Tools", "Ctrl+J", "Format");
    QCOMPARE(registry.effectiveSequence(cmd), QStringLiteral("Ctrl+Shift+J"));
}

void TestShortcutRegistry::standardKeyBindings()
{
    QKeySequence::StandardKey multi = QKeySequence::UnknownKey;
    // Searches for a standard key with at least two bindings. The set of bindings depends on the
    // platform theme, so the test skips when none has two.
    for (auto key : {QKeySequence::Redo, QKeySequence::ZoomIn, QKeySequence::Delete, QKeySequence::Back,
                     QKeySequence::Forward, QKeySequence::Refresh, QKeySequence::Cut, QKeySequence::Copy,
                     QKeySequence::Paste, QKeySequence::FindNext, QKeySequence::Quit}) {
        if (QKeySequence::keyBindings(key).size() >= 2) {
            multi = key;
            break;
        }
    }
    if (multi == QKeySequence::UnknownKey)
        QSKIP("this platform theme has no standard key with two bindings");
    const QList<QKeySequence> bindings = QKeySequence::keyBindings(multi);

    auto settings = openSettings();
    ShortcutRegistry registry(*settings);
    QAction action;
    // Binding a StandardKey gives the action all of its bindings, and the effective sequence
    // reports the first one in portable text.
    registry.bind("core.std", &action, "Edit", ShortcutScope::Window, multi);
    QCOMPARE(action.shortcuts(), bindings);
    QCOMPARE(registry.effectiveSequence("core.std"), bindings.first().toString(QKeySequence::PortableText));

    // A command that holds the second binding keeps it; ours gets only the first.
    QAction other;
    registry.bind("core.other", &other, "Edit", ShortcutScope::Window, bindings.at(1));
    QList<QKeySequence> withoutSecond = bindings;
    withoutSecond.removeAt(1);
    QCOMPARE(action.shortcuts(), withoutSecond);
    QCOMPARE(other.shortcut(), bindings.at(1));

    // An override replaces the whole list of bindings with a single sequence.
    QVERIFY(registry.applyOverride("core.std", "Ctrl+Alt+F9"));
    QCOMPARE(action.shortcuts(), QList<QKeySequence>{seq("Ctrl+Alt+F9")});
}

void TestShortcutRegistry::pluginCommandSuspendedAndGivenBack()
{
    auto settings = openSettings();
    ShortcutRegistry registry(*settings);
    QSignalSpy suppressed(&registry, &ShortcutRegistry::newSuppressions);
    QSignalSpy changed(&registry, &ShortcutRegistry::bindingChanged);
    QAction core;
    QAction plugin;
    registry.bind("core.x", &core, "File", ShortcutScope::Window, seq("Ctrl+K"));
    // The plug-in asks for Ctrl+K, which core.x holds. The plug-in gets no key, and one
    // suppression pair is queued and signalled, the plug-in id first and the core id second.
    registry.enrolPluginCommand("p.x", &plugin, "Tools", "Ctrl+K");
    QVERIFY(plugin.shortcut().isEmpty());
    QCOMPARE(registry.effectiveSequence("p.x"), QString());
    QCOMPARE(suppressed.count(), 1);
    const auto pairs = registry.takeNewSuppressions();
    QCOMPARE(pairs.size(), 1);
    QCOMPARE(pairs.first(), (std::pair<std::string, std::string>("p.x", "core.x")));
    // takeNewSuppressions() empties the queue, so a second call returns nothing.
    QVERIFY(registry.takeNewSuppressions().isEmpty());

    // Moving core.x away frees Ctrl+K, and the plug-in gets its key back. bindingChanged fires
    // twice: for core.x first, then for p.x with its sequence.
    QVERIFY(registry.applyOverride("core.x", "Ctrl+Alt+K"));
    QCOMPARE(plugin.shortcut(), seq("Ctrl+K"));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("core.x"));
    QCOMPARE(changed.at(1).at(0).toString(), QStringLiteral("p.x"));
    QCOMPARE(changed.at(1).at(1).toString(), QStringLiteral("Ctrl+K"));

    // The conflict coming back is reported again.
    registry.resetOne("core.x");
    QCOMPARE(registry.takeNewSuppressions().size(), 1);
}

// What the window does while the plug-ins start: the commands come, and their
// keys and conflicts arrive together once the last hold goes.
void TestShortcutRegistry::heldBindingsArriveOnceWhenReleased()
{
    auto settings = openSettings();
    ShortcutRegistry registry(*settings);
    QSignalSpy suppressed(&registry, &ShortcutRegistry::newSuppressions);
    QAction core;
    QAction first;
    QAction second;
    QAction gone;
    registry.bind("core.x", &core, "File", ShortcutScope::Window, seq("Ctrl+K"));
    {
        // Holds nest. The enrolments are recorded at once, but setting the actions' keys,
        // suppressions and the known-commands write all wait until the outer hold ends.
        const ShortcutRegistry::Hold outer(&registry);
        {
            const ShortcutRegistry::Hold inner(&registry);
            registry.enrolPluginCommand("p.one", &first, "Tools", "Ctrl+J");
            registry.enrolPluginCommand("p.clash", &second, "Tools", "Ctrl+K");
            registry.enrolPluginCommand("p.gone", &gone, "Tools", "Ctrl+G");
        }
        // Known at once, applied later; the settings' list of known commands
        // is written once, at the release.
        QCOMPARE(registry.effectiveSequence("p.one"), QStringLiteral("Ctrl+J"));
        QVERIFY(first.shortcut().isEmpty());
        QCOMPARE(suppressed.count(), 0);
        QVERIFY(!settings->value("shortcuts/knownCommands").toStringList().contains("p.one"));
        // A command withdrawn during a hold is forgotten at once, so its binding is never applied
        // at the release.
        registry.withdrawPluginCommand("p.gone");
        QVERIFY(!registry.hasTarget("p.gone"));
    }
    const QStringList known = settings->value("shortcuts/knownCommands").toStringList();
    for (const char* id : {"core.x", "p.one", "p.clash"})
        QVERIFY2(known.contains(QLatin1String(id)), id);
    // At the release the held bindings apply. p.one gets Ctrl+J, p.clash loses to core.x, and one
    // suppression is signalled.
    QCOMPARE(first.shortcut(), seq("Ctrl+J"));
    QVERIFY(second.shortcut().isEmpty());
    QCOMPARE(core.shortcut(), seq("Ctrl+K"));
    QCOMPARE(suppressed.count(), 1);
    QCOMPARE(registry.takeNewSuppressions().size(), 1);

    // Unheld, each change applies at once again.
    registry.enrolPluginCommand("p.later", &gone, "Tools", "Ctrl+L");
    QCOMPARE(gone.shortcut(), seq("Ctrl+L"));
    QVERIFY(settings->value("shortcuts/knownCommands").toStringList().contains("p.later"));
    // A hold with nothing held applies nothing.
    {
        const ShortcutRegistry::Hold idle(&registry);
    }
    QCOMPARE(suppressed.count(), 1);
}

// The window's start: the list of known commands is written neither to the
// store nor to its file until the delay has passed, then once; a registry that
// goes before that writes it on its way.
void TestShortcutRegistry::knownCommandsWaitForTheirDelay()
{
    const QString file = dir->filePath("settings.ini");
    {
        auto settings = openSettings();
        ShortcutRegistry registry(*settings);
        // With a 200 ms delay, writing the known-commands list is put off past the hold's release,
        // although the bindings apply at once.
        registry.setKnownCommandsWriteDelay(200);
        QAction core;
        QAction plugin;
        registry.bind("core.x", &core, "File", ShortcutScope::Window, seq("Ctrl+K"));
        {
            const ShortcutRegistry::Hold held(&registry);
            registry.enrolPluginCommand("p.one", &plugin, "Tools", "Ctrl+J");
        }
        QCOMPARE(core.shortcut(), seq("Ctrl+K"));
        QCOMPARE(plugin.shortcut(), seq("Ctrl+J"));
        // At 50 ms neither the store nor the file holds the key. QTRY_VERIFY then polls until both
        // appear.
        QTest::qWait(50);
        QVERIFY(!settings->contains("shortcuts/knownCommands"));
        QVERIFY(!QFile::exists(file));
        QTRY_VERIFY(settings->contains("shortcuts/knownCommands"));
        QTRY_VERIFY(QFile::exists(file));
        QCOMPARE(QSettings(file, QSettings::IniFormat).value("shortcuts/knownCommands").toStringList(),
                 QStringList({"core.x", "p.one"}));

        QAction later;
        // After the first write, a new enrolment is not written at once either. Destroying the
        // registry at the end of the scope writes it.
        registry.enrolPluginCommand("p.later", &later, "Tools", "Ctrl+L");
        QVERIFY(!settings->value("shortcuts/knownCommands").toStringList().contains("p.later"));
    }
    // The stored list is sorted, so p.later comes before p.one.
    QCOMPARE(QSettings(file, QSettings::IniFormat).value("shortcuts/knownCommands").toStringList(),
             QStringList({"core.x", "p.later", "p.one"}));
}

void TestShortcutRegistry::firstRegistrationEmitsNothing()
{
    auto settings = openSettings();
    ShortcutRegistry registry(*settings);
    QSignalSpy changed(&registry, &ShortcutRegistry::bindingChanged);
    QAction a;
    // Neither the first bind nor a plug-in window command's enrolment counts as a change, so
    // bindingChanged never fires.
    registry.bind("core.a", &a, "File", ShortcutScope::Window, seq("Ctrl+J"));
    registry.enrolPluginWindowCommand("p.b", "Tools", "Ctrl+L", "B");
    QCOMPARE(changed.count(), 0);
}

void TestShortcutRegistry::storedOverrideEqualToDefaultDisappears()
{
    {
        auto settings = openSettings();
        // Written before any registry exists. core.a's value equals its default, and core.b's
        // value is Tab.
        settings->setValue("shortcuts/overrides/core.a", "Ctrl+J");
        settings->setValue("shortcuts/overrides/core.b", "Tab");
    }
    auto settings = openSettings();
    ShortcutRegistry registry(*settings);
    QAction a;
    QAction b;
    registry.bind("core.a", &a, "File", ShortcutScope::Window, seq("Ctrl+J"));
    registry.bind("core.b", &b, "File", ShortcutScope::Window, seq("Ctrl+B"));
    // core.a's redundant override is ignored, and Tab is not applied to core.b, so it keeps
    // Ctrl+B.
    QVERIFY(!registry.hasOverride("core.a"));
    QCOMPARE(b.shortcut(), seq("Ctrl+B"));
    QVERIFY(settings->contains("shortcuts/overrides/core.a")); // until the next change
    // The next change rewrites the stored overrides, which drops both the redundant entry and
    // core.b's entry.
    registry.resetOne("core.b");
    QVERIFY(!settings->contains("shortcuts/overrides/core.a"));
    QVERIFY(!settings->contains("shortcuts/overrides/core.b"));
}

void TestShortcutRegistry::reservedKeysAndTheCommaKey_data()
{
    QTest::addColumn<QString>("sequence");
    QTest::addColumn<bool>("reserved");
    // A comma inside a modified chord is a real key, not the separator.
    QTest::newRow("preferences") << "Ctrl+," << false;
    QTest::newRow("comma then key") << "Ctrl+,, Ctrl+C" << false;
    QTest::newRow("key then comma") << "Ctrl+K, Ctrl+," << false;
    QTest::newRow("shift letter") << "Shift+A" << true;
    // An unmodified comma types text, so it is reserved like Shift+A.
    QTest::newRow("plain comma") << "," << true;
    // A single chord that types text makes the whole sequence reserved.
    QTest::newRow("second chord plain") << "Ctrl+K, A" << true;
    QTest::newRow("function key") << "F5" << false;
    // Text that does not parse is not treated as reserved.
    QTest::newRow("unparsable") << "Hyper+Banana" << false;
}

void TestShortcutRegistry::reservedKeysAndTheCommaKey()
{
    QFETCH(QString, sequence);
    QFETCH(bool, reserved);
    QCOMPARE(ShortcutRegistry::isReservedSequence(sequence), reserved);
    // Only rows starting with Ctrl+ are also tried as overrides. There, acceptance must be the
    // opposite of being reserved.
    if (sequence.startsWith("Ctrl+")) {
        auto settings = openSettings();
        ShortcutRegistry registry(*settings);
        QAction action;
        registry.bind("core.edit.preferences", &action, "Edit", ShortcutScope::Window, seq("Ctrl+P"));
        QCOMPARE(registry.applyOverride("core.edit.preferences", sequence), !reserved);
    }
}

void TestShortcutRegistry::keymapRoundTrip()
{
    auto settings = openSettings();
    ShortcutRegistry registry(*settings);
    ThreeCommands commands(registry);
    QAction& a = commands.a;
    QAction& b = commands.b;
    QAction& c = commands.c;
    QVERIFY(registry.applyOverride("core.a", "Ctrl+Shift+J"));
    // An empty override unbinds the command and still counts as an override, so the export holds
    // two entries.
    QVERIFY(registry.applyOverride("core.b", ""));
    const QString exported = registry.exportKeymap();
    const QJsonObject root = QJsonDocument::fromJson(exported.toUtf8()).object();
    QCOMPARE(root.value("version").toInt(), 1);
    QCOMPARE(root.value("overrides").toObject().size(), 2);

    // core.c's later override is not in the keymap, so the import clears it and c returns to its
    // default.
    registry.resetAll();
    QVERIFY(registry.applyOverride("core.c", "Ctrl+Shift+M"));
    const auto result = registry.importKeymap(exported);
    QVERIFY(result.ok);
    QCOMPARE(result.applied, 2);
    QCOMPARE(result.invalid, 0);
    QCOMPARE(result.unknownCommands, 0);
    QCOMPARE(a.shortcut(), seq("Ctrl+Shift+J"));
    QVERIFY(b.shortcut().isEmpty());
    QCOMPARE(c.shortcut(), seq("Ctrl+M")); // replaced, not merged
    // Exporting again gives identical text for the same overrides.
    QCOMPARE(registry.exportKeymap(), exported);
}

void TestShortcutRegistry::keymapRejectsNonKeymaps_data()
{
    QTest::addColumn<QString>("json");
    // Only an object root with a numeric version of 1 and an object of overrides is accepted.
    QTest::newRow("version 2") << R"({"version": 2, "overrides": {}})";
    QTest::newRow("no version") << R"({"overrides": {}})";
    QTest::newRow("text version") << R"({"version": "1", "overrides": {}})";
    QTest::newRow("array overrides") << R"({"version": 1, "overrides": []})";
    QTest::newRow("array root") << R"([1, 2])";
    QTest::newRow("garbage") << "not json at all";
}

void TestShortcutRegistry::keymapRejectsNonKeymaps()
{
    QFETCH(QString, json);
    auto settings = openSettings();
    ShortcutRegistry registry(*settings);
    QAction a;
    registry.bind("core.a", &a, "File", ShortcutScope::Window, seq("Ctrl+J"));
    QVERIFY(registry.applyOverride("core.a", "Ctrl+Shift+J"));
    // A rejected import reports zero counts and leaves the existing override in place.
    const auto result = registry.importKeymap(json);
    QVERIFY(!result.ok);
    QCOMPARE(result.applied + result.invalid + result.unknownCommands, 0);
    QCOMPARE(a.shortcut(), seq("Ctrl+Shift+J"));
}

void TestShortcutRegistry::keymapCountsItsEntries()
{
    auto settings = openSettings();
    ShortcutRegistry registry(*settings);
    ThreeCommands commands(registry);
    QAction& a = commands.a;
    QAction& b = commands.b;
    QAction& c = commands.c;
    QVERIFY(registry.applyOverride("core.c", "Ctrl+Shift+M"));

    // An empty overrides object is valid and clears every override.
    const auto cleared = registry.importKeymap(R"({"version": 1, "overrides": {}})");
    QVERIFY(cleared.ok);
    QCOMPARE(cleared.applied + cleared.invalid + cleared.unknownCommands, 0);
    QVERIFY(!registry.hasOverride("core.c"));

    // Shift+A is reserved and 5 is not a string, so two entries are invalid. Alt+F4 applies, and
    // gone.cmd matches no command, so it counts as unknown.
    const auto result = registry.importKeymap(
        R"({"version": 1, "overrides": {"core.a": "Shift+A", "core.b": 5, "core.c": "Alt+F4", "gone.cmd": "Ctrl+G"}})");
    QVERIFY(result.ok);
    QCOMPARE(result.invalid, 2);
    QCOMPARE(result.applied, 1);
    QCOMPARE(result.unknownCommands, 1);
    QCOMPARE(c.shortcut(), seq("Alt+F4"));
    QCOMPARE(a.shortcut(), seq("Ctrl+J"));
    QCOMPARE(b.shortcut(), seq("Ctrl+L")); // a number is no sequence
}

void TestShortcutRegistry::importKeepsOverridesOfCommandsNotLoaded()
{
    {
        auto settings = openSettings();
        // An override stored for a plug-in command that is not loaded.
        settings->setValue("shortcuts/overrides/disabled.plugin.cmd", "Ctrl+Alt+D");
    }
    auto settings = openSettings();
    ShortcutRegistry registry(*settings);
    QAction a;
    registry.bind("core.a", &a, "File", ShortcutScope::Window, seq("Ctrl+J"));
    // The import keeps the stored override of the unloaded command and adds the unknown one. Both
    // are reported as pending and listed as stale.
    const auto result = registry.importKeymap(
        R"({"version": 1, "overrides": {"core.a": "Ctrl+Shift+J", "other.plugin.cmd": "Ctrl+Alt+O"}})");
    QVERIFY(result.ok);
    QCOMPARE(result.applied, 1);
    QCOMPARE(result.unknownCommands, 1);
    QCOMPARE(result.pendingIds, (QStringList{"disabled.plugin.cmd", "other.plugin.cmd"}));
    QCOMPARE(registry.staleOverrideIds(), (QStringList{"disabled.plugin.cmd", "other.plugin.cmd"}));

    // Both come back with their plug-ins, also after a restart.
    ShortcutRegistry later(*settings);
    later.enrolPluginWindowCommand("disabled.plugin.cmd", "Tools", "", "D");
    later.enrolPluginWindowCommand("other.plugin.cmd", "Tools", "", "O");
    QCOMPARE(later.effectiveSequence("disabled.plugin.cmd"), QStringLiteral("Ctrl+Alt+D"));
    QCOMPARE(later.effectiveSequence("other.plugin.cmd"), QStringLiteral("Ctrl+Alt+O"));
}

void TestShortcutRegistry::importSwappingTwoKeysRaisesNoNotice()
{
    auto settings = openSettings();
    ShortcutRegistry registry(*settings);
    QAction a;
    QAction b;
    registry.bind("core.a", &a, "File", ShortcutScope::Window, seq("Ctrl+J"));
    registry.bind("core.b", &b, "File", ShortcutScope::Window, seq("Ctrl+L"));
    // Each new key is the other command's current key. The import applies them together, so no
    // suppression is queued.
    const auto result = registry.importKeymap(
        R"({"version": 1, "overrides": {"core.a": "Ctrl+L", "core.b": "Ctrl+J"}})");
    QCOMPARE(result.applied, 2);
    QCOMPARE(a.shortcut(), seq("Ctrl+L"));
    QCOMPARE(b.shortcut(), seq("Ctrl+J"));
    QVERIFY(registry.takeNewSuppressions().isEmpty());
}

void TestShortcutRegistry::exportToFileIsAtomicAndReportsFailure()
{
    auto settings = openSettings();
    ShortcutRegistry registry(*settings);
    QAction a;
    registry.bind("core.a", &a, "File", ShortcutScope::Window, seq("Ctrl+J"));
    QVERIFY(registry.applyOverride("core.a", "Ctrl+Shift+J"));

    const QString path = dir->filePath("keymap.json");
    QString error;
    QVERIFY(registry.exportKeymapToFile(path, &error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The written file holds exactly the text that exportKeymap() returns.
    QCOMPARE(QString::fromUtf8(file.readAll()), registry.exportKeymap());
    file.close();

    // Missing parent folders are not created, so the call fails and fills in the error.
    QVERIFY(!registry.exportKeymapToFile(dir->filePath("missing/folder/keymap.json"), &error));
    QVERIFY(!error.isEmpty());

    // A folder in place of the file: the write fails and nothing is left half-written.
    const QString blocked = dir->filePath("blocked.json");
    QVERIFY(QDir().mkpath(blocked));
    error.clear();
    QVERIFY(!registry.exportKeymapToFile(blocked, &error));
    QVERIFY(!error.isEmpty());
    // The blocking folder is left as it was.
    QVERIFY(QFileInfo(blocked).isDir());
}

void TestShortcutRegistry::staleOverridesAndWithdrawal()
{
    auto settings = openSettings();
    ShortcutRegistry registry(*settings);
    QAction action;
    registry.enrolPluginCommand("p.cmd", &action, "Tools", "Ctrl+J");
    QVERIFY(registry.applyOverride("p.cmd", "Ctrl+Shift+J"));
    QVERIFY(registry.staleOverrideIds().isEmpty());
    // Withdrawing the plug-in command removes its target but keeps the stored override, which is
    // now stale.
    registry.withdrawPluginCommand("p.cmd");
    QVERIFY(!registry.hasTarget("p.cmd"));
    QCOMPARE(registry.staleOverrideIds(), QStringList{"p.cmd"});
    QCOMPARE(settings->value("shortcuts/overrides/p.cmd").toString(), QStringLiteral("Ctrl+Shift+J"));
    // Core commands are never withdrawn.
    QAction core;
    registry.bind("core.a", &core, "File", ShortcutScope::Window, seq("Ctrl+L"));
    registry.withdrawPluginCommand("core.a");
    QVERIFY(registry.hasTarget("core.a"));

    // Returns how many stale overrides were deleted, here one, and removes it from the settings.
    QCOMPARE(registry.removeStaleOverrides(), 1);
    QVERIFY(registry.staleOverrideIds().isEmpty());
    QVERIFY(!settings->contains("shortcuts/overrides/p.cmd"));
}

void TestShortcutRegistry::labelsAndUnregisteredShortcuts()
{
    auto settings = openSettings();
    ShortcutRegistry registry(*settings);
    QMenu menu;
    QAction* open = menu.addAction("&Open...");
    registry.bind("core.file.open", open, "File", ShortcutScope::Window, QKeySequence::Open);
    // The label drops the mnemonic ampersand and the ellipsis. A plug-in window command uses the
    // label given at enrolment, and an unknown id yields an empty string.
    QCOMPARE(registry.labelFor("core.file.open"), QStringLiteral("Open"));
    registry.enrolPluginWindowCommand("p.win", "Tools", "", "Window Thing");
    QCOMPARE(registry.labelFor("p.win"), QStringLiteral("Window Thing"));
    QCOMPARE(registry.labelFor("nothing"), QString());

    QMenu* sub = menu.addMenu("Sub");
    QAction* stray = sub->addAction("Stray");
    stray->setShortcut(seq("Ctrl+F7"));
    QAction* local = sub->addAction("Local");
    local->setShortcut(seq("Escape"));
    local->setShortcutContext(Qt::WidgetShortcut);
    // Submenus are searched too. Stray is reported with its portable key and label. Local, a
    // widget-scoped shortcut, and the registered Open action are not reported.
    const auto found = registry.unregisteredShortcuts(menu.actions());
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first().first, QStringLiteral("Ctrl+F7"));
    QCOMPARE(found.first().second, QStringLiteral("Stray"));
    QVERIFY(registry.knowsAction(open));
    QVERIFY(!registry.knowsAction(stray));
}

void TestShortcutRegistry::commandInTwoMenusFiresOnceAndSurvivesWithdrawal()
{
    auto settings = openSettings();
    ShortcutRegistry registry(*settings);
    QMainWindow window;
    auto* editor = new QWidget(&window);
    editor->setFocusPolicy(Qt::StrongFocus);
    window.setCentralWidget(editor);
    QMenu* first = window.menuBar()->addMenu("First");
    QMenu* second = window.menuBar()->addMenu("Second");
    QAction* a = first->addAction("Run");
    QAction* b = second->addAction("Run");
    int runs = 0;
    for (QAction* action : {a, b}) {
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, [&runs] { ++runs; });
    }
    // Enrolling the same id with a second action adds it to one command. There is one row, no
    // conflict with itself, and both menus show the key.
    registry.enrolPluginCommand("p.run", a, "Tools", "Ctrl+Alt+R");
    registry.enrolPluginCommand("p.run", b, "Tools", "Ctrl+Alt+R");
    QCOMPARE(registry.rows().size(), 1);
    QVERIFY(registry.takeNewSuppressions().isEmpty());
    QCOMPARE(b->shortcut(), seq("Ctrl+Alt+R")); // shown in both menus

    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    editor->setFocus();
    // One key press runs the command exactly once, even though both actions carry the key.
    QTest::keyClick(editor, Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(runs, 1);

    // Withdrawing one action keeps the command while another action remains, and the key still
    // works.
    registry.withdrawPluginCommand("p.run", a);
    delete a;
    QVERIFY(registry.hasTarget("p.run"));
    QTest::keyClick(editor, Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(runs, 2);

    // Withdrawing the last action removes the command.
    registry.withdrawPluginCommand("p.run", b);
    QVERIFY(!registry.hasTarget("p.run"));
}

void TestShortcutRegistry::shortcutInstancesFollowTheCommand()
{
    auto settings = openSettings();
    ShortcutRegistry registry(*settings);
    QWidget left;
    QWidget right;
    auto* one = new QShortcut(&left);
    auto* two = new QShortcut(&right);
    // Ties two QShortcut objects, one on each widget, to one command id.
    registry.bindInstance("core.compare.nextDifference", one, "Compare", ShortcutScope::Compare, seq("Alt+Down"),
                          "Next Difference");
    registry.bindInstance("core.compare.nextDifference", two, "Compare", ShortcutScope::Compare, seq("Alt+Down"),
                          "Next Difference");
    QCOMPARE(two->key(), seq("Alt+Down"));
    // An empty override clears the key of every instance and disables them.
    QVERIFY(registry.applyOverride("core.compare.nextDifference", ""));
    QVERIFY(one->key().isEmpty());
    QVERIFY(!one->isEnabled());
    QVERIFY(!two->isEnabled());
    delete one;
    // After one instance is deleted, later changes still reach the remaining one and enable it
    // again.
    QVERIFY(registry.applyOverride("core.compare.nextDifference", "Alt+Shift+Down"));
    QCOMPARE(two->key(), seq("Alt+Shift+Down"));
    QVERIFY(two->isEnabled());
    QCOMPARE(registry.labelFor("core.compare.nextDifference"), QStringLiteral("Next Difference"));
}

void TestShortcutRegistry::shippedPresetsAreKeymaps()
{
    // Checks every shipped keymap file against a registry that has a command for each of its ids.
    const QDir folder(zoqtest::sourcePath("/resources/keymaps"));
    const QFileInfoList presets = folder.entryInfoList({"*.json"}, QDir::Files, QDir::Name);
    QVERIFY(!presets.isEmpty());
    for (const QFileInfo& preset : presets) {
        QFile file(preset.absoluteFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        auto settings = openSettings();
        ShortcutRegistry registry(*settings);
        std::vector<std::unique_ptr<QAction>> actions;
        const QJsonObject overrides = QJsonDocument::fromJson(text.toUtf8()).object().value("overrides").toObject();
        for (const QString& id : overrides.keys()) {
            // Presets may only override core commands.
            QVERIFY2(id.startsWith("core."), qPrintable(id));
            actions.push_back(std::make_unique<QAction>());
            // Each command gets a distinct default so that the defaults never clash. The first
            // gets Ctrl+Alt+Shift+F2, since size() is already 1 after push_back, the second F3,
            // and so on.
            registry.bind(id.toStdString(), actions.back().get(), "File", ShortcutScope::Window,
                          QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key(Qt::Key_F1 + actions.size())));
        }
        const auto result = registry.importKeymap(text);
        QVERIFY2(result.ok, qPrintable(preset.fileName()));
        // Every entry must apply, with none invalid or unknown.
        QCOMPARE(result.applied, int(overrides.size()));
        QCOMPARE(result.invalid + result.unknownCommands, 0);
    }
}

void TestShortcutRegistry::altGrRule_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("rightAlt");
    QTest::addColumn<bool>("pass");
    const int ctrlAlt = int(Qt::ControlModifier | Qt::AltModifier);
    // Ctrl+Alt with right Alt up is a real shortcut, not AltGr.
    QTest::newRow("right alt up") << ctrlAlt << "@" << false << false;
    // Right Alt down with printable text is an AltGr character, so it passes through, with or
    // without Shift.
    QTest::newRow("altgr char") << ctrlAlt << "@" << true << true;
    QTest::newRow("with shift") << (ctrlAlt | int(Qt::ShiftModifier)) << "{" << true << true;
    // Adding Meta, having no text or a control character, or using Ctrl alone each fail the rule.
    QTest::newRow("with meta") << (ctrlAlt | int(Qt::MetaModifier)) << "@" << true << false;
    QTest::newRow("no text") << ctrlAlt << "" << true << false;
    QTest::newRow("control char") << ctrlAlt << "\x01" << true << false;
    QTest::newRow("ctrl only") << int(Qt::ControlModifier) << "@" << true << false;
}

void TestShortcutRegistry::altGrRule()
{
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(bool, rightAlt);
    QFETCH(bool, pass);
    QCOMPARE(ZOQ::AltGrGuard::shouldPassThrough(Qt::KeyboardModifiers(modifiers), text, rightAlt), pass);
    // The test checks that right Alt is not reported as held.
    QVERIFY(!ZOQ::AltGrGuard::rightAltIsDown());
    ZOQ::AltGrGuard guard;
    // Installing twice is allowed and leaves the guard installed.
    guard.install();
    guard.install();
    QVERIFY(guard.isInstalled());
}

QTEST_MAIN(TestShortcutRegistry)
#include "tst_shortcutregistry.moc"
