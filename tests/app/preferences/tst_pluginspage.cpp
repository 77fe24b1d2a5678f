// The Plugins page: its status texts and version order, and real packages of
// a built test plug-in installed, replaced and removed through the page of a
// real main window, each step seen by the next window as a restart would.
#include <QtTest>

#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include "app/MainWindowFixture.h"
#include "app/UiServiceTestSupport.h"
#include "mainwindow/MainWindowImpl.h"
#include "shell/HostPaths.h"
#include "pluginhost/ActivationPlan.h"
#include "pluginhost/ZipWriter.h"
#include "preferences/PluginsSettingsPage.h"

using namespace ZOQ;
using plugin_host::DiscoveredPluginInfo;

namespace {

// Id that writePackage puts into every manifest and that the tests look up in the host's
// discovered list and in the page's table.
const std::string firstId = "org.test.first";

// Reads the built library of the test plug-in "first" whole; any failure to open gives an empty
// string, which initTestCase rejects so that no package is written with an empty library.
std::string libraryBytes()
{
    QFile file(QStringLiteral(ZOQ_APP_TEST_PLUGINS "/first/libfirst.so"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// A native package of the journal plug-in "first" that says it is `version`.
bool writePackage(const QString& path, const std::string& version)
{
    // The manifest is JSON assembled by concatenation; only the declared version differs between
    // packages, while the id, display name, API version 1 and native entry stay fixed.
    const std::string manifest = "{\"id\": \"" + firstId + "\", \"name\": \"Journal first\", \"version\": \"" + version
                                 + "\", \"apiVersion\": 1, \"entry\": \"native\"}";
    // The package is a zip with two entries, the manifest and the library; the result of writeZip
    // is returned so callers can QVERIFY that the file was written.
    return zoqtest::writeZip(path.toStdString(), {zoqtest::zipFile("plugin.json", manifest),
                                                  zoqtest::zipFile("libfirst.so", libraryBytes())});
}

// Minimal info used as the baseline for statusTexts: it has the id, an optional display name and a
// compatible API, and every other field keeps its default. Each data row then changes only one or
// two fields from this baseline.
DiscoveredPluginInfo pluginNamed(const std::string& id, const std::string& name = {})
{
    DiscoveredPluginInfo info;
    info.id = id;
    info.name = name;
    info.apiCompatible = true;
    return info;
}

// Linear scan matching the id kept in column 0 under Qt::UserRole. Returns -1 when no row holds
// the id, which the callers check or select directly.
int rowOf(QTableWidget* table, const std::string& id)
{
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->item(row, 0)->data(Qt::UserRole).toString().toStdString() == id)
            return row;
    }
    return -1;
}

} // namespace

// Each test builds its windows through restart(); the temporary folder holds the package files,
// while settings and the user plug-in folder persist from one window to the next within a test.
class TestPluginsPage : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Destroyed and rebuilt by restart(), and destroyed again in cleanup so no window outlives its
    // test.
    std::unique_ptr<MainWindow> window;
    // A new provider is made for each window, so `asked` counts only the prompts that window
    // raised.
    std::shared_ptr<uitest::ScriptedProvider> prompts;
    // The page widget is made with no parent, so this pointer owns it; it is always released
    // before the window.
    std::unique_ptr<QWidget> widget;

    PluginsSettingsPage& page() { return *window->pluginsSettingsPage(); }

    // A new window over the same settings and plug-in folders: what the next start sees.
    void restart(prompt::Button answer = prompt::Button::Ok)
    {
        // The widget goes first because it was made from the page that the window owns; releasing
        // the window first would leave the widget outliving that page.
        widget.reset();
        window.reset();
        // The new window reads the same QSettings and plug-in folders, so staged installs,
        // removals and enable flags take effect just as they would at a real start.
        window = std::make_unique<MainWindow>();
        prompts = std::make_shared<uitest::ScriptedProvider>();
        // The answer is captured by value, so every prompt gets the same button until a test
        // replaces `answer`.
        prompts->answer = [answer](const prompt::Request&) { return answer; };
        window->setPromptProvider(prompts);
        // page() dereferences without a check, so its presence is verified here, before any test
        // calls it.
        QVERIFY(window->pluginsSettingsPage());
        widget.reset(page().createWidget(nullptr));
    }

    // The discovered list is searched by id; when nothing matches, a default info with an empty id
    // comes back, and the tests read that as "not installed".
    DiscoveredPluginInfo discovered(const std::string& id)
    {
        for (const DiscoveredPluginInfo& info : window->pluginHost()->discoveredPlugins()) {
            if (info.id == id)
                return info;
        }
        return {};
    }

private slots:
    void initTestCase()
    {
        useProgramSettingsIdentity();
        QCoreApplication::setApplicationVersion("1.0.1");
        // Both plug-in path variables are cleared so that discovery here does not depend on the
        // environment the tests run in.
        qunsetenv("ZOQ_PLUGIN_DIR");
        qunsetenv("ZOQ_PLUGIN_PATH");
        QVERIFY(!libraryBytes().empty());
    }
    void init()
    {
        // Empties the settings and the user plug-in folder before each test, so no install, enable
        // flag or pending removal carries over from the previous test.
        QSettings settings;
        settings.clear();
        settings.sync();
        QDir(QString::fromStdString(hostpaths::userPluginsFolder().string())).removeRecursively();
    }
    void cleanup()
    {
        widget.reset();
        window.reset();
    }

    // Each row names a rule number that statusTexts turns into field changes, together with the
    // text expected. Row 0 also sets a build mismatch, to show that a pending removal takes
    // precedence over it.
    void statusTexts_data()
    {
        using plugin_host::detail::BlockReason;
        QTest::addColumn<int>("rule");
        QTest::addColumn<QString>("status");
        QTest::newRow("pending removal wins") << 0 << "Will be removed on restart";
        QTest::newRow("build") << 1 << "Incompatible (Debug/Release mismatch)";
        QTest::newRow("api") << 2 << "Incompatible (API mismatch)";
        QTest::newRow("host version") << 3 << "Needs a newer version of Tarnwick";
        QTest::newRow("required disabled, by name") << 4 << "Needs Base Plugin, which is disabled";
        QTest::newRow("required missing, by id") << 5 << "Needs org.x.gone, which is not installed";
        QTest::newRow("cycle") << 6 << "Needs Base Plugin, which needs this plugin in turn";
        QTest::newRow("enabled, loaded") << 7 << "Enabled";
        QTest::newRow("enabled, not loaded") << 8 << "Enabled (loads on restart)";
        QTest::newRow("disabled, still loaded") << 9 << "Disabled (active until restart)";
        QTest::newRow("disabled") << 10 << "Disabled";
        QTest::newRow("quarantined") << 11 << "Disabled after a crash on 2026-03-04";
    }
    void statusTexts()
    {
        using plugin_host::detail::BlockReason;
        QFETCH(int, rule);
        // `info` is copied into `all` before the switch, so the changes below affect only the info
        // under test. `all` supplies the name "Base Plugin" that replaces the id org.x.base in
        // rows 4 and 6.
        DiscoveredPluginInfo info = pluginNamed("org.x.p");
        const std::vector<DiscoveredPluginInfo> all{pluginNamed("org.x.base", "Base Plugin"), info};
        switch (rule) {
        case 0:
            info.pendingUninstall = true;
            info.buildCompatible = false;
            break;
        case 1:
            info.buildCompatible = false;
            break;
        case 2:
            info.apiCompatible = false;
            break;
        case 3:
            info.minorCompatible = false;
            break;
        case 4:
            info.blockReason = static_cast<int>(BlockReason::RequirementDisabled);
            info.blockedBy = "org.x.base";
            break;
        // org.x.gone is absent from `all`, so the text falls back to the raw id.
        case 5:
            info.blockReason = static_cast<int>(BlockReason::NotInstalled);
            info.blockedBy = "org.x.gone";
            break;
        case 6:
            info.blockReason = static_cast<int>(BlockReason::DependencyCycle);
            info.blockedBy = "org.x.base";
            break;
        case 7:
            info.active = true;
            break;
        // No change: the baseline is enabled but not active, which reads "Enabled (loads on
        // restart)".
        case 8:
            break;
        case 9:
            info.enabled = false;
            info.active = true;
            break;
        case 10:
            info.enabled = false;
            break;
        // The expected text shows the date but not the reason string.
        case 11:
            info.enabled = false;
            info.quarantineReason = "crash";
            info.quarantineDate = "2026-03-04";
            break;
        }
        QTEST(pluginStatusText(info, all), "status");
    }

    // The rows pin a numeric comparison of each component. "1.10" beats "1.9" because 10 > 9, and
    // missing or zero-padded components compare as equal. The last row has components of 10^20 and
    // 10^20 - 1, both above 2^64 ≈ 1.8×10^19, so it only passes if the digits are compared without
    // a fixed-width integer.
    void versionOrder_data()
    {
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::addColumn<int>("order");
        QTest::newRow("1.10 > 1.9") << "1.10"
                                    << "1.9" << 1;
        QTest::newRow("1.0 = 1") << "1.0"
                                 << "1" << 0;
        QTest::newRow("1.02 = 1.2") << "1.02"
                                    << "1.2" << 0;
        QTest::newRow("beta after release") << "1.0-beta"
                                            << "1.0" << 1;
        QTest::newRow("empty before 0") << ""
                                        << "0" << -1;
        QTest::newRow("older") << "0.9"
                               << "1.0" << -1;
        QTest::newRow("long digits") << "1.100000000000000000000"
                                     << "1.99999999999999999999" << 1;
    }
    void versionOrder()
    {
        QFETCH(QString, left);
        QFETCH(QString, right);
        QFETCH(int, order);
        // Both argument orders are checked, so each row also proves that the comparison is
        // antisymmetric.
        QCOMPARE(compareVersions(left.toStdString(), right.toStdString()), order);
        QCOMPARE(compareVersions(right.toStdString(), left.toStdString()), -order);
    }

    void corruptPackageIsRefusedWithTheReason()
    {
        restart();
        const QString path = dir.filePath("broken.zoqplugin");
        // A file with the package suffix that is not a zip at all.
        writeTextFile(path, "this is not a zip archive");
        prompts->openPaths = {path};
        page().installButton()->click();
        QCOMPARE(prompts->asked.size(), std::size_t(1));
        QVERIFY(prompts->asked[0].kind == prompt::Kind::Warning);
        // The warning must start with the fixed prefix and, as the next check shows, go on past it
        // with the reason.
        QVERIFY2(prompts->asked[0].text.startsWith("This package cannot be installed:\n"),
                 qPrintable(prompts->asked[0].text));
        QVERIFY(prompts->asked[0].text.size() > QString("This package cannot be installed:\n").size());
        QVERIFY(discovered(firstId).id.empty());

        // Cancelling the file chooser asks nothing.
        prompts->openPaths.clear();
        page().installButton()->click();
        QCOMPARE(prompts->asked.size(), std::size_t(1));
    }

    void installReplaceAndUninstallAcrossRestarts()
    {
        const QString v2 = dir.filePath("first-2.0.zoqplugin");
        QVERIFY(writePackage(v2, "2.0"));

        restart();
        prompts->openPaths = {v2};
        page().installButton()->click();
        // Exactly one informational prompt: the install is only staged and not loaded into the
        // running window.
        QCOMPARE(prompts->asked.size(), std::size_t(1));
        QCOMPARE(prompts->asked[0].text,
                 QString("Installed 'org.test.first' version 2.0. It will be available after you restart the editor."));

        // The next start loads it as a user plug-in; its row can be uninstalled.
        restart(prompt::Button::No);
        DiscoveredPluginInfo info = discovered(firstId);
        QVERIFY(info.origin == plugin_host::PluginOrigin::User);
        QVERIFY(info.active);
        QTableWidget* table = page().table();
        const int row = rowOf(table, firstId);
        QVERIFY(row >= 0);
        // Column 4 shows the origin and column 6 the status text.
        QCOMPARE(table->item(row, 4)->text(), QString("User"));
        QCOMPARE(table->item(row, 6)->text(), QString("Enabled"));

        // An older package asks with the note; No installs nothing. The
        // installed version is the one its library declares.
        const QString older = dir.filePath("first-0.5.zoqplugin");
        QVERIFY(writePackage(older, "0.5"));
        prompts->openPaths = {older};
        page().installButton()->click();
        QCOMPARE(prompts->asked.size(), std::size_t(1));
        QCOMPARE(prompts->asked[0].title, QString("Replace Plugin"));
        QCOMPARE(prompts->asked[0].text,
                 QString("Version %1 of '%2' is already installed. Replace it with version 0.5?\n\nNote: the "
                         "package is an older version than the one installed.")
                     .arg(QString::fromStdString(info.version), QString::fromStdString(info.name)));
        // The version seen afterwards is still the one from the first lookup, so declining
        // installed nothing.
        QCOMPARE(discovered(firstId).version, info.version);

        // Replacing the loaded plug-in is staged for the next start.
        prompts->answer = [](const prompt::Request& request) {
            return request.title == "Replace Plugin" ? prompt::Button::Yes : prompt::Button::Ok;
        };
        const QString v3 = dir.filePath("first-3.0.zoqplugin");
        QVERIFY(writePackage(v3, "3.0"));
        prompts->openPaths = {v3};
        page().installButton()->click();
        // asked[0] is still the question about the older package; asked[1] is the replace question
        // for 3.0, without the note, and asked[2] is the update notice. The "from" version is not
        // pinned because it comes from the library.
        QCOMPARE(prompts->asked.size(), std::size_t(3));
        QVERIFY(!prompts->asked[1].text.contains("older"));
        QVERIFY2(prompts->asked[2].text.startsWith("Updated 'org.test.first' from version "),
                 qPrintable(prompts->asked[2].text));
        QVERIFY(prompts->asked[2].text.endsWith(" to 3.0. The update will be applied when you restart the editor."));

        // Yes answers the uninstall confirmation below. The plug-in is active again, so the staged
        // replacement loaded at this start.
        restart(prompt::Button::Yes);
        QVERIFY(discovered(firstId).active);
        table = page().table();
        table->selectRow(rowOf(table, firstId));
        QVERIFY(page().uninstallButton()->isEnabled());
        QCOMPARE(page().uninstallButton()->text(), QString("Uninstall"));
        // The confirmation marks the row pending; the status column changes right away, with no
        // restart.
        page().uninstallButton()->click();
        QCOMPARE(prompts->asked.back().text, QString("Remove 'org.test.first' on the next restart?"));
        QCOMPARE(table->item(rowOf(table, firstId), 6)->text(), QString("Will be removed on restart"));
        // The row is looked up and selected again by id before each click rather than reusing an
        // earlier index.
        table->selectRow(rowOf(table, firstId));
        QCOMPARE(page().uninstallButton()->text(), QString("Cancel Uninstall"));
        page().uninstallButton()->click();
        table->selectRow(rowOf(table, firstId));
        QCOMPARE(page().uninstallButton()->text(), QString("Uninstall"));
        // Uninstalling a second time, after the cancel, leaves the removal pending for the restart
        // below.
        page().uninstallButton()->click();

        // A built-in row cannot be uninstalled.
        for (int r = 0; r < table->rowCount(); ++r) {
            // Rows whose UserRole + 1 value is 0 are taken as built-in; the first one found is
            // checked. If no row has that value, nothing is asserted.
            if (table->item(r, 0)->data(Qt::UserRole + 1).toInt() == 0) {
                table->selectRow(r);
                QVERIFY(!page().uninstallButton()->isEnabled());
                break;
            }
        }

        // The pending removal is carried out at this start, so the id is no longer discovered.
        restart();
        QVERIFY(discovered(firstId).id.empty());
    }

    void disablingSaysSoOnceAndTakesEffectAtTheNextStart()
    {
        const QString v1 = dir.filePath("first.zoqplugin");
        QVERIFY(writePackage(v1, "1.0"));
        restart();
        prompts->openPaths = {v1};
        page().installButton()->click();
        // The install only takes effect at the next start, so the window is rebuilt before the
        // plug-in can be active.
        restart();
        QVERIFY(discovered(firstId).active);

        // Applying unchanged boxes says nothing.
        page().apply();
        QVERIFY(prompts->asked.empty());

        QTableWidget* table = page().table();
        // Unchecking column 0 is what disables a plug-in once Apply runs.
        table->item(rowOf(table, firstId), 0)->setCheckState(Qt::Unchecked);
        page().apply();
        QCOMPARE(prompts->asked.size(), std::size_t(1));
        QCOMPARE(prompts->asked[0].text,
                 QString("Your plugin changes have been saved. Restart the editor for them to take effect."));
        // A second Apply with nothing new to save must not repeat the message.
        page().apply();
        QCOMPARE(prompts->asked.size(), std::size_t(1));
        // After the table is re-read, the row shows the saved disabled state while the plug-in is
        // still loaded in this window.
        page().reloadTable();
        QCOMPARE(table->item(rowOf(table, firstId), 6)->text(), QString("Disabled (active until restart)"));

        // At the next start the disabled plug-in is not loaded, and its row drops the "active
        // until restart" wording.
        restart();
        QVERIFY(!discovered(firstId).active);
        QCOMPARE(page().table()->item(rowOf(page().table(), firstId), 6)->text(), QString("Disabled"));
    }
};

QTEST_MAIN(TestPluginsPage)
#include "tst_pluginspage.moc"
