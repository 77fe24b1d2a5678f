// Crash triage, the safe-mode bookkeeping and the pre-crash record.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>
#include <string>
#include <vector>

#include "crash/CrashTriage.h"
#include "crash/LastGoodConfig.h"
#include "crash/PreCrashRecord.h"
#include "crash/SafeModeController.h"
#include "plugin/ILogger.h"
#include "pluginhost/InMemorySettings.h"

using namespace ZOQ;
using triage::Action;
using triage::Reason;

// Registering these types lets QTest data columns hold a TriageInput and an Action, which
// decide_data needs for addColumn and decide needs for QFETCH.
Q_DECLARE_METATYPE(triage::TriageInput)
Q_DECLARE_METATYPE(triage::Action)

namespace {

// Keeps every logged message in arrival order and ignores the level, so
// brokenCrashRecordsAreIgnored can count the lines and search their text.
struct CapturingLogger : plugin::ILogger {
    std::vector<std::string> lines;
    void log(plugin::LogLevel, std::string_view message) override { lines.emplace_back(message); }
};

// Fills a PluginState in the order id, version, module, enabled; when the last two arguments are
// left out, the module is empty and the plug-in counts as enabled.
triage::PluginState state(const char* id, const char* version, const char* module = "", bool enabled = true)
{
    return {id, version, module, enabled};
}

// Truncate replaces earlier content, which preCrashReading relies on when it writes "not json"
// over a valid file; a failed open stops only this helper, and the calling test goes on.
void writeFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// Builds a last-crash.json text: schema 1, the given timestamp and uptime, and one stack frame in
// stackModule; preCrashPlugins is spliced into the loadedPlugins array as is, so "" gives an empty
// list. Later tests edit the text by exact substrings such as "\"schema\": 1" and
// "\"uptimeSeconds\": 5", so those spellings must stay.
QByteArray crashRecord(const char* ts, int uptime, const char* stackModule, const char* preCrashPlugins)
{
    return QByteArray("{\n\t\"schema\": 1,\n\t\"ts\": \"") + ts
           + "\",\n\t\"uptimeSeconds\": " + QByteArray::number(uptime)
           + ",\n\t\"signal\": { \"kind\": \"POSIX\", \"code\": 11, \"name\": \"SIGSEGV\", \"address\": \"0x0\" },"
             "\n\t\"stack\": [\n\t\t{ \"address\": \"0x1\", \"module\": \""
           + stackModule + "\", \"moduleBase\": \"0x0\" }\n\t],\n\t\"preCrash\": {\"loadedPlugins\": ["
           + preCrashPlugins + "]}\n}\n";
}

} // namespace

// QtTest runs these private slots in declaration order, and each *_data slot supplies the rows for
// the slot with the same name minus the suffix.
class TestSafeMode : public QObject {
    Q_OBJECT

private slots:
    void decide_data();
    void decide();
    void reasonKeys();
    void lastGoodRoundTrip();
    void lastGoodTolerance_data();
    void lastGoodTolerance();
    void preCrashJson();
    void preCrashReading();
    void controllerLifecycle();
    void handledCrashIsNotTriagedAgain();
    void crashInStackAcrossFiles();
    void uptimeBeyondAnyIntegerIsUnknown_data();
    void uptimeBeyondAnyIntegerIsUnknown();
    void brokenCrashRecordsAreIgnored_data();
    void brokenCrashRecordsAreIgnored();
};

// Rows reuse one TriageInput: "in = {}" starts over, and the other rows change only some fields of
// the row before, so moving a row changes the input it sees.
void TestSafeMode::decide_data()
{
    QTest::addColumn<triage::TriageInput>("input");
    QTest::addColumn<Action>("action");
    // Each expected culprit is written as "id:reasonKey", in the order decide returns the
    // culprits.
    QTest::addColumn<QStringList>("culprits"); // "id:reason"

    const std::vector<safemode::LastGoodEntry> good = {{"a", "1"}, {"b", "1"}};
    triage::TriageInput in;

    // A default input has no crash, no marker and no streak, so nothing is done.
    QTest::newRow("nothing happened") << in << Action::None << QStringList();

    in = {};
    in.crashReported = true;
    in.crashStreak = 1;
    in.uptime = 500;
    in.crashModules = {"LIBB.so"};
    // The stack names "LIBB.so" and still matches b's "libb.so", so the match ignores case; c
    // loads the same module, but it is disabled and is not blamed.
    in.plugins = {state("a", "1", "liba.so"), state("b", "1", "libb.so"), state("c", "1", "libb.so", false)};
    QTest::newRow("crash stack, case-blind, disabled never blamed")
        << in << Action::DisableCulprits << QStringList{"b:inCrashStack"};

    in = {};
    in.crashReported = true;
    in.crashStreak = 1;
    // With last good {a@1, b@1}, only b runs a different version (2), so b alone is blamed for
    // this 59-second crash.
    in.uptime = 59;
    in.plugins = {state("a", "1"), state("b", "2")};
    in.lastGoodKnown = true;
    in.lastGood = good;
    QTest::newRow("early crash, changed version")
        << in << Action::DisableCulprits << QStringList{"b:changedSinceLastGood"};

    // Raising the uptime from 59 to 60 drops the blame, so 60 seconds is the first uptime that no
    // longer counts as an early crash.
    in.uptime = 60;
    QTest::newRow("crash at 60 s, no marker") << in << Action::None << QStringList();

    // A start-up marker that is still pending makes the same 60-second crash count again.
    in.startupPending = true;
    QTest::newRow("crash at 60 s with marker")
        << in << Action::DisableCulprits << QStringList{"b:changedSinceLastGood"};

    in = {};
    in.startupPending = true;
    in.crashStreak = 1;
    in.plugins = {state("a", "1"), state("x", "1")};
    // A single pending start (streak 1) with no crash record triggers nothing yet.
    QTest::newRow("first pending start") << in << Action::None << QStringList();

    in.crashStreak = 2;
    in.lastGoodKnown = true;
    in.lastGood = good;
    // At streak 2 with a known last good set, x is the one enabled plug-in missing from {a, b}; it
    // is blamed as safeMode, and a, which matches, is not.
    QTest::newRow("second: restore last good") << in << Action::RestoreLastGood << QStringList{"x:safeMode"};

    in.plugins = {state("a", "1"), state("b", "1")};
    // When the enabled set equals the last good set exactly, restoring it would change nothing, so
    // the action is None.
    QTest::newRow("second, nothing changed") << in << Action::None << QStringList();

    in.lastGoodKnown = false;
    // Without a known last good set, streak 2 disables every enabled plug-in, listed in input
    // order.
    QTest::newRow("second, no last good: all") << in << Action::DisableAll << QStringList{"a:safeMode", "b:safeMode"};

    in.lastGoodKnown = true;
    in.crashStreak = 3;
    in.plugins = {state("a", "1"), state("b", "1", "", false)};
    // At streak 3, all enabled plug-ins are disabled even though a last good set is known; b is
    // already disabled and is not listed.
    QTest::newRow("third: all enabled") << in << Action::DisableAll << QStringList{"a:safeMode"};

    in.plugins = {state("a", "1", "", false)};
    // With no enabled plug-in left, even a streak produces no action.
    QTest::newRow("streak but nothing enabled") << in << Action::None << QStringList();
}

// Actions are compared as ints, and the culprits are flattened to "id:reason" strings, so both
// their order and their reasons must match the row.
void TestSafeMode::decide()
{
    QFETCH(triage::TriageInput, input);
    QFETCH(Action, action);
    QFETCH(QStringList, culprits);
    const triage::TriageDecision decision = triage::decide(input);
    QCOMPARE(int(decision.action), int(action));
    QStringList got;
    for (const auto& c : decision.culprits)
        got << QString::fromStdString(c.id + ":" + std::string(triage::reasonKey(c.reason)));
    QCOMPARE(got, culprits);
}

void TestSafeMode::reasonKeys()
{
    QCOMPARE(triage::reasonKey(Reason::inCrashStack), std::string_view("inCrashStack"));
    QCOMPARE(triage::reasonKey(Reason::changedSinceLastGood), std::string_view("changedSinceLastGood"));
    // 7 is not one of the two reasons named above, and it falls back to the "safeMode" key.
    QCOMPARE(triage::reasonKey(static_cast<Reason>(7)), std::string_view("safeMode"));
}

void TestSafeMode::lastGoodRoundTrip()
{
    // The second entry holds a quote, a backslash, a newline and the control byte 0x01, and all of
    // them must survive encoding and decoding.
    const std::vector<safemode::LastGoodEntry> entries = {{"org.zoq.lines", "1.0.1"}, {"q\"uo\\te", "v\n\x01"}};
    const std::string text = safemode::encodeLastGood(entries);
    QCOMPARE(QByteArray::fromStdString(safemode::encodeLastGood({})), QByteArray("[]"));
    QCOMPARE(QByteArray::fromStdString(safemode::encodeLastGood({entries[0]})),
             QByteArray("[{ \"id\": \"org.zoq.lines\", \"version\": \"1.0.1\" }]"));
    const auto decoded = safemode::decodeLastGood(text);
    QCOMPARE(decoded.size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        QCOMPARE(decoded[i].id, entries[i].id);
        QCOMPARE(decoded[i].version, entries[i].version);
    }
}

// The rows show a lenient decoder: an object without an id is dropped, a missing version reads as
// empty, an unfinished trailing object is dropped, non-string values are skipped, a brace inside a
// string does not close the object, and a bare object with no array around it still counts.
void TestSafeMode::lastGoodTolerance_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("entries"); // "id@version"
    QTest::newRow("empty") << QByteArray() << QStringList();
    QTest::newRow("brackets") << QByteArray("[]") << QStringList();
    QTest::newRow("garbage") << QByteArray("}}{{\"x") << QStringList();
    QTest::newRow("no id dropped") << QByteArray("[{\"version\": \"1\"}, {\"id\": \"b\"}]") << QStringList{"b@"};
    QTest::newRow("unfinished entry dropped") << QByteArray("[{\"id\": \"a\"}, {\"id\": \"b\"") << QStringList{"a@"};
    QTest::newRow("non-string value skipped") << QByteArray("{\"version\": 3, \"id\": \"a\"}") << QStringList{"a@"};
    QTest::newRow("brace inside string") << QByteArray("{\"id\": \"a}b\"}") << QStringList{"a}b@"};
    QTest::newRow("escapes") << QByteArray("{\"id\": \"\\u0041\\u00e9\\t\\q\"}") << QStringList{"A?\tq@"};
    QTest::newRow("bad hex") << QByteArray("{\"id\": \"\\u00zz\"}") << QStringList{"?@"};
    QTest::newRow("other keys") << QByteArray("{\"id\": \"a\", \"extra\": \"z\", \"version\": \"2\"}")
                                << QStringList{"a@2"};
}

// Each decoded entry is joined as "id@version", so an empty version shows as a trailing "@".
void TestSafeMode::lastGoodTolerance()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, entries);
    QStringList got;
    for (const auto& e : safemode::decodeLastGood(text.toStdString()))
        got << QString::fromStdString(e.id + "@" + e.version);
    QCOMPARE(got, entries);
}

void TestSafeMode::preCrashJson()
{
    // Info fields in order: app version, build config, Qt version, OS name, OS version, arch,
    // locale, loaded plug-ins; the output uses tabs, a fixed key order, and "[]" for no plug-ins.
    precrash::Info info{"1.0.1", "Release", "6.4.2", "debian", "12", "x86_64", "en_GB", {}};
    QCOMPARE(
        QByteArray::fromStdString(precrash::buildJson(info)),
        QByteArray("{\n\t\"appVersion\": \"1.0.1\",\n\t\"buildConfig\": \"Release\",\n\t\"qtVersion\": \"6.4.2\",\n"
                   "\t\"os\": { \"name\": \"debian\", \"version\": \"12\", \"arch\": \"x86_64\" },\n"
                   "\t\"locale\": \"en_GB\",\n\t\"loadedPlugins\": []\n}\n"));
    info.loadedPlugins = {{"a", "1\n", "liba.so"}, {"b", "2", "libb.so"}};
    const QByteArray text = QByteArray::fromStdString(precrash::buildJson(info));
    QVERIFY(text.contains(
        "\t\"loadedPlugins\": [\n\t\t{ \"id\": \"a\", \"version\": \"1\\u000a\", \"module\": \"liba.so\" },\n"
        "\t\t{ \"id\": \"b\", \"version\": \"2\", \"module\": \"libb.so\" }\n\t]\n}\n"));

    QTemporaryDir dir;
    // "deep/Diagnostics" does not exist yet; refresh still succeeds and the file can be opened
    // afterwards, so refresh creates the missing folders.
    const std::filesystem::path folder = dir.filePath("deep/Diagnostics").toStdString();
    PreCrashWriter writer(folder);
    QCOMPARE(writer.filePath(), folder / "pre-crash.json");
    QVERIFY(writer.refresh(info));
    info.loadedPlugins.pop_back();
    // A second refresh replaces the file with the one-plug-in list rather than adding to it.
    QVERIFY(writer.refresh(info));
    QFile file(QString::fromStdString(writer.filePath().string()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray::fromStdString(precrash::buildJson(info)));
    const auto plugins = readPreCrashPlugins(folder);
    QCOMPARE(plugins.size(), std::size_t(1));
    QCOMPARE(plugins[0].version, std::string("1\n"));
}

void TestSafeMode::preCrashReading()
{
    QTemporaryDir dir;
    const std::filesystem::path folder = dir.path().toStdString();
    // A folder with no pre-crash.json yields no plug-ins.
    QVERIFY(readPreCrashPlugins(folder).empty());
    // An empty id and the non-object 5 are dropped, x is kept, and y's numeric version reads as an
    // empty string.
    writeFile(dir.filePath("pre-crash.json"),
              "{\"loadedPlugins\": [{\"id\": \"\"}, 5, {\"id\": \"x\"}, {\"id\": \"y\", \"version\": 2}]}");
    const auto plugins = readPreCrashPlugins(folder);
    QCOMPARE(plugins.size(), std::size_t(2));
    QCOMPARE(plugins[0].id, std::string("x"));
    QCOMPARE(plugins[1].version, std::string());
    writeFile(dir.filePath("pre-crash.json"), "not json");
    QVERIFY(readPreCrashPlugins(folder).empty());
}

// One folder and one InMemorySettings are shared by several controllers, each standing for one
// run; a run calls runStartupTriage, then markStartupPending, then noteHealthy if it survives.
void TestSafeMode::controllerLifecycle()
{
    QTemporaryDir dir;
    const std::filesystem::path folder = dir.filePath("Diagnostics").toStdString();
    plugin_host::detail::InMemorySettings settings;
    precrash::Info info;
    info.loadedPlugins = {{"a", "1", "liba.so"}, {"b", "1", "libb.so"}};
    QVERIFY(PreCrashWriter(folder).refresh(info));

    // A clean first start: nothing to triage, nothing stored.
    SafeModeController first(folder, settings);
    // With no marker and no crash record, triage returns None and writes no crashStreak at all.
    QCOMPARE(int(first.runStartupTriage({}).action), int(Action::None));
    QVERIFY(!settings.contains("crashStreak"));
    first.markStartupPending();
    QVERIFY(std::filesystem::exists(first.markerPath()));
    // noteHealthy removes the marker left by markStartupPending.
    first.noteHealthy({{"a", "1"}, {"b", "1"}});
    QVERIFY(!std::filesystem::exists(first.markerPath()));
    settings.setString("lastGoodConfig", "changed elsewhere");
    // A second noteHealthy on the same controller writes nothing, so the value set just above is
    // kept.
    first.noteHealthy({}); // acts once only
    QCOMPARE(settings.getString("lastGoodConfig", ""), std::string("changed elsewhere"));
    // Sets the last good set back to {a@1, b@1}, so the runs below are compared against it.
    settings.setString("lastGoodConfig", safemode::encodeLastGood({{"a", "1"}, {"b", "1"}}));

    // Killed before the healthy run, twice: the second start restores the last good set.
    info.loadedPlugins.push_back({"c", "1", "libc.so"});
    QVERIFY(PreCrashWriter(folder).refresh(info));
    SafeModeController killed(folder, settings);
    // No marker exists after the healthy run above, so this start finds nothing; it then marks
    // itself pending and never reports healthy, like a killed run.
    QCOMPARE(int(killed.runStartupTriage({}).action), int(Action::None));
    killed.markStartupPending();
    for (int start = 1; start <= 2; ++start) {
        SafeModeController controller(folder, settings);
        // The callback passed here answers false only for "b"; the run still expects c as the only
        // culprit at the second start.
        const auto decision = controller.runStartupTriage([](const std::string& id) { return id != "b"; });
        // Each start finds the marker left by the previous one and raises crashStreak by one: 1,
        // then 2.
        QCOMPARE(settings.getInt("crashStreak", 0), start);
        if (start == 1) {
            QCOMPARE(int(decision.action), int(Action::None));
        } else {
            // At streak 2 with a known last good set, the set is restored, and c, the one plug-in
            // outside it, is the only culprit.
            QCOMPARE(int(decision.action), int(Action::RestoreLastGood));
            QCOMPARE(decision.culprits.size(), std::size_t(1));
            QCOMPARE(decision.culprits[0].id, std::string("c"));
        }
        controller.markStartupPending();
    }
    SafeModeController healthy(folder, settings);
    // The third consecutive pending start (streak 3) disables everything, as the "third" row of
    // decide_data does.
    QCOMPARE(int(healthy.runStartupTriage({}).action), int(Action::DisableAll));
    // noteHealthy sets crashStreak back to 0 and removes the marker.
    healthy.noteHealthy({{"a", "1"}});
    QCOMPARE(settings.getInt("crashStreak", -1), 0);
    QVERIFY(!std::filesystem::exists(healthy.markerPath()));
}

void TestSafeMode::handledCrashIsNotTriagedAgain()
{
    QTemporaryDir dir;
    const std::filesystem::path folder = dir.path().toStdString();
    // Uptime 5 and a stack frame in libb.so, which b's pre-crash entry names, so b is blamed for
    // being in the crash stack.
    writeFile(dir.filePath("last-crash.json"),
              crashRecord("2026-01-01T00:00:00Z", 5, "libb.so",
                          "{\"id\": \"b\", \"version\": \"1\", \"module\": \"libb.so\"}"));
    plugin_host::detail::InMemorySettings settings;
    SafeModeController controller(folder, settings);
    const auto decision = controller.runStartupTriage({});
    QCOMPARE(int(decision.action), int(Action::DisableCulprits));
    // The record's timestamp is stored as lastTriagedCrashTs, and the streak becomes 1.
    QCOMPARE(settings.getString("lastTriagedCrashTs", ""), std::string("2026-01-01T00:00:00Z"));
    QCOMPARE(settings.getInt("crashStreak", 0), 1);

    SafeModeController again(folder, settings);
    // The same record is found again, but its timestamp matches lastTriagedCrashTs, so there is no
    // action and the streak stays at 1.
    QCOMPARE(int(again.runStartupTriage({}).action), int(Action::None));
    QCOMPARE(settings.getInt("crashStreak", 0), 1);
}

void TestSafeMode::crashInStackAcrossFiles()
{
    // Without a usable preCrash list in the record the plug-ins come from pre-crash.json.
    QTemporaryDir dir;
    const std::filesystem::path folder = dir.path().toStdString();
    // The record's preCrash list is empty and the uptime of 500 is not early; the frame names
    // "LibA.so", which must match "liba.so" in pre-crash.json without regard to case.
    writeFile(dir.filePath("last-crash.json"), crashRecord("t1", 500, "LibA.so", ""));
    precrash::Info info;
    info.loadedPlugins = {{"a", "1", "liba.so"}};
    QVERIFY(PreCrashWriter(folder).refresh(info));
    plugin_host::detail::InMemorySettings settings;
    SafeModeController controller(folder, settings);
    const auto decision = controller.runStartupTriage({});
    QCOMPARE(int(decision.action), int(Action::DisableCulprits));
    QCOMPARE(decision.culprits.at(0).id, std::string("a"));
    QCOMPARE(int(decision.culprits.at(0).reason), int(Reason::inCrashStack));
}

// An uptime no integer holds counts as unknown, as a record without one does
// (the test builds the controller with the check for undefined conversions).
void TestSafeMode::uptimeBeyondAnyIntegerIsUnknown_data()
{
    QTest::addColumn<QByteArray>("uptime");
    QTest::newRow("1e19") << QByteArray("1e19");
    QTest::newRow("-1e19") << QByteArray("-1e19");
    QTest::newRow("1e300") << QByteArray("1e300");
}

void TestSafeMode::uptimeBeyondAnyIntegerIsUnknown()
{
    QFETCH(QByteArray, uptime);
    // The stack module libz.so matches no plug-in, so the outcome rests only on the uptime.
    const QByteArray record = crashRecord("t", 5, "libz.so",
                                          "{\"id\": \"b\", \"version\": \"1\", \"module\": \"libb.so\"}");
    // Each call gets its own folder and settings, so the two decisions share no lastTriagedCrashTs
    // and no streak.
    const auto decide = [](const QByteArray& text) {
        QTemporaryDir dir;
        writeFile(dir.filePath("last-crash.json"), text);
        plugin_host::detail::InMemorySettings settings;
        return SafeModeController(dir.path().toStdString(), settings).runStartupTriage({});
    };
    const auto huge = decide(QByteArray(record).replace("\"uptimeSeconds\": 5", "\"uptimeSeconds\": " + uptime));
    // The trailing comma is removed with the key so that the record stays valid JSON.
    const auto unknown = decide(QByteArray(record).replace("\"uptimeSeconds\": 5,", ""));
    QCOMPARE(int(huge.action), int(unknown.action));
    QCOMPARE(huge.culprits.size(), unknown.culprits.size());
}

// Each row pairs a broken record with the phrase that the single log line must contain.
void TestSafeMode::brokenCrashRecordsAreIgnored_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("why");
    const QByteArray good = crashRecord("t", 5, "libb.so",
                                        "{\"id\": \"b\", \"version\": \"1\", \"module\": \"libb.so\"}");
    QTest::newRow("truncated") << good.left(good.size() / 2) << "not valid JSON";
    QTest::newRow("array") << QByteArray("[1, 2]") << "not a JSON object";
    QTest::newRow("future schema") << QByteArray(good).replace("\"schema\": 1", "\"schema\": 2") << "newer schema";
    QTest::newRow("no schema") << QByteArray(good).replace("\"schema\": 1,", "") << "no valid schema";
    // The explicit length of 12 keeps the bytes after the leading NUL in the array.
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe garbage", 12) << "not valid JSON";
}

void TestSafeMode::brokenCrashRecordsAreIgnored()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, why);
    QTemporaryDir dir;
    writeFile(dir.filePath("last-crash.json"), text);
    plugin_host::detail::InMemorySettings settings;
    CapturingLogger logger;
    SafeModeController controller(dir.path().toStdString(), settings, &logger);
    // An ignored record leads to no action, writes no crashStreak, and produces exactly one log
    // line starting with the fixed "SafeMode: ignoring crash record" prefix.
    QCOMPARE(int(controller.runStartupTriage({}).action), int(Action::None));
    QVERIFY(!settings.contains("crashStreak"));
    QCOMPARE(logger.lines.size(), std::size_t(1));
    QVERIFY2(QString::fromStdString(logger.lines[0]).contains(why), logger.lines[0].c_str());
    QVERIFY(QString::fromStdString(logger.lines[0]).startsWith("SafeMode: ignoring crash record"));
}

// These tests create no widgets, so they run under a QCoreApplication.
QTEST_GUILESS_MAIN(TestSafeMode)
#include "tst_safemode.moc"
