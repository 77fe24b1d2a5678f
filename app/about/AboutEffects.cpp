/*
 * Builds each figure from small value parts. TickPool turns real time into whole 40 ms steps.
 * Rotator turns a slowly wobbling yaw, pitch and roll into a matrix, and SlideMotion moves the
 * figure's centre in, lets it bob, and then accelerates it out. AboutEffectBase runs steps and
 * then compose, and subclasses fill frame_ with lines, polygons or dots projected in perspective.
 * The cube effects share one projection and a back-face mask, which the cube helpers compute the
 * same way.
 */
#include "about/AboutEffects.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace ZOQ::effects {

namespace {

constexpr float kPi = 3.14159265358979f;
// At 40 ms a step, the figure waits 15 steps (0.6 s) before moving, takes 45 steps (1.8 s) to
// enter and aims to leave in 30 steps (1.2 s).
constexpr int kDelaySteps = 15;
constexpr int kEntrySteps = 45;
constexpr int kExitSteps = 30;

constexpr std::array<Vec3, 8> kCorners{
    {{-1, -1, -1}, {1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {-1, 1, 1}, {1, 1, 1}}};

struct Face {
    std::array<int, 4> corners;
    Vec3 normal;
};
constexpr std::array<Face, 6> kFaces{{{{0, 1, 3, 2}, {0, 0, -1}},
                                      {{5, 4, 6, 7}, {0, 0, 1}},
                                      {{4, 0, 2, 6}, {-1, 0, 0}},
                                      {{1, 5, 7, 3}, {1, 0, 0}},
                                      {{4, 5, 1, 0}, {0, -1, 0}},
                                      {{2, 3, 7, 6}, {0, 1, 0}}}};

// faceA and faceB are the two faces meeting at the edge; an edge counts as visible when either
// face is in the front-face mask.
struct Edge {
    int a, b, faceA, faceB;
};
constexpr std::array<Edge, 12> kEdges{{{0, 1, 0, 4},
                                       {1, 3, 0, 3},
                                       {3, 2, 0, 5},
                                       {2, 0, 0, 2},
                                       {4, 5, 1, 4},
                                       {5, 7, 1, 3},
                                       {7, 6, 1, 5},
                                       {6, 4, 1, 2},
                                       {0, 4, 2, 4},
                                       {1, 5, 3, 4},
                                       {3, 7, 3, 5},
                                       {2, 6, 2, 5}}};

// m is read row by row, the same row-major layout Rotator::rebuild writes.
Vec3 rotate(const std::array<float, 9>& m, Vec3 v)
{
    return {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
            m[6] * v.x + m[7] * v.y + m[8] * v.z};
}

} // namespace

std::pair<float, float> directionOf(EntrySide side)
{
    switch (side) {
    case EntrySide::top:
        return {0.f, 1.f};
    case EntrySide::left:
        return {1.f, 0.f};
    case EntrySide::right:
        return {-1.f, 0.f};
    }
    // Reached only for a value outside the three enumerators; a zero direction keeps the figure in
    // place.
    return {0.f, 0.f};
}

int TickPool::consume(std::int64_t micros)
{
    // Negative time is ignored, and the pool is capped at 200 000 µs. For example, 30 000 left
    // over plus a 16 000 frame gives 46 000, which is 1 step with 6 000 kept for the next call.
    pool = std::min(pool + std::max<std::int64_t>(0, micros), kPoolCapMicros);
    const int steps = static_cast<int>(pool / kStepMicros);
    pool %= kStepMicros;
    return steps;
}

void Rotator::advance()
{
    // Each angle grows by a fixed rate plus a sine term whose phase drifts, so the spin speeds up
    // and slows down over time.
    yaw += 0.030679617f + 0.01840777f * std::sin(phase1);
    pitch += 0.024543693f + 0.03681554f * std::sin(phase2);
    roll += 0.01840777f + 0.030679617f * std::sin(phase3);
    phase1 += 0.0067111664f;
    phase2 += 0.008628642f;
    phase3 += 0.005273059f;
    rebuild();
}

void Rotator::rebuild()
{
    const float sA = std::sin(yaw), cA = std::cos(yaw);
    const float sB = std::sin(pitch), cB = std::cos(pitch);
    const float sC = std::sin(roll), cC = std::cos(roll);
    // These are row-major rotation entries built from the three angles; apply and
    // cube::frontFaceMask both read them in this layout.
    m = {cC * cA + sA * sB * sC,
         cB * sC,
         -cC * sA + cA * sB * sC,
         -sC * cA + sA * sB * cC,
         cB * cC,
         sC * sA + cA * sB * cC,
         sA * cB,
         -sB,
         cA * cB};
}

Vec3 Rotator::apply(Vec3 v) const
{
    return rotate(m, v);
}

void SlideMotion::configure(EntrySide s, float tx, float ty, float entry, float exit, int delaySteps, int entry_,
                            int exit_)
{
    side = s;
    targetX = tx;
    targetY = ty;
    entryDistance = entry;
    exitDistance = exit;
    delay = delaySteps;
    entrySteps = std::max(1, entry_);
    exitSteps = std::max(1, exit_);
    entryCount = 0;
    idleCount = 0;
    exiting = false;
    travelled = 0;
    speed = 0;
    acceleration = 0;
    exitLength = 1;
    // With entryCount 0, evaluate gives g = 1, a point entryDistance back along the direction from
    // the target. Current, previous and exit-start positions all begin there, so an early
    // beginExit sees zero speed.
    const auto [x, y] = evaluate();
    curX = prevX = exitStartX = x;
    curY = prevY = exitStartY = y;
}

std::pair<float, float> SlideMotion::evaluate() const
{
    const auto [dx, dy] = directionOf(side);
    if (exiting)
        return {exitStartX + dx * travelled, exitStartY + dy * travelled};
    // The entry eases out cubically: at step 15 of 45, rest = 2/3 and g ≈ 0.30, so 30 % of the
    // entry distance is still to go.
    const float rest = 1.f - static_cast<float>(entryCount) / static_cast<float>(entrySteps);
    const float g = rest * rest * rest;
    // idleCount stays 0 during entry, so there is no bob. Afterwards the amplitude ramps up
    // linearly to 4 px over 25 idle steps, and the phase advances 0.09 rad a step.
    const float amp = idleCount < 25 ? static_cast<float>(idleCount) / 25.f * 4.f : 4.f;
    return {targetX - entryDistance * dx * g,
            targetY - entryDistance * dy * g + amp * std::sin(0.09f * static_cast<float>(idleCount))};
}

void SlideMotion::tickOnce()
{
    // Delay steps leave every position, prevX and prevY included, untouched.
    if (delay > 0) {
        --delay;
        return;
    }
    // The previous position is kept so that beginExit can read the last step's velocity.
    prevX = curX;
    prevY = curY;
    if (exiting) {
        if (travelled < exitLength) {
            speed += acceleration;
            travelled += speed;
        }
    } else if (entryCount < entrySteps) {
        ++entryCount;
    } else {
        ++idleCount;
    }
    const auto [x, y] = evaluate();
    curX = x;
    curY = y;
}

void SlideMotion::beginExit()
{
    if (exiting)
        return;
    exiting = true;
    exitStartX = curX;
    exitStartY = curY;
    const auto [dx, dy] = directionOf(side);
    // Distance along the exit direction from where the figure is now to exitDistance past the
    // target, never below 1.
    exitLength = std::max(1.f, dx * (targetX + exitDistance * dx - curX) + dy * (targetY + exitDistance * dy - curY));
    travelled = 0;
    const float u = std::max(0.f, dx * (curX - prevX) + dy * (curY - prevY));
    const float n = static_cast<float>(exitSteps);
    // The acceleration solves s = u·n + a·n²/2 so the exit takes about n steps, with a floor of
    // 0.05. From rest with s = 300 and n = 30, a ≈ 0.667; travelled after k steps is a·k(k+1)/2,
    // which is 290 at step 29 and 310 at step 30.
    acceleration = std::max(0.05f, 2.f * (exitLength - u * n) / (n * n));
    speed = u;
}

bool SlideMotion::exited() const
{
    return exiting && travelled >= exitLength;
}

AboutEffectBase::AboutEffectBase(std::uint32_t s)
    : seed(s)
{
}

bool AboutEffectBase::create(int w, int h)
{
    // create runs once only, and only on a canvas of at least 120 × 120.
    if (w < 120 || h < 120 || created)
        return false;
    width = w;
    height = h;
    if (!onCreate())
        return false;
    created = true;
    // Composing here gives frame() the starting positions before any tick.
    compose();
    return true;
}

void AboutEffectBase::tick(std::int64_t micros)
{
    if (!created || finished)
        return;
    const int steps = pool.consume(micros);
    // With no whole step due, the frame stays as it was and compose is skipped.
    if (steps <= 0)
        return;
    for (int i = 0; i < steps && !finished; ++i)
        step();
    compose();
}

void AboutEffectBase::beginExit()
{
    if (!created || exiting)
        return;
    exiting = true;
    onBeginExit();
}

EntrySide AboutEffectBase::drawSide() const
{
    // The seed is reduced to the engine's modulus and kept nonzero. The same seed always draws the
    // same side.
    std::uint32_t reduced = seed % 2147483647u;
    if (reduced == 0)
        reduced = 1;
    std::minstd_rand generator(reduced);
    std::uniform_int_distribution<int> pick(0, 2);
    return static_cast<EntrySide>(pick(generator));
}

void AboutEffectBase::configureMotion(SlideMotion& motion, EntrySide side, float r) const
{
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    // The target is centred across and 42 % down. On a 600 × 400 canvas entering from the top, ty
    // = 168, entry = r + 168 and exit = r + 232, so the figure starts and ends a margin r beyond
    // the edges.
    const float tx = 0.5f * w;
    const float ty = 0.42f * h;
    float entry = 0;
    float exit = 0;
    switch (side) {
    case EntrySide::top:
        entry = r + ty;
        exit = r + (h - ty);
        break;
    case EntrySide::left:
        entry = r + tx;
        exit = r + (w - tx);
        break;
    case EntrySide::right:
        entry = r + (w - tx);
        exit = r + tx;
        break;
    }
    motion.configure(side, tx, ty, entry, exit, kDelaySteps, kEntrySteps, kExitSteps);
}

bool CubeEffectBase::onCreate()
{
    side = drawSide();
    size = static_cast<float>(std::min(width, height)) * 0.19f;
    // Corners at ±1 scaled by size lie √3·size from the centre; 12 px more keeps the whole cube
    // off screen at the start. With a shorter side of 400, size = 76 and r ≈ 143.6.
    configureMotion(slide, side, 12.f + 1.7321f * size);
    return true;
}

void CubeEffectBase::onBeginExit()
{
    slide.beginExit();
}

void CubeEffectBase::step()
{
    rotator.advance();
    slide.tickOnce();
    if (exiting && slide.exited())
        finished = true;
}

CubeEffectBase::Projection CubeEffectBase::projectCube() const
{
    Projection p;
    const auto [px, py] = slide.position();
    for (std::size_t i = 0; i < kCorners.size(); ++i) {
        const Vec3 v = rotator.apply(kCorners[i]);
        // Size cancels, so d = 5 / (5 + z), with the camera 5 cube units in front. Since |z| ≤ √3
        // the divisor stays positive, and nearer corners (z < 0) spread wider.
        const float d = 5.f * size / (5.f * size + v.z * size);
        p.points[i] = {px + v.x * size * d, py + v.y * size * d};
        p.z[i] = v.z;
    }
    // Camera distance 5 matches the projection above, so the mask agrees with what is drawn.
    p.mask = cube::frontFaceMask(rotator.m, 5.f);
    return p;
}

void WireCubeEffect::compose()
{
    frame_ = {};
    const Projection p = projectCube();
    for (const Edge& edge : kEdges) {
        // An edge with one front face and one back face is on the outline, and it is still drawn.
        if (!(p.mask & (1u << edge.faceA)) && !(p.mask & (1u << edge.faceB)))
            continue;
        const auto a = static_cast<std::size_t>(edge.a);
        const auto b = static_cast<std::size_t>(edge.b);
        const float mean = (p.z[a] + p.z[b]) / 2.f;
        // Mean z of −1 gives depth 1 and alpha 1.0; z of 1 or more gives the floor of 0.45.
        const float depth = (1.f - mean) / 2.f;
        const float alpha = depth < 0 ? 0.45f : 0.45f + 0.55f * std::min(depth, 1.f);
        frame_.lines.push_back({p.points[a].first, p.points[a].second, p.points[b].first, p.points[b].second, alpha});
    }
}

void FlatCubeEffect::compose()
{
    frame_ = {};
    const Projection p = projectCube();
    constexpr Vec3 light{-0.4082f, -0.5443f, -0.7318f};
    for (std::size_t i = 0; i < kFaces.size(); ++i) {
        if (!(p.mask & (1u << i)))
            continue;
        Polygon polygon;
        for (int corner : kFaces[i].corners)
            polygon.points.push_back(p.points[static_cast<std::size_t>(corner)]);
        const Vec3 n = rotator.apply(kFaces[i].normal);
        // Lambert shading against a fixed light: a face turned away from the light keeps 0.25.
        polygon.shade = 0.25f + 0.75f * std::max(0.f, n.x * light.x + n.y * light.y + n.z * light.z);
        frame_.polygons.push_back(std::move(polygon));
    }
}

bool DotSphereEffect::onCreate()
{
    const EntrySide side = drawSide();
    radius = static_cast<float>(std::min(width, height)) * 0.3f;
    points.clear();
    // There are 13 rings at φ = iπ/14 with about 96·sin φ dots each, at least 6. The equator (i =
    // 7) gets 96 and i = 1 gets 21. Each ring is turned 0.5·i rad so dots do not line up.
    for (int i = 1; i <= 13; ++i) {
        const float phi = static_cast<float>(i) * kPi / 14.f;
        const int n = std::max(6, static_cast<int>(std::lround(std::sin(phi) * 96.f)));
        for (int j = 0; j < n; ++j) {
            const float theta = 0.5f * static_cast<float>(i)
                                + static_cast<float>(j) * 2.f * kPi / static_cast<float>(n);
            points.push_back({std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)});
        }
    }
    // The poles are added separately because the rings stop short of φ = 0 and π.
    points.push_back({0, -1, 0});
    points.push_back({0, 1, 0});
    configureMotion(slide, side, radius + 12.f);
    return true;
}

void DotSphereEffect::onBeginExit()
{
    slide.beginExit();
}

void DotSphereEffect::step()
{
    rotator.advance();
    slide.tickOnce();
    if (exiting && slide.exited())
        finished = true;
}

void DotSphereEffect::compose()
{
    frame_ = {};
    const auto [px, py] = slide.position();
    const float r = radius;
    frame_.dots.reserve(points.size());
    for (const Vec3& point : points) {
        const Vec3 p = rotator.apply(point);
        // The camera sits 4 radii away. t is (1 − z)/2 clamped, so the nearest dots (z = −1) get
        // radius 3.3 and alpha 1, and the farthest get 1.1 and 0.22.
        const float d = 4.f * r / (4.f * r + p.z * r);
        const float t = std::clamp((r - p.z * r) / (2.f * r), 0.f, 1.f);
        frame_.dots.push_back({px + p.x * r * d, py + p.y * r * d, 1.1f + 2.2f * t, 0.22f + 0.78f * t});
    }
}

namespace cube {

unsigned frontFaceMask(const std::array<float, 9>& matrix, float cameraDistance)
{
    unsigned mask = 0;
    for (std::size_t i = 0; i < kFaces.size(); ++i) {
        // A face plane satisfies n·x = 1; it faces a camera at (0, 0, −d) when n·camera > 1, that
        // is −d·n.z > 1, which gives n.z < −1/d.
        if (rotate(matrix, kFaces[i].normal).z < -1.f / cameraDistance)
            mask |= 1u << i;
    }
    return mask;
}

int visibleEdgeCount(unsigned mask)
{
    int count = 0;
    for (const Edge& edge : kEdges) {
        if ((mask & (1u << edge.faceA)) || (mask & (1u << edge.faceB)))
            ++count;
    }
    return count;
}

} // namespace cube

int aboutEffectCount()
{
    // This must equal the number of cases createAboutEffect builds, because the canvas maps a
    // random index into [0, count).
    return 3;
}

std::unique_ptr<IAboutEffect> createAboutEffect(int kind, std::uint32_t seed)
{
    switch (kind) {
    case 0:
        return std::make_unique<DotSphereEffect>(seed);
    case 1:
        return std::make_unique<WireCubeEffect>(seed);
    case 2:
        return std::make_unique<FlatCubeEffect>(seed);
    default:
        return nullptr;
    }
}

} // namespace ZOQ::effects
