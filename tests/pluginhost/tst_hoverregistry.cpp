/*
 * Checks HoverRegistry and the HoverArbitration it uses to pick one answer when several providers
 * are asked for hover text. A non-empty answer from the best provider still awaited decides at
 * once; a lower answer waits until every better one has replied empty, been withdrawn, or the
 * time-out has fired. After the time-out the best answer so far, or else the first to arrive,
 * decides; if every answer is empty, the requester is never called. The data-driven test drives
 * HoverArbitration with scripted steps, while the others go through the registry with Provider
 * objects, a QtTimerScheduler, and a Requester whose answered signal a QSignalSpy counts.
 */
#include <QtTest>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "RecordingBridges.h"
#include "pluginhost/HoverArbitration.h"
#include "pluginhost/HoverRegistry.h"

using ZOQ::plugin::HoverProviderToken;
using ZOQ::plugin::HoverRequest;
using ZOQ::plugin::IHoverProvider;
using ZOQ::plugin_host::detail::HoverArbitration;
using ZOQ::plugin_host::detail::HoverRegistry;
using zoqtest::errorsOf;
using zoqtest::joined;
using zoqtest::QtTimerScheduler;
using zoqtest::RecordingLogger;

namespace zoqtest::hover {

// Keeps its reply callbacks so that the test answers when it wants to; or
// answers at once, or throws.
class Provider final : public IHoverProvider {
public:
    // Replies, if at all, before any throw, so a provider with an immediate answer that also
    // throws has still answered.
    void requestHover(HoverRequest const& request, std::function<void(std::string)> reply) override
    {
        ++asked;
        lastRequest = request;
        if (hook)
            hook();
        if (immediate)
            reply(*immediate);
        else
            replies.push_back(std::move(reply));
        if (throws)
            throw std::runtime_error("server gone");
    }
    // Answers through the most recently stored callback; at least one must be stored.
    void answer(std::string text) { replies.back()(std::move(text)); }

    std::optional<std::string> immediate;
    bool throws = false;
    std::function<void()> hook;
    std::vector<std::function<void(std::string)>> replies;
    int asked = 0;
    HoverRequest lastRequest;
};

} // namespace zoqtest::hover

using zoqtest::hover::Provider;

// Turns registry replies into a Qt signal so QSignalSpy can count them.
class Requester : public QObject {
    Q_OBJECT
public:
    HoverRegistry::Reply callback()
    {
        return [this](std::string text) { emit answered(QString::fromStdString(text)); };
    }
signals:
    void answered(QString text);
};

namespace {
struct Fixture {
    RecordingLogger logger;
    QtTimerScheduler timers;
    HoverRegistry registry{logger};
    Requester requester;
    QSignalSpy spy{&requester, &Requester::answered};

    // With the scheduler installed, each request's time-out runs on a Qt timer whose delays and
    // firings are recorded.
    Fixture() { registry.setTimerScheduler(timers.function()); }
    // Asks for hover in document 3 at position 42.
    void request() { registry.requestHover(HoverRequest{3, 42}, requester.callback()); }
    // The first reply's text, or a null string when none has come.
    QString answer() const { return spy.isEmpty() ? QString() : spy.first().first().toString(); }
};

// Provider a with priority 10 and b with priority 0; b may answer at once.
struct TwoProviders : Fixture {
    Provider a, b;
    HoverProviderToken ta, tb;

    // a is registered before b and has priority 10, so b's immediate answer has to wait for a.
    explicit TwoProviders(std::optional<std::string> bAtOnce = std::nullopt)
    {
        b.immediate = std::move(bAtOnce);
        ta = registry.registerProvider(a, 10);
        tb = registry.registerProvider(b, 0);
    }
};
} // namespace

class TestHoverRegistry : public QObject {
    Q_OBJECT
private slots:
    // Steps: "<id>=<text>" a reply, "-<id>" a withdrawal, "t" the time-out.
    // Expected: "<step>:<text>" for the deciding step ("-" without text), or "open".
    void arbitration_data()
    {
        QTest::addColumn<QList<int>>("priorities"); // of providers 1, 2, ...
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("expected");
        QList<int> const ab{10, 0};
        // b's answer at step 0 waits while provider 1 is pending; a's answer at step 1 decides
        // with "a".
        QTest::newRow("better answer later wins") << ab << QStringList{"2=b", "1=a"} << "1:a";
        QTest::newRow("lower answer waits for the time-out") << ab << QStringList{"2=b", "t"} << "1:b";
        QTest::newRow("better empty lets the lower win") << ab << QStringList{"1=", "2=b"} << "1:b";
        // The best provider answers first, so step 0 decides and b's later reply changes nothing.
        QTest::newRow("better answer decides at once") << ab << QStringList{"1=a", "2=b"} << "0:a";
        // All empty decides at the last reply with no text.
        QTest::newRow("all empty") << ab << QStringList{"1=", "2="} << "1:-";
        // Provider 1's second reply is ignored; it already counted as empty, so b decides at step
        // 2.
        QTest::newRow("second reply ignored") << ab << QStringList{"1=", "1=late", "2=b"} << "2:b";
        QTest::newRow("awaited provider withdrawn") << ab << QStringList{"2=b", "-1"} << "1:b";
        QTest::newRow("withdrawn after replying") << ab << QStringList{"1=", "-1", "2=b"} << "2:b";
        QTest::newRow("unknown provider ignored") << ab << QStringList{"9=x", "1=a"} << "1:a";
        QTest::newRow("time-out without answers") << ab << QStringList{"t"} << "open";
        QTest::newRow("after time-out any answer wins") << QList<int>{10, 0, 5} << QStringList{"t", "2=low"} << "1:low";
        QTest::newRow("after time-out the best answer so far")
            << QList<int>{10, 0, 5} << QStringList{"2=low", "3=mid", "t"} << "2:mid";
        // The second time-out is ignored; decision comes when both have replied empty at step 3.
        QTest::newRow("second time-out ignored") << ab << QStringList{"t", "t", "1=", "2="} << "3:-";
        // Equal priorities: provider 1, registered first, ranks above 2, so its later answer still
        // wins.
        QTest::newRow("equal priority: earlier registration wins")
            << QList<int>{5, 5} << QStringList{"2=b", "1=a"} << "1:a";
        // Priorities 0, 10, 10: c's answer must wait for the equal but earlier provider 2, whose
        // "b" decides.
        QTest::newRow("stable among equals") << QList<int>{0, 10, 10} << QStringList{"3=c", "2=b"} << "1:b";
        // Nothing decides while the better provider neither replies nor times out.
        QTest::newRow("never answered") << ab << QStringList{"2=b"} << "open";
    }
    void arbitration()
    {
        QFETCH(QList<int>, priorities);
        QFETCH(QStringList, steps);
        QFETCH(QString, expected);
        std::vector<HoverArbitration::Participant> participants;
        for (int i = 0; i < priorities.size(); ++i)
            participants.push_back({std::uint64_t(i + 1), priorities[i], std::uint64_t(i + 1)});
        HoverArbitration arbitration(participants);
        QString result = "open";
        for (int i = 0; i < steps.size(); ++i) {
            QString const step = steps[i];
            HoverArbitration::Outcome outcome;
            if (step == "t")
                outcome = arbitration.onTimeout();
            else if (step.startsWith('-'))
                outcome = arbitration.onProviderGone(step.mid(1).toULongLong());
            else
                outcome = arbitration.onReply(step.section('=', 0, 0).toULongLong(),
                                              step.section('=', 1).toStdString());
            if (!outcome.decided)
                continue;
            // A second decided outcome would fail here.
            QCOMPARE(result, QString("open")); // decided once only
            result = QString::number(i) + ":" + (outcome.text ? QString::fromStdString(*outcome.text) : "-");
        }
        QCOMPARE(result, expected);
        // isDecided must agree with whether a step decided.
        QCOMPARE(arbitration.isDecided(), expected != "open");
    }

    void arbitrationWithoutParticipantsIsDecided()
    {
        // With no participants the arbitration starts decided, and later events decide nothing.
        HoverArbitration arbitration({});
        QVERIFY(arbitration.isDecided());
        QVERIFY(!arbitration.onTimeout().decided);
        QVERIFY(!arbitration.onReply(1, "x").decided);
    }

    void betterProviderAnsweringLaterWins()
    {
        TwoProviders f("b");
        f.request();
        // b answered at once, but a ranks higher and is still awaited.
        QCOMPARE(f.spy.count(), 0);
        QCOMPARE(f.a.lastRequest.doc, std::uint64_t(3));
        QCOMPARE(f.a.lastRequest.position, std::int64_t(42));
        f.a.answer("a");
        QCOMPARE(f.spy.count(), 1);
        QCOMPARE(f.answer(), QString("a"));
        // The time-out still fires and changes nothing.
        QTRY_COMPARE(f.timers.fired, 1);
        QCOMPARE(f.spy.count(), 1);
    }

    void slowBetterProviderYieldsAtTheTimeout()
    {
        TwoProviders f("b");
        f.request();
        QCOMPARE(f.spy.count(), 0);
        // Exactly one time-out is scheduled, with the registry's fixed delay.
        QCOMPARE(f.timers.delays, std::vector<int>{HoverRegistry::kTimeoutMs});
        QTRY_COMPARE(f.spy.count(), 1);
        QCOMPARE(f.answer(), QString("b"));
        f.a.answer("a"); // too late
        QCOMPARE(f.spy.count(), 1);
    }

    void emptyBetterAnswerLetsTheLowerWinAtOnce()
    {
        TwoProviders f;
        f.request();
        f.a.answer("");
        QCOMPARE(f.spy.count(), 0);
        f.b.answer("b");
        QCOMPARE(f.spy.count(), 1);
        QCOMPARE(f.answer(), QString("b"));
    }

    void nothingToShowNeverCallsTheRequester()
    {
        TwoProviders f;
        f.request();
        QTRY_COMPARE(f.timers.fired, 1);
        f.a.answer("");
        f.b.answer("");
        // Both replies empty after the time-out: the requester hears nothing.
        QCOMPARE(f.spy.count(), 0);
    }

    void firstAnswerAfterTheTimeoutWinsWhateverItsPriority()
    {
        Fixture f;
        Provider a, b, c;
        auto ta = f.registry.registerProvider(a, 10);
        // Priorities 10, -5 and 3: after the time-out the lowest-ranked b still wins by answering
        // first.
        auto tb = f.registry.registerProvider(b, -5);
        auto tc = f.registry.registerProvider(c, 3);
        f.request();
        QTRY_COMPARE(f.timers.fired, 1);
        QCOMPARE(f.spy.count(), 0);
        b.answer("lowest");
        QCOMPARE(f.spy.count(), 1);
        QCOMPARE(f.answer(), QString("lowest"));
        a.answer("best");
        QCOMPARE(f.spy.count(), 1);
    }

    void withdrawingTheAwaitedProviderDecidesAtOnce()
    {
        TwoProviders f("b");
        f.request();
        // Withdrawing the awaited a decides with b's answer already held.
        f.ta.reset();
        QCOMPARE(f.spy.count(), 1);
        QCOMPARE(f.answer(), QString("b"));
        f.a.answer("late"); // the withdrawn provider's late reply is ignored
        QCOMPARE(f.spy.count(), 1);
    }

    void providerWithdrawnDuringTheRequestIsNotAsked()
    {
        Fixture f;
        Provider a, b, c;
        HoverProviderToken tb;
        a.immediate = "";
        // a replies empty at once and its hook withdraws b before b is asked, so c's answer
        // decides.
        a.hook = [&] { tb.reset(); };
        c.immediate = "c";
        auto ta = f.registry.registerProvider(a, 10);
        tb = f.registry.registerProvider(b, 5);
        auto tc = f.registry.registerProvider(c, 0);
        f.request();
        QCOMPARE(b.asked, 0);
        QCOMPARE(f.spy.count(), 1);
        QCOMPARE(f.answer(), QString("c"));
    }

    void synchronousAnswerArrivesBeforeRequestHoverReturns()
    {
        Fixture f;
        Provider only;
        only.immediate = "now";
        auto token = f.registry.registerProvider(only, 0);
        f.request();
        QCOMPARE(f.spy.count(), 1);
        QCOMPARE(f.answer(), QString("now"));
        // The only provider answered during the request, so no time-out was scheduled.
        QCOMPARE(f.timers.scheduled, 0);
    }

    void remainingProvidersAreStillAskedAfterTheDecision()
    {
        Fixture f;
        Provider a, b;
        a.immediate = "a";
        b.immediate = "b";
        auto ta = f.registry.registerProvider(a, 10);
        auto tb = f.registry.registerProvider(b, 0);
        f.request();
        // b is still asked although a's answer had already decided.
        QCOMPARE(b.asked, 1);
        QCOMPARE(f.spy.count(), 1);
        QCOMPARE(f.answer(), QString("a"));
    }

    void noProvidersOrNoCallbackDoNothing()
    {
        Fixture f;
        f.request();
        Provider a;
        auto ta = f.registry.registerProvider(a, 0);
        // An empty reply callback makes the request do nothing: no provider is asked and no timer
        // is set.
        f.registry.requestHover(HoverRequest{1, 1}, {});
        QCOMPARE(a.asked, 0);
        QCOMPARE(f.timers.scheduled, 0);
        QCOMPARE(f.spy.count(), 0);
    }

    void withoutASchedulerTheRequestWaitsForEveryone()
    {
        TwoProviders f("b");
        // With an empty scheduler there is no time-out, so b's answer waits until a replies empty.
        f.registry.setTimerScheduler({});
        f.request();
        QCoreApplication::processEvents();
        QCOMPARE(f.spy.count(), 0);
        f.a.answer("");
        QCOMPARE(f.spy.count(), 1);
        QCOMPARE(f.answer(), QString("b"));
    }

    void throwingProviderDropsOut()
    {
        Fixture f;
        Provider broken, b;
        broken.throws = true;
        b.immediate = "b";
        auto ta = f.registry.registerProvider(broken, 10);
        auto tb = f.registry.registerProvider(b, 0);
        f.request();
        // The throwing provider counts as an empty reply, so b decides at once and no timer is
        // needed.
        QCOMPARE(f.spy.count(), 1);
        QCOMPARE(f.answer(), QString("b"));
        QCOMPARE(f.timers.scheduled, 0);
        QCOMPARE(
            joined(errorsOf(f.logger)),
            QString("HoverRegistry: provider 1 (zoqtest::hover::Provider) threw: server gone; taking it as no hover."));
    }

    void everyOpenRequestLearnsOfAWithdrawal()
    {
        TwoProviders f("b");
        Requester second;
        QSignalSpy secondSpy(&second, &Requester::answered);
        int thrown = 0;
        // A requester that throws while told must not keep the others from learning of it.
        f.registry.requestHover(HoverRequest{2, 1}, [&](std::string) {
            ++thrown;
            throw std::runtime_error("view closed");
        });
        f.request();
        f.registry.requestHover(HoverRequest{4, 1}, second.callback());
        // Withdrawing a settles all three open requests, and the throwing requester does not stop
        // the second from being told.
        f.ta.reset();
        QCOMPARE(thrown, 1);
        QCOMPARE(f.spy.count(), 1);
        QCOMPARE(secondSpy.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestHoverRegistry)
#include "tst_hoverregistry.moc"
