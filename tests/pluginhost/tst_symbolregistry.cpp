/*
 * Checks how the symbol registry sends a document or workspace symbol request to every registered
 * provider and merges the replies into one callback. The caller gets exactly one list: the first
 * non-empty list to arrive, or an empty list once as many empty replies have come as providers
 * were counted. Nothing arrives while a reply is still missing. Each Provider records the requests
 * it saw and stores its reply callbacks, and answer fires the latest one. Withdrawn or throwing
 * providers count as empty, and with no providers the callback runs at once with an empty list.
 */
#include <QtTest>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "RecordingBridges.h"
#include "pluginhost/SymbolRegistry.h"

using ZOQ::plugin::DocumentSymbolRequest;
using ZOQ::plugin::ISymbolProvider;
using ZOQ::plugin::SymbolInfo;
using ZOQ::plugin::SymbolProviderToken;
using ZOQ::plugin::SymbolReply;
using ZOQ::plugin::WorkspaceSymbolRequest;
using ZOQ::plugin_host::detail::SymbolRegistry;
using zoqtest::errorsOf;
using zoqtest::joined;
using zoqtest::RecordingLogger;

namespace zoqtest::symbols {

// It can throw after storing its reply, and can run a hook while the registry is sending the
// request out.
class Provider final : public ISymbolProvider {
public:
    void requestDocumentSymbols(DocumentSymbolRequest const& request, SymbolReply reply) override
    {
        // A line such as "document 5 cpp" is what fanOut expects every provider to have recorded.
        asked.push_back("document " + std::to_string(request.doc) + " " + request.languageId);
        take(std::move(reply));
    }
    void requestWorkspaceSymbols(WorkspaceSymbolRequest const& request, SymbolReply reply) override
    {
        asked.push_back("workspace " + request.query);
        take(std::move(reply));
    }
    // Answers the latest request with symbols of these names; none for an empty list.
    void answer(std::vector<std::string> const& names)
    {
        // Apart from the name, every SymbolInfo gets the same fixed fields, because the fixture
        // prints names only.
        std::vector<SymbolInfo> list;
        for (auto const& name : names)
            list.push_back(SymbolInfo{name, 12, "Container", "/src/a.cpp", 40});
        // Fires only the most recent reply, so repeated answers from one provider reuse the same
        // callback.
        replies.back()(list);
    }

    std::function<void()> hook;
    bool throws = false;
    std::vector<SymbolReply> replies;
    std::vector<std::string> asked;

private:
    // The hook runs first, inside the registry's request. The reply is stored before the throw, so
    // a throwing provider still leaves a callback behind.
    void take(SymbolReply reply)
    {
        if (hook)
            hook();
        replies.push_back(std::move(reply));
        if (throws)
            throw std::runtime_error("index corrupt");
    }
};

} // namespace zoqtest::symbols

using zoqtest::symbols::Provider;

namespace {
struct Fixture {
    RecordingLogger logger;
    SymbolRegistry registry{logger};
    std::vector<std::string> received; // one line per call: names joined by ","

    SymbolReply callback()
    {
        // Builds, for example, "[main,helper]": a comma goes in only once line holds more than
        // "[", and an empty list gives "[]".
        return [this](std::vector<SymbolInfo> list) {
            std::string line = "[";
            for (auto const& s : list)
                line += (line.size() > 1 ? "," : "") + s.name;
            received.push_back(line + "]");
        };
    }
};
} // namespace

class TestSymbolRegistry : public QObject {
    Q_OBJECT
private slots:
    // answers: "<provider>=<names separated by +>" in arrival order, "<provider>=" for an empty list.
    void fanOut_data()
    {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty, list, empty") << QStringList{"1=", "2=main+helper", "3="} << "[main,helper]";
        QTest::newRow("list arrives last") << QStringList{"1=", "3=", "2=run"} << "[run]";
        QTest::newRow("all empty") << QStringList{"1=", "2=", "3="} << "[]";
        // Provider 2 never answers and no list is non-empty, so the callback is never called.
        QTest::newRow("one never answers") << QStringList{"1=", "3="} << "";
        // Provider 3's "c" arrives first and wins, and the later "a" is ignored.
        QTest::newRow("first list wins") << QStringList{"3=c", "1=a"} << "[c]";
        // Three empty replies from provider 1 alone end a three-provider request, so replies are
        // counted, not the providers that sent them.
        QTest::newRow("second reply counts too") << QStringList{"1=", "1=", "1="} << "[]";
    }
    void fanOut()
    {
        QFETCH(QStringList, answers);
        QFETCH(QString, expected);
        // Each row runs against both request kinds, with a fresh Fixture and fresh providers on
        // each pass.
        for (bool workspace : {false, true}) {
            Fixture f;
            // Providers are registered in array order, so "1" in a row means p[0].
            Provider p[3];
            std::vector<SymbolProviderToken> tokens;
            for (auto& provider : p)
                tokens.push_back(f.registry.registerProvider(provider));
            if (workspace)
                f.registry.requestWorkspaceSymbols(WorkspaceSymbolRequest{"ma"}, f.callback());
            else
                f.registry.requestDocumentSymbols(DocumentSymbolRequest{5, "cpp"}, f.callback());
            for (auto const& provider : p)
                QCOMPARE(joined(provider.asked), QString(workspace ? "workspace ma" : "document 5 cpp"));
            for (QString const& a : answers) {
                QString const names = a.section('=', 1);
                std::vector<std::string> list;
                if (!names.isEmpty())
                    for (QString const& n : names.split('+'))
                        list.push_back(n.toStdString());
                // section('=', 0, 0) is the provider number, and subtracting 1 gives its index.
                p[a.section('=', 0, 0).toInt() - 1].answer(list);
            }
            QCOMPARE(joined(f.received), expected);
        }
    }

    void noProvidersAnswerAtOnceWithAnEmptyList()
    {
        Fixture f;
        f.registry.requestDocumentSymbols(DocumentSymbolRequest{1, "cpp"}, f.callback());
        f.registry.requestWorkspaceSymbols(WorkspaceSymbolRequest{"x"}, f.callback());
        // An empty callback adds nothing, so exactly two "[]" lines arrive, both at once because
        // no provider exists.
        f.registry.requestWorkspaceSymbols(WorkspaceSymbolRequest{"x"}, {});
        QCOMPARE(joined(f.received), QString("[] | []"));
    }

    void releasedProvidersTakeNoPart()
    {
        Fixture f;
        Provider one, two;
        auto t1 = f.registry.registerProvider(one);
        auto t2 = f.registry.registerProvider(two);
        // Releasing id 12345 must leave the live registrations alone: two still takes part below.
        f.registry.releaseToken(12345);
        t1.reset();
        f.registry.requestWorkspaceSymbols(WorkspaceSymbolRequest{"q"}, f.callback());
        QVERIFY(one.asked.empty());
        // With one withdrawn, two's single empty reply completes the request.
        two.answer({});
        QCOMPARE(joined(f.received), QString("[]"));
    }

    // A provider withdrawn before it was asked cannot answer; the others'
    // empty answers must still end the request.
    void providerWithdrawnDuringTheFanOutCountsAsEmpty()
    {
        Fixture f;
        Provider one, two, three;
        SymbolProviderToken t2;
        // While being asked, one withdraws two, which is then neither asked nor waited for.
        one.hook = [&] { t2.reset(); };
        auto t1 = f.registry.registerProvider(one);
        t2 = f.registry.registerProvider(two);
        auto t3 = f.registry.registerProvider(three);
        f.registry.requestDocumentSymbols(DocumentSymbolRequest{1, "py"}, f.callback());
        QVERIFY(two.asked.empty());
        one.answer({});
        // One empty reply is not enough yet, because three has still to answer.
        QVERIFY(f.received.empty());
        three.answer({});
        QCOMPARE(joined(f.received), QString("[]"));
    }

    void throwingProviderCountsAsEmpty()
    {
        Fixture f;
        Provider broken, good;
        broken.throws = true;
        auto t1 = f.registry.registerProvider(broken);
        auto t2 = f.registry.registerProvider(good);
        f.registry.requestWorkspaceSymbols(WorkspaceSymbolRequest{"q"}, f.callback());
        // The error is logged during the request itself, before any provider has replied.
        QCOMPARE(joined(errorsOf(f.logger)),
                 QString("SymbolRegistry: provider 1 (zoqtest::symbols::Provider) threw: index corrupt; "
                         "taking it as no symbols."));
        // The throwing provider already counts as empty, so good's empty reply alone completes the
        // request.
        good.answer({});
        QCOMPARE(joined(f.received), QString("[]"));
    }
};

// Runs without a GUI application; the moc include supplies the Q_OBJECT code for this .cpp class.
QTEST_GUILESS_MAIN(TestSymbolRegistry)
#include "tst_symbolregistry.moc"
