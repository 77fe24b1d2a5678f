/*
 * Tests how the main window hosts plug-in dock panels and sizes them. MainWindowDockBridge turns a
 * descriptor and a panel factory into a QDockWidget with a Window-menu toggle, stacks panels of
 * one tab group, and removes them again; DockProportionPolicy and DockProportionController keep
 * each dock at a share of the window within limits and floors. PanelFactory makes OwningPanel
 * objects, and its mode selects a factory that returns null or a panel without a widget; PanelLog
 * counts panels made and destroyed so tests can check that every panel made is also destroyed.
 * init builds a new window per test and takes its bridge from the private state, and cleanup
 * destroys it. Some tests build a second bridge with a RecordingLogger to check the lines it logs.
 */
#include <QtTest>

#include <cmath>
#include <limits>

#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>

#include "services/DockProportionController.h"
#include "services/MainWindowDockBridge.h"
#include "services/MainWindowMenuBridge.h"
#include "serviceplugin/ServiceTestSupport.h"

using namespace ZOQ;

// These let the data table carry whole vectors as columns.
Q_DECLARE_METATYPE(std::vector<ZOQ::DockExtentRequest>)
Q_DECLARE_METATYPE(std::vector<std::int32_t>)

namespace {

// Shared by every panel of a test, since each OwningPanel holds a reference to it; init resets it.
struct PanelLog {
    int panelsMade = 0;
    int panelsDestroyed = 0;
    bool widgetGoneBeforePanel = false;
};

// A panel that deletes its own widget when it goes, as many plug-ins write it.
class OwningPanel final : public plugin::IDockPanel {
public:
    // The widget exists only when withWidget is set, and guard_ becomes null if anything else
    // deletes it.
    OwningPanel(PanelLog& log, std::string title, bool withWidget)
        : log_(log)
        , title_(std::move(title))
        , widget_(withWidget ? new QLabel(QStringLiteral("panel")) : nullptr)
        , guard_(widget_)
    {
        ++log_.panelsMade;
    }
    ~OwningPanel() override
    {
        ++log_.panelsDestroyed;
        // A non-null widget_ with a null guard_ means the widget was deleted elsewhere, for
        // example with a dock it was moved into; the test of removal expects this never to happen.
        if (widget_ && !guard_) {
            log_.widgetGoneBeforePanel = true; // deleting it now would delete it twice
            return;
        }
        delete widget_;
    }
    QWidget* nativeWidget() override { return widget_; }
    std::string title() const override { return title_; }

private:
    PanelLog& log_;
    std::string title_;
    QWidget* widget_;
    QPointer<QWidget> guard_;
};

class PanelFactory final : public plugin::IDockPanelFactory {
public:
    PanelFactory(PanelLog& log, std::string title, int mode = 0)
        : log_(log)
        , title_(std::move(title))
        , mode_(mode)
    {
    }
    // Mode 1 gives no panel, mode 2 a panel with no widget, and any other mode a normal panel.
    std::unique_ptr<plugin::IDockPanel> create() override
    {
        if (mode_ == 1)
            return nullptr;
        return std::make_unique<OwningPanel>(log_, title_, mode_ != 2);
    }

private:
    PanelLog& log_;
    std::string title_;
    int mode_;
};

// Titles are "Descriptor <id>" so tests can tell the descriptor's title from the panel's own;
// panels default to visible with a share of 0.25 and no tab group.
plugin::DockPanelDescriptor descriptor(std::string id, plugin::DockArea area, std::string group = {},
                                       bool visible = true, double share = 0.25)
{
    plugin::DockPanelDescriptor d;
    d.id = std::move(id);
    d.title = "Descriptor " + d.id;
    d.area = area;
    d.initiallyVisible = visible;
    d.proportionalSize = share;
    d.tabGroup = std::move(group);
    return d;
}

constexpr DockProportionLimits kLimits{0.1, 0.8, 80, 200};

} // namespace

class TestDockBridge : public QObject {
    Q_OBJECT

    QTemporaryDir noPlugins;
    std::unique_ptr<MainWindow> window;
    MainWindowDockBridge* bridge = nullptr;
    PanelLog panels;

    QDockWidget* dockOf(std::uint64_t registration) const
    {
        const MainWindowDockBridge::Entry* entry = bridge->entry(registration);
        return entry ? entry->dock.data() : nullptr;
    }

private slots:
    void initTestCase() { servicetest::prepareApplication(noPlugins); }

    void init()
    {
        panels = {};
        window = servicetest::makeWindow();
        bridge = window->privateState()->dockBridge.get();
        QVERIFY(bridge);
    }

    void cleanup() { window.reset(); }

    void extentsHonourSharesFloorsAndTheCentre_data()
    {
        QTest::addColumn<std::vector<DockExtentRequest>>("requests");
        QTest::addColumn<int>("window");
        QTest::addColumn<std::vector<std::int32_t>>("expected");
        // Share 0.3 of 1000 gives 300, above the 50 floor.
        QTest::newRow("one dock") << std::vector<DockExtentRequest>{{"a", 50}} << 1000
                                  << std::vector<std::int32_t>{300};
        // Two shares of 0.5 ask for the whole window; the total is held to 0.8, and the 800 splits
        // into 400 each.
        QTest::newRow("cut evenly") << std::vector<DockExtentRequest>{{"b", 100}, {"b2", 100}} << 1000
                                    << std::vector<std::int32_t>{400, 400};
        // Three shares of 0.8 are held to 800 in all; 800 / 3 leaves a remainder, so the first
        // gets 266 and the others 267.
        QTest::newRow("remainder from the first") << std::vector<DockExtentRequest>{{"c", 0}, {"c2", 0}, {"c3", 0}}
                                                  << 1000 << std::vector<std::int32_t>{266, 267, 267};
        // 0.3 and 0.2 of 1200 give 360 and 240.
        QTest::newRow("two shares") << std::vector<DockExtentRequest>{{"a", 0}, {"d", 0}} << 1200
                                    << std::vector<std::int32_t>{360, 240};
        // Each 0.25 of 1000 is 250, below its floor of 300, so each gets 300.
        QTest::newRow("floors win") << std::vector<DockExtentRequest>{{"e", 300}, {"e2", 300}, {"e3", 300}} << 1000
                                    << std::vector<std::int32_t>{300, 300, 300};
        // 0.5 of 150 gives 75.
        QTest::newRow("small window") << std::vector<DockExtentRequest>{{"b", 0}} << 150
                                      << std::vector<std::int32_t>{75};
        // One untracked id makes the whole answer empty.
        QTest::newRow("untracked") << std::vector<DockExtentRequest>{{"a", 0}, {"nobody", 0}} << 1000
                                   << std::vector<std::int32_t>{};
    }

    void extentsHonourSharesFloorsAndTheCentre()
    {
        QFETCH(std::vector<DockExtentRequest>, requests);
        QFETCH(int, window);
        QFETCH(std::vector<std::int32_t>, expected);
        // Every id the rows use is tracked here first, with shares inside the limits.
        DockProportionPolicy policy(kLimits);
        policy.track("a", 0.3);
        policy.track("b", 0.5);
        policy.track("b2", 0.5);
        for (const char* id : {"c", "c2", "c3"})
            policy.track(id, 0.8);
        policy.track("d", 0.2);
        for (const char* id : {"e", "e2", "e3"})
            policy.track(id, 0.25);
        QCOMPARE(policy.extentsFor(requests, window), expected);
    }

    void sharesAreClampedOrRefused()
    {
        DockProportionPolicy policy(kLimits);
        QVERIFY(policy.track("small", 0.05));
        QCOMPARE(*policy.shareOf("small"), 0.1);
        QVERIFY(policy.track("large", 5.0));
        QCOMPARE(*policy.shareOf("large"), 0.8);
        // Zero, negative, infinite and NaN shares are refused, and so is an empty id below.
        for (double bad : {0.0, -0.5, std::numeric_limits<double>::infinity(), std::nan("")})
            QVERIFY(!policy.track("bad", bad));
        QVERIFY(!policy.track("", 0.3));
        // A resize to width 0 is refused; 400 of 1000 records the share 0.4.
        QVERIFY(!policy.noteUserResize("small", 0, 1000));
        QVERIFY(policy.noteUserResize("small", 400, 1000));
        QCOMPARE(*policy.shareOf("small"), 0.4);
        // Slashes and backslashes in an id become underscores under the window/dockShares prefix.
        QCOMPARE(DockProportionController::settingsKeyFor("org/a\\b"), QStringLiteral("window/dockShares/org_a_b"));
    }

    void docksGoToTheirAreaWithAWindowMenuToggle()
    {
        // 7 names no dock area, and the dock lands on the right; the empty panel title leaves the
        // descriptor's title on the dock.
        bridge->onDockPanelAdded(1, descriptor("odd.area", static_cast<plugin::DockArea>(7)),
                                 std::make_unique<PanelFactory>(panels, ""));
        QDockWidget* dock = dockOf(1);
        QVERIFY(dock);
        QCOMPARE(window->dockWidgetArea(dock), Qt::RightDockWidgetArea);
        QCOMPARE(dock->objectName(), QStringLiteral("odd.area"));
        QCOMPARE(dock->windowTitle(), QStringLiteral("Descriptor odd.area"));
        QVERIFY(bridge->isDockPanelVisible(1));
        QMenu* menu = bridge->ensureWindowMenu(window.get());
        QVERIFY(menu);
        QVERIFY(menu->actions().contains(dock->toggleViewAction()));
        // The host hiding the panel makes the bridge report it hidden.
        bridge->onDockPanelVisibilityChanged(1, false);
        QVERIFY(!bridge->isDockPanelVisible(1));
    }

    void anExistingWindowMenuIsReused()
    {
        // A menu already tagged with the logical id "Window" must be reused, so the menu bar keeps
        // exactly one.
        QMenu* own = window->menuBar()->addMenu("&Window");
        MainWindowMenuBridge::setMenuLogicalId(own, "Window");
        bridge->onDockPanelAdded(2, descriptor("p", plugin::DockArea::Left),
                                 std::make_unique<PanelFactory>(panels, "Panel"));
        QCOMPARE(bridge->ensureWindowMenu(window.get()), own);
        int windowMenus = 0;
        for (QAction* action : window->menuBar()->actions())
            windowMenus += MainWindowMenuBridge::logicalKeyOf(action) == "Window" ? 1 : 0;
        QCOMPARE(windowMenus, 1);
        // A non-empty panel title replaces the descriptor's.
        QCOMPARE(dockOf(2)->windowTitle(), QStringLiteral("Panel"));
    }

    void panelsOfATabGroupStackPerArea()
    {
        // Panels of group "tools" stack only within one area: the Left panel stays alone while the
        // three Bottom panels share tabs.
        bridge->onDockPanelAdded(10, descriptor("t1", plugin::DockArea::Bottom, "tools"),
                                 std::make_unique<PanelFactory>(panels, "One"));
        bridge->onDockPanelAdded(11, descriptor("t2", plugin::DockArea::Bottom, "tools"),
                                 std::make_unique<PanelFactory>(panels, "Two"));
        bridge->onDockPanelAdded(12, descriptor("t3", plugin::DockArea::Left, "tools"),
                                 std::make_unique<PanelFactory>(panels, "Three"));
        bridge->onDockPanelAdded(13, descriptor("t4", plugin::DockArea::Bottom, "tools"),
                                 std::make_unique<PanelFactory>(panels, "Four"));
        const QList<QDockWidget*> stacked = window->tabifiedDockWidgets(dockOf(10));
        QVERIFY(stacked.contains(dockOf(11)));
        QVERIFY(stacked.contains(dockOf(13)));
        QVERIFY(!stacked.contains(dockOf(12)));
        QVERIFY(window->tabifiedDockWidgets(dockOf(12)).isEmpty());
        // The earliest registered panel is the raised one: last among the window's children.
        const QObjectList& children = window->children();
        QVERIFY(children.indexOf(dockOf(10)) > children.indexOf(dockOf(11)));
        QVERIFY(children.indexOf(dockOf(10)) > children.indexOf(dockOf(13)));
    }

    // Removal must delete the dock at once, destroy the panel once and stop tracking its share;
    // removing the same registration twice must do no harm.
    void removingDeletesTheDockAndItsToggleAtOnce()
    {
        bridge->onDockPanelAdded(20, descriptor("gone", plugin::DockArea::Right),
                                 std::make_unique<PanelFactory>(panels, "G"));
        QPointer<QDockWidget> dock = dockOf(20);
        QPointer<QAction> toggle = dock->toggleViewAction();
        QMenu* menu = bridge->ensureWindowMenu(window.get());
        bridge->onDockPanelRemoved(20);
        QVERIFY(!dock);
        // The toggle action may outlive the dock, but not as an entry of the menu.
        QVERIFY(!toggle || !menu->actions().contains(toggle.data()));
        QCOMPARE(panels.panelsDestroyed, 1);
        QVERIFY(!window->privateState()->dockProportions->policy().tracks("gone"));
        bridge->onDockPanelRemoved(20);
    }

    void aPanelThatDeletesItsOwnWidgetIsNotDeletedTwice()
    {
        bridge->onDockPanelAdded(30, descriptor("self", plugin::DockArea::Left),
                                 std::make_unique<PanelFactory>(panels, "S"));
        // Removal must destroy the panel while its widget still lives, so OwningPanel deletes the
        // widget itself.
        bridge->onDockPanelRemoved(30);
        QCOMPARE(panels.panelsDestroyed, 1);
        QVERIFY(!panels.widgetGoneBeforePanel);
    }

    // With no factory, a null panel and a null widget, nothing is registered and no dock is made;
    // the widgetless panel that mode 2 makes is destroyed, so the counts match.
    void brokenFactoriesLeaveNothing()
    {
        servicetest::RecordingLogger log;
        MainWindowDockBridge fresh(*window->privateState(), log);
        fresh.onDockPanelAdded(1, descriptor("nofactory", plugin::DockArea::Left), nullptr);
        fresh.onDockPanelAdded(2, descriptor("nullpanel", plugin::DockArea::Left),
                               std::make_unique<PanelFactory>(panels, "", 1));
        fresh.onDockPanelAdded(3, descriptor("nowidget", plugin::DockArea::Left),
                               std::make_unique<PanelFactory>(panels, "", 2));
        QVERIFY(log.contains("DockBridge: missing host window or factory for 'nofactory'."));
        QVERIFY(log.contains("DockBridge: factory for 'nullpanel' returned null panel."));
        QVERIFY(log.contains("DockBridge: panel 'nowidget' provided null nativeWidget()."));
        QVERIFY(!fresh.entry(1) && !fresh.entry(2) && !fresh.entry(3));
        QVERIFY(window->findChildren<QDockWidget*>().isEmpty());
        QCOMPARE(panels.panelsMade, panels.panelsDestroyed);
    }

    // A hidden panel added to be made when shown gets its dock and Window-menu
    // toggle at once and its panel only when the dock is first shown: from the
    // toggle, then once only; the plug-in's own title replaces the descriptor's.
    void aPanelMadeWhenShownWaitsForItsDock()
    {
        // The window is shown so that showing the dock is a real show.
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        bridge->onDockPanelAddedMadeWhenShown(40, descriptor("later", plugin::DockArea::Right, {}, false),
                                              std::make_unique<PanelFactory>(panels, "Later"));
        QDockWidget* dock = dockOf(40);
        QVERIFY(dock);
        // The dock and toggle exist, but no panel is made and the dock holds no widget.
        QCOMPARE(panels.panelsMade, 0);
        QVERIFY(!dock->widget());
        QVERIFY(!bridge->isDockPanelVisible(40));
        QCOMPARE(dock->windowTitle(), QStringLiteral("Descriptor later"));
        QMenu* menu = bridge->ensureWindowMenu(window.get());
        QVERIFY(menu->actions().contains(dock->toggleViewAction()));
        // Waiting for events proves that only a show makes the panel.
        QTest::qWait(20);
        QCOMPARE(panels.panelsMade, 0);

        // Showing through the toggle makes the panel, fills the dock and puts the panel's title
        // "Later" on it.
        dock->toggleViewAction()->trigger();
        QCOMPARE(panels.panelsMade, 1);
        QVERIFY(bridge->isDockPanelVisible(40));
        QVERIFY(dock->widget());
        QTRY_VERIFY(dock->widget()->isVisible());
        QCOMPARE(dock->windowTitle(), QStringLiteral("Later"));
        // Hiding, showing again and the host's own show each must not make a second panel.
        dock->toggleViewAction()->trigger();
        dock->toggleViewAction()->trigger();
        bridge->onDockPanelVisibilityChanged(40, true);
        QCOMPARE(panels.panelsMade, 1);
        bridge->onDockPanelRemoved(40);
        QCOMPARE(panels.panelsDestroyed, 1);
    }

    // The plug-in's own showing makes the panel before the dock shows; a panel
    // never shown is never made, and goes with its dock; one that is initially
    // visible is made at once.
    void showingThroughTheHostMakesThePanelFirst()
    {
        bridge->onDockPanelAddedMadeWhenShown(41, descriptor("asked", plugin::DockArea::Left, {}, false),
                                              std::make_unique<PanelFactory>(panels, ""));
        bridge->onDockPanelAddedMadeWhenShown(42, descriptor("never", plugin::DockArea::Left, {}, false),
                                              std::make_unique<PanelFactory>(panels, ""));
        // Only the initially visible "atonce" panel is made at once, so one panel exists.
        bridge->onDockPanelAddedMadeWhenShown(43, descriptor("atonce", plugin::DockArea::Bottom, {}, true),
                                              std::make_unique<PanelFactory>(panels, ""));
        QCOMPARE(panels.panelsMade, 1);
        QVERIFY(dockOf(43)->widget());
        // The host's show makes the panel; its empty title keeps the descriptor's.
        bridge->onDockPanelVisibilityChanged(41, true);
        QCOMPARE(panels.panelsMade, 2);
        QVERIFY(dockOf(41)->widget());
        QCOMPARE(dockOf(41)->windowTitle(), QStringLiteral("Descriptor asked"));
        QPointer<QDockWidget> never = dockOf(42);
        // Removing a dock that was never shown deletes it without ever making or destroying a
        // panel.
        bridge->onDockPanelRemoved(42);
        QVERIFY(!never);
        QCOMPARE(panels.panelsMade, 2);
        QCOMPARE(panels.panelsDestroyed, 0);
    }

    // A factory that fails when the dock is first shown leaves neither dock
    // nor toggle, and says why.
    void aPanelThatCannotBeMadeTakesItsDockAway()
    {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        servicetest::RecordingLogger log;
        MainWindowDockBridge fresh(*window->privateState(), log);
        fresh.onDockPanelAddedMadeWhenShown(1, descriptor("nullpanel", plugin::DockArea::Left, {}, false),
                                            std::make_unique<PanelFactory>(panels, "", 1));
        fresh.onDockPanelAddedMadeWhenShown(2, descriptor("nowidget", plugin::DockArea::Left, {}, false),
                                            std::make_unique<PanelFactory>(panels, "", 2));
        QVERIFY(fresh.entry(1) && fresh.entry(2));
        QPointer<QDockWidget> first = fresh.entry(1)->dock.data();
        QPointer<QAction> toggle = first->toggleViewAction();
        QMenu* menu = fresh.ensureWindowMenu(window.get());
        // One dock is shown through the host, the other through its toggle; both factories fail.
        fresh.onDockPanelVisibilityChanged(1, true);
        fresh.entry(2)->dock->toggleViewAction()->trigger();
        QVERIFY(log.contains("DockBridge: factory for 'nullpanel' returned null panel."));
        QVERIFY(log.contains("DockBridge: panel 'nowidget' provided null nativeWidget()."));
        QVERIFY(!fresh.entry(1) && !fresh.entry(2));
        // The failed dock is hidden at once or already gone, and is deleted once events run.
        QVERIFY(first.isNull() || first->isHidden());
        QTRY_VERIFY(!first);
        QVERIFY(!toggle || !menu->actions().contains(toggle.data()));
        // Every panel made, here only the widgetless one, must be destroyed.
        QCOMPARE(panels.panelsMade, panels.panelsDestroyed);
    }

    void aDockKeepsItsShareThroughResizes()
    {
        window->resize(1000, 700);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // With share 0.3 the dock should be about 300 wide at 1000 and about 420 at 1400, within
        // 12 pixels.
        bridge->onDockPanelAdded(40, descriptor("shared", plugin::DockArea::Right, {}, true, 0.3),
                                 std::make_unique<PanelFactory>(panels, "Share"));
        QDockWidget* dock = dockOf(40);
        QTRY_VERIFY2(std::abs(dock->width() - 300) <= 12, qPrintable(QString::number(dock->width())));
        window->resize(1400, 700);
        QTRY_VERIFY(std::abs(dock->width() - 420) <= 12);
    }

    void aSavedLayoutFromBeforeSharesIsAdopted()
    {
        // With a saved layout present and no shares saved yet, the controller takes each restored
        // dock's width as the user's share.
        QSettings& settings = *window->privateState()->settings;
        DockProportionController controller(window.get(), kLimits);
        controller.setSettings(&settings);
        controller.setSavedLayoutPresent(true);
        window->resize(1000, 700);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        auto* dock = new QDockWidget(QStringLiteral("restored"), window.get());
        dock->setObjectName(QStringLiteral("restored"));
        dock->setWidget(new QLabel(QStringLiteral("x")));
        window->addDockWidget(Qt::LeftDockWidgetArea, dock);
        window->resizeDocks({dock}, {500}, Qt::Horizontal);
        QCoreApplication::processEvents();
        const int restored = dock->width();
        // The dock's restored width over the window's 1000 becomes its share, rather than the
        // declared 0.2.
        QVERIFY(controller.addDock("restored", dock, 0.2));
        QTRY_VERIFY(controller.policy().hasUserShare("restored"));
        QVERIFY(std::abs(*controller.policy().shareOf("restored") - restored / 1000.0) < 0.02);
        // Saving sets the dockSharesSaved flag and writes the key for "restored".
        controller.saveShares();
        QVERIFY(settings.value("window/dockSharesSaved").toBool());
        QVERIFY(settings.contains(DockProportionController::settingsKeyFor("restored")));

        // With shares saved once, a dock without a stored share keeps its declared one.
        DockProportionController later(window.get(), kLimits);
        later.setSettings(&settings);
        later.setSavedLayoutPresent(true);
        auto* fresh = new QDockWidget(QStringLiteral("fresh"), window.get());
        fresh->setWidget(new QLabel(QStringLiteral("y")));
        window->addDockWidget(Qt::LeftDockWidgetArea, fresh);
        QVERIFY(later.addDock("fresh", fresh, 0.2));
        QCoreApplication::processEvents();
        QVERIFY(!later.policy().hasUserShare("fresh"));
        QVERIFY(later.addDock("restored", dock, 0.2));
        QVERIFY(later.policy().hasUserShare("restored"));
    }
};

QTEST_MAIN(TestDockBridge)
#include "tst_dockbridge.moc"
