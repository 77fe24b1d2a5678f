/*
 * Checks ShortcutMap, which keeps each command's default sequence, scope and source beside user
 * overrides and decides which command keeps a sequence that two commands in one scope share. Tests
 * register defaults, change them through overrides set or loaded, and read the effective
 * sequences, suppressions and conflicts that result. Overrides may exist before their command
 * registers and outlive its removal.
 */
#include <QtTest>

#include "editor/TurkishLocale.h"
#include "commands/ShortcutMap.h"

using ZOQ::ShortcutMap;
using ZOQ::ShortcutScope;
using Source = ShortcutMap::Source;

class TestShortcutMap : public QObject {
    Q_OBJECT
private slots:
    void reservedSequencesWhateverTheLocale();
    void reservedSequences_data();
    void reservedSequences();
    void splitsChordsAroundTheCommaKey();
    void pendingOverrideEqualToDefaultVanishes();
    void coreBeatsPluginUntilTheUserPrefersThePlugin();
    void knownPluginBeatsNewcomerWhateverTheOrder();
    void scopesDoNotConflict();
    void emptyOverrideUnbindsAndSuppressesNothing();
    void removeKeepsOverrideForTheReturn();
    void refusedOverrideChangesNothing();
    void conflictsAndClearing();
};

void TestShortcutMap::reservedSequences_data()
{
    QTest::addColumn<QString>("sequence");
    QTest::addColumn<bool>("reserved");
    // An empty sequence means unbound and is accepted.
    QTest::newRow("empty") << "" << false;
    // Reserved: sequences without Ctrl, Alt or Meta unless they are F1 to F35 (Shift alone does
    // not count), unknown names such as F0, F36 or Hyper, a trailing '+' without a key, and
    // multi-chord sequences where any chord, like the plain A after Ctrl+K or an empty one, is
    // itself reserved.
    for (const char* text : {"A", "Shift+A", "Space", "Tab", "Escape", "Left", "Shift+Home", "F0", "F36", "Ctrl+K, A",
                             "Ctrl+", "Hyper+A", "Ctrl+Shift+", "Ctrl+K, "})
        QTest::newRow(text) << text << true;
    // "Ctrl++" names the plus key and "Ctrl+," the comma key: a comma straight after '+' belongs
    // to the chord instead of separating chords.
    for (const char* text : {"F5", "Shift+F12", "F35", "Ctrl+S", "Alt+Left", "Meta+Space", "Ctrl++", "Ctrl+K, Ctrl+C",
                             "Ctrl+,", "Ctrl+Shift+,", "Ctrl+,, Ctrl+C", "Ctrl+K, Ctrl+,"})
        QTest::newRow(text) << text << false;
}

void TestShortcutMap::reservedSequences()
{
    QFETCH(QString, sequence);
    QFETCH(bool, reserved);
    QCOMPARE(ShortcutMap::isReservedSequence(sequence.toStdString()), reserved);
}

// Key names are ASCII: a Turkish locale, whose tolower('I') is no 'i', must
// not turn "SHIFT" into a name no modifier has.
void TestShortcutMap::reservedSequencesWhateverTheLocale()
{
    // Keeps the Turkish locale active for this scope; upper-case names must still parse, while
    // "SHIFT+I" stays reserved because Shift alone is not enough.
    const ZOQ::test::TurkishLocale turkish;
    QVERIFY2(turkish.active(), "the Turkish locale could not be built with localedef");
    QCOMPARE(ShortcutMap::isReservedSequence("SHIFT+F12"), false);
    QCOMPARE(ShortcutMap::isReservedSequence("CTRL+SHIFT+I"), false);
    QCOMPARE(ShortcutMap::isReservedSequence("SHIFT+I"), true);
}

void TestShortcutMap::splitsChordsAroundTheCommaKey()
{
    // The first comma follows '+', so it is the key, and the second ends the chord; the second
    // chord may keep its leading space, hence trimmed().
    const auto chords = ShortcutMap::splitChords("Ctrl+,, Ctrl+C");
    QCOMPARE(chords.size(), std::size_t(2));
    QCOMPARE(QString::fromStdString(chords[0]), QStringLiteral("Ctrl+,"));
    QCOMPARE(QString::fromStdString(chords[1]).trimmed(), QStringLiteral("Ctrl+C"));
}

void TestShortcutMap::pendingOverrideEqualToDefaultVanishes()
{
    ShortcutMap map;
    // Loaded before any command registers, both overrides wait as pending.
    map.loadOverrides({{"core.file.saveAll", "Ctrl+Alt+S"}, {"x.y", "Ctrl+J"}});
    QCOMPARE(map.overrides().size(), std::size_t(2));
    // Registering a default equal to its waiting override removes that override entirely, leaving
    // only "x.y".
    map.setDefault("core.file.saveAll", "Ctrl+Alt+S", ShortcutScope::Window, Source::Core);
    QVERIFY(!map.hasOverride("core.file.saveAll"));
    QCOMPARE(map.overrides().size(), std::size_t(1));
    QVERIFY(map.pending().count("core.file.saveAll") == 0);
}

void TestShortcutMap::coreBeatsPluginUntilTheUserPrefersThePlugin()
{
    ShortcutMap map;
    map.setDefault("core.file.save", "Ctrl+S", ShortcutScope::Window, Source::Core);
    // Same scope and sequence: the core command keeps Ctrl+S and the plug-in one is suppressed,
    // with an empty effective sequence.
    map.setDefault("p.save", "Ctrl+S", ShortcutScope::Window, Source::Plugin);
    QVERIFY(map.isSuppressed("p.save"));
    QCOMPARE(map.suppressorOf("p.save"), std::string("core.file.save"));
    QCOMPARE(map.effective("p.save"), std::string());
    QCOMPARE(map.suppressions().size(), std::size_t(1));

    // The user's choice of the core command's sequence for a plug-in command wins.
    map.setDefault("p.other", "Ctrl+J", ShortcutScope::Window, Source::Plugin);
    // A user override onto the core command's sequence reverses the outcome, suppressing the core
    // command.
    QVERIFY(map.setOverride("p.other", "Ctrl+S"));
    QVERIFY(map.isSuppressed("core.file.save"));
    QCOMPARE(map.suppressorOf("core.file.save"), std::string("p.other"));
    QCOMPARE(map.effective("p.other"), std::string("Ctrl+S"));
}

void TestShortcutMap::knownPluginBeatsNewcomerWhateverTheOrder()
{
    ShortcutMap map;
    // A command loaded as known beats one seen for the first time, even when the newcomer
    // registers first.
    map.loadKnownCommands({"b.old"});
    map.setDefault("a.new", "Ctrl+J", ShortcutScope::Window, Source::Plugin);
    map.setDefault("b.old", "Ctrl+J", ShortcutScope::Window, Source::Plugin);
    QCOMPARE(map.suppressorOf("a.new"), std::string("b.old"));

    ShortcutMap both;
    both.loadKnownCommands({"a.one", "b.two"});
    // When both are known, the one registered first, b.two, wins.
    both.setDefault("b.two", "Ctrl+J", ShortcutScope::Window, Source::Plugin);
    both.setDefault("a.one", "Ctrl+J", ShortcutScope::Window, Source::Plugin);
    QCOMPARE(both.suppressorOf("a.one"), std::string("b.two"));
}

void TestShortcutMap::scopesDoNotConflict()
{
    ShortcutMap map;
    map.setDefault("core.edit.undo", "Ctrl+Z", ShortcutScope::Window, Source::Core);
    // Ctrl+Z in the Window and Compare scopes: no suppression, both keep it.
    map.setDefault("core.compare.undoCopy", "Ctrl+Z", ShortcutScope::Compare, Source::Core);
    QVERIFY(map.suppressions().empty());
    QCOMPARE(map.effective("core.compare.undoCopy"), std::string("Ctrl+Z"));
}

void TestShortcutMap::emptyOverrideUnbindsAndSuppressesNothing()
{
    ShortcutMap map;
    // Between two core commands on one sequence, the later registered one, b, is suppressed.
    map.setDefault("a", "Ctrl+J", ShortcutScope::Window, Source::Core);
    map.setDefault("b", "Ctrl+J", ShortcutScope::Window, Source::Core);
    QVERIFY(map.isSuppressed("b"));
    // An empty override unbinds a, so it releases Ctrl+J to b; an empty sequence conflicts with
    // nothing.
    QVERIFY(map.setOverride("a", ""));
    QCOMPARE(map.effective("a"), std::string());
    QVERIFY(!map.isSuppressed("b"));
    QCOMPARE(map.effective("b"), std::string("Ctrl+J"));
    QVERIFY(map.conflictsOf("a", "").empty());
}

void TestShortcutMap::removeKeepsOverrideForTheReturn()
{
    ShortcutMap map;
    map.setDefault("p.cmd", "Ctrl+J", ShortcutScope::Window, Source::Plugin);
    // order records registration; registering again after remove must give a larger value.
    const int firstOrder = map.find("p.cmd")->order;
    QVERIFY(map.setOverride("p.cmd", "Ctrl+Shift+J"));
    // Removing drops the command's entry but keeps the user's override for its return, which also
    // marks it known.
    map.remove("p.cmd");
    QVERIFY(!map.find("p.cmd"));
    QCOMPARE(map.overrides().at("p.cmd"), std::string("Ctrl+Shift+J"));
    map.setDefault("p.cmd", "Ctrl+J", ShortcutScope::Window, Source::Plugin);
    QVERIFY(map.find("p.cmd")->known);
    QVERIFY(map.find("p.cmd")->order > firstOrder);
    QCOMPARE(map.effective("p.cmd"), std::string("Ctrl+Shift+J"));
}

void TestShortcutMap::refusedOverrideChangesNothing()
{
    ShortcutMap map;
    map.setDefault("a", "Ctrl+J", ShortcutScope::Window, Source::Core);
    QVERIFY(map.setOverride("a", "Ctrl+K"));
    // A reserved sequence is refused and the earlier override stays; overrides for unregistered
    // commands are refused too.
    QVERIFY(!map.setOverride("a", "Shift+A"));
    QCOMPARE(map.effective("a"), std::string("Ctrl+K"));
    QVERIFY(!map.setOverride("unknown", "Ctrl+L"));
    QVERIFY(map.overrides().count("unknown") == 0);
    // Stored reserved overrides are dropped silently.
    map.loadOverrides({{"b", "Tab"}});
    QVERIFY(map.overrides().count("b") == 0);
}

void TestShortcutMap::conflictsAndClearing()
{
    ShortcutMap map;
    map.setDefault("a", "Ctrl+J", ShortcutScope::Window, Source::Core);
    map.setDefault("b", "Ctrl+J", ShortcutScope::Window, Source::Core);
    map.setDefault("c", "", ShortcutScope::Window, Source::Core);
    // Conflicts are symmetric, and c, registered without a sequence, is not listed.
    QCOMPARE(map.conflictsOf("a"), std::vector<std::string>{"b"});
    QCOMPARE(map.conflictsOf("b"), std::vector<std::string>{"a"}); // suppressed ones count
    QVERIFY(map.setOverride("a", "Ctrl+Q"));
    map.loadOverrides({{"z.pending", "Ctrl+W"}});
    // Clearing removes registered and pending overrides alike, so a returns to Ctrl+J and b is
    // suppressed again.
    map.clearAllOverrides();
    QVERIFY(map.overrides().empty());
    QVERIFY(map.isSuppressed("b"));
}

// These tests need no application object, so none is created.
QTEST_APPLESS_MAIN(TestShortcutMap)
#include "tst_shortcutmap.moc"
