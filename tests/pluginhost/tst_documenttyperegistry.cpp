/*
 * Checks DocumentTypeRegistry, which records document tab types with their factories, tells a
 * RecordingDocumentTabBridge of each registration, and returns a DocumentTypeToken whose release
 * withdraws the type. An empty type id, a null factory or a duplicate id is refused with one
 * logged error and a dead token; the passed factory is destroyed and the bridge is left alone. Tab
 * opening is forwarded only for registered types, while tab queries, activation and closing pass
 * to the bridge by id. The bridge's recorded calls, joined with " | ", are compared against
 * expected strings.
 */
#include <QtTest>

#include <memory>
#include <string>

#include "RecordingBridges.h"
#include "pluginhost/DocumentTypeRegistry.h"

using ZOQ::plugin::DocumentTabOpenParams;
using ZOQ::plugin::DocumentTabTypeDescriptor;
using ZOQ::plugin::DocumentTypeToken;
using ZOQ::plugin::IDocumentTab;
using ZOQ::plugin::IDocumentTabFactory;
using ZOQ::plugin_host::detail::DocumentTypeRegistry;
using zoqtest::errorsOf;
using zoqtest::joined;
using zoqtest::RecordingDocumentTabBridge;
using zoqtest::RecordingLogger;

namespace {

// Sets the flag it is given when destroyed, so a test can see that a refused factory was dropped;
// create returns no tab.
class Factory final : public IDocumentTabFactory {
public:
    explicit Factory(bool* destroyed = nullptr)
        : destroyed_(destroyed)
    {
    }
    ~Factory() override
    {
        if (destroyed_)
            *destroyed_ = true;
    }
    std::unique_ptr<IDocumentTab> create(DocumentTabOpenParams const&) override { return nullptr; }

private:
    bool* destroyed_;
};

DocumentTabTypeDescriptor type(std::string id)
{
    // A descriptor with the given id, the label "Editor" and 0 as its last field.
    return DocumentTabTypeDescriptor{std::move(id), "Editor", 0};
}

struct Fixture {
    RecordingLogger logger;
    RecordingDocumentTabBridge bridge;
    // Declared last so that the logger and bridge it is built from exist before it.
    DocumentTypeRegistry registry{logger, bridge};
};

} // namespace

class TestDocumentTypeRegistry : public QObject {
    Q_OBJECT
private slots:
    void refusals_data()
    {
        QTest::addColumn<QString>("typeId");
        QTest::addColumn<bool>("withFactory");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty type, null factory") << "" << false << "DocumentTypeRegistry: empty typeId; ignoring.";
        QTest::newRow("empty type") << "" << true << "DocumentTypeRegistry: empty typeId; ignoring.";
        QTest::newRow("null factory") << "log" << false
                                      << "DocumentTypeRegistry: null factory for type 'log'; ignoring.";
        QTest::newRow("duplicate")
            << "editor" << true << "DocumentTypeRegistry: typeId 'editor' is already registered; ignoring duplicate.";
    }
    void refusals()
    {
        QFETCH(QString, typeId);
        QFETCH(bool, withFactory);
        QFETCH(QString, message);
        Fixture f;
        // A live "editor" registration gives the duplicate row something to collide with.
        DocumentTypeToken editor = f.registry.registerType(type("editor"), std::make_unique<Factory>());
        IDocumentTabFactory* const first = f.bridge.factories.at(editor.id()).get();
        // Cleared so that only the refused attempt's calls are checked.
        f.bridge.calls.clear();

        bool destroyed = false;
        std::unique_ptr<IDocumentTabFactory> factory;
        if (withFactory)
            factory = std::make_unique<Factory>(&destroyed);
        DocumentTypeToken refused = f.registry.registerType(type(typeId.toStdString()), std::move(factory));
        QVERIFY(!refused.isLive());
        QCOMPARE(joined(errorsOf(f.logger)), message);
        // A factory handed to a refused registration is destroyed; rows without one have nothing
        // to destroy.
        QCOMPARE(destroyed, withFactory);
        QVERIFY(f.bridge.calls.empty());
        QCOMPARE(f.bridge.factories.size(), std::size_t(1));
        // The first factory is still the one held, so a duplicate never replaces it.
        QCOMPARE(f.bridge.factories.at(editor.id()).get(), first);
    }

    void typeStaysUntilItsFirstTokenGoes()
    {
        Fixture f;
        DocumentTypeToken first = f.registry.registerType(type("editor"), std::make_unique<Factory>());
        DocumentTypeToken duplicate = f.registry.registerType(type("editor"), std::make_unique<Factory>());
        // Dropping the duplicate's token does not withdraw the type the first token keeps.
        duplicate.reset();
        QVERIFY(f.registry.isTypeRegistered("editor"));
        QVERIFY(!f.registry.isTypeRegistered("diff-compare"));
        std::uint64_t const id = first.id();
        first.reset();
        // Releasing an id whose token was already reset adds no second "untype".
        f.registry.releaseToken(id);
        QVERIFY(!f.registry.isTypeRegistered("editor"));
        QCOMPARE(joined(f.bridge.calls), QString("type 1 editor | untype 1"));
    }

    void openTabForwardsKnownTypesOnly()
    {
        Fixture f;
        DocumentTypeToken compare = f.registry.registerType(type("diff-compare"), std::make_unique<Factory>());
        DocumentTabOpenParams params;
        params.values = {{"left", "/a.txt"}, {"right", "/b.txt"}};
        // 100 is the tab id the recording bridge hands back.
        QCOMPARE(f.registry.openTab("diff-compare", params), std::uint64_t(100));
        QCOMPARE(f.registry.openTab("log", params), std::uint64_t(0));
        compare.reset();
        // Once the type is withdrawn, opening gives 0 and logs the unknown type.
        QCOMPARE(f.registry.openTab("diff-compare", params), std::uint64_t(0));
        QCOMPARE(joined(f.bridge.calls),
                 QString("type 1 diff-compare | open diff-compare left=/a.txt right=/b.txt | untype 1"));
        QCOMPARE(joined(errorsOf(f.logger)),
                 QString("DocumentTypeRegistry: openTab requested for unknown type 'log'; ignoring. | "
                         "DocumentTypeRegistry: openTab requested for unknown type 'diff-compare'; ignoring."));
        // Tabs of a withdrawn type stay open.
        QVERIFY(f.registry.isTabOpen(100));
        // The snapshot still carries the type id and parameters of the tab opened before
        // withdrawal.
        auto const snapshot = f.registry.openTabsSnapshot();
        QCOMPARE(snapshot.size(), std::size_t(1));
        QCOMPARE(snapshot[0].typeId, std::string("diff-compare"));
        QVERIFY(snapshot[0].params.values == params.values);
    }

    void tabIdZeroIsNotForwarded()
    {
        Fixture f;
        QVERIFY(!f.registry.isTabOpen(0));
        QVERIFY(!f.registry.closeTab(0));
        f.registry.activateTab(0);
        // Id 0 is answered by the registry itself: the bridge is neither queried nor called.
        QCOMPARE(f.bridge.queries, 0);
        QVERIFY(f.bridge.calls.empty());

        // Other ids go to the bridge unchanged; the registry keeps no tabs.
        f.bridge.openTabs.insert(7);
        QVERIFY(f.registry.isTabOpen(7));
        f.registry.activateTab(7);
        QVERIFY(f.registry.closeTab(7));
        // Both closes reach the bridge; the second returns false because the bridge no longer has
        // tab 7.
        QVERIFY(!f.registry.closeTab(7));
        QCOMPARE(joined(f.bridge.calls), QString("activate 7 | close 7 | close 7"));
    }
};

QTEST_GUILESS_MAIN(TestDocumentTypeRegistry)
#include "tst_documenttyperegistry.moc"
