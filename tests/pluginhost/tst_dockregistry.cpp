/*
 * Qt Test cases for the dock registry, which checks each panel descriptor and factory and then
 * hands them to a dock bridge. Here the bridge is a recording one, and its calls are compared as
 * strings. Factory sets a flag when destroyed, so a case can tell whether a refused factory was
 * disposed of or a passed one kept. The cases cover refusals, panels added at once or made when
 * first shown, visibility queries and changes keyed by token id, and a single removal when a token
 * is released.
 */
#include <QtTest>

#include <memory>
#include <string>

#include "RecordingBridges.h"
#include "pluginhost/DockRegistry.h"

using ZOQ::plugin::DockArea;
using ZOQ::plugin::DockPanelDescriptor;
using ZOQ::plugin::DockPanelToken;
using ZOQ::plugin::IDockPanel;
using ZOQ::plugin::IDockPanelFactory;
using ZOQ::plugin_host::detail::DockRegistry;
using zoqtest::errorsOf;
using zoqtest::joined;
using zoqtest::RecordingDockBridge;
using zoqtest::RecordingLogger;

namespace {

// Tells when the registry or the bridge destroys it.
class Factory final : public IDockPanelFactory {
public:
    // destroyed may be null when a case does not care about destruction.
    explicit Factory(bool* destroyed = nullptr)
        : destroyed_(destroyed)
    {
    }
    ~Factory() override
    {
        if (destroyed_)
            *destroyed_ = true;
    }
    // Returns null, because the cases only pass the factory around and never build a panel.
    std::unique_ptr<IDockPanel> create() override { return nullptr; }

private:
    bool* destroyed_;
};

// Fills every descriptor field with fixed values so the bridge case can compare them one by one.
DockPanelDescriptor panel(std::string id, bool visible = false)
{
    DockPanelDescriptor d;
    d.id = std::move(id);
    d.title = "Panel";
    d.area = DockArea::Bottom;
    d.initiallyVisible = visible;
    d.proportionalSize = 0.25;
    d.tabGroup = "group";
    return d;
}

struct Fixture {
    RecordingLogger logger;
    RecordingDockBridge bridge;
    // The logger and the bridge are declared first because the registry is constructed with
    // references to both.
    DockRegistry registry{logger, bridge};
};

} // namespace

class TestDockRegistry : public QObject {
    Q_OBJECT
private slots:
    void refusals_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("withFactory");
        QTest::addColumn<QString>("message");
        // When the id is empty and the factory is null, only the empty-id message is logged.
        QTest::newRow("empty id, null factory") << "" << false << "DockRegistry: empty panel id; ignoring.";
        QTest::newRow("empty id") << "" << true << "DockRegistry: empty panel id; ignoring.";
        QTest::newRow("null factory") << "org.zoq.x/panel" << false
                                      << "DockRegistry: null factory for panel 'org.zoq.x/panel'; ignoring.";
    }
    void refusals()
    {
        QFETCH(QString, id);
        QFETCH(bool, withFactory);
        QFETCH(QString, message);
        Fixture f;
        bool destroyed = false;
        std::unique_ptr<IDockPanelFactory> factory;
        if (withFactory)
            factory = std::make_unique<Factory>(&destroyed);
        DockPanelToken token = f.registry.addPanel(panel(id.toStdString()), std::move(factory));
        QVERIFY(!token.isLive());
        QCOMPARE(joined(errorsOf(f.logger)), message);
        QVERIFY(f.bridge.calls.empty());
        QCOMPARE(destroyed, withFactory); // a refused factory is destroyed
    }

    void descriptorAndFactoryPassToTheBridge()
    {
        Fixture f;
        bool destroyed = false;
        DockPanelDescriptor d = panel("org.zoq.x/panel", true);
        d.area = static_cast<DockArea>(7); // placement of odd areas is the window's choice
        DockPanelToken token = f.registry.addPanel(d, std::make_unique<Factory>(&destroyed));
        QVERIFY(token.isLive());
        // The first accepted panel gets token id 1.
        QCOMPARE(token.id(), std::uint64_t(1));
        auto const& added = f.bridge.panels.at(1);
        QCOMPARE(added.descriptor.id, d.id);
        QCOMPARE(added.descriptor.title, d.title);
        QCOMPARE(static_cast<int>(added.descriptor.area), 7);
        QCOMPARE(added.descriptor.initiallyVisible, true);
        QCOMPARE(added.descriptor.proportionalSize, 0.25);
        QCOMPARE(added.descriptor.tabGroup, d.tabGroup);
        QVERIFY(added.factory != nullptr);
        QVERIFY(!destroyed);
        // A panel added with initiallyVisible set to true reports visible.
        QVERIFY(f.registry.isPanelVisible(token.id()));
    }

    // Panels the plug-in lets wait for their first showing reach the bridge
    // as such, under the same checks and the same run of ids.
    void panelsMadeWhenShownReachTheBridgeAsSuch()
    {
        Fixture f;
        DockPanelToken now = f.registry.addPanel(panel("now"), std::make_unique<Factory>());
        // Both add methods draw from one run of ids, so 'later' gets 2 after 'now' took 1. The
        // empty id is refused with the usual error and makes no bridge call.
        DockPanelToken later = f.registry.addPanelMadeWhenShown(panel("later"), std::make_unique<Factory>());
        DockPanelToken refused = f.registry.addPanelMadeWhenShown(panel(""), std::make_unique<Factory>());
        QVERIFY(now.isLive() && later.isLive() && !refused.isLive());
        QCOMPARE(later.id(), std::uint64_t(2));
        f.registry.setPanelVisible(later.id(), true);
        QVERIFY(f.registry.isPanelVisible(later.id()));
        later.reset();
        QCOMPARE(joined(f.bridge.calls), QString("added 1 now | added when shown 2 later | visible 2 on | removed 2"));
        QCOMPARE(joined(errorsOf(f.logger)), QString("DockRegistry: empty panel id; ignoring."));
    }

    // Panels are told apart by token id, not by descriptor id: hiding the second leaves the first
    // visible.
    void panelsWithTheSameIdAreSeparate()
    {
        Fixture f;
        DockPanelToken first = f.registry.addPanel(panel("same", true), std::make_unique<Factory>());
        DockPanelToken second = f.registry.addPanel(panel("same", true), std::make_unique<Factory>());
        QVERIFY(first.id() != second.id());
        f.registry.setPanelVisible(second.id(), false);
        QVERIFY(f.registry.isPanelVisible(first.id()));
        QVERIFY(!f.registry.isPanelVisible(second.id()));
        QCOMPARE(joined(f.bridge.calls), QString("added 1 same | added 2 same | visible 2 off"));
    }

    // Id 0, a released id and the never-issued 42 all answer not visible. None of them reaches the
    // bridge, either for queries or for changes.
    void unknownIdsDoNotReachTheBridge()
    {
        Fixture f;
        DockPanelToken token = f.registry.addPanel(panel("p", true), std::make_unique<Factory>());
        std::uint64_t const id = token.id();
        token.reset();
        f.bridge.calls.clear();
        f.bridge.visibilityQueries = 0;

        QVERIFY(!f.registry.isPanelVisible(0));
        QVERIFY(!f.registry.isPanelVisible(id));
        QVERIFY(!f.registry.isPanelVisible(42));
        f.registry.setPanelVisible(0, true);
        f.registry.setPanelVisible(id, true);
        QCOMPARE(f.bridge.visibilityQueries, 0);
        QVERIFY(f.bridge.calls.empty());
    }

    // Repeated resets and a releaseToken after release yield a single removal, and the bridge
    // holds no panel afterwards.
    void releaseRemovesOnce()
    {
        Fixture f;
        DockPanelToken token = f.registry.addPanel(panel("p"), std::make_unique<Factory>());
        std::uint64_t const id = token.id();
        token.reset();
        token.reset();
        f.registry.releaseToken(id);
        QCOMPARE(joined(f.bridge.calls), QString("added 1 p | removed 1"));
        QVERIFY(f.bridge.panels.empty());
    }
};

QTEST_GUILESS_MAIN(TestDockRegistry)
#include "tst_dockregistry.moc"
