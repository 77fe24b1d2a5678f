// The figures behind the About dialog: fixed steps, their caps, the slide in
// and out, and what each figure hands the canvas.
#include <QtTest>

#include <cmath>
#include <set>

#include "about/AboutEffects.h"

using namespace ZOQ::effects;

namespace {

// Advances an effect by whole steps.
void steps(IAboutEffect& effect, int count)
{
    // Each tick is exactly one step's worth of microseconds, so count ticks make count steps.
    for (int i = 0; i < count; ++i)
        effect.tick(kStepMicros);
}

} // namespace

// Effects are driven by calling tick directly, so no timer, widget or wall clock takes part.
class TestAboutEffects : public QObject {
    Q_OBJECT
private slots:
    void tickPoolHandsOutWholeCappedSteps()
    {
        TickPool pool;
        // Negative time hands out nothing and does not lower the pool below zero.
        QCOMPARE(pool.consume(-5000), 0);
        QCOMPARE(pool.pool, std::int64_t(0));
        // One microsecond short of a step yields nothing but stays in the pool; the next
        // microsecond completes the step and empties it.
        QCOMPARE(pool.consume(kStepMicros - 1), 0);
        QCOMPARE(pool.consume(1), 1);
        QCOMPARE(pool.pool, std::int64_t(0));
        // A second is 25 steps of 40000 µs, capped at 5, and the excess is dropped, not carried
        // into the pool.
        QCOMPARE(pool.consume(1000000), 5);
        QCOMPARE(pool.pool, std::int64_t(0));
        // 100000 µs is 2.5 steps: 2 are handed out and the 20000 µs remainder stays.
        QCOMPARE(pool.consume(100000), 2);
        QCOMPARE(pool.pool, std::int64_t(20000));
    }

    void kindsAndSizes()
    {
        QCOMPARE(aboutEffectCount(), 3);
        // Kinds run from 0 to 2; any kind outside that range gives no effect.
        QVERIFY(!createAboutEffect(3, 1));
        QVERIFY(!createAboutEffect(-1, 1));
        for (int kind = 0; kind < 3; ++kind) {
            auto small = createAboutEffect(kind, 7);
            QVERIFY(small);
            // Either side under 120 pixels makes create fail.
            QVERIFY(!small->create(119, 400));
            QVERIFY(!small->create(400, 119));
            auto effect = createAboutEffect(kind, 7);
            QVERIFY(effect->create(400, 300));
            QVERIFY(!effect->create(400, 300)); // only once
        }
        auto dots = createAboutEffect(0, 1);
        QVERIFY(dots->create(400, 300));
        // Expected dots: 2 plus, for each i from 1 to 13, 96·sin(iπ/14) rounded and at least 6;
        // i=1 gives 21, i=7 gives 96.
        std::size_t expected = 2;
        for (int i = 1; i <= 13; ++i)
            expected += static_cast<std::size_t>(
                std::max(6L, std::lround(std::sin(static_cast<double>(i) * M_PI / 14.0) * 96.0)));
        QCOMPARE(dots->frame().dots.size(), expected);
        QVERIFY(dots->frame().lines.empty());
    }

    void stepsAreFixedWhateverTheFrameRate()
    {
        auto a = createAboutEffect(1, 42);
        auto b = createAboutEffect(1, 42);
        QVERIFY(a->create(400, 300));
        QVERIFY(b->create(400, 300));
        // 25 steps as one tick of a second (caught up at most 5) versus 25 ticks of a step.
        a->tick(1000000);
        steps(*b, 5);
        QCOMPARE(a->frame().lines.size(), b->frame().lines.size());
        for (std::size_t i = 0; i < a->frame().lines.size(); ++i)
            QCOMPARE(a->frame().lines[i].x1, b->frame().lines[i].x1);
        // Ticks of 16 ms add up to a step every 40 ms.
        auto c = createAboutEffect(1, 42);
        QVERIFY(c->create(400, 300));
        // Five ticks of 16000 µs are 80000 µs, exactly two 40000 µs steps.
        for (int i = 0; i < 5; ++i) // 80 ms: two steps
            c->tick(16000);
        auto d = createAboutEffect(1, 42);
        QVERIFY(d->create(400, 300));
        steps(*d, 2);
        QCOMPARE(c->frame().lines.front().x1, d->frame().lines.front().x1);
    }

    void slideComesInBobsAndLeavesTheOtherWay()
    {
        SlideMotion motion;
        // With these arguments the figure starts at x 40, holds for 15 steps, reaches (200, 126)
        // after 45 more, and must pass x 460 within 31 steps of beginning its exit.
        motion.configure(EntrySide::left, 200, 126, 160, 260, 15, 45, 30);
        QCOMPARE(motion.position().first, 40.f);
        for (int i = 0; i < 15; ++i)
            motion.tickOnce();
        QCOMPARE(motion.position().first, 40.f); // the delay: nothing moves
        for (int i = 0; i < 45; ++i)
            motion.tickOnce();
        QCOMPARE(motion.position().first, 200.f);
        QCOMPARE(motion.position().second, 126.f);
        // The bob grows over 25 steps to 4 pixels.
        float early = 0;
        for (int i = 0; i < 5; ++i) {
            motion.tickOnce();
            // Largest vertical distance from the rest height over the first 5 steps after
            // arriving.
            early = std::max(early, std::abs(motion.position().second - 126.f));
        }
        QVERIFY(early < 1.f);
        float later = 0;
        for (int i = 0; i < 80; ++i) {
            motion.tickOnce();
            later = std::max(later, std::abs(motion.position().second - 126.f));
        }
        // Once grown, the bob's amplitude is close to 4 pixels but not above it.
        QVERIFY(later > 3.5f && later <= 4.0001f);
        motion.beginExit();
        int count = 0;
        while (!motion.exited() && count < 100) {
            motion.tickOnce();
            ++count;
        }
        QVERIFY(motion.exited());
        QVERIFY(count <= 31);
        // An entry from the left exits to the right.
        QVERIFY(motion.position().first >= 200.f + 260.f - 0.01f); // beyond the right edge
    }

    void flatCubeShowsOneToThreeFaces()
    {
        FlatCubeEffect cube(5);
        QVERIFY(cube.create(400, 300));
        for (int i = 0; i < 400; ++i) {
            cube.tick(kStepMicros);
            const std::size_t faces = cube.frame().polygons.size();
            QVERIFY2(faces >= 1 && faces <= 3, qPrintable(QString::number(faces)));
            for (const Polygon& polygon : cube.frame().polygons)
                QVERIFY(polygon.shade >= 0.25f && polygon.shade <= 1.0001f);
        }
        // Straight on, only the face towards the camera; the side faces are edge-on and not drawn.
        const std::array<float, 9> identity{1, 0, 0, 0, 1, 0, 0, 0, 1};
        // With the identity rotation only the face in mask bit 0 is visible; one face has 4 edges
        // and all six faces, mask 0x3f, have 12.
        QCOMPARE(cube::frontFaceMask(identity, 5.f), 1u);
        QCOMPARE(cube::visibleEdgeCount(1u), 4);
        QCOMPARE(cube::visibleEdgeCount(0x3fu), 12);
        QCOMPARE(cube::visibleEdgeCount(0u), 0);
    }

    void wireCubeDrawsTheEdgesOfItsFrontFaces()
    {
        WireCubeEffect cube(9);
        QVERIFY(cube.create(400, 300));
        for (int i = 0; i < 200; ++i) {
            cube.tick(kStepMicros);
            const auto projection = cube.projectCube();
            // The number of lines drawn always equals the edge count for the face mask of the
            // current projection.
            QCOMPARE(static_cast<int>(cube.frame().lines.size()), cube::visibleEdgeCount(projection.mask));
            for (const Line& line : cube.frame().lines)
                QVERIFY(line.alpha >= 0.45f && line.alpha <= 1.0001f);
        }
    }

    void exitFinishesTheEffect()
    {
        for (int kind = 0; kind < 3; ++kind) {
            auto effect = createAboutEffect(kind, 3);
            QVERIFY(effect->create(400, 300));
            effect->beginExit(); // leaving before it arrived
            int count = 0;
            while (!effect->exitFinished() && count < 200) {
                effect->tick(kStepMicros);
                ++count;
            }
            QVERIFY(effect->exitFinished());
            const auto before = effect->frame().dots.size() + effect->frame().lines.size();
            effect->tick(kStepMicros * 5); // a finished effect no longer moves
            QCOMPARE(effect->frame().dots.size() + effect->frame().lines.size(), before);
        }
    }

    void entrySideFollowsTheSeed()
    {
        // The same seed enters from the same side; all three sides occur.
        std::set<int> sides;
        for (std::uint32_t i = 0; i < 40; ++i) {
            // Seeds are i times 104729·1021 with unsigned wrap-around, so each of the 40 is
            // distinct and reproducible.
            const std::uint32_t seed = i * 104729u * 1021u;
            WireCubeEffect a(seed), b(seed);
            QVERIFY(a.create(400, 300));
            QVERIFY(b.create(400, 300));
            QCOMPARE(a.motion().position(), b.motion().position());
            const auto [x, y] = a.motion().position();
            // The start position gives the side: above the area (y below 0) counts as 0, left of
            // it as 1, anything else as 2.
            sides.insert(y < 0 ? 0 : (x < 0 ? 1 : 2));
        }
        QCOMPARE(sides.size(), std::size_t(3));
    }
};

QTEST_MAIN(TestAboutEffects)
#include "tst_abouteffects.moc"
