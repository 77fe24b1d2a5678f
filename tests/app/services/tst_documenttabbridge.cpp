/*
 * Tests for the bridge that turns plugin document-tab requests into tabs in the main window.
 * Before each test a fresh window is built and a TestFactory is registered under type "test-type"
 * with registration id 7. The tests then open tabs through the bridge and check the tab ids, how
 * tabs are placed in the window's tab widget, session snapshots, activation, refused closing and
 * withdrawal of the type. TabLog is shared by reference between the fixture, the factory and every
 * tab, so tests can count tabs made and destroyed and can make tabs refuse to close. The last test
 * uses a bare bridge that has a recording logger and no window, to check that failures are logged
 * and answer zero.
 */
#include <QtTest>

#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>

#include "documents/EditorTabWidget.h"
#include "services/MainWindowDocumentTabBridge.h"
#include "serviceplugin/ServiceTestSupport.h"

using namespace ZOQ;

namespace {

// Counters and a close switch that every TestTab reads and writes by reference; init resets it
// with tabs = {} so each test starts from zero.
struct TabLog {
    int made = 0;
    int destroyed = 0;
    bool refuseClose = false;
};

// Reports its lifetime into TabLog and answers the bridge with fixed title, tooltip and
// capabilities; the widget is optional.
class TestTab final : public plugin::IDocumentTab {
public:
    TestTab(TabLog& log, plugin::DocumentTabOpenParams params, bool withWidget)
        : log_(log)
        , params_(std::move(params))
        , widget_(withWidget ? new QLabel(QStringLiteral("tab")) : nullptr)
    {
        // Counting construction lets tests compare made with destroyed to see whether any tab is
        // still alive.
        ++log_.made;
    }
    ~TestTab() override
    {
        ++log_.destroyed;
        // QPointer goes null if the widget was already destroyed by a Qt parent, and deleting null
        // does nothing, so the widget is never freed twice.
        delete widget_.data();
    }
    QWidget* nativeWidget() override { return widget_; }
    std::string title() const override { return "Test Tab"; }
    std::string tooltip() const override { return "a test tab"; }
    plugin::TabModifiedState modifiedState() const override { return plugin::TabModifiedState::NotTracked; }
    plugin::TabSaveCapability saveCapability() const override { return plugin::TabSaveCapability::None; }
    // The flag is read at call time, so a test can switch refusal on or off after the tab is open.
    bool canClose() override { return !log_.refuseClose; }
    // These are the parameters the factory kept, so a "nowidget" flag never reaches a snapshot.
    plugin::DocumentTabOpenParams sessionParams() const override { return params_; }

private:
    TabLog& log_;
    plugin::DocumentTabOpenParams params_;
    QPointer<QWidget> widget_;
};

// Makes a tab unless the parameters ask for none ("null") or one without widget ("nowidget").
class TestFactory final : public plugin::IDocumentTabFactory {
public:
    explicit TestFactory(TabLog& log)
        : log_(log)
    {
    }
    std::unique_ptr<plugin::IDocumentTab> create(plugin::DocumentTabOpenParams const& params) override
    {
        if (params.values.count("null"))
            return nullptr;
        // The flag is removed from the kept copy but read from the original: {{"nowidget","1"}}
        // yields a tab with no widget and empty session parameters.
        plugin::DocumentTabOpenParams kept = params;
        kept.values.erase("nowidget");
        return std::make_unique<TestTab>(log_, kept, params.values.count("nowidget") == 0);
    }

private:
    TabLog& log_;
};

plugin::DocumentTabOpenParams params(std::map<std::string, std::string> values)
{
    return plugin::DocumentTabOpenParams{std::move(values)};
}

} // namespace

class TestDocumentTabBridge : public QObject {
    Q_OBJECT

    QTemporaryDir noPlugins;
    std::unique_ptr<MainWindow> window;
    // Points into the window's private state; it is valid only until cleanup destroys the window.
    MainWindowDocumentTabBridge* bridge = nullptr;
    TabLog tabs;

    int pageCount() const { return window->activeTabs()->count(); }

private slots:
    void initTestCase() { servicetest::prepareApplication(noPlugins); }

    void init()
    {
        tabs = {};
        window = servicetest::makeWindow();
        bridge = window->privateState()->documentTabBridge.get();
        QVERIFY(bridge);
        // A new factory per test, bound to this test's TabLog.
        bridge->onTabTypeRegistered(7, {"test-type", "Test", 0}, std::make_unique<TestFactory>(tabs));
    }

    // Destroying the window also destroys the bridge and any tabs still open, before the next
    // init.
    void cleanup() { window.reset(); }

    // The widgetless tab is refused with 0 and destroyed, yet it used id 1, so the next tab gets
    // 2: ids count from one and are not handed out again.
    void tabIdsCountFromOneAndARefusedTabUsesItsNumber()
    {
        QCOMPARE(bridge->onOpenTabRequested("test-type", params({{"nowidget", "1"}})), 0u);
        QCOMPARE(tabs.destroyed, 1);
        const std::uint64_t id = bridge->onOpenTabRequested("test-type", params({{"file", "a"}}));
        QCOMPARE(id, 2u);
        QVERIFY(bridge->isTabOpen(id));
    }

    // A new window holds one untitled page; the opened tab takes its place, so the count stays 1
    // and the page shows the tab's title and tooltip.
    void placingReplacesThePristineUntitledTab()
    {
        QCOMPARE(pageCount(), 1);
        const std::uint64_t id = bridge->onOpenTabRequested("test-type", params({}));
        QVERIFY(id != 0);
        QCOMPARE(pageCount(), 1);
        QCOMPARE(window->activeTabs()->tabText(0), QStringLiteral("Test Tab"));
        QCOMPARE(window->activeTabs()->tabToolTip(0), QStringLiteral("a test tab"));
    }

    void openTabsAreListedActivatedAndClosed()
    {
        // A document with text, so the window has no pristine untitled tab for a new tab to
        // replace.
        window->privateState()->createUntitledDocument("keep me", "");
        const std::uint64_t listed = bridge->onOpenTabRequested("test-type", params({{"file", "a.log"}}));
        const std::uint64_t unlisted = bridge->onOpenTabRequested("test-type", params({}));
        // Here only the tab opened with a "file" parameter is listed; the one opened with empty
        // parameters is not.
        const std::vector<plugin::OpenDocumentTabState> snapshot = bridge->snapshotOpenTabs();
        QCOMPARE(snapshot.size(), 1u);
        QCOMPARE(snapshot.front().typeId, std::string("test-type"));
        QCOMPARE(snapshot.front().params.values.at("file"), std::string("a.log"));
        bridge->activateTab(listed);
        QCOMPARE(window->activeTabs()->currentWidget(), window->pluginTabForId(listed)->widget);
        // closeTab asks canClose first; a refusal returns false and leaves the tab open and alive.
        tabs.refuseClose = true;
        QVERIFY(!bridge->closeTab(unlisted));
        QVERIFY(bridge->isTabOpen(unlisted));
        tabs.refuseClose = false;
        QVERIFY(bridge->closeTab(unlisted));
        QVERIFY(!bridge->isTabOpen(unlisted));
        // Only the tab that was closed has been destroyed; the listed tab is still open.
        QCOMPARE(tabs.destroyed, 1);
    }

    void withdrawingATypeClosesItsTabsFirst()
    {
        window->privateState()->createUntitledDocument("keep me", "");
        const std::uint64_t first = bridge->onOpenTabRequested("test-type", params({{"file", "a"}}));
        const std::uint64_t second = bridge->onOpenTabRequested("test-type", params({}));
        QVERIFY(first && second);
        // Closing is refused on request, yet both tabs go, which shows unregistering does not
        // consult canClose.
        tabs.refuseClose = true; // the tab's code is going away: it is not asked
        bridge->onTabTypeUnregistered(7);
        QVERIFY(!bridge->isTabOpen(first));
        QVERIFY(!bridge->isTabOpen(second));
        QCOMPARE(tabs.destroyed, 2);
        // The one page left is the "keep me" document.
        QCOMPARE(pageCount(), 1);
        // With the type withdrawn, opening it answers 0.
        QCOMPARE(bridge->onOpenTabRequested("test-type", params({})), 0u);
    }

    // The failure cases run in order: unknown type, a factory returning null, no placement
    // callback, then a placement callback that refuses.
    void failuresAreLoggedAndAnswerZero()
    {
        servicetest::RecordingLogger log;
        // Built directly, with no window, so queries answer false or empty and open requests fail.
        MainWindowDocumentTabBridge fresh(log);
        QVERIFY(!fresh.isTabOpen(1));
        QVERIFY(!fresh.closeTab(1));
        fresh.activateTab(1);
        QVERIFY(fresh.snapshotOpenTabs().empty());
        QCOMPARE(fresh.onOpenTabRequested("unknown", params({})), 0u);
        QVERIFY(log.contains("MainWindowDocumentTabBridge: openTab for 'unknown' but type is no longer registered."));
        TabLog local;
        fresh.onTabTypeRegistered(3, {"t", "T", 0}, std::make_unique<TestFactory>(local));
        QCOMPARE(fresh.onOpenTabRequested("t", params({{"null", "1"}})), 0u);
        QVERIFY(log.contains("MainWindowDocumentTabBridge: factory for 't' returned null; nothing to open."));
        QCOMPARE(fresh.onOpenTabRequested("t", params({})), 0u);
        QVERIFY(
            log.contains("MainWindowDocumentTabBridge: no placement callback installed; dropping tab of type 't'."));
        // The tab dropped for lack of placement was destroyed, so made equals destroyed.
        QCOMPARE(local.made, local.destroyed);
        // A second registration under the same id keeps the first factory.
        TabLog ignored;
        fresh.onTabTypeRegistered(3, {"t", "T", 0}, std::make_unique<TestFactory>(ignored));
        // The callback gets the type, the new id and the tab by reference; returning false refuses
        // the tab.
        fresh.placeTab = [](const std::string&, std::uint64_t, std::unique_ptr<plugin::IDocumentTab>&) {
            return false;
        };
        QCOMPARE(fresh.onOpenTabRequested("t", params({})), 0u);
        // The factory never ran, which proves the first registration under id 3 was kept.
        QCOMPARE(ignored.made, 0);
        QVERIFY(log.contains("MainWindowDocumentTabBridge: placement refused a tab of type 't'."));
    }
};

QTEST_MAIN(TestDocumentTabBridge)
#include "tst_documenttabbridge.moc"
