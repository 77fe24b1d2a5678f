/*
 * Tests two parts of the language-server plugin: per-language server settings kept in a prefixed
 * settings store, and the restart back-off policy. perLanguageKeys writes through a
 * QSettingsStore, flushes the INI file, then reopens it with plain QSettings to check the exact
 * key paths. backOff is data-driven: it feeds a sequence of exit uptimes to one LspRestartPolicy
 * and compares each returned delay, the final restart count and the give-up flag. resetForgives
 * checks that reset lifts a give-up and starts the delays again from the base.
 */
#include <QtTest>

#include <QSettings>
#include <QTemporaryDir>

#include "pluginhost/QSettingsStore.h"
#include "plugins/Ostrevane/discovery/ServerSettings.h"

using namespace ZOQ;
using Delays = QList<int>; // -1: no restart

// Registering the vector type lets it serve as a QTest data column in backOff_data.
Q_DECLARE_METATYPE(std::vector<qint64>)

class TestServerSettings : public QObject {
    Q_OBJECT

private slots:
    void perLanguageKeys();
    void backOff_data();
    void backOff();
    void resetForgives();
};

void TestServerSettings::perLanguageKeys()
{
    QTemporaryDir tmp;
    const QString file = tmp.path() + "/settings.ini";
    {
        QSettings ini(file, QSettings::IniFormat);
        // The store writes keys relative to the "plugins/org.zoq.lsp" group, so
        // "servers/cpp/enabled" lands under that prefix in the file.
        plugin_host::detail::QSettingsStore settings(ini, "plugins/org.zoq.lsp");
        // Before anything is written, a server counts as enabled and both overrides read as empty
        // strings.
        QVERIFY(lsp::isServerEnabled(settings, "cpp"));
        QCOMPARE(lsp::serverPathOverride(settings, "cpp"), std::string());
        QCOMPARE(lsp::serverArgsOverride(settings, "cpp"), std::string());

        lsp::setServerEnabled(settings, "cpp", false);
        lsp::setServerPathOverride(settings, "cpp", "/opt/llvm/bin/clangd");
        lsp::setServerArgsOverride(settings, "cpp", "--log=verbose \"-j 4\"");
        // A language id containing a slash is written as nested groups, servers/a/b/enabled, and
        // still reads back under the same id.
        lsp::setServerEnabled(settings, "a/b", false);
        QVERIFY(!lsp::isServerEnabled(settings, "cpp"));
        QVERIFY(lsp::isServerEnabled(settings, "python"));
        // Syncing inside the scope puts the values on disk before the second QSettings opens the
        // same file.
        ini.sync();
    }
    // Stored where the settings page and other sessions find them.
    QSettings ini(file, QSettings::IniFormat);
    QCOMPARE(ini.value("plugins/org.zoq.lsp/servers/cpp/enabled").toBool(), false);
    QCOMPARE(ini.value("plugins/org.zoq.lsp/servers/cpp/path").toString(), QStringLiteral("/opt/llvm/bin/clangd"));
    QCOMPARE(ini.value("plugins/org.zoq.lsp/servers/cpp/args").toString(), QStringLiteral("--log=verbose \"-j 4\""));
    QVERIFY(ini.contains("plugins/org.zoq.lsp/servers/a/b/enabled"));
    plugin_host::detail::QSettingsStore settings(ini, "plugins/org.zoq.lsp");
    QCOMPARE(lsp::serverPathOverride(settings, "cpp"), std::string("/opt/llvm/bin/clangd"));
    QVERIFY(!lsp::isServerEnabled(settings, "a/b"));
    // The key is built from the id as it stands, with no escaping of the "+" characters.
    QCOMPARE(lsp::serverArgsKey("c++"), std::string("servers/c++/args"));
}

void TestServerSettings::backOff_data()
{
    QTest::addColumn<int>("base");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("restarts");
    QTest::addColumn<std::vector<qint64>>("uptimes");
    QTest::addColumn<Delays>("delays");
    QTest::addColumn<int>("restartsAfter");
    QTest::addColumn<bool>("gaveUp");
    // The connection's policy: 1, 2, 4, 8 and 16 s, then no more.
    QTest::newRow("connection") << 1000 << 30000 << 5 << std::vector<qint64>{10, 10, 10, 10, 10, 10, 59999}
                                << Delays{1000, 2000, 4000, 8000, 16000, -1, -1} << 6 << true;
    // With max 3000 the doubling stops there: 1000, 2000, then 3000 three times, which uses
    // exactly the five restarts without giving up.
    QTest::newRow("cap") << 1000 << 3000 << 5 << std::vector<qint64>{0, 0, 0, 0, 0}
                         << Delays{1000, 2000, 3000, 3000, 3000} << 5 << false;
    // Zero allowed restarts: the very first exit gives up and is counted, so restarts ends at 1.
    QTest::newRow("no restarts") << 1000 << 30000 << 0 << std::vector<qint64>{5} << Delays{-1} << 1 << true;
    // An uptime of exactly 60000 resets the count, so the third delay falls back to 1000 and the
    // count ends at 2 rather than 4.
    QTest::newRow("a long run starts again")
        << 1000 << 30000 << 5 << std::vector<qint64>{10, 10, 60000, 10} << Delays{1000, 2000, 1000, 2000} << 2 << false;
    // After giving up, short exits return nothing, but the 90000 run resets the policy; its delay
    // is 1000 and the next short exit gives up again at 2 restarts.
    QTest::newRow("a long run after giving up")
        << 1000 << 30000 << 1 << std::vector<qint64>{1, 1, 1, 90000, 1} << Delays{1000, -1, -1, 1000, -1} << 2 << true;
    // The doubling gives 16000 after five exits; 32000 would exceed max, so the remaining 35
    // delays are capped at 30000.
    QTest::newRow("many allowed") << 1000 << 30000 << 100 << std::vector<qint64>(40, 1)
                                  << (Delays{1000, 2000, 4000, 8000, 16000} + Delays(35, 30000)) << 40 << false;
}

void TestServerSettings::backOff()
{
    QFETCH(int, base);
    QFETCH(int, max);
    QFETCH(int, restarts);
    QFETCH(std::vector<qint64>, uptimes);
    QFETCH(Delays, delays);
    QFETCH(int, restartsAfter);
    QFETCH(bool, gaveUp);
    // The fourth argument is the uptime at which a run counts as long; the rows show that 60000
    // resets the count and 59999 does not.
    lsp::LspRestartPolicy policy(base, max, restarts, 60000);
    QCOMPARE(policy.restarts, 0);
    QVERIFY(!policy.gaveUp);
    Delays got;
    for (const qint64 uptime : uptimes)
        got.append(policy.onServerExited(uptime).value_or(-1));
    QCOMPARE(got, delays);
    QCOMPARE(policy.restarts, restartsAfter);
    QCOMPARE(policy.gaveUp, gaveUp);
}

void TestServerSettings::resetForgives()
{
    // Five restarts are allowed, so the sixth of six short exits gives up.
    lsp::LspRestartPolicy policy(1000, 30000, 5, 60000);
    for (int i = 0; i < 6; ++i)
        policy.onServerExited(100);
    QVERIFY(policy.gaveUp);
    QCOMPARE(policy.restarts, 6);
    // Once given up, a further exit returns no delay and does not raise the count.
    QVERIFY(!policy.onServerExited(100));
    QCOMPARE(policy.restarts, 6);
    policy.reset();
    QCOMPARE(policy.restarts, 0);
    QVERIFY(!policy.gaveUp);
    // After reset the next exit starts again from the base delay.
    QCOMPARE(policy.onServerExited(100), std::optional<std::int32_t>(1000));
}

// The policy and settings code needs no widgets, so a core application is enough.
QTEST_GUILESS_MAIN(TestServerSettings)
#include "tst_serversettings.moc"
