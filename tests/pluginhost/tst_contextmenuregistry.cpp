/*
 * Qt Test cases for the context-menu registry, which merges each provider's entries and puts a
 * separator between groups. A separator is an item with an empty title and no action.
 * EntryProvider yields count entries named after its letter, and their actions append to a shared
 * log. A negative count makes the provider throw, and the entry 'boom1' throws when run. Together
 * these let the cases check that both kinds of failure are logged and contained.
 */
#include <QtTest>

#include <stdexcept>
#include <string>
#include <vector>

#include "RecordingBridges.h"
#include "pluginhost/ContextMenuRegistry.h"

using ZOQ::plugin::ContextMenuItem;
using ZOQ::plugin::ContextMenuProviderToken;
using ZOQ::plugin::ContextMenuRequest;
using ZOQ::plugin::IContextMenuProvider;
using ZOQ::plugin_host::detail::ContextMenuRegistry;
using zoqtest::errorsOf;
using zoqtest::joined;
using zoqtest::RecordingLogger;

namespace zoqtest::contextmenu {

// Answers with entries named "<name><n>", whose actions append to a log.
class EntryProvider final : public IContextMenuProvider {
public:
    EntryProvider(std::string name, int count, std::vector<std::string>* ran)
        : name_(std::move(name))
        , count_(count)
        , ran_(ran)
    {
    }
    // Records inMargin before anything else, so a case can check the request reached every
    // provider, including one that then throws.
    std::vector<ContextMenuItem> contextMenuItems(ContextMenuRequest const& request) override
    {
        lastInMargin = request.inMargin;
        if (count_ < 0)
            throw std::logic_error("no document");
        std::vector<ContextMenuItem> items;
        for (int i = 1; i <= count_; ++i) {
            std::string title = name_ + std::to_string(i);
            // The action captures this, so the provider must outlive any items it returned.
            items.push_back(ContextMenuItem{title, [this, title] {
                                                if (title == "boom1")
                                                    throw std::runtime_error("action failed");
                                                ran_->push_back(title);
                                            }});
        }
        return items;
    }
    bool lastInMargin = false;

private:
    std::string name_;
    int count_;
    std::vector<std::string>* ran_;
};

} // namespace zoqtest::contextmenu

using zoqtest::contextmenu::EntryProvider;

namespace {
// Separators show as '--' so the expected strings can mark them.
std::vector<std::string> titles(std::vector<ContextMenuItem> const& items)
{
    std::vector<std::string> result;
    for (auto const& item : items)
        result.push_back(item.title.empty() ? "--" : item.title);
    return result;
}
} // namespace

class TestContextMenuRegistry : public QObject {
    Q_OBJECT
private slots:
    void separatorsStandBetweenNonEmptyGroups_data()
    {
        QTest::addColumn<QList<int>>("counts"); // entries per provider; -1 throws
        QTest::addColumn<QString>("expected");
        QTest::newRow("no providers") << QList<int>{} << "";
        QTest::newRow("one provider") << QList<int>{2} << "a1 | a2";
        // A separator appears only between two non-empty groups. In {0, 1, 0, 2, 0} the empty
        // providers add nothing, giving b1, one separator, then d1 and d2. A throwing provider
        // counts as empty.
        QTest::newRow("two, none, one") << QList<int>{2, 0, 1} << "a1 | a2 | -- | c1";
        QTest::newRow("empty first and last") << QList<int>{0, 1, 0, 2, 0} << "b1 | -- | d1 | d2";
        QTest::newRow("all empty") << QList<int>{0, 0} << "";
        QTest::newRow("throwing in between") << QList<int>{1, -1, 1} << "a1 | -- | c1";
    }
    void separatorsStandBetweenNonEmptyGroups()
    {
        QFETCH(QList<int>, counts);
        QFETCH(QString, expected);
        RecordingLogger logger;
        ContextMenuRegistry registry(logger);
        std::vector<std::string> ran;
        std::vector<std::unique_ptr<EntryProvider>> providers;
        std::vector<ContextMenuProviderToken> tokens;
        char name = 'a';
        for (int count : counts) {
            // Providers are named 'a', 'b' and so on by position, so the letters show which ones
            // contributed.
            providers.push_back(std::make_unique<EntryProvider>(std::string(1, name++), count, &ran));
            tokens.push_back(registry.registerProvider(*providers.back()));
        }
        auto const items = registry.gather(ContextMenuRequest{1, 10, 0, true});
        QCOMPARE(joined(titles(items)), expected);
        // Every item must be either a separator with no action or a titled entry with one.
        for (auto const& item : items)
            QCOMPARE(item.title.empty(), !item.action);
        for (auto const& p : providers)
            QVERIFY(p->lastInMargin);
        QCOMPARE(errorsOf(logger).size(), std::size_t(counts.contains(-1) ? 1 : 0));
    }

    // The first provider withdraws 'b' while the gather is under way, so 'b' is skipped in that
    // same pass. The first provider returns nothing, so no separator leads the list.
    void withdrawalDuringAGatherSkipsTheProvider()
    {
        RecordingLogger logger;
        ContextMenuRegistry registry(logger);
        std::vector<std::string> ran;
        EntryProvider a("a", 1, &ran), b("b", 1, &ran), c("c", 1, &ran);
        ContextMenuProviderToken tb;
        struct Releaser final : IContextMenuProvider {
            ContextMenuProviderToken* token = nullptr;
            std::vector<ContextMenuItem> contextMenuItems(ContextMenuRequest const&) override
            {
                token->reset();
                return {};
            }
        } releaser;
        releaser.token = &tb;
        auto t0 = registry.registerProvider(releaser);
        auto ta = registry.registerProvider(a);
        tb = registry.registerProvider(b);
        auto tc = registry.registerProvider(c);
        QCOMPARE(joined(titles(registry.gather({}))), QString("a1 | -- | c1"));
        ta.reset();
        // On the second gather, resetting the already released tb does nothing, and with 'a' gone
        // only c1 remains, with no separator.
        QCOMPARE(joined(titles(registry.gather({}))), QString("c1"));
    }

    void actionsRunAndTheirFailuresAreContained()
    {
        RecordingLogger logger;
        ContextMenuRegistry registry(logger);
        std::vector<std::string> ran;
        EntryProvider ok("ok", 1, &ran), boom("boom", 1, &ran);
        auto a = registry.registerProvider(ok);
        auto b = registry.registerProvider(boom);
        auto const items = registry.gather({});
        QCOMPARE(joined(titles(items)), QString("ok1 | -- | boom1"));
        // The actions run after gather has returned. The throw from 'boom1' is caught and logged
        // by the registry, so ok1 is the only run recorded.
        items[0].action();
        items[2].action();
        QCOMPARE(joined(ran), QString("ok1"));
        QCOMPARE(joined(errorsOf(logger)),
                 QString("ContextMenuRegistry: action 'boom1' threw: action failed; ignoring it."));
    }

    void throwingProviderIsNamedInTheLog()
    {
        RecordingLogger logger;
        ContextMenuRegistry registry(logger);
        std::vector<std::string> ran;
        // A count of -1 makes this provider throw from contextMenuItems.
        EntryProvider broken("x", -1, &ran);
        auto a = registry.registerProvider(broken);
        QVERIFY(registry.gather({}).empty());
        QCOMPARE(joined(errorsOf(logger)),
                 QString("ContextMenuRegistry: provider 1 (zoqtest::contextmenu::EntryProvider) threw: no document; "
                         "skipping its entries."));
    }
};

QTEST_GUILESS_MAIN(TestContextMenuRegistry)
#include "tst_contextmenuregistry.moc"
