/*
 * Tests PluginPackages and the PluginHost package operations over simulated program runs that
 * share one temporary root. Each Run builds a fresh host over the same settings file, per-user
 * plug-in folder and venv root. So what one run leaves behind is seen by the next: pending
 * uninstall and install lists, staged updates, enabled flags and folders. Tests build zip packages
 * with writeZip, then install, inspect, update and uninstall them. They check files on disk, exact
 * log lines, and whether a plug-in is active after the next start. A few call moveStagedFolder
 * directly or fake the remains of an interrupted replacement.
 */
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <memory>

#include "HostFixture.h"
#include "PackageFixtures.h"
#include "pluginhost/LibzipArchiveExtractor.h"
#include "pluginhost/PluginPackages.h"
#include "pluginhost/QtPluginLoaderBackend.h"

using namespace ZOQ::plugin_host;
using namespace ZOQ::plugin_host::detail;
using namespace zoqtest;
using ZOQ::plugin::LogLevel;
namespace fs = std::filesystem;

namespace {

// Both the level and the whole text must match. The same text at another level does not count.
bool logged(RecordingLogger& logger, LogLevel level, std::string const& text)
{
    for (auto const& [entryLevel, entryText] : logger.entries) {
        if (entryLevel == level && entryText == text)
            return true;
    }
    return false;
}

// One run of the program: a host over the same folders and settings file as
// every other run, with the package operations wired to it.
struct Run {
    // The logger is declared first, so it is built before, and destroyed after, the settings
    // backend, loader backend and host that are given it.
    RecordingLogger logger;
    StubEditorService editor;
    RecordingMenuBridge menus;
    RecordingDockBridge docks;
    RecordingDocumentTabBridge tabs;
    IniSettingsBackend settings;
    // Created in the constructor body, after every service it is handed already exists.
    std::unique_ptr<PluginHost> host;
    QtPluginLoaderBackend backend{logger};
    LibzipArchiveExtractor extractor;
    // Holds the host's list as of the end of start, and is passed to PluginPackages. Records
    // appear in it after an install even in a run that never called start.
    std::vector<DiscoveredPluginInfo> discovered;
    // A test may clear this after construction to simulate having no per-user plug-in folder.
    fs::path userDir;
    fs::path venvRoot;

    // The settings file and every folder are derived from root, so two Runs over the same root see
    // the same persisted state.
    Run(fs::path const& root)
        : settings(QString::fromStdString((root / "settings.ini").string()), logger)
        , userDir(root / "data" / "Plugins")
        , venvRoot(root / "venvs")
    {
        PluginHostServices services;
        services.editor = &editor;
        services.logger = &logger;
        services.menuBridge = &menus;
        services.dockBridge = &docks;
        services.documentTabBridge = &tabs;
        services.settingsBackend = &settings;
        services.pluginDataRoot = root / "plugin-data";
        services.userPluginsDir = userDir;
        services.pythonVenvRoot = venvRoot;
        host = std::make_unique<PluginHost>(std::move(services));
    }
    // Shuts the plug-ins down as the run ends, so that the next Run over the same folders starts
    // from a closed host.
    ~Run() { host->shutdownAll(); }

    // Builds a new PluginPackages on each call from the Run's current members, so a later change
    // to userDir takes effect on the next call.
    PluginPackages packages()
    {
        return PluginPackages({logger, userDir, venvRoot, &extractor, &backend, discovered, *host});
    }
    // The plug-in start: pending removals, staged updates, discovery, activation.
    void start(std::vector<fs::path> const& builtIn = {})
    {
        // Both pending lists are processed before any discovery, so the scan sees folders in their
        // final state for this start.
        packages().processPendingUninstalls();
        packages().processPendingInstalls();
        for (fs::path const& dir : builtIn)
            host->discoverPlugins(dir);
        host->discoverPlugins(userDir);
        host->initializeAll();
        discovered = host->discoveredPlugins();
    }
    // An id that is not loaded gives false, the same as a loaded but inactive plug-in.
    bool isActive(std::string const& id) const
    {
        for (LoadedPluginInfo const& loaded : host->loadedPlugins()) {
            if (loaded.info.id == id)
                return loaded.active;
        }
        return false;
    }
    // Returns a pointer into discovered, which the next start replaces; nullptr when the id is not
    // listed.
    DiscoveredPluginInfo const* record(std::string const& id) const
    {
        for (DiscoveredPluginInfo const& info : discovered) {
            if (info.id == id)
                return &info;
        }
        return nullptr;
    }
};

} // namespace

class TestPluginPackages : public QObject {
    Q_OBJECT

private:
    // Recreated in init, so every test function starts from an empty root.
    std::unique_ptr<QTemporaryDir> tmp;
    fs::path root() const { return tmp->path().toStdString(); }
    fs::path userDir() const { return root() / "data" / "Plugins"; }
    fs::path staging() const { return root() / "data" / "PluginStaging"; }
    fs::path installed(std::string const& id) const { return userDir() / id; }

    // Writes the zip under root. Failure ends the whole test binary, since no test can go on
    // without its package.
    fs::path package(std::string const& name, Items const& items)
    {
        fs::path const path = root() / name;
        if (!writeZip(path.string(), items))
            qFatal("cannot write the package");
        return path;
    }
    // Each operation must remove these scratch folders from data, whether it succeeds or is
    // refused.
    void noScratchLeft() const
    {
        QVERIFY(!fs::exists(root() / "data" / "zoq-staging-install"));
        QVERIFY(!fs::exists(root() / "data" / "zoq-staging-inspect"));
    }
    // Installs org.test.good 1.0 in an earlier run.
    void installGoodBefore()
    {
        // This Run is local, so it is shut down before the caller creates its own Run over the
        // same root.
        Run run(root());
        run.start();
        QVERIFY(run.packages().installPlugin(package("good-1.zip", nativePackage("good", "org.test.good", "1.0"))).ok);
    }

private slots:
    void init()
    {
        tmp = std::make_unique<QTemporaryDir>();
        // The per-user plug-in folder exists before every test, even those that place nothing in
        // it.
        fs::create_directories(userDir());
    }

    void aPackageInstallsAndTheNextStartActivatesIt()
    {
        {
            Run run(root());
            run.start();
            // The package wraps its files in a foo/ folder. The library still lands directly in
            // the id's folder, and no foo appears, so the wrapping folder is stripped.
            PluginInstallResult const result = run.packages().installPlugin(
                package("good.zoqplugin", nativePackage("good", "org.test.good", "1.0", "foo/")));
            QVERIFY2(result.ok, result.error.c_str());
            QCOMPARE(result.id, std::string("org.test.good"));
            QVERIFY(!result.replacedExisting && !result.appliesOnRestart && result.previousVersion.empty());
            QVERIFY(fs::is_regular_file(installed("org.test.good") / "libgood.so"));
            QVERIFY(!fs::exists(userDir() / "foo"));
            noScratchLeft();
            DiscoveredPluginInfo const* record = run.record("org.test.good");
            QVERIFY(record);
            // The new plug-in is enabled and listed, but not active: nothing loads in the run that
            // installs it.
            QVERIFY(record->enabled && !record->active);
            QCOMPARE(record->origin, PluginOrigin::User);
            QCOMPARE(fs::path(record->path), installed("org.test.good"));
            QVERIFY(logged(run.logger, LogLevel::Info,
                           "PluginHost: installed plugin 'org.test.good' into " + installed("org.test.good").string()
                               + " (loads on next launch)."));
            QVERIFY(!run.isActive("org.test.good"));
        }
        // A new run over the same root starts the plug-in installed in the previous run.
        Run next(root());
        next.start();
        QVERIFY(next.isActive("org.test.good"));
    }

    void aPythonPackageInstalls()
    {
        // Installation needs no prior start or discovery.
        Run run(root());
        PluginInstallResult const result = run.packages().installPlugin(
            package("py.zip", pythonPackage("org.example.py")));
        QVERIFY2(result.ok, result.error.c_str());
        QVERIFY(fs::is_regular_file(installed("org.example.py") / "hello.py"));
        QVERIFY(fs::is_regular_file(installed("org.example.py") / "plugin.json"));
    }

    void aMissingRequirementIsReported()
    {
        Run run(root());
        Items items{zipFile("plugin.json", manifestJson("org.test.good", "\"requires\": [\"org.example.missing\"]")),
                    zipFile("libgood.so", libraryBytes("good"))};
        // Install succeeds even though the required plug-in is absent. The listing then marks it
        // blocked as NotInstalled and names the missing id.
        QVERIFY(run.packages().installPlugin(package("req.zip", items)).ok);
        QCOMPARE(run.record("org.test.good")->blockReason, std::int32_t(BlockReason::NotInstalled));
        QCOMPARE(run.record("org.test.good")->blockedBy, std::string("org.example.missing"));
    }

    void refusalsLeaveNothingBehind()
    {
        fs::path const builtIn = root() / "builtin";
        placePlugin(QString::fromStdString(builtIn.string()), "good");
        // A built-in copy of org.test.good is discovered first, so installing a user package with
        // the same id must be refused.
        Run run(root());
        run.start({builtIn});
        PluginInstallResult const result = run.packages().installPlugin(
            package("good.zip", nativePackage("good", "org.test.good")));
        QVERIFY(!result.ok);
        QCOMPARE(result.error,
                 std::string("A built-in plugin with id 'org.test.good' already exists and cannot be overridden."));
        QVERIFY(!fs::exists(installed("org.test.good")));

        // An archive whose only entry climbs out with ../ and has no plugin.json is refused for
        // the missing manifest. Nothing is written outside root.
        PluginInstallResult const bad = run.packages().installPlugin(package("bad.zip", {zipFile("../evil", "x")}));
        QCOMPARE(bad.error, std::string("The package does not contain a plugin.json (is it a valid plugin archive?)."));
        noScratchLeft();
        QVERIFY(!fs::exists(root() / "evil"));

        // Clearing userDir before packages() is called makes every install report that no per-user
        // folder is configured.
        Run noUserDir(root());
        noUserDir.userDir.clear();
        QCOMPARE(noUserDir.packages().installPlugin(package("good.zip", nativePackage("good", "org.test.good"))).error,
                 std::string("Plugin installation is unavailable: no per-user plugins directory is configured."));
    }

    void inspectionChangesNothing()
    {
        Run run(root());
        // Settings keys are captured so the test can show that inspecting writes no settings.
        QStringList const keysBefore = run.settings.settings().allKeys();
        PluginPackageInfo const info = run.packages().inspectPackage(
            package("good.zip", nativePackage("good", "org.test.good", "3.1")));
        QVERIFY2(info.ok, info.error.c_str());
        QCOMPARE(info.id, std::string("org.test.good"));
        QCOMPARE(info.version, std::string("3.1"));
        QCOMPARE(info.apiVersion, 1);
        QCOMPARE(run.settings.settings().allKeys(), keysBefore);
        QVERIFY(!fs::exists(installed("org.test.good")));
        noScratchLeft();
        // For a Python package, the module's source is checked during inspection: one without a
        // top-level register function is refused.
        PluginPackageInfo const refused = run.packages().inspectPackage(
            package("py.zip", pythonPackage("org.example.py", "m", "x = 1\n")));
        QCOMPARE(refused.error,
                 std::string("The package's module 'm.py' does not declare a top-level `def register(...)`."));
        noScratchLeft();
    }

    void replacingAListedInactiveOrLeftOverFolder()
    {
        // A folder already carries this id's name but holds only a stray file, so no plug-in is
        // listed there.
        fs::create_directories(installed("org.example.py"));
        std::ofstream(installed("org.example.py") / "stale.txt") << "left over";
        installGoodBefore();
        {
            Run run(root());
            // Disabling before start leaves the installed plug-in inactive, so its update can be
            // applied at once instead of being staged.
            run.host->setPluginEnabled("org.test.good", false);
            run.start();
            QVERIFY(!run.isActive("org.test.good"));
            PluginInstallResult const update = run.packages().installPlugin(
                package("good-2.zip", nativePackage("good", "org.test.good", "2.0")));
            // The replacement reports the old version and leaves the plug-in enabled.
            QVERIFY(update.ok && update.replacedExisting && !update.appliesOnRestart);
            QCOMPARE(update.previousVersion, std::string("1.0"));
            QCOMPARE(fileBytes(installed("org.test.good") / "VERSION.txt"), std::string("2.0"));
            QVERIFY(run.host->isPluginEnabled("org.test.good"));

            PluginInstallResult const leftOver = run.packages().installPlugin(
                package("py.zip", pythonPackage("org.example.py")));
            // Replacing the stray folder counts as replacing something, but there is no previous
            // version. Its old contents are gone, so the folder is replaced, not merged.
            QVERIFY(leftOver.ok && leftOver.replacedExisting && leftOver.previousVersion.empty());
            QVERIFY(!fs::exists(installed("org.example.py") / "stale.txt"));
        }
    }

    void anUpdateOfALoadedPluginIsStagedAndAppliedAtTheNextStart()
    {
        installGoodBefore();
        {
            Run run(root());
            run.start();
            QVERIFY(run.isActive("org.test.good"));
            // Both updates are staged because the plug-in is loaded. Each reports 1.0 as the
            // previous version, which is the installed one, not the earlier staged one.
            for (std::string version : {"2.0", "2.1"}) {
                PluginInstallResult const result = run.packages().installPlugin(
                    package("good-" + version + ".zip", nativePackage("good", "org.test.good", version)));
                QVERIFY2(result.ok, result.error.c_str());
                QVERIFY(result.appliesOnRestart && result.replacedExisting);
                QCOMPARE(result.previousVersion, std::string("1.0"));
            }
            // The id appears once in the pending list, and the staging folder holds the later
            // update, 2.1.
            QCOMPARE(run.host->pendingInstallIds(), std::vector<std::string>{"org.test.good"});
            QCOMPARE(fileBytes(installed("org.test.good") / "VERSION.txt"), std::string("1.0"));
            QCOMPARE(fileBytes(staging() / "org.test.good" / "VERSION.txt"), std::string("2.1"));
            QVERIFY(logged(run.logger, LogLevel::Info,
                           "PluginHost: staged an update for loaded plugin 'org.test.good'; it will be applied on the "
                           "next launch."));
            noScratchLeft();
        }
        Run next(root());
        next.start();
        QVERIFY(logged(next.logger, LogLevel::Info, "PluginHost: applied staged update for plugin 'org.test.good'."));
        // The next start moves the staged copy into place, removes the staging folder and clears
        // the pending list, then starts the updated plug-in.
        QCOMPARE(fileBytes(installed("org.test.good") / "VERSION.txt"), std::string("2.1"));
        QVERIFY(!fs::exists(staging()));
        QVERIFY(next.host->pendingInstallIds().empty());
        QVERIFY(next.isActive("org.test.good"));
    }

    void uninstallTakesEffectAtTheNextStart()
    {
        installGoodBefore();
        // A venv folder for the id exists, so the later removal can be seen to take it too.
        fs::create_directories(root() / "venvs" / "org.test.good" / "bin");
        {
            Run run(root());
            run.start();
            // A staged update of the plug-in is dropped with the removal.
            QVERIFY(run.packages()
                        .installPlugin(package("good-2.zip", nativePackage("good", "org.test.good", "2.0")))
                        .appliesOnRestart);
            // Requesting twice still leaves a single pending entry. The request also drops the
            // staged update and its staging folder.
            run.packages().requestUninstall("org.test.good");
            run.packages().requestUninstall("org.test.good");
            QCOMPARE(run.host->pendingUninstallIds(), std::vector<std::string>{"org.test.good"});
            QVERIFY(run.host->pendingInstallIds().empty());
            QVERIFY(!fs::exists(staging() / "org.test.good"));
            QVERIFY(run.record("org.test.good")->pendingUninstall);
            // Removal waits for the next start; the plug-in stays active in this run.
            QVERIFY(run.isActive("org.test.good"));

            // Cancelling clears both the pending list and the record's flag, and the id is then
            // requested again, so the removal still happens at the next start.
            run.packages().cancelUninstall("org.test.good");
            QVERIFY(run.host->pendingUninstallIds().empty());
            QVERIFY(!run.record("org.test.good")->pendingUninstall);
            run.packages().requestUninstall("org.test.good");
        }
        Run next(root());
        next.start();
        QVERIFY(logged(next.logger, LogLevel::Info, "PluginHost: uninstalled plugin 'org.test.good'."));
        QVERIFY(logged(next.logger, LogLevel::Info, "PluginHost: removed venv of 'org.test.good'."));
        QVERIFY(!fs::exists(installed("org.test.good")));
        QVERIFY(!fs::exists(root() / "venvs" / "org.test.good"));
        QVERIFY(next.host->pendingUninstallIds().empty());
        QVERIFY(!next.record("org.test.good"));
        // Removal deletes the folder and the venv but keeps the plug-in's enabled setting.
        QVERIFY(next.settings.settings().contains("pluginManager/org.test.good/enabled"));
    }

    // The same life cycle through the host's own interface, as the program drives it.
    void theHostOffersThePackageOperations()
    {
        {
            Run run(root());
            IPluginHost& host = *run.host;
            // Calls the same steps as Run::start, through the host interface.
            host.processPendingUninstalls();
            host.processPendingInstalls();
            host.discoverPlugins(userDir());
            host.initializeAll();
            fs::path const pkg = package("good.zip", nativePackage("good", "org.test.good", "1.0"));
            QCOMPARE(host.inspectPackage(pkg).id, std::string("org.test.good"));
            PluginInstallResult const result = host.installPlugin(pkg);
            QVERIFY2(result.ok, result.error.c_str());
        }
        {
            Run run(root());
            IPluginHost& host = *run.host;
            // The second run finds nothing pending to remove, so the count is 0.
            QCOMPARE(host.processPendingUninstalls(), 0);
            host.processPendingInstalls();
            host.discoverPlugins(userDir());
            host.initializeAll();
            QVERIFY(run.isActive("org.test.good"));
            host.requestUninstall("org.test.good");
            host.cancelUninstall("org.test.good");
            host.requestUninstall("org.test.good");
        }
        Run next(root());
        // Only processPendingUninstalls runs here, and it returns the number of plug-ins removed.
        QCOMPARE(next.host->processPendingUninstalls(), 1);
        QVERIFY(!fs::exists(installed("org.test.good")));
        // The host puts its staging folder at data/PluginStaging under the root.
        QCOMPARE(next.host->stagingRoot(), staging());
    }

    // The plug-in lives in the folder manual. A folder named after its id holds only an unrelated
    // file.
    void uninstallRemovesTheFolderThatHoldsThePlugin()
    {
        // Placed by hand under another name, beside an unrelated folder that
        // has the id's name.
        placePlugin(QString::fromStdString(userDir().string()), "good", "manual/libgood.so");
        fs::create_directories(installed("org.test.good"));
        std::ofstream(installed("org.test.good") / "notes.txt") << "mine";
        {
            Run run(root());
            run.start();
            run.packages().requestUninstall("org.test.good");
            QCOMPARE(run.host->pendingUninstallIds(), std::vector<std::string>{"org.test.good"});
        }
        Run next(root());
        next.start();
        // The removal deletes manual, the folder that actually holds the library. The folder named
        // after the id keeps its file.
        QVERIFY(!fs::exists(userDir() / "manual"));
        QCOMPARE(fileBytes(installed("org.test.good") / "notes.txt"), std::string("mine"));
        QVERIFY(!next.record("org.test.good"));
    }

    void uninstallRefusals()
    {
        fs::path const builtIn = root() / "builtin";
        placePlugin(QString::fromStdString(builtIn.string()), "early");
        placePlugin(QString::fromStdString(userDir().string()), "good"); // not in a folder of its own
        placePlugin(QString::fromStdString(userDir().string()), "requirer", "both/librequirer.so");
        placePlugin(QString::fromStdString(userDir().string()), "cyclea", "both/libcyclea.so");
        fs::create_directories(installed("org.example.gone"));
        std::ofstream(installed("org.example.gone") / "notes.txt") << "unrelated";
        {
            Run run(root());
            run.start({builtIn});
            // Four requests are refused, each with a warning naming the reason: a built-in
            // plug-in, an unknown id, a library sitting directly in the user folder, and a folder
            // shared with another plug-in.
            run.packages().requestUninstall("org.test.early");
            run.packages().requestUninstall("org.test.good");
            run.packages().requestUninstall("org.example.unknown");
            QVERIFY(logged(run.logger, LogLevel::Warning,
                           "PluginHost: refusing to uninstall 'org.test.early': not a user-installed plugin."));
            QVERIFY(logged(run.logger, LogLevel::Warning,
                           "PluginHost: refusing to uninstall 'org.example.unknown': not a user-installed plugin."));
            QVERIFY(logged(run.logger, LogLevel::Warning,
                           "PluginHost: refusing to uninstall 'org.test.good': " + (userDir() / "libgood.so").string()
                               + " is not in a folder of its own inside " + userDir().string() + "."));
            run.packages().requestUninstall("org.test.requirer");
            QVERIFY(logged(run.logger, LogLevel::Warning,
                           "PluginHost: refusing to uninstall 'org.test.requirer': its folder "
                               + (userDir() / "both").string() + " also holds plugin 'org.test.cyclea'."));
            QVERIFY(run.host->pendingUninstallIds().empty());
            // A list naming a folder that holds no such plug-in, and one that does not exist.
            run.host->setPendingUninstallIds({"org.example.gone", "org.example.never", "org.test.requirer"});
        }
        Run next(root());
        // Only org.example.never counts as removed: its folder does not exist, and it is reported
        // as uninstalled. The other two folders are kept and errors are logged.
        QCOMPARE(next.packages().processPendingUninstalls(), 1);
        QCOMPARE(fileBytes(installed("org.example.gone") / "notes.txt"), std::string("unrelated"));
        QVERIFY(logged(next.logger, LogLevel::Error,
                       "PluginHost: failed to remove 'org.example.gone' at " + installed("org.example.gone").string()
                           + ": the folder does not hold that plugin."));
        QVERIFY(logged(next.logger, LogLevel::Info, "PluginHost: uninstalled plugin 'org.example.never'."));
        QVERIFY(logged(next.logger, LogLevel::Error,
                       "PluginHost: failed to remove 'org.test.requirer' at " + (userDir() / "both").string()
                           + ": the folder holds other plugins too."));
        QVERIFY(fs::exists(userDir() / "libgood.so"));
        QVERIFY(fs::exists(userDir() / "both" / "librequirer.so"));
    }

    void emptyPendingListsTouchNothing()
    {
        // A staging folder exists with no pending install behind it. It is left untouched.
        fs::create_directories(staging() / "org.test.good");
        Run run(root());
        QStringList const keysBefore = run.settings.settings().allKeys();
        // With both lists empty, each step returns 0 and neither settings nor folders change.
        QCOMPARE(run.packages().processPendingUninstalls(), 0);
        QCOMPARE(run.packages().processPendingInstalls(), 0);
        QVERIFY(fs::exists(staging() / "org.test.good"));
        QCOMPARE(run.settings.settings().allKeys(), keysBefore);
    }

    void aFailedReplacementKeepsTheOldVersion()
    {
        fs::path const target = installed("org.test.good");
        fs::create_directories(target);
        std::ofstream(target / "VERSION.txt") << "1.0";
        // A missing source gives a non-empty error text and leaves the target's contents as they
        // were. treeBelow shows that no side folder is left in the user folder.
        QVERIFY(!moveStagedFolder(root() / "no-such-folder", target).empty());
        QCOMPARE(fileBytes(target / "VERSION.txt"), std::string("1.0"));
        QCOMPARE(treeBelow(userDir()), (std::vector<fs::path>{target, target / "VERSION.txt"}));

        fs::path const source = root() / "new";
        fs::create_directories(source);
        std::ofstream(source / "VERSION.txt") << "2.0";
        // An empty string means success. The target then holds the new contents, and again nothing
        // else is left beside it.
        QCOMPARE(moveStagedFolder(source, target), std::string());
        QCOMPARE(fileBytes(target / "VERSION.txt"), std::string("2.0"));
        QCOMPARE(treeBelow(userDir()), (std::vector<fs::path>{target, target / "VERSION.txt"}));
    }

    void anInterruptedInstallLeavesTheOldPluginWorking_data()
    {
        // The two rows fake a crash at two points during a folder replacement: before the new copy
        // arrives and after it arrives.
        QTest::addColumn<bool>("newArrived");
        QTest::newRow("old moved aside, new not yet in") << false;
        QTest::newRow("new in, old not yet removed") << true;
    }
    void anInterruptedInstallLeavesTheOldPluginWorking()
    {
        QFETCH(bool, newArrived);
        installGoodBefore();
        // What a crash in the middle of replacing the folder leaves behind.
        fs::path const target = installed("org.test.good");
        // The old copy is set aside under a hidden name beside the target. The next start must
        // deal with it.
        fs::path const old = userDir() / ".org.test.good.zoq-old";
        fs::rename(target, old);
        if (newArrived) {
            fs::copy(old, target, fs::copy_options::recursive);
            std::ofstream(target / "VERSION.txt", std::ios::trunc) << "2.0";
        } else {
            fs::create_directories(userDir() / ".org.test.good.zoq-new");
            std::ofstream(userDir() / ".org.test.good.zoq-new" / "partial") << "x";
        }
        Run run(root());
        // At start, a new copy that arrived is kept (2.0); otherwise the set-aside 1.0 is
        // restored. Both hidden folders are removed either way, and the plug-in starts.
        run.start();
        QVERIFY(run.isActive("org.test.good"));
        QCOMPARE(fileBytes(target / "VERSION.txt"), std::string(newArrived ? "2.0" : "1.0"));
        QVERIFY(!fs::exists(old));
        QVERIFY(!fs::exists(userDir() / ".org.test.good.zoq-new"));
    }
};

// Runs the tests without a GUI application object, because nothing here needs widgets.
QTEST_GUILESS_MAIN(TestPluginPackages)
#include "tst_pluginpackages.moc"
