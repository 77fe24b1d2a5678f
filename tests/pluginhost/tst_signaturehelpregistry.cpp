/*
 * Checks that the signature-help registry asks every registered provider with the request's
 * position and passes on only the first answer whose label is not empty. Later answers are
 * dropped, and the callback is never called when every answer is empty or none comes. The scripted
 * Provider counts requests and can reply at once, throw, or run a hook during the request.
 * Otherwise it keeps the reply callback so the test decides when it answers. The Fixture turns
 * each delivered help into one "label start-end" line, and the tokens from registerProvider keep a
 * provider registered until they are reset.
 */
#include <QtTest>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "RecordingBridges.h"
#include "pluginhost/SignatureHelpRegistry.h"

using ZOQ::plugin::ISignatureHelpProvider;
using ZOQ::plugin::SignatureHelp;
using ZOQ::plugin::SignatureHelpProviderToken;
using ZOQ::plugin::SignatureHelpRequest;
using ZOQ::plugin_host::detail::SignatureHelpRegistry;
using zoqtest::errorsOf;
using zoqtest::joined;
using zoqtest::RecordingLogger;

namespace zoqtest::signature {

// Its fields pick the behaviour: immediate replies before the call returns, throws fails after
// being counted, and otherwise the reply is stored for answer.
class Provider final : public ISignatureHelpProvider {
public:
    // The count and position are recorded before the hook and the throw, so a throwing provider
    // still shows as asked. The hook runs inside the registry's request, which lets a test
    // withdraw another provider mid-request.
    void requestSignatureHelp(SignatureHelpRequest const& request, std::function<void(SignatureHelp)> reply) override
    {
        ++asked;
        lastPosition = request.position;
        if (hook)
            hook();
        if (throws)
            throw std::runtime_error("parser crashed");
        if (immediate)
            reply(*immediate);
        else
            replies.push_back(std::move(reply));
    }
    // Needs at least one stored reply. It fires only the latest one, always with highlight 4 to 9,
    // so answering the same provider twice reuses one callback.
    void answer(std::string label) { replies.back()(SignatureHelp{std::move(label), 4, 9}); }

    std::optional<SignatureHelp> immediate;
    bool throws = false;
    std::function<void()> hook;
    std::vector<std::function<void(SignatureHelp)>> replies;
    int asked = 0;
    // Stays -1 until a request arrives, so comparing it with 77 proves the position was passed on.
    std::int64_t lastPosition = -1;
};

} // namespace zoqtest::signature

using zoqtest::signature::Provider;

namespace {
struct Fixture {
    RecordingLogger logger;
    SignatureHelpRegistry registry{logger};
    std::vector<std::string> received;

    void request()
    {
        // Position 77 is the value firstNonEmptyAnswerWins expects each provider to see.
        registry.requestSignatureHelp(SignatureHelpRequest{1, 77}, [this](SignatureHelp help) {
            // For example, label "f(int a)" with 4 and 9 becomes "f(int a) 4-9".
            received.push_back(help.label + " " + std::to_string(help.highlightStart) + "-"
                               + std::to_string(help.highlightEnd));
        });
    }
};
} // namespace

class TestSignatureHelpRegistry : public QObject {
    Q_OBJECT
private slots:
    void firstNonEmptyAnswerWins_data()
    {
        QTest::addColumn<QStringList>("answers"); // "<provider>=<label>" in arrival order
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty then signature") << QStringList{"1=", "2=f(int a)"} << "f(int a) 4-9";
        // Registration order does not decide the winner: two answers first and wins.
        QTest::newRow("second registered answers first") << QStringList{"2=g()", "1=f()"} << "g() 4-9";
        QTest::newRow("both empty") << QStringList{"1=", "2="} << "";
        QTest::newRow("none answers") << QStringList{} << "";
        // One reply callback is called twice, and the second call is ignored once a non-empty
        // label has won.
        QTest::newRow("a provider answers twice") << QStringList{"1=f()", "1=h()"} << "f() 4-9";
    }
    void firstNonEmptyAnswerWins()
    {
        QFETCH(QStringList, answers);
        QFETCH(QString, expected);
        Fixture f;
        Provider one, two;
        // The tokens are held in locals so both providers stay registered for the whole test.
        auto t1 = f.registry.registerProvider(one);
        auto t2 = f.registry.registerProvider(two);
        f.request();
        QCOMPARE(one.lastPosition, std::int64_t(77));
        for (QString const& a : answers) {
            // The digit before '=' picks the provider, and section('=', 1) is the label, which is
            // empty for "1=".
            Provider& p = a.startsWith('1') ? one : two;
            p.answer(a.section('=', 1).toStdString());
        }
        QCOMPARE(joined(f.received), expected);
    }

    void synchronousAnswerArrivesBeforeTheRequestReturns()
    {
        Fixture f;
        Provider one, two;
        one.immediate = SignatureHelp{"f(x)", 2, 3};
        auto t1 = f.registry.registerProvider(one);
        auto t2 = f.registry.registerProvider(two);
        f.request();
        QCOMPARE(joined(f.received), QString("f(x) 2-3"));
        QCOMPARE(two.asked, 1); // the others are still asked, and ignored
        two.answer("g(y)");
        // There is still one entry: the late g(y) is dropped because f(x) already won.
        QCOMPARE(f.received.size(), std::size_t(1));
    }

    void noProvidersOrNoCallbackDoNothing()
    {
        Fixture f;
        // A request with no providers registered delivers nothing.
        f.request();
        Provider one;
        auto t1 = f.registry.registerProvider(one);
        // With an empty callback, providers are not asked at all, so asked stays 0.
        f.registry.requestSignatureHelp(SignatureHelpRequest{}, {});
        QCOMPARE(one.asked, 0);
        QVERIFY(f.received.empty());
    }

    void withdrawnProvidersAreNotAsked()
    {
        Fixture f;
        Provider one, two, three;
        SignatureHelpProviderToken t2;
        // one runs first and withdraws two from inside its own request, so two must be skipped
        // although it was registered when the request began.
        one.hook = [&] { t2.reset(); };
        auto t1 = f.registry.registerProvider(one);
        t2 = f.registry.registerProvider(two);
        auto t3 = f.registry.registerProvider(three);
        f.request();
        QCOMPARE(two.asked, 0);
        QCOMPARE(three.asked, 1);
        t1.reset();
        // After one is withdrawn, only three is asked again, and one's count stays at 1.
        f.request();
        QCOMPARE(one.asked, 1);
        QCOMPARE(three.asked, 2);
    }

    void throwingProviderIsLoggedAndTheOthersAsked()
    {
        Fixture f;
        Provider broken, good;
        broken.throws = true;
        good.immediate = SignatureHelp{"ok()", 0, 0};
        auto t1 = f.registry.registerProvider(broken);
        auto t2 = f.registry.registerProvider(good);
        f.request();
        QCOMPARE(joined(f.received), QString("ok() 0-0"));
        // The log line gives the provider's registration number and type name and treats the throw
        // as no help; good's answer is still delivered.
        QCOMPARE(joined(errorsOf(f.logger)),
                 QString("SignatureHelpRegistry: provider 1 (zoqtest::signature::Provider) threw: parser crashed; "
                         "taking it as no help."));
    }
};

// Runs without a GUI application. The moc include supplies the Q_OBJECT code for a class defined
// in a .cpp file.
QTEST_GUILESS_MAIN(TestSignatureHelpRegistry)
#include "tst_signaturehelpregistry.moc"
