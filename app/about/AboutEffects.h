#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// The animated figures behind the About dialog: plain value code that steps in
// fixed ticks and hands the canvas a list of primitives to draw.
namespace ZOQ::effects {

struct Dot {
    float x = 0, y = 0, radius = 0, alpha = 0;
};
struct Line {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0, alpha = 0;
};
struct Polygon {
    std::vector<std::pair<float, float>> points;
    float shade = 0;
};
// Painted polygons first, then lines, then dots.
struct Frame {
    std::vector<Dot> dots;
    std::vector<Line> lines;
    std::vector<Polygon> polygons;
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

enum class EntrySide : std::int32_t { top = 0, left = 1, right = 2 };
// The direction of motion on entry and on exit (screen y grows downward).
std::pair<float, float> directionOf(EntrySide side);

inline constexpr std::int64_t kStepMicros = 40000;
inline constexpr std::int64_t kPoolCapMicros = 200000;

// Unspent time; hands out whole steps, at most five at a time.
struct TickPool {
    std::int64_t pool = 0;
    int consume(std::int64_t micros);
};

struct Rotator {
    float yaw = 0, pitch = 0, roll = 0;
    float phase1 = 0, phase2 = 2.1f, phase3 = 4.2f;
    std::array<float, 9> m{1, 0, 0, 0, 1, 0, 0, 0, 1};

    void advance();
    void rebuild();
    Vec3 apply(Vec3 v) const;
};

class SlideMotion {
public:
    void configure(EntrySide side, float targetX, float targetY, float entryDistance, float exitDistance,
                   int delaySteps, int entrySteps, int exitSteps);
    void tickOnce();
    std::pair<float, float> evaluate() const;
    void beginExit();
    bool exited() const;
    bool isExiting() const { return exiting; }
    std::pair<float, float> position() const { return {curX, curY}; }

private:
    EntrySide side = EntrySide::top;
    float targetX = 0, targetY = 0, entryDistance = 0, exitDistance = 0;
    int delay = 0, entrySteps = 1, exitSteps = 1;
    int entryCount = 0, idleCount = 0;
    bool exiting = false;
    float travelled = 0, exitLength = 1, speed = 0, acceleration = 0;
    float exitStartX = 0, exitStartY = 0;
    float curX = 0, curY = 0, prevX = 0, prevY = 0;
};

class IAboutEffect {
public:
    virtual ~IAboutEffect() = default;
    virtual bool create(int width, int height) = 0;
    virtual void tick(std::int64_t micros) = 0;
    virtual const Frame& frame() const = 0;
    virtual void beginExit() = 0;
    virtual bool exitFinished() const = 0;
};

class AboutEffectBase : public IAboutEffect {
public:
    explicit AboutEffectBase(std::uint32_t seed);
    bool create(int width, int height) override;
    void tick(std::int64_t micros) override;
    const Frame& frame() const override { return frame_; }
    void beginExit() override;
    bool exitFinished() const override { return finished; }

protected:
    virtual bool onCreate() { return true; }
    virtual void onBeginExit() {}
    virtual void step() = 0;
    virtual void compose() = 0;
    // The entry side drawn from the seed.
    EntrySide drawSide() const;
    // Places a figure of on-screen radius `r` (margin included) to enter from `side`.
    void configureMotion(SlideMotion& motion, EntrySide side, float r) const;

    Frame frame_;
    TickPool pool;
    int width = 0;
    int height = 0;
    bool created = false;
    bool exiting = false;
    bool finished = false;
    std::uint32_t seed = 0;
};

class CubeEffectBase : public AboutEffectBase {
public:
    using AboutEffectBase::AboutEffectBase;

    struct Projection {
        std::array<std::pair<float, float>, 8> points;
        std::array<float, 8> z;
        unsigned mask = 0;
    };
    Projection projectCube() const;
    const SlideMotion& motion() const { return slide; }
    const Rotator& rotation() const { return rotator; }
    // Tests turn the cube to a chosen attitude.
    Rotator& rotation() { return rotator; }

protected:
    bool onCreate() override;
    void onBeginExit() override;
    void step() override;

    EntrySide side = EntrySide::top;
    Rotator rotator;
    SlideMotion slide;
    float size = 0;
};

class WireCubeEffect final : public CubeEffectBase {
public:
    using CubeEffectBase::CubeEffectBase;

protected:
    void compose() override;
};

class FlatCubeEffect final : public CubeEffectBase {
public:
    using CubeEffectBase::CubeEffectBase;

protected:
    void compose() override;
};

class DotSphereEffect final : public AboutEffectBase {
public:
    using AboutEffectBase::AboutEffectBase;
    const SlideMotion& motion() const { return slide; }
    std::size_t pointCount() const { return points.size(); }

protected:
    bool onCreate() override;
    void onBeginExit() override;
    void step() override;
    void compose() override;

private:
    std::vector<Vec3> points;
    Rotator rotator;
    SlideMotion slide;
    float radius = 0;
};

namespace cube {
// Bit i set for each face i that faces a camera at z = -cameraDistance looking along +z.
unsigned frontFaceMask(const std::array<float, 9>& matrix, float cameraDistance);
// Edges of the cube that touch at least one face of the mask.
int visibleEdgeCount(unsigned mask);
} // namespace cube

int aboutEffectCount();
// 0 dot sphere, 1 wire cube, 2 flat cube; any other kind: none.
std::unique_ptr<IAboutEffect> createAboutEffect(int kind, std::uint32_t seed);

} // namespace ZOQ::effects
