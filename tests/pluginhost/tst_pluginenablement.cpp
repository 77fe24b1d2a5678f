/*
 * Tests how PluginHost keeps enable, quarantine and pending install or uninstall state in its
 * plug-in manager settings, and what a later host on the same INI file makes of it. Each test
 * builds hosts from a HostFixture, discovers test plug-in folders, and checks log lines,
 * DiscoveredPluginInfo records, plan states and raw "pluginManager/" keys. Hosts live in nested
 * scopes, so each is destroyed before the backend's QSettings is synced and inspected. Separate
 * tests pin down that quarantine dates are UTC and how pending lists are split and written.
 */
#include <QtTest>

#include <ctime>

#include "HostFixture.h"
#include "pluginhost/UtcDate.h"

using namespace ZOQ::plugin_host;
using namespace ZOQ::plugin_host::detail;
using ZOQ::plugin::LogLevel;
using zoqtest::HostFixture;

namespace {

// Searches the host's discovered records by id and returns a copy. An unknown id gives a
// default-constructed record rather than an error.
DiscoveredPluginInfo recordOf(PluginHost const& host, std::string const& id)
{
    for (auto const& info : host.discoveredPlugins()) {
        if (info.id == id)
            return info;
    }
    return {};
}

// Today's date computed with the same utcDate helper the host uses for quarantine dates.
std::string todayUtc()
{
    return utcDate(std::time(nullptr));
}

} // namespace

class TestPluginEnablement : public QObject {
    Q_OBJECT

private slots:
    // Disabled and quarantined plug-ins, and what a new host on the same INI
    // file makes of them: listed, never loaded, their dependants blocked.
    void stateSurvivesANewHost()
    {
        // The first host disables one plug-in and quarantines another, the second host reads that
        // state back and lifts the quarantine, and the third shows both plug-ins loading again.
        HostFixture f;
        QString const dir = f.folder("plugins", {"good", "early", "requirer"});
        {
            auto host = f.host();
            host->discoverPlugins(dir.toStdString());
            // An id that was never written to the settings reads as enabled.
            QVERIFY(host->isPluginEnabled("org.test.early")); // never written: enabled
            host->setPluginEnabled("org.test.early", false);
            // Quarantining also turns the plug-in's enabled flag off, as the record checks below
            // show.
            host->quarantinePlugin("org.test.good", "inCrashStack");
            QVERIFY(zoqtest::contains(zoqtest::messagesAt(f.logger, LogLevel::Info),
                                      "PluginHost: quarantined plugin 'org.test.good' (inCrashStack)."));
            DiscoveredPluginInfo const good = recordOf(*host, "org.test.good");
            QVERIFY(!good.enabled);
            QVERIFY(good.active); // takes effect at the next start
            QCOMPARE(good.quarantineReason, std::string("inCrashStack"));
            QCOMPARE(good.quarantineDate, todayUtc());
        }
        // Synced only after the first host's scope has closed, so the INI reflects everything that
        // host wrote.
        QSettings& ini = f.backend->settings();
        ini.sync();
        // The plug-in's version at quarantine time is stored next to the reason and date.
        QCOMPARE(ini.value("pluginManager/org.test.good/quarantineVersion").toString(), QStringLiteral("1.0"));
        QCOMPARE(ini.value("pluginManager/org.test.early/enabled").toBool(), false);

        // Remembers the log position so later checks see only the second host's lines.
        std::size_t const start = f.logger.entries.size();
        {
            auto host = f.host();
            host->discoverPlugins(dir.toStdString());
            host->initializeAll();
            QVERIFY(f.linesFrom(start, "QtPluginLoaderBackend: loaded").empty());
            QVERIFY(host->loadedPlugins().empty());
            QVERIFY(zoqtest::contains(f.linesFrom(start),
                                      "QtPluginLoaderBackend: 'org.test.early' is disabled; listed but not loaded."));
            QVERIFY(zoqtest::contains(f.linesFrom(start),
                                      "QtPluginLoaderBackend: 'org.test.good' is disabled; listed but not loaded."));
            // Exactly one warning is expected: the dependant of the quarantined plug-in is
            // blocked.
            QCOMPARE(zoqtest::messagesAt(f.logger, LogLevel::Warning),
                     std::vector<std::string>{"PluginHost: plugin 'org.test.requirer' is not activated: it requires "
                                              "'org.test.good', which is disabled."});
            DiscoveredPluginInfo const good = recordOf(*host, "org.test.good");
            QVERIFY(!good.enabled && !good.active);
            QCOMPARE(good.quarantineReason, std::string("inCrashStack"));
            QCOMPARE(good.quarantineDate, todayUtc());
            // The quarantined plug-in's plan state is Disabled. Its blocked dependant stays
            // Available rather than becoming Unavailable.
            QCOMPARE(host->planStateOf(good), PluginNodeState::Disabled);
            DiscoveredPluginInfo const requirer = recordOf(*host, "org.test.requirer");
            QCOMPARE(requirer.blockReason, static_cast<int>(BlockReason::RequirementDisabled));
            QCOMPARE(requirer.blockedBy, std::string("org.test.good"));
            QCOMPARE(host->planStateOf(requirer), PluginNodeState::Available);

            host->setPluginEnabled("org.test.good", true); // enabling lifts the quarantine
            DiscoveredPluginInfo const lifted = recordOf(*host, "org.test.good");
            QVERIFY(lifted.enabled && lifted.quarantineReason.empty() && lifted.quarantineDate.empty());
        }
        // Once the second host is gone, none of the three quarantine keys remain in the INI.
        ini.sync();
        QVERIFY(!ini.contains("pluginManager/org.test.good/quarantineReason"));
        QVERIFY(!ini.contains("pluginManager/org.test.good/quarantineDate"));
        QVERIFY(!ini.contains("pluginManager/org.test.good/quarantineVersion"));

        auto host = f.host();
        host->discoverPlugins(dir.toStdString());
        host->initializeAll();
        std::vector<std::string> loaded;
        for (auto const& plugin : host->loadedPlugins())
            loaded.push_back(plugin.info.id);
        // The requirement loads before its dependant, and the still-disabled early plug-in stays
        // out.
        QCOMPARE(loaded, (std::vector<std::string>{"org.test.good", "org.test.requirer"}));
    }

    // Quarantine also works for an id the host never discovered.
    void quarantineOfAnUnlistedId()
    {
        HostFixture f;
        auto host = f.host();
        host->quarantinePlugin("org.zoq.lsp", "safeMode");
        // The id now reads as disabled.
        QVERIFY(!host->isPluginEnabled("org.zoq.lsp"));
        ZOQ::plugin::ISettings& scope = host->pluginManagerSettings();
        QCOMPARE(scope.getString("org.zoq.lsp/quarantineReason", ""), std::string("safeMode"));
        QCOMPARE(scope.getString("org.zoq.lsp/quarantineDate", ""), todayUtc());
        QVERIFY(scope.contains("org.zoq.lsp/quarantineVersion"));
        // With no discovered record the stored version is an empty string. The "x" fallback not
        // coming back proves the key exists.
        QCOMPARE(scope.getString("org.zoq.lsp/quarantineVersion", "x"), std::string());

        host->clearQuarantine("org.zoq.lsp"); // clears, but does not enable
        QVERIFY(!scope.contains("org.zoq.lsp/quarantineReason"));
        QVERIFY(!scope.contains("org.zoq.lsp/quarantineVersion"));
        // Clearing removes the quarantine keys but keeps the disabled state quarantine set.
        QVERIFY(!host->isPluginEnabled("org.zoq.lsp"));
    }

    // The rows are the epoch and the two seconds on either side of a year boundary.
    void quarantineDateIsTheUtcDate_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("date");
        QTest::newRow("epoch") << qint64(0) << "1970-01-01";
        QTest::newRow("last second of a year") << qint64(1798761599) << "2026-12-31";
        QTest::newRow("first second of the next") << qint64(1798761600) << "2027-01-01";
    }

    // Independent of the local time zone: 00:30 east of Greenwich is still
    // the previous day in UTC.
    void quarantineDateIsTheUtcDate()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, date);
        // TZ is set to a zone east of UTC and tzset() applied, so a local-time conversion would
        // yield a different day from the expected UTC date.
        qputenv("TZ", "Asia/Tokyo");
        tzset();
        QCOMPARE(QString::fromStdString(utcDate(static_cast<std::time_t>(seconds))), date);
        // TZ is unset and tzset() run again so later tests see the process's default zone.
        qunsetenv("TZ");
        tzset();
    }

    // clearQuarantine acts only when the reason key exists. A lone date key survives untouched.
    void clearQuarantineNeedsTheReasonKey()
    {
        HostFixture f;
        auto host = f.host();
        host->pluginManagerSettings().setString("org.x/quarantineDate", "2026-01-01");
        host->clearQuarantine("org.x");
        QCOMPARE(host->pluginManagerSettings().getString("org.x/quarantineDate", ""), std::string("2026-01-01"));
    }

    // host(false) builds a host without a settings backend. The enable flag is then kept only in
    // that host's memory.
    void withoutSettingsBackendNothingPersists()
    {
        HostFixture f;
        {
            auto host = f.host(false);
            QVERIFY(host->isPluginEnabled("org.test.good"));
            host->setPluginEnabled("org.test.good", false);
            QVERIFY(!host->isPluginEnabled("org.test.good"));
        }
        // A second host reads the plug-in as enabled again.
        QVERIFY(f.host(false)->isPluginEnabled("org.test.good"));
        f.backend->settings().sync();
        // Nothing reached the INI file.
        QVERIFY(f.backend->settings().allKeys().isEmpty());
    }

    // pendingUninstall is one string split on line feeds with empty entries dropped. A carriage
    // return is not a separator: "a\r\nb" yields "a\r" and "b".
    void pendingLists_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("two") << "a\nb" << QStringList{"a", "b"};
        QTest::newRow("blank lines and trailing line feed") << "a\n\nb\n" << QStringList{"a", "b"};
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("carriage return stays") << "a\r\nb" << QStringList{"a\r", "b"};
    }

    void pendingLists()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, ids);
        HostFixture f;
        auto host = f.host();
        // The list is read from a single string value in the plug-in manager scope.
        host->pluginManagerSettings().setString("pendingUninstall", stored.toStdString());
        std::vector<std::string> expected;
        for (QString const& id : ids)
            expected.push_back(id.toStdString());
        QCOMPARE(host->pendingUninstallIds(), expected);
    }

    // A list is stored as one line-feed-joined string. An empty list still writes its key with an
    // empty value instead of removing it.
    void pendingListsAreWrittenWhole()
    {
        HostFixture f;
        {
            auto host = f.host();
            QVERIFY(host->pendingInstallIds().empty());
            host->setPendingInstallIds({"org.a", "org.b"});
            host->setPendingUninstallIds({});
        }
        QSettings& ini = f.backend->settings();
        ini.sync();
        QCOMPARE(ini.value("pluginManager/pendingInstall").toString(), QStringLiteral("org.a\norg.b"));
        QVERIFY(ini.contains("pluginManager/pendingUninstall"));
        QCOMPARE(ini.value("pluginManager/pendingUninstall").toString(), QString());
        // A fresh host on the same fixture reads the stored install list back as the two ids.
        QCOMPARE(f.host()->pendingInstallIds(), (std::vector<std::string>{"org.a", "org.b"}));
    }

    // Before initializeAll both plug-ins plan as Available. Then initfalse becomes Unavailable
    // because its initialize returned false.
    void planStateOfAFailedPlugin()
    {
        HostFixture f;
        QString const dir = f.folder("plugins", {"good", "initfalse"});
        auto host = f.host();
        host->discoverPlugins(dir.toStdString());
        QCOMPARE(host->planStateOf(recordOf(*host, "org.test.initfalse")), PluginNodeState::Available);
        host->initializeAll();
        QCOMPARE(host->planStateOf(recordOf(*host, "org.test.initfalse")), PluginNodeState::Unavailable);
        // A failure recorded for an active plug-in also makes its plan state Unavailable.
        host->recordPluginFailure("org.test.good", "worker exited after start-up (code 1)");
        QCOMPARE(host->planStateOf(recordOf(*host, "org.test.good")), PluginNodeState::Unavailable);
        // good is the only plug-in left loaded here, so front() is its record.
        QVERIFY(!host->loadedPlugins().front().active); // still loaded, no longer active
    }
};

QTEST_GUILESS_MAIN(TestPluginEnablement)
#include "tst_pluginenablement.moc"
