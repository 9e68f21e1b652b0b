/*
 * Builds small emitters, steps them through a ParticleManager and checks the quads that its draw
 * hands to a recording sink. Tests that need a single step go through drawOne, which adds a system
 * with one instance, updates once so that a particle exists, and draws from a chosen eye point.
 * The trail and removal tests drive the manager themselves, because they need further steps or
 * several systems. Ranges are given equal ends where a value is checked, so that no random pick
 * enters the expected numbers.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ParticleFixtures.h"
#include "game/particles/ParticleManager.h"

namespace {

// Short beside the fixture's lifetime of 10 and burst interval of 1000, so no particle dies and no
// second burst comes within these tests.
constexpr float kDt = 0.01f;

// A camera at `eye` looking along +x with z up (view direction in the first column).
Tolm::Matrix34 cameraAt(Tolm::Vec3 eye) {
    // The arguments run row by row with the translation fourth in each row, so the eye fills the
    // last column and the axes stay unrotated.
    return Tolm::Matrix34(1, 0, 0, eye.x, 0, 1, 0, eye.y, 0, 0, 1, eye.z);
}

// A still particle of drawn size 2 (edge 1) at the instance's position.
ParticleEmitterDef stillEmitter() {
    ParticleEmitterDef e = plainEmitter();
    e.launchSpeed = {0.0f, 0.0f};
    e.size = {2.0f, 2.0f};
    return e;
}

// The manager is made anew on each call, so no particle of one case can show up in the next. The
// default eye is ten units behind the origin, with a particle there straight ahead.
std::vector<ParticleQuad> drawOne(const ParticleEmitterDef& e, const ParticleEmitterInstance& instance,
                                  Tolm::Vec3 eye = {-10.0f, 0.0f, 0.0f}) {
    ParticleManager manager;
    addSystemWithInstance(manager, systemOf("s", {e}), 1, instance);
    manager.update(kDt);
    QuadRecorder recorder;
    manager.draw(cameraAt(eye), recorder);
    return recorder.quads;
}

float length(Tolm::Vec3 v) { return std::sqrt(Tolm::dot(v, v)); }

}  // namespace

// In the last two cases the axis is (-1, 0, 0) or (1, 0, 0), parallel to the line of sight. Seen
// from the camera it has no length to align the quad with, yet the quad must still come out as a
// unit square across the view.
TEST(ParticleDraw, QuadIsASquareFacingTheCameraAlongTheAxis) {
    const float quarterTurn = 3.14159265f / 2.0f;
    const struct {
        const char* name;
        Tolm::Matrix34 transform;
        float angle;
        bool edgeAlongAxis;
    } cases[] = {
        {"upright", Tolm::Matrix34(), 0.0f, true},
        {"turned", Tolm::Matrix34(), 0.7f, false},
        // The axis (third column) points straight at the camera.
        {"axis at camera", Tolm::Matrix34(0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0), 0.0f, false},
        {"axis away", Tolm::Matrix34(0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0), quarterTurn, false},
    };
    for (const auto& c : cases) {
        ParticleEmitterDef e = stillEmitter();
        e.startAngle = {c.angle, c.angle};
        ParticleEmitterInstance instance;
        instance.transform = c.transform;
        instance.transform.setTranslation({0.0f, 0.0f, 0.0f});
        const std::vector<ParticleQuad> quads = drawOne(e, instance);
        ASSERT_EQ(quads.size(), 1u) << c.name;
        // The corners run round the outline, so neighbours differ by one side and q[0] and q[2]
        // are opposite ends of a diagonal, whose midpoint is the centre.
        const Tolm::Vec3* q = quads[0].corners;
        const Tolm::Vec3 first = q[1] - q[0];
        const Tolm::Vec3 second = q[2] - q[1];
        EXPECT_NEAR(length(first), 1.0f, 1e-5f) << c.name;
        EXPECT_NEAR(length(second), 1.0f, 1e-5f) << c.name;
        EXPECT_NEAR(length(q[3] - q[2]), 1.0f, 1e-5f) << c.name;
        EXPECT_NEAR(Tolm::dot(first, second), 0.0f, 1e-5f) << c.name;
        // Facing the camera at (-10, 0, 0): every edge lies across the x axis.
        EXPECT_NEAR(first.x, 0.0f, 1e-5f) << c.name;
        EXPECT_NEAR(second.x, 0.0f, 1e-5f) << c.name;
        EXPECT_NEAR(length((q[0] + q[2]) * 0.5f), 0.0f, 1e-5f) << "centred on the particle: " << c.name;
        if (c.edgeAlongAxis) {
            EXPECT_NEAR(first.z, 1.0f, 1e-5f) << "the quad's up follows the axis";
            EXPECT_NEAR(q[0].z, -0.5f, 1e-5f);
        }
    }
}

// With colour (1, 0.5, 0.25) and alpha 0.5, additive blending expects the alpha multiplied in,
// giving (0.5, 0.25, 0.125), and 1 in the fourth channel. The other two modes pass colour and
// alpha on as they are.
TEST(ParticleDraw, ColourByBlendMode) {
    const struct {
        int blend;
        float expected[4];
    } cases[] = {
        {kBlendAlpha, {1.0f, 0.5f, 0.25f, 0.5f}},
        {kBlendAdditive, {0.5f, 0.25f, 0.125f, 1.0f}},
        {kBlendMultiply2x, {1.0f, 0.5f, 0.25f, 0.5f}},
    };
    // Only the address of this int counts: it stands in the image pointer and is compared at the
    // end, so drawing must not read through it.
    int image = 0;
    for (const auto& c : cases) {
        ParticleEmitterDef e = stillEmitter();
        e.blendMode = c.blend;
        e.quadKind = 3;
        e.alphaCurve = {0.5f};
        e.image = reinterpret_cast<Tolm::Image*>(&image);
        ParticleEmitterInstance instance;
        instance.colour[0] = 1.0f;
        instance.colour[1] = 0.5f;
        instance.colour[2] = 0.25f;
        const std::vector<ParticleQuad> quads = drawOne(e, instance);
        ASSERT_EQ(quads.size(), 1u);
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(quads[0].colour[i], c.expected[i]) << c.blend << " channel " << i;
        EXPECT_EQ(quads[0].blendMode, c.blend);
        EXPECT_EQ(quads[0].quadKind, 3);
        EXPECT_EQ(quads[0].image, e.image);
    }
}

// The edge is half the size times the curve factor times the instance's scale, and an empty curve
// counts as 1. For the last case that is 2 / 2 * 2 * 0.5 = 1.
TEST(ParticleDraw, SizeFromCurveFactorAndScale) {
    const struct {
        std::vector<float> curve;
        float sizeScale;
        float edge;
    } cases[] = {{{}, 1.0f, 1.0f}, {{}, 3.0f, 3.0f}, {{2.0f}, 1.0f, 2.0f}, {{2.0f}, 0.5f, 1.0f}};
    for (const auto& c : cases) {
        ParticleEmitterDef e = stillEmitter();
        e.sizeCurve = c.curve;
        ParticleEmitterInstance instance;
        instance.sizeScale = c.sizeScale;
        const std::vector<ParticleQuad> quads = drawOne(e, instance);
        ASSERT_EQ(quads.size(), 1u);
        EXPECT_NEAR(length(quads[0].corners[1] - quads[0].corners[0]), c.edge, 1e-5f);
    }
}

// The particle sits at the origin, so its depth is minus the eye's x. Depth 0 is not drawn and
// depth 0.001 is, even with the eye 3 units to the side: the test is against the plane, not a
// field of view.
TEST(ParticleDraw, OnlyItemsInFrontOfTheCameraPlane) {
    const struct {
        Tolm::Vec3 eye;
        size_t drawn;
    } cases[] = {{{-10.0f, 0.0f, 0.0f}, 1}, {{0.0f, 5.0f, 0.0f}, 0}, {{10.0f, 0.0f, 0.0f}, 0}, {{-0.001f, 3.0f, 0.0f}, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(drawOne(stillEmitter(), {}, c.eye).size(), c.drawn) << c.eye.x << " " << c.eye.y;
}

TEST(ParticleDraw, SmoothTrailsFadeWithTheirLife) {
    for (bool smooth : {false, true}) {
        ParticleManager manager;
        ParticleEmitterDef e = stillEmitter();
        e.trailLifetime = 0.1f;
        // Far longer than the seven steps taken here, so the trail has a single segment.
        e.trailInterval = 1.0f;
        e.smoothTrail = smooth;
        e.alphaCurve = {0.8f};
        addSystemWithInstance(manager, systemOf("s", {e}));
        manager.update(kDt);
        manager.update(kDt);  // the particle leaves its first segment
        // Five steps of 0.01 take the segment's life from 0.1 to 0.05. The update that made it has
        // not aged it.
        for (int i = 0; i < 5; ++i) manager.update(kDt);
        ASSERT_EQ(manager.trailCount(), 1);
        QuadRecorder recorder;
        manager.draw(cameraAt({-10.0f, 0.0f, 0.0f}), recorder);
        ASSERT_EQ(recorder.quads.size(), 2u);
        const float remaining = manager.trail(0).remainingLife;
        EXPECT_NEAR(remaining, 0.05f, 1e-5f);
        // The trail's quad comes after the particle's. A smooth one fades to 0.8 * 0.05 / 0.1 =
        // 0.4, a plain one keeps the full 0.8.
        EXPECT_FLOAT_EQ(recorder.quads[1].colour[3], smooth ? 0.8f * remaining / 0.1f : 0.8f);
    }
}

TEST(ParticleDraw, RemovingTheFirstOfThreeSystemsKeepsTheOthersOwnEmitters) {
    ParticleManager manager;
    int images[3] = {};
    const char* names[3] = {"a", "b", "c"};
    for (int s = 0; s < 3; ++s) {
        ParticleEmitterDef e = stillEmitter();
        // The blend mode doubles as a tag: a drawn quad tells from it which system it came from,
        // and its image must then belong to the same system.
        e.blendMode = s + 1;
        e.image = reinterpret_cast<Tolm::Image*>(&images[s]);
        addSystemWithInstance(manager, systemOf(names[s], {e}), s + 1);
    }
    manager.update(kDt);
    ASSERT_EQ(manager.particleCount(), 3);
    EXPECT_TRUE(manager.removeSystem("a"));
    EXPECT_EQ(manager.instances().size(), 2u);
    // Stepping once more after the removal makes the surviving particles use their emitters again,
    // which a stale index would mix up.
    manager.update(kDt);
    QuadRecorder recorder;
    manager.draw(cameraAt({-10.0f, 0.0f, 0.0f}), recorder);
    ASSERT_EQ(recorder.quads.size(), 2u);
    for (const ParticleQuad& quad : recorder.quads) {
        const int s = quad.blendMode - 1;
        ASSERT_TRUE(s == 1 || s == 2);
        EXPECT_EQ(quad.image, reinterpret_cast<Tolm::Image*>(&images[s]));
    }
    EXPECT_NE(manager.findInstance(2), nullptr);
    // An instance refers to its system by index. With "a" gone, "c" has moved down one place and
    // the index of instance 3 must have followed it.
    EXPECT_EQ(manager.systems()[static_cast<size_t>(manager.findInstance(3)->systemIndex)].name, "c");
}
