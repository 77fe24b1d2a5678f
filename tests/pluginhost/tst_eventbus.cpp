/*
 * Checks EventBus, which delivers each published record to the handlers subscribed for its type,
 * in subscription order, and returns a SubscriptionToken whose reset, destruction or id release
 * ends the subscription. The tests cover what happens while a delivery is running: a handler
 * releasing its own or a later token, subscribing anew, or publishing again. Exceptions of any
 * kind thrown by a handler are contained. Raw subscription and publication work on type ids, and
 * records from a separate type_info object with the same name still match.
 */
#include <QtTest>

#include <stdexcept>
#include <string>
#include <vector>

#include "plugin/Events.h"
#include "pluginhost/EventBus.h"

using ZOQ::plugin::SubscriptionToken;
using ZOQ::plugin_host::detail::EventBus;
namespace events = ZOQ::plugin::events;

// Records in a named namespace, as event records must be.
namespace zoqtest::bus {
// Two distinct record types, so delivery can be shown to stay within one type.
struct Ping {
    int value = 0;
};
struct Pong {
    int value = 0;
};
} // namespace zoqtest::bus

using zoqtest::bus::Ping;
using zoqtest::bus::Pong;

class TestEventBus : public QObject {
    Q_OBJECT
private slots:
    void deliversToSubscribersOfTheTypeOnly()
    {
        EventBus bus;
        std::vector<int> pings;
        int pongs = 0;
        // The tokens are kept in locals; letting one go would end that subscription at once.
        auto a = bus.subscribe<Ping>([&](Ping const& p) { pings.push_back(p.value); });
        auto b = bus.subscribe<Pong>([&](Pong const&) { ++pongs; });
        bus.publish(Ping{3});
        QCOMPARE(pings, std::vector<int>{3});
        QCOMPARE(pongs, 0);
    }

    void publishingAnUnsubscribedTypeReturns()
    {
        EventBus bus;
        bus.publish(events::AppAboutToQuit{});
        // With no subscribers, even a raw publication with a null payload reaches nothing and just
        // returns.
        bus.publishRaw(typeid(int), nullptr);
    }

    void handlersRunInSubscriptionOrder()
    {
        EventBus bus;
        std::string order;
        auto a = bus.subscribe<Ping>([&](Ping const&) { order += 'a'; });
        auto b = bus.subscribe<Ping>([&](Ping const&) { order += 'b'; });
        auto c = bus.subscribe<Ping>([&](Ping const&) { order += 'c'; });
        // Releasing b removes it while a and c keep their places, and d joins at the end, giving
        // "acd".
        b.reset();
        auto d = bus.subscribe<Ping>([&](Ping const&) { order += 'd'; });
        bus.publish(Ping{});
        QCOMPARE(order, std::string("acd"));
    }

    void emptyRawHandlerIsRefusedWithoutConsumingAnId()
    {
        EventBus bus;
        // An empty raw handler gets a dead token with id 0, and the next valid subscription still
        // receives id 1.
        auto refused = bus.subscribeRaw(typeid(Ping), {});
        QVERIFY(!refused.isLive());
        QCOMPARE(refused.id(), std::uint64_t(0));
        auto first = bus.subscribeRaw(typeid(Ping), [](void const*) {});
        QCOMPARE(first.id(), std::uint64_t(1));
        QVERIFY(first.sink() == &bus);
    }

    void emptyTypedHandlerGivesLiveTokenAndHarmlessDelivery()
    {
        EventBus bus;
        int after = 0;
        // An empty typed std::function still yields a live token; delivering to it must not stop
        // the handler after it.
        auto empty = bus.subscribe<Ping>(std::function<void(Ping const&)>());
        QVERIFY(empty.isLive());
        auto next = bus.subscribe<Ping>([&](Ping const&) { ++after; });
        bus.publish(Ping{});
        QCOMPARE(after, 1);
    }

    void throwingHandlerDoesNotStopTheOthers_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("std exception") << 0;
        QTest::newRow("int") << 1;
        QTest::newRow("string") << 2;
    }

    void throwingHandlerDoesNotStopTheOthers()
    {
        QFETCH(int, kind);
        EventBus bus;
        std::string seen;
        auto a = bus.subscribe<Ping>([&](Ping const&) { seen += 'a'; });
        auto b = bus.subscribe<Ping>([&](Ping const&) {
            seen += 'b';
            if (kind == 0)
                throw std::runtime_error("boom");
            if (kind == 1)
                throw 42;
            throw std::string("boom");
        });
        auto c = bus.subscribe<Ping>([&](Ping const&) { seen += 'c'; });
        // Each exception kind is contained, so a and c run in both deliveries, giving "abcabc".
        bus.publish(Ping{});
        bus.publish(Ping{});
        QCOMPARE(seen, std::string("abcabc"));
    }

    void handlerReleasingItsOwnTokenIsNotCalledAgain()
    {
        EventBus bus;
        int calls = 0;
        SubscriptionToken self;
        // The token is assigned before the first publication, so the handler's reset releases this
        // very subscription.
        self = bus.subscribe<Ping>([&](Ping const&) {
            ++calls;
            self.reset();
        });
        bus.publish(Ping{});
        bus.publish(Ping{});
        QCOMPARE(calls, 1);
        QVERIFY(!self.isLive());
    }

    void releasingALaterHandlerKeepsItInTheCurrentDelivery()
    {
        EventBus bus;
        int laterCalls = 0;
        SubscriptionToken later;
        // first releases later during the delivery; later still runs in that delivery but not in
        // the next one.
        auto first = bus.subscribe<Ping>([&](Ping const&) { later.reset(); });
        later = bus.subscribe<Ping>([&](Ping const&) { ++laterCalls; });
        bus.publish(Ping{});
        QCOMPARE(laterCalls, 1);
        bus.publish(Ping{});
        QCOMPARE(laterCalls, 1);
    }

    void subscriptionAddedDuringDeliveryStartsWithTheNextEvent()
    {
        EventBus bus;
        std::vector<int> added;
        std::vector<SubscriptionToken> tokens;
        // The first Ping subscribes a new handler, held alive in tokens; it misses Ping 1 and sees
        // only Ping 2.
        auto first = bus.subscribe<Ping>([&](Ping const& p) {
            if (tokens.empty())
                tokens.push_back(bus.subscribe<Ping>([&](Ping const& q) { added.push_back(q.value); }));
            (void)p;
        });
        bus.publish(Ping{1});
        QVERIFY(added.empty());
        bus.publish(Ping{2});
        QCOMPARE(added, std::vector<int>{2});
    }

    void nestedPublicationIsDeliveredBeforeTheOuterGoesOn()
    {
        EventBus bus;
        std::string order;
        // The nested Ping 2 is delivered to both handlers before b receives Ping 1, giving
        // "a1a2b2b1".
        auto a = bus.subscribe<Ping>([&](Ping const& p) {
            order += "a" + std::to_string(p.value);
            if (p.value == 1)
                bus.publish(Ping{2});
        });
        auto b = bus.subscribe<Ping>([&](Ping const& p) { order += "b" + std::to_string(p.value); });
        bus.publish(Ping{1});
        QCOMPARE(order, std::string("a1a2b2b1"));
    }

    void sameHandlerTwiceGivesTwoIndependentTokens()
    {
        EventBus bus;
        int calls = 0;
        // Subscribing one handler twice makes two subscriptions with distinct ids; releasing one
        // leaves the other.
        std::function<void(Ping const&)> handler = [&](Ping const&) { ++calls; };
        auto one = bus.subscribe<Ping>(handler);
        auto two = bus.subscribe<Ping>(handler);
        QVERIFY(one.id() != two.id());
        one.reset();
        bus.publish(Ping{});
        QCOMPARE(calls, 1);
    }

    void releasingUnknownOrReleasedIdsDoesNothing()
    {
        EventBus bus;
        int calls = 0;
        auto token = bus.subscribe<Ping>([&](Ping const&) { ++calls; });
        std::uint64_t const id = token.id();
        // Unknown ids, id 0 and an already released id are ignored; only the later subscription
        // stays to be called.
        bus.releaseToken(999);
        bus.releaseToken(0);
        token.reset();
        bus.releaseToken(id);
        auto other = bus.subscribe<Ping>([&](Ping const&) { ++calls; });
        QVERIFY(other.id() > id); // ids are never reused
        bus.releaseToken(id);
        bus.publish(Ping{});
        QCOMPARE(calls, 1);
    }

    void movedTokenReleasesOnce()
    {
        EventBus bus;
        int calls = 0;
        {
            auto source = bus.subscribe<Ping>([&](Ping const&) { ++calls; });
            // The move leaves source empty, so only target releases at the end of the scope: one
            // call inside, none after.
            SubscriptionToken target = std::move(source);
            bus.publish(Ping{});
        }
        bus.publish(Ping{});
        QCOMPARE(calls, 1);
    }

    void recordsAreMatchedByTypeNameNotAddress()
    {
        // A type_info object with another address but the same name stands in
        // for the copy a separately built plug-in carries.
        struct ForeignTypeInfo : std::type_info {
            explicit ForeignTypeInfo(char const* name)
                : std::type_info(name)
            {
            }
        };
        // Both are static so that the name string outlives the test; foreign keeps a pointer into
        // it.
        static std::string const name = typeid(events::DocumentOpened).name();
        static ForeignTypeInfo const foreign(name.c_str());
        QVERIFY(&foreign != &typeid(events::DocumentOpened));

        EventBus bus;
        std::string path;
        auto token = bus.subscribe<events::DocumentOpened>([&](events::DocumentOpened const& e) { path = e.path; });
        events::DocumentOpened opened{5, "/tmp/a.txt"};
        // The handler is reached through a type_info at another address, which needs matching by
        // name.
        bus.publishRaw(std::type_index(foreign), &opened);
        QCOMPARE(path, std::string("/tmp/a.txt"));
    }
};

QTEST_GUILESS_MAIN(TestEventBus)
#include "tst_eventbus.moc"
