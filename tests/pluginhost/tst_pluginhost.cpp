/*
 * Tests PluginHost and PluginHostFactory end to end. The factory refuses to build without its five
 * required services, and ids that are not one plain folder name get no data folder. In-process
 * plug-ins see the host's own bus and registries. A folder of deliberately broken test plug-ins is
 * discovered without loading anything, activated in plan order with each failure logged and
 * dependants blocked, then shut down in reverse order. Further tests cover duplicate ids across
 * folders, discovery after initialisation, failure reports and originFor. InProcessPlugin and
 * InProcessFactory let a test inject callbacks into initialize() and shutdown().
 */
#include <QtTest>

#include "HostFixture.h"
#include "plugin/Events.h"
#include "pluginhost/PluginHostFactory.h"

using namespace ZOQ::plugin_host;
using namespace ZOQ::plugin_host::detail;
using ZOQ::plugin::LogLevel;
using zoqtest::HostFixture;
using zoqtest::joined;

namespace {

// A plug-in compiled into the test, for what library plug-ins cannot show.
class InProcessPlugin final : public ZOQ::plugin::IPlugin {
public:
    // When unset, initialize() succeeds and shutdown() does nothing.
    std::function<bool(ZOQ::plugin::IPluginContext&)> onInitialize;
    std::function<void()> onShutdown;
    // Tests may overwrite this before the host calls info().
    std::string id = "org.test.inprocess";

    ZOQ::plugin::PluginInfo info() const override
    {
        ZOQ::plugin::PluginInfo info;
        info.id = id;
        return info;
    }
    bool initialize(ZOQ::plugin::IPluginContext& context) override
    {
        return onInitialize ? onInitialize(context) : true;
    }
    void shutdown() override
    {
        if (onShutdown)
            onShutdown();
    }
};

// Calls the stored callable on every create(), so each call builds a new plug-in. Anything the
// callable captures by reference must outlive the host's use of it.
class InProcessFactory final : public ZOQ::plugin::IPluginFactory {
public:
    explicit InProcessFactory(std::function<std::unique_ptr<InProcessPlugin>()> make)
        : make_(std::move(make))
    {
    }
    std::unique_ptr<ZOQ::plugin::IPlugin> create() override { return make_(); }

private:
    std::function<std::unique_ptr<InProcessPlugin>()> make_;
};

// Returns a pointer into the given list, valid only while that list is alive and unchanged, or
// nullptr when the id is absent.
DiscoveredPluginInfo const* record(std::vector<DiscoveredPluginInfo> const& list, std::string const& id)
{
    for (auto const& info : list) {
        if (info.id == id)
            return &info;
    }
    return nullptr;
}

// The test plug-in folders placed into one directory for the activation scenario.
QStringList const kScenario{
    "good",       "early",          "requirer",     "nullinstance", "initfalse",  "needsfailed", "needsmissing",
    "cyclea",     "cycleb",         "api2",         "noid",         "liarapi",    "liarminor",   "emptyid",
    "initthrows", "shutdownthrows", "createthrows", "infothrows",   "unresolved", "nointerface", "otheriid"};

} // namespace

class TestPluginHost : public QObject {
    Q_OBJECT

private slots:
    void factoryNeedsTheFiveRequiredServices_data()
    {
        QTest::addColumn<int>("missing");
        QTest::newRow("editor") << 0;
        QTest::newRow("logger") << 1;
        QTest::newRow("menu bridge") << 2;
        QTest::newRow("dock bridge") << 3;
        QTest::newRow("document tab bridge") << 4;
    }

    void factoryNeedsTheFiveRequiredServices()
    {
        // The row number picks which required service is set to null.
        QFETCH(int, missing);
        HostFixture f;
        PluginHostServices services = f.services();
        switch (missing) {
        case 0:
            services.editor = nullptr;
            break;
        case 1:
            services.logger = nullptr;
            break;
        case 2:
            services.menuBridge = nullptr;
            break;
        case 3:
            services.dockBridge = nullptr;
            break;
        default:
            services.documentTabBridge = nullptr;
            break;
        }
        // The factory returns null if any one of the five services is missing.
        QVERIFY(!PluginHostFactory::create(std::move(services)));
        // It refuses without writing any log line, which matters in the row where the logger
        // itself is the missing service.
        QVERIFY(f.logger.entries.empty());
    }

    // A plug-in id names its data folder: an id that is not one plain folder
    // name gets no folder, and nothing is made outside the data root.
    void anIdThatIsNoFolderNameGetsNoDataFolder_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("usable");
        QTest::newRow("plain") << "org.test.plain" << true;
        QTest::newRow("parent") << ".." << false;
        QTest::newRow("nested") << "up/../../escaped" << false;
        QTest::newRow("absolute") << "/tmp/zoq-escaped" << false;
        QTest::newRow("backslash") << "a\\b" << false;
        QTest::newRow("control character") << "a\tb" << false;
    }
    void anIdThatIsNoFolderNameGetsNoDataFolder()
    {
        QFETCH(QString, id);
        QFETCH(bool, usable);
        HostFixture f;
        PluginHostServices services = f.services(false);
        // The data root is nested one level down, so an id escaping it with ".." would land in the
        // fixture's own folder, where the check below can see it.
        std::filesystem::path const root = services.pluginDataRoot / "nested-root";
        services.pluginDataRoot = root;
        auto host = PluginHostFactory::create(std::move(services));
        QVERIFY(host);
        std::filesystem::path dataDir;
        // The callable captures id and dataDir by reference, and initialize stores the data folder
        // the context offers.
        host->registerInProcessFactory(std::make_unique<InProcessFactory>([&] {
            auto plugin = std::make_unique<InProcessPlugin>();
            plugin->id = id.toStdString();
            plugin->onInitialize = [&](ZOQ::plugin::IPluginContext& context) {
                dataDir = context.dataDir();
                return true;
            };
            return plugin;
        }));
        host->initializeAll();
        if (usable) {
            // A plain id gets root/id, and the folder already exists when initialize runs.
            QCOMPARE(dataDir, root / id.toStdString());
            QVERIFY(std::filesystem::is_directory(dataDir));
        } else {
            // QVERIFY2 prints the offending path if one was handed out.
            QVERIFY2(dataDir.empty(), dataDir.c_str());
            QVERIFY(!std::filesystem::exists(root.parent_path() / "escaped"));
            QVERIFY(!std::filesystem::exists("/tmp/zoq-escaped"));
        }
        host->shutdownAll();
    }

    // With only the five required services, a plug-in's context hands out the
    // host's own bus, registries and do-nothing services.
    void contextsShareTheHostsObjects()
    {
        HostFixture f;
        PluginHostServices services = f.services(false);
        // Clearing both folders means the context's dataDir() must come back empty.
        services.pluginDataRoot.clear();
        services.userPluginsDir.clear();
        auto host = PluginHostFactory::create(std::move(services));
        QVERIFY(host);
        ZOQ::plugin::IPluginContext* seen = nullptr;
        std::vector<std::uint64_t> opened;
        ZOQ::plugin::SubscriptionToken subscription;
        host->registerInProcessFactory(std::make_unique<InProcessFactory>([&] {
            auto plugin = std::make_unique<InProcessPlugin>();
            plugin->onInitialize = [&](ZOQ::plugin::IPluginContext& context) {
                seen = &context;
                subscription = context.eventBus().subscribe<ZOQ::plugin::events::DocumentOpened>(
                    [&](ZOQ::plugin::events::DocumentOpened const& e) { opened.push_back(e.doc); });
                return true;
            };
            // Dropping the token in shutdown ends the subscription whose handler refers to the
            // test's local vector.
            plugin->onShutdown = [&] { subscription = {}; };
            return plugin;
        }));
        QVERIFY(!seen);
        host->initializeAll();
        QVERIFY(seen);
        QCOMPARE(&seen->eventBus(), &host->eventBus());
        QCOMPARE(&seen->documentTypeRegistry(), &host->documentTypeRegistry());
        QCOMPARE(&seen->themePalette(), &host->themePalette());
        QVERIFY(!seen->compareService().openCompare({}, {}, {}));
        QVERIFY(seen->statusBar().addSegment("x", 1));
        QVERIFY(seen->promptService().askDirectory({}).empty());
        QVERIFY(seen->diagnosticsDir().empty());
        QVERIFY(seen->dataDir().empty());
        ZOQ::plugin::events::DocumentOpened event;
        event.doc = 7;
        // An event published through the untyped publishRaw entry reaches the typed subscriber,
        // since the plug-in's bus is the host's bus.
        host->publishRaw(std::type_index(typeid(event)), &event);
        QCOMPARE(opened, std::vector<std::uint64_t>{7});
        auto const loaded = host->loadedPlugins();
        QCOMPARE(loaded.size(), std::size_t(1));
        QVERIFY(loaded[0].active);
        QCOMPARE(loaded[0].info.id, std::string("org.test.inprocess"));
        host->shutdownAll();
        // shutdownAll removes every plug-in from the loaded list.
        QVERIFY(host->loadedPlugins().empty());
    }

    // Discovery reads metadata only; activation follows the plan one plug-in
    // at a time, survives every kind of broken plug-in and blocks dependants.
    void activatesInPlanOrderAndSurvivesBrokenPlugins()
    {
        HostFixture f;
        QString const dir = f.folder("plugins", kScenario);
        auto host = f.host();
        // 21 folders, and three lack a loader. discoveredPlugins still lists api2 (19 records
        // below), so the returned count covers only loadable records.
        QCOMPARE(host->discoverPlugins(dir.toStdString()), 18); // all but api2, noid and otheriid carry a loader
        QVERIFY(f.linesFrom(0, "QtPluginLoaderBackend: loaded").empty()); // nothing loaded by discovery
        QVERIFY(f.linesFrom(0, "TestPlugin:").empty());
        // These menu calls were already made during discovery, before anything loaded.
        QCOMPARE(joined(f.menus.calls), QStringLiteral("bar &Tools 300 | order"));

        // Log position before activation; every check below reads lines from here on.
        std::size_t const start = f.logger.entries.size();
        host->initializeAll();

        auto const path = [&dir](char const* name) { return QDir(dir).filePath(name).toStdString(); };
        std::vector<std::string> const loaded = f.linesFrom(start, "QtPluginLoaderBackend: loaded");
        // Loads go by ascending order value (50, 60, 100, ...), except requirer at order 10, which
        // waits for good because it requires it. Ties at 200 and 1000 come in id order.
        std::vector<std::string> const expectedLoads{
            "QtPluginLoaderBackend: loaded 'org.test.early' (order=50) from " + path("libearly.so"),
            "QtPluginLoaderBackend: loaded 'org.test.shutdownthrows' (order=60) from " + path("libshutdownthrows.so"),
            "QtPluginLoaderBackend: loaded 'org.test.good' (order=100) from " + path("libgood.so"),
            "QtPluginLoaderBackend: loaded 'org.test.requirer' (order=10) from " + path("librequirer.so"),
            "QtPluginLoaderBackend: loaded 'org.test.initfalse' (order=200) from " + path("libinitfalse.so"),
            "QtPluginLoaderBackend: loaded 'org.test.nullinstance' (order=200) from " + path("libnullinstance.so"),
            "QtPluginLoaderBackend: loaded 'org.test.initthrows' (order=300) from " + path("libinitthrows.so"),
            "QtPluginLoaderBackend: loaded 'org.test.createthrows' (order=1000) from " + path("libcreatethrows.so"),
            "QtPluginLoaderBackend: loaded 'org.test.emptyid' (order=1000) from " + path("libemptyid.so"),
            "QtPluginLoaderBackend: loaded 'org.test.infothrows' (order=1000) from " + path("libinfothrows.so"),
            "QtPluginLoaderBackend: loaded 'org.test.liarapi' (order=1000) from " + path("libliarapi.so"),
            "QtPluginLoaderBackend: loaded 'org.test.liarminor' (order=1000) from " + path("libliarminor.so"),
        };
        QCOMPARE(joined(loaded), joined(expectedLoads));

        std::vector<std::string> problems;
        for (std::size_t i = start; i < f.logger.entries.size(); ++i) {
            auto const& [level, text] = f.logger.entries[i];
            if (level == LogLevel::Warning || level == LogLevel::Error)
                problems.push_back(text.starts_with("QtPluginLoaderBackend: failed to load")
                                       ? text.substr(0, text.find("': ") + 3)
                                       : text);
        }
        // The cycle and the absent requirement are reported first. needsfailed is reported right
        // after initfalse fails, because its block depends on that result. Both loader-level
        // failures come last.
        std::vector<std::string> const expectedProblems{
            "PluginHost: plugin 'org.test.cyclea' is not activated: it requires 'org.test.cycleb', which requires it "
            "in turn (a cycle).",
            "PluginHost: plugin 'org.test.cycleb' is not activated: it requires 'org.test.cyclea', which requires it "
            "in turn (a cycle).",
            "PluginHost: plugin 'org.test.needsmissing' is not activated: it requires 'org.test.absent', which is not "
            "installed.",
            "PluginHost: initialize() returned false for plugin 'org.test.initfalse'; unloading.",
            "PluginHost: plugin 'org.test.needsfailed' is not activated: it requires 'org.test.initfalse', which did "
            "not load.",
            "PluginHost: factory returned null plugin instance.",
            "PluginHost: initialize() of plugin 'org.test.initthrows' threw: initialize exploded; unloading.",
            "PluginHost: create() of plugin 'org.test.createthrows' threw: create exploded; it is not loaded.",
            "PluginHost: plugin reported empty id; unloading.",
            "PluginHost: info() of plugin 'org.test.infothrows' threw: info failed; unloading.",
            "PluginHost: API version mismatch for plugin 'org.test.liarapi' (plugin reports 2, host expects 1); "
            "unloading.",
            "PluginHost: plugin 'org.test.liarminor' needs API minor 1, this host provides 0; unloading.",
            "QtPluginLoaderBackend: '" + path("libnointerface.so") + "' does not implement IPluginFactory; unloading.",
            "QtPluginLoaderBackend: failed to load '" + path("libunresolved.so") + "': ",
        };
        QCOMPARE(joined(problems), joined(expectedProblems));

        // Only six plug-ins reach initialize. Those rejected at create, at the info checks or with
        // a null instance never do.
        std::vector<std::string> const initialised = f.linesFrom(start, "TestPlugin: initialize");
        QCOMPARE(joined(initialised),
                 QStringLiteral("TestPlugin: initialize org.test.early dataDir | TestPlugin: initialize "
                                "org.test.shutdownthrows dataDir | TestPlugin: initialize org.test.good dataDir | "
                                "TestPlugin: initialize org.test.requirer dataDir | TestPlugin: initialize "
                                "org.test.initfalse dataDir | TestPlugin: initialize org.test.initthrows dataDir"));
        // good's initialize wrote this key, so plug-in settings live under "plugins/" plus the id
        // in the shared backend.
        QCOMPARE(f.backend->settings().value("plugins/org.test.good/initialized").toString(), QStringLiteral("yes"));

        std::vector<std::string> loadedIds;
        for (auto const& plugin : host->loadedPlugins()) {
            QVERIFY(plugin.active);
            loadedIds.push_back(plugin.info.id);
        }
        // Only these four stay loaded, all active, in activation order; the rest were unloaded.
        QCOMPARE(loadedIds, (std::vector<std::string>{"org.test.early", "org.test.shutdownthrows", "org.test.good",
                                                      "org.test.requirer"}));

        // id, active, blockReason, blockedBy, minorCompatible
        using Row = std::tuple<std::string, bool, int, std::string, bool>;
        std::vector<Row> const rows{
            {"org.test.good", true, 0, "", true},
            {"org.test.requirer", true, 0, "", true},
            {"org.test.initfalse", false, 0, "", true},
            {"org.test.needsfailed", false, 4, "org.test.initfalse", true},
            {"org.test.needsmissing", false, 1, "org.test.absent", true},
            {"org.test.cyclea", false, 5, "org.test.cycleb", true},
            {"org.test.api2", false, 0, "", true},
            {"org.test.liarminor", false, 0, "", false},
            {"org.test.unresolved", false, 0, "", true},
        };
        auto const discovered = host->discoveredPlugins();
        // Failed and blocked plug-ins keep their records: 19 in all.
        QCOMPARE(discovered.size(), std::size_t(19));
        for (auto const& [id, active, reason, blockedBy, minor] : rows) {
            DiscoveredPluginInfo const* info = record(discovered, id);
            QVERIFY2(info, id.c_str());
            QCOMPARE(info->active, active);
            QCOMPARE(info->blockReason, reason);
            QCOMPARE(info->blockedBy, blockedBy);
            QCOMPARE(info->minorCompatible, minor);
        }
        DiscoveredPluginInfo const* api2 = record(discovered, "org.test.api2");
        QCOMPARE(api2->apiVersion, 0);
        QVERIFY(!api2->apiCompatible);
        // The scenario folder counts as built-in, not user.
        QCOMPARE(record(discovered, "org.test.good")->origin, PluginOrigin::BuiltIn);

        // Shutdown: reverse activation order; each object destroyed, then its
        // context (which owns its settings), before the next one.
        std::size_t const stop = f.logger.entries.size();
        host->shutdownAll();
        std::vector<std::string> sequence;
        for (std::string const& line : f.linesFrom(stop)) {
            if (line.starts_with("TestPlugin:") || line.starts_with("TestSettings: destroyed plugins/")
                || line.starts_with("PluginHost:"))
                sequence.push_back(line);
        }
        std::vector<std::string> expectedShutdown;
        // The expected shutdown order is the reverse of activation. A throwing shutdown() is
        // logged, and the object and then its settings are still destroyed.
        for (std::string id : {"requirer", "good", "shutdownthrows", "early"}) {
            expectedShutdown.push_back("TestPlugin: shutdown org.test." + id);
            if (id == "shutdownthrows")
                expectedShutdown.push_back(
                    "PluginHost: shutdown() of plugin 'org.test.shutdownthrows' threw: shutdown exploded; destroying "
                    "it anyway.");
            expectedShutdown.push_back("TestPlugin: destroyed org.test." + id);
            expectedShutdown.push_back("TestSettings: destroyed plugins/org.test." + id);
        }
        QCOMPARE(joined(sequence), joined(expectedShutdown));
        QVERIFY(host->loadedPlugins().empty());
        // Shutdown leaves the discovered records in place.
        QCOMPARE(host->discoveredPlugins().size(), std::size_t(19));

        std::size_t const again = f.logger.entries.size();
        host->shutdownAll();
        // A second shutdownAll logs nothing.
        QCOMPARE(f.logger.entries.size(), again);
    }

    // One id in two folders: one record (the first), and only the first
    // folder's library is ever loaded.
    void sameIdInTwoFolders()
    {
        HostFixture f;
        QString const first = f.folder("shipped", {"good"});
        QString const second = f.folder("user/good", {"good"});
        auto host = f.host();
        QCOMPARE(host->discoverPlugins(first.toStdString()), 1);
        // The second pass still counts the duplicate and returns 1, yet the record list keeps only
        // the first folder's entry.
        QCOMPARE(host->discoverPlugins(f.temp.filePath("user").toStdString()), 1);
        auto const discovered = host->discoveredPlugins();
        QCOMPARE(discovered.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(discovered[0].path), QDir(first).filePath("libgood.so"));
        QCOMPARE(discovered[0].origin, PluginOrigin::BuiltIn);
        host->initializeAll();
        auto const loads = f.linesFrom(0, "QtPluginLoaderBackend: loaded");
        QCOMPARE(loads.size(), std::size_t(1));
        QVERIFY(QString::fromStdString(loads[0]).endsWith(QDir(first).filePath("libgood.so")));
        // Menu calls appear once per discovery pass, even though the second pass found only a
        // duplicate.
        QCOMPARE(joined(f.menus.calls), QStringLiteral("bar &Tools 300 | order | bar &Tools 300 | order"));
    }

    void discoveryAfterInitializeActivatesAtOnce()
    {
        HostFixture f;
        QString const dir = f.folder("plugins", {"good", "requirer"});
        auto host = f.host();
        // With the host already initialised, each later discovery activates its new plug-ins at
        // once.
        host->initializeAll();
        QCOMPARE(host->discoverPlugins(dir.toStdString()), 2);
        QCOMPARE(f.linesFrom(0, "TestPlugin: initialize").size(), std::size_t(2));
        // Discovering the same folder again still returns 2 but initialises nothing new.
        QCOMPARE(host->discoverPlugins(dir.toStdString()), 2);
        QCOMPARE(f.linesFrom(0, "TestPlugin: initialize").size(), std::size_t(2));
        QCOMPARE(host->loadedPlugins().size(), std::size_t(2));
        host->initializeAll(); // already initialized: nothing happens
        QCOMPARE(f.linesFrom(0, "TestPlugin: initialize").size(), std::size_t(2));
    }

    // A host destroyed without initializeAll never calls shutdown() on its plug-ins.
    void hostNeverInitializedCallsNoShutdown()
    {
        HostFixture f;
        QString const dir = f.folder("plugins", {"good"});
        bool shutDown = false;
        {
            auto host = f.host();
            host->discoverPlugins(dir.toStdString());
            host->registerInProcessFactory(std::make_unique<InProcessFactory>([&] {
                auto plugin = std::make_unique<InProcessPlugin>();
                plugin->onShutdown = [&] { shutDown = true; };
                return plugin;
            }));
            // A null factory is refused, and this is the only error logged.
            host->registerInProcessFactory(nullptr);
        }
        QVERIFY(!shutDown);
        QVERIFY(f.linesFrom(0, "TestPlugin:").empty());
        QCOMPARE(zoqtest::errorsOf(f.logger), std::vector<std::string>{"PluginHost: refused null in-process factory."});
    }

    // A failure reported while the plug-in initialises keeps it out; the
    // object stays until shutdown, which does not call its shutdown().
    void failureReportedDuringInitialize()
    {
        HostFixture f;
        auto host = f.host();
        // The lambda runs inside the host's own initializeAll, so it reaches the host through a
        // raw pointer rather than the unique_ptr.
        PluginHost* raw = host.get();
        bool shutDown = false;
        host->registerInProcessFactory(std::make_unique<InProcessFactory>([&] {
            auto plugin = std::make_unique<InProcessPlugin>();
            plugin->onInitialize = [raw](ZOQ::plugin::IPluginContext&) {
                raw->recordPluginFailure("org.test.inprocess", "worker exited during start-up (code 3)");
                raw->recordPluginFailure("org.test.inprocess", "again");
                return true;
            };
            plugin->onShutdown = [&] { shutDown = true; };
            return plugin;
        }));
        host->initializeAll();
        // Only the first failure for an id is logged; the second report adds nothing.
        QCOMPARE(zoqtest::errorsOf(f.logger),
                 std::vector<std::string>{"PluginHost: plugin 'org.test.inprocess' failed: worker exited during "
                                          "start-up (code 3); it is no longer loaded."});
        QVERIFY(host->hasFailed("org.test.inprocess"));
        auto const loaded = host->loadedPlugins();
        QCOMPARE(loaded.size(), std::size_t(1));
        // The failed plug-in stays in the loaded list but is not active, even though its
        // initialize returned true.
        QVERIFY(!loaded[0].active);
        // An empty id is ignored without logging.
        host->recordPluginFailure("", "ignored");
        QCOMPARE(zoqtest::errorsOf(f.logger).size(), std::size_t(1));
        host->shutdownAll();
        // Shutdown destroys the failed plug-in without calling its shutdown().
        QVERIFY(!shutDown);
    }

    void originFor_data()
    {
        // Only paths strictly inside the user folder count as User. ".." is resolved and a
        // trailing separator on the folder is tolerated. The folder itself, a sibling sharing its
        // name as a prefix, a hidden subfolder and an empty user folder all give a non-User
        // origin.
        QTest::addColumn<QString>("userDir");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("user");
        QTest::newRow("inside") << "/home/u/Plugins"
                                << "/home/u/Plugins/x/libx.so" << true;
        QTest::newRow("file directly inside") << "/home/u/Plugins"
                                              << "/home/u/Plugins/libx.so" << true;
        QTest::newRow("trailing separator") << "/home/u/Plugins/"
                                            << "/home/u/Plugins/x/libx.so" << true;
        QTest::newRow("normalised") << "/home/u/Plugins"
                                    << "/home/u/other/../Plugins/x/libx.so" << true;
        QTest::newRow("the folder itself") << "/home/u/Plugins"
                                           << "/home/u/Plugins" << false;
        QTest::newRow("outside") << "/home/u/Plugins"
                                 << "/usr/share/tarnwick/Plugins/libx.so" << false;
        QTest::newRow("sibling with common prefix") << "/home/u/Plugins"
                                                    << "/home/u/PluginsOld/libx.so" << false;
        QTest::newRow("hidden subfolder") << "/home/u/Plugins"
                                          << "/home/u/Plugins/.staging/libx.so" << false;
        QTest::newRow("no user folder") << ""
                                        << "/home/u/Plugins/x/libx.so" << false;
    }

    void originFor()
    {
        QFETCH(QString, userDir);
        QFETCH(QString, path);
        QFETCH(bool, user);
        HostFixture f;
        PluginHostServices services = f.services(false);
        services.userPluginsDir = userDir.toStdString();
        // Built directly rather than through the factory, since only originFor is exercised.
        PluginHost host(std::move(services));
        QCOMPARE(host.originFor(path.toStdString()) == PluginOrigin::User, user);
    }
};

QTEST_GUILESS_MAIN(TestPluginHost)
#include "tst_pluginhost.moc"
