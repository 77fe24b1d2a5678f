/*
 * Table-driven checks of planActivation. Each row gives the plug-in nodes, the expected activation
 * order, and the blocked plug-ins with the integer value of each block reason and its requirement.
 * The rows fix the ordering: requirements come first, then the lower order value, then the
 * byte-wise id. They also cover how missing, disabled, unavailable and cyclic requirements block a
 * plug-in and its dependants, and how duplicate ids and repeated requirements are handled.
 * longChain checks a 500-link chain that is listed dependant-first.
 */
#include <QtTest>

#include "pluginhost/ActivationPlan.h"

using namespace ZOQ::plugin_host::detail;

namespace {

using Nodes = std::vector<PluginNode>;
using Ids = std::vector<std::string>;
// id -> "reason:requirement"
using Blocks = std::map<std::string, std::string>;

// Defaults are order 1000, no requirements and the Available state.
PluginNode node(std::string id, std::int32_t order = 1000, Ids required = {},
                PluginNodeState state = PluginNodeState::Available)
{
    return PluginNode{std::move(id), order, std::move(required), state};
}

constexpr auto Disabled = PluginNodeState::Disabled;
constexpr auto Unavailable = PluginNodeState::Unavailable;

// The enum reason is cast to int, so a row writes "1:x" for reason value 1 with requirement x. The
// map is sorted by id, so the comparison ignores the order of plan.blocked.
Blocks blocksOf(ActivationPlan const& plan)
{
    Blocks result;
    for (auto const& [id, block] : plan.blocked)
        result[id] = std::to_string(static_cast<int>(block.reason)) + ":" + block.requirement;
    return result;
}

} // namespace

// These declarations let QFETCH carry the container types through the test table.
Q_DECLARE_METATYPE(Nodes)
Q_DECLARE_METATYPE(Ids)
Q_DECLARE_METATYPE(Blocks)

class TestActivationPlan : public QObject {
    Q_OBJECT

private slots:
    void plan_data()
    {
        QTest::addColumn<Nodes>("nodes");
        QTest::addColumn<Ids>("order");
        QTest::addColumn<Blocks>("blocked");

        QTest::newRow("empty") << Nodes{} << Ids{} << Blocks{};
        // b and c share order 50, so their ids decide the order (b before c). a, at 100, comes
        // last.
        QTest::newRow("order then id") << Nodes{node("a", 100), node("c", 50), node("b", 50)} << Ids{"b", "c", "a"}
                                       << Blocks{};
        // Ids compare byte-wise, so uppercase "Org" sorts before lowercase "org", and "org.zoq.a"
        // sorts before "org.zoq.ab" because a prefix comes first.
        QTest::newRow("id bytes, prefix first")
            << Nodes{node("org.zoq.b"), node("org.zoq.ab"), node("org.zoq.a"), node("Org.zoq.z")}
            << Ids{"Org.zoq.z", "org.zoq.a", "org.zoq.ab", "org.zoq.b"} << Blocks{};
        QTest::newRow("requirement first despite order")
            << Nodes{node("a", 10, {"b"}), node("b", 500)} << Ids{"b", "a"} << Blocks{};
        // d (5), b (20) and c (30) are ready at the start. a has order 10 but must wait for c, so
        // the plan is d, b, c, then a.
        QTest::newRow("ready set interleaves")
            << Nodes{node("a", 10, {"c"}), node("b", 20), node("c", 30), node("d", 5)} << Ids{"d", "b", "c", "a"}
            << Blocks{};
        QTest::newRow("missing requirement and its dependant")
            << Nodes{node("a", 1000, {"x"}), node("b", 1000, {"a"}), node("c")} << Ids{"c"}
            << Blocks{{"a", "1:x"}, {"b", "4:a"}};
        QTest::newRow("disabled requirement")
            << Nodes{node("a", 1000, {"b"}), node("b", 1000, {}, Disabled)} << Ids{} << Blocks{{"a", "2:b"}};
        QTest::newRow("unavailable requirement")
            << Nodes{node("a", 1000, {"b"}), node("b", 1000, {}, Unavailable)} << Ids{} << Blocks{{"a", "4:b"}};
        QTest::newRow("cycle and a dependant")
            << Nodes{node("a", 1000, {"b"}), node("b", 1000, {"a"}), node("c", 1000, {"a"})} << Ids{}
            << Blocks{{"a", "5:b"}, {"b", "5:a"}, {"c", "4:a"}};
        // a lists the missing z first, yet its block names b, the requirement that lies on the
        // cycle. c still activates.
        QTest::newRow("cycle requirement is the first on the cycle")
            << Nodes{node("a", 1000, {"z", "c", "b"}), node("b", 1000, {"a"}), node("c")} << Ids{"c"}
            << Blocks{{"a", "5:b"}, {"b", "5:a"}};
        QTest::newRow("three-node cycle")
            << Nodes{node("a", 1000, {"b"}), node("b", 1000, {"c"}), node("c", 1000, {"a"})} << Ids{}
            << Blocks{{"a", "5:b"}, {"b", "5:c"}, {"c", "5:a"}};
        QTest::newRow("self requirement") << Nodes{node("a", 1000, {"a"})} << Ids{} << Blocks{{"a", "5:a"}};
        QTest::newRow("disabled member of a cycle")
            << Nodes{node("a", 1000, {"b"}), node("b", 1000, {"a"}, Disabled)} << Ids{} << Blocks{{"a", "5:b"}};
        QTest::newRow("dependant of a disabled cycle member")
            << Nodes{node("a", 1000, {"b"}), node("b", 1000, {"a"}, Disabled), node("c", 1000, {"b"})} << Ids{}
            << Blocks{{"a", "5:b"}, {"c", "4:b"}};
        // a lists the missing x before the disabled b, and only x is reported.
        QTest::newRow("first failure decides")
            << Nodes{node("a", 1000, {"x", "b"}), node("b", 1000, {}, Disabled)} << Ids{} << Blocks{{"a", "1:x"}};
        // The first a, which needs the missing x, counts and the second a is ignored, so b, which
        // requires a, is blocked too.
        QTest::newRow("duplicate id: the first counts")
            << Nodes{node("a", 10, {"x"}), node("a", 5), node("b", 1000, {"a"})} << Ids{}
            << Blocks{{"a", "1:x"}, {"b", "4:a"}};
        // The first a is usable, so the second a's missing requirement plays no part, and a is
        // listed once.
        QTest::newRow("duplicate id of a usable plug-in")
            << Nodes{node("a", 10), node("a", 5, {"x"}), node("b", 1, {"a"})} << Ids{"a", "b"} << Blocks{};
        QTest::newRow("requirement listed twice")
            << Nodes{node("a", 1, {"b", "b"}), node("b", 2)} << Ids{"b", "a"} << Blocks{};
        QTest::newRow("unavailable and disabled plug-ins are never listed")
            << Nodes{node("a", 1000, {"x"}, Disabled), node("b", 1000, {"x"}, Unavailable)} << Ids{} << Blocks{};
        // Each node waits for its requirement, so the plan follows the chain a, b, c, d rather
        // than the list order.
        QTest::newRow("chain") << Nodes{node("c", 1, {"b"}), node("b", 2, {"a"}), node("a", 3), node("d", 4, {"c"})}
                               << Ids{"a", "b", "c", "d"} << Blocks{};
    }

    void plan()
    {
        QFETCH(Nodes, nodes);
        QFETCH(Ids, order);
        QFETCH(Blocks, blocked);
        ActivationPlan const result = planActivation(nodes);
        QCOMPARE(result.order, order);
        QCOMPARE(blocksOf(result), blocked);
    }

    // A long requirement chain given last-first still plans in one pass.
    void longChain()
    {
        Nodes nodes;
        // Node p1000+i requires p1001+i, and only the last, p1499, has no requirement. Every node
        // shares order 1000, so the plan must be the exact reverse of the list.
        for (int i = 0; i < 500; ++i)
            nodes.push_back(
                node("p" + std::to_string(1000 + i), 1000, i == 499 ? Ids{} : Ids{"p" + std::to_string(1001 + i)}));
        ActivationPlan const result = planActivation(nodes);
        QCOMPARE(result.order.size(), std::size_t(500));
        QCOMPARE(result.order.front(), std::string("p1499"));
        QCOMPARE(result.order.back(), std::string("p1000"));
    }
};

QTEST_GUILESS_MAIN(TestActivationPlan)
#include "tst_activationplan.moc"
