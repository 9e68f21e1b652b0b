// The render queue's records: what is kept, what is dropped, and what reset restores.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "PipelineFixture.h"
#include "RenderFixture.h"
#include "render/shaders/LogCapture.h"
#include "engine/math/Matrix44.h"
#include "render/materials/MaterialVariants.h"
#include "render/DeferredRelease.h"
#include "render/programs/FrameValues.h"
#include "render/programs/QuadPrograms.h"
#include "render/queue/RenderQueue.h"

namespace Tolm_render::Test {
namespace {

using Tolm::Vec3;

constexpr float kUv[4][4] = {{0, 0, 0, 0}, {1, 0, 1, 0}, {1, 1, 1, 1}, {0, 1, 0, 1}};
constexpr float kWhite[4][4] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
const Vec3 kCorners[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

class RenderQueueTest : public RenderTest {};

// Varies alpha alone; the trailing 2 is the flags value the threshold test reads back. Returns the
// stored item's index, or -1 when the queue dropped it.
int32_t addMesh(RenderQueue& queue, float alpha) {
    const Tolm::Matrix34 world;
    return queue.addMesh(&world, nullptr, 0, nullptr, nullptr, 1, 1, 1, alpha, nullptr, 2);
}

TEST_F(RenderQueueTest, MeshesAtOrBelowTheAlphaThresholdAreDroppedWithMinusOne) {
    RenderQueue queue(4, false);
    EXPECT_EQ(addMesh(queue, 0.001f), -1);
    // A refused mesh uses up no index: 0.001 gives -1, so 0.0011 is the first one stored and gets
    // 0, and 1.0 gets 1.
    EXPECT_EQ(addMesh(queue, 0.0011f), 0);
    EXPECT_EQ(addMesh(queue, 1.0f), 1);
    EXPECT_EQ(addMesh(queue, 0.0f), -1);
    ASSERT_EQ(queue.drawItems().size(), 2u);
    EXPECT_EQ(queue.drawItems()[0].flags, 2);
}

// The table pins which input wins. The ambient box flag overrides the class, so solid and alpha
// both land in 6. The deferred flag moves alpha test from 1 to 2, while a solid material carrying
// it stays in 0.
TEST(PassBucket, FollowsClassAndFlags) {
    struct Case {
        int drawClass;
        uint32_t flags;
        int16_t bucket;
    };
    const Case cases[] = {
        {kClassSolid, kMaterialAmbientBox, 6},  {kClassAlpha, kMaterialAmbientBox, 6},
        {kClassDecal, 0, 3},                    {kClassAlphaZ, 0, 5},
        {kClassAlpha, 0, 4},                    {kClassAdditive, 0, 4},
        {kClassDuDv, 0, 4},                     {kClassAlphaTest, kMaterialDeferred, 2},
        {kClassAlphaTest, 0, 1},                {kClassSolid, 0, 0},
        {kClassSolid, kMaterialDeferred, 0},    {17, 0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(passBucketOf(c.drawClass, c.flags), c.bucket) << c.drawClass << " " << c.flags;
    EXPECT_EQ(passBucket(nullptr), 0);
}

TEST_F(RenderQueueTest, QuadsStopAtTheCapacityAndWhileUnlocked) {
    RenderQueue queue(3, false);
    {
        // Unlocked: dropped (a failed or missing lock leaves no memory to write to), and said
        // once, not once per quad.
        LogCapture log;
        EXPECT_EQ(queue.addQuad3D(kCorners, kUv, kWhite, nullptr, nullptr, 0, 0), 0);
        const BillboardDesc billboard{{1, 1, 1, 1}, {0, 0, 0}, {0, 0, 1, 1}, 1, 0, 1, 1};
        queue.addBillboard(nullptr, 0, 0, &billboard);
        EXPECT_TRUE(queue.quadRecords().empty());
        const std::string text = log.text();
        const size_t first = text.find("not locked");
        EXPECT_NE(first, std::string::npos);
        EXPECT_EQ(text.find("not locked", first + 1), std::string::npos);
    }

    queue.lockBuffers();
    ASSERT_TRUE(queue.locked());
    for (int i = 0; i < 3; ++i) queue.addQuad3D(kCorners, kUv, kWhite, nullptr, nullptr, 1, i);
    EXPECT_EQ(queue.quadRecords().size(), 3u);  // the one before the capacity is written
    queue.addQuad3D(kCorners, kUv, kWhite, nullptr, nullptr, 1, 9);
    ASSERT_EQ(queue.quadRecords().size(), 3u);  // the one at the capacity is dropped
    // 2 and not 9: the refused quad neither grew the list nor overwrote the last record.
    EXPECT_EQ(queue.quadRecords()[2].quadFlags, 2);
    queue.unlockBuffers();
    EXPECT_FALSE(queue.locked());
}

TEST_F(RenderQueueTest, Quad2DIsDroppedOnlyWhenAllCornersLieBeyondOneEdge) {
    struct Case {
        float corners[4][2];
        bool added;
    };
    // The four corners must all be past the same edge, and the edge itself counts as on screen: x
    // = 1.0 keeps the first case, x = 1.01 loses the second. The last case has no corner inside
    // the screen but is kept, since its corners lie past different edges.
    const Case cases[] = {
        {{{1.0f, 0.2f}, {1.5f, 0.2f}, {1.5f, 0.4f}, {1.2f, 0.4f}}, true},     // one corner on x = 1
        {{{1.01f, 0.2f}, {1.5f, 0.2f}, {1.5f, 0.4f}, {1.2f, 0.4f}}, false},   // all right of the screen
        {{{-0.5f, 0.2f}, {-0.1f, 0.2f}, {-0.1f, 0.4f}, {0.0f, 0.4f}}, true},  // one corner on x = 0
        {{{-0.5f, 0.2f}, {-0.1f, 0.2f}, {-0.1f, 0.4f}, {-0.2f, 0.4f}}, false},
        {{{0.2f, -0.5f}, {0.4f, -0.5f}, {0.4f, -0.1f}, {0.2f, -0.1f}}, false},  // above
        {{{0.2f, 1.5f}, {0.4f, 1.5f}, {0.4f, 1.1f}, {0.2f, 1.1f}}, false},      // below
        {{{-1.0f, -1.0f}, {2.0f, -1.0f}, {2.0f, 2.0f}, {-1.0f, 2.0f}}, true},   // covers the screen
    };
    RenderQueue queue(1, false);
    for (const Case& c : cases) {
        // Emptying the queue makes the count 0 or 1 whatever the case before it added. No lock is
        // taken, as 2D quads are recorded without one.
        queue.reset();
        queue.addQuad2DEx(c.corners, 0.5f, kUv, kWhite, nullptr, nullptr, 1);
        EXPECT_EQ(queue.quads2D().size(), c.added ? 1u : 0u) << c.corners[0][0] << ", " << c.corners[0][1];
    }
    queue.reset();
    queue.addQuad2D(cases[0].corners, 0.25f, kUv, kWhite, nullptr, nullptr);
    ASSERT_EQ(queue.quads2D().size(), 1u);
    EXPECT_EQ(queue.quads2D()[0].flags, kQuad2DMaterial);
    EXPECT_EQ(queue.quads2D()[0].vertices[3].z, 0.25f);
    EXPECT_EQ(queue.quads2D()[0].vertices[2].color, 0xFFFFFFFFu);
}

// Ids handed out start at 1 while light() counts from 0, so the light with id 1 is light(0).
TEST_F(RenderQueueTest, LightsClampTheirConeAndCountFromOneEachFrame) {
    RenderQueue queue(1, false);
    // In front of the default camera, pointing away from it.
    Tolm::LightDesc spot;
    spot.type = Tolm::LightDesc::Spot;
    // From the default eye (0, -40, 30) with view direction (0, 0.8, -0.6), this point lies 0.8 x
    // 40 + 0.6 x 40 = 56 units ahead.
    spot.position = {0.0f, 0.0f, -10.0f};
    spot.direction = {0.0f, 0.0f, -1.0f};
    spot.range = 5.0f;
    spot.shadowNear = 0.1f;
    // Both angles are above the limit. The outer one is cut to 3.1; the inner one, 3.4, would then
    // exceed it, so it becomes 0.999 x 3.1 = 3.0969 and stays just inside.
    spot.outerCone = 3.5f;
    spot.innerCone = 3.4f;
    Tolm::Frustum views[6];
    int32_t viewCount = -1;
    EXPECT_EQ(queue.addShadowLight(&spot, views, &viewCount), 1);
    EXPECT_EQ(viewCount, 1);
    EXPECT_FLOAT_EQ(queue.light(0).desc.outerCone, 3.1f);
    EXPECT_FLOAT_EQ(queue.light(0).desc.innerCone, 0.999f * 3.1f);

    Tolm::LightDesc sun;
    sun.type = Tolm::LightDesc::Directional;
    EXPECT_EQ(queue.addShadowLight(&sun, views, &viewCount), 2);
    EXPECT_EQ(queue.lightList().suns().size(), 1u);
    ASSERT_EQ(queue.lightList().spots().size(), 1u);
    // The list points at the queue's own record and not at a copy, so the record must keep its
    // address until the reset.
    EXPECT_EQ(queue.lightList().spots()[0].light, &queue.light(0));

    queue.reset();
    EXPECT_TRUE(queue.lightList().spots().empty());
    EXPECT_EQ(queue.addShadowLight(&sun, views, &viewCount), 1);
}

// addShadowCaster takes the id that addShadowLight returned, so valid ids run from 1 to the number
// of lights added since the last reset.
TEST_F(RenderQueueTest, CastersGoToTheirLightAndBadIdsAreIgnored) {
    RenderQueue queue(1, false);
    Tolm::LightDesc light;
    Tolm::Frustum views[6];
    int32_t viewCount = 0;
    queue.addShadowLight(&light, views, &viewCount);
    queue.addShadowLight(&light, views, &viewCount);
    const Tolm::Matrix34 world;
    auto cast = [&](int32_t id, uint32_t mask) {
        queue.addShadowCaster(id, &world, nullptr, 0, nullptr, nullptr, 1, 1, 1, 0.0f, nullptr, 2, mask);
    };
    cast(0, 1);  // no light 0
    cast(3, 1);  // only two lights this frame
    cast(-1, 1);
    cast(2, 0x5);  // alpha 0 still casts
    EXPECT_EQ(queue.light(0).casters.size(), 0);
    ASSERT_EQ(queue.light(1).casters.size(), 1);
    EXPECT_EQ(queue.light(1).casters[0].viewMask, 0x5u);

    // A light's record stays where it is while more lights arrive (the light list points at it).
    const QueuedLight* first = &queue.light(0);
    // With 202 lights in the end, storage that moved its records while growing would give light(0)
    // a new address and leave the light list's pointers dangling.
    for (int i = 0; i < 200; ++i) queue.addShadowLight(&light, views, &viewCount);
    EXPECT_EQ(first, &queue.light(0));
    // 1,030 casters span two blocks.
    for (int i = 0; i < 1030; ++i) cast(1, static_cast<uint32_t>(i));
    // Each caster's mask is its loop index, so reading 1029 at index 1029 shows that order and
    // contents hold past the block boundary.
    EXPECT_EQ(queue.light(0).casters.size(), 1030);
    EXPECT_EQ(queue.light(0).casters[1029].viewMask, 1029u);

    queue.reset();
    // The reset took the count to 0, so id 1 no longer names a light and has to be refused,
    // although it was valid a moment ago.
    cast(1, 1);  // an id from before the reset
    EXPECT_EQ(queue.lightCount(), 0);
}

TEST_F(RenderQueueTest, ResetRestoresTheDefaults) {
    RenderQueue queue(2, false);
    const int32_t viewport[4] = {0, 0, 64, 48};
    queue.setViewport(viewport);
    queue.setTime(3.5f);
    const uint16_t flags = 0x1234;
    queue.setFlags(&flags);
    EXPECT_EQ(queue.setClearColor(1, 0, 0, 1), 0xFFFF0000u);
    QueueFrameSettings& settings = queue.settings();
    settings.fogColor[1] = 0.5f;
    settings.fogMap = settings.distanceFog = 1;
    settings.distanceFogStart = 10;
    settings.distanceFogEnd = 20;
    settings.distanceFogMaximum = 0.8f;
    settings.ambient[0] = 0.3f;
    settings.ambientPass = 1;
    settings.ambientOcclusion[0] = 2.0f;
    settings.stereoConvergence = 2.0f;
    settings.stereoSeparation = 0.1f;
    const Tolm::Matrix34 view;
    const Tolm::Matrix44 projection = Tolm::Matrix44::perspective(1.0f, 1.0f, 1.0f, 10.0f);
    queue.setCamera(&view, &projection, nullptr);
    addMesh(queue, 1.0f);
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    queue.addQuad2DEx(corners, 0, kUv, kWhite, nullptr, nullptr, 0);
    queue.addLine({0, 0, 0}, {1, 1, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, 4);
    queue.addEffect(nullptr);
    // 3D quads are recorded just while the queue is locked. The lock is held on through the reset,
    // which must leave it in place.
    queue.lockBuffers();
    queue.addQuad3D(kCorners, kUv, kWhite, nullptr, nullptr, 0, 0);

    queue.reset();
    EXPECT_EQ(queue.flags(), 0);
    EXPECT_TRUE(queue.drawItems().empty());
    EXPECT_TRUE(queue.quads2D().empty());
    EXPECT_TRUE(queue.lines().empty());
    EXPECT_TRUE(queue.effects().empty());
    EXPECT_TRUE(queue.quadRecords().empty());
    EXPECT_EQ(queue.lightCount(), 0);
    const QueueFrameSettings defaults;
    EXPECT_TRUE(queue.settings() == defaults);
    // Comparing with a default-built struct would still pass if the struct's own defaults changed,
    // so two of them are pinned by number.
    EXPECT_EQ(queue.settings().ambient[3], 1.0f);
    EXPECT_EQ(queue.settings().stereoConvergence, 0.5f);
    // Default camera: eye (0, -40, 30) looking at the origin, 90 degrees, near 0.1, far 4000.
    const Tolm::Frustum& frustum = queue.camera().frustum;
    EXPECT_NEAR(frustum.position.y, -40.0f, 1e-4f);
    EXPECT_NEAR(frustum.position.z, 30.0f, 1e-4f);
    EXPECT_NEAR(frustum.zNear, 0.1f, 1e-6f);
    EXPECT_NEAR(frustum.zFar, 4000.0f, 8.0f);  // as far as floats recover it
    // Untouched: the viewport, the time and the lock.
    EXPECT_EQ(queue.viewport()[2], 64);
    EXPECT_EQ(queue.viewport()[3], 48);
    EXPECT_EQ(queue.time(), 3.5f);
    EXPECT_TRUE(queue.locked());
    queue.unlockBuffers();

    // Reset leaves the viewport alone, so seeing its starting values takes a new queue on which
    // setViewport was not called.
    RenderQueue fresh(1, false);
    EXPECT_EQ(fresh.viewport()[0], 1);
    EXPECT_EQ(fresh.viewport()[2], -1);
}

::testing::AssertionResult near(const float* actual, const Vec3& expected) {
    const float d = std::fabs(actual[0] - expected.x) + std::fabs(actual[1] - expected.y) + std::fabs(actual[2] - expected.z);
    // A NaN coordinate makes the sum NaN, the comparison false and the check fail.
    if (d < 1e-4f) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual[0] << ", " << actual[1] << ", " << actual[2] << ") is not ("
                                         << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

// Each quad owns four consecutive vertices, so quad 1 begins at vertex 4. The pointer leads into
// the locked buffer, so read through it before unlockBuffers.
const QuadVertex* quadVertices(const RenderQueue& queue, int quad) {
    return queue.lockedVertices() + quad * 4;
}

TEST_F(RenderQueueTest, BillboardCornersFaceTheCamera) {
    RenderQueue queue(4, false);
    // Camera at (0, -10, 0) looking along +y with z up.
    const Tolm::Matrix34 view = Tolm::lookAtMatrix34({0, -10, 0}, {0, 0, 0}, {0, 0, 1});
    const Tolm::Matrix44 projection = Tolm::Matrix44::perspective(1.0f, 1.0f, 1.0f, 100.0f);
    // The camera has to be set before the quads are added, because corners and distances are
    // worked out from it as each one is recorded.
    queue.setCamera(&view, &projection, nullptr);
    queue.lockBuffers();

    // d = (0, 10, 0); right = d x up = (10, 0, 0) -> (1, 0, 0); up' = right x d -> (0, 0, 1).
    // Rotated by 90 degrees (co 0, si 1): R = -up' = (0, 0, -1), U = right = (1, 0, 0).
    BillboardDesc billboard{{1, 0, 0, 1}, {0, 0, 0}, {0.1f, 0.2f, 0.3f, 0.4f}, 0.0f, 1.0f, 4.0f, 2.0f};
    // Corner 0 traced: c is the origin, -2 R gives (0, 0, 2) and +1 U gives (1, 0, 0), together
    // (1, 0, 2).
    queue.addBillboard(nullptr, 2, 0x10, &billboard);
    // hw = 2, hh = 1: c - hw R + hh U, c + hw R + hh U, c + hw R - hh U, c - hw R - hh U.
    const Vec3 expected[4] = {{1, 0, 2}, {1, 0, -2}, {-1, 0, -2}, {-1, 0, 2}};

    // t = normalize(c - e) = (0, 1, 0); s = normalize(axis x t) x width = (-1, 0, 0) x 3.
    AxisBillboardDesc axis{{0, 1, 0, 1}, {0, 5, 0}, {0, 0, 2}, 3.0f, {0, 0, 1, 1}};
    // The axis vector (0, 0, 2) spans the quad's full length, so each end is half of it from the
    // centre. Corner 0 is c - s/2 + axis/2 = (0, 5, 0) + (1.5, 0, 0) + (0, 0, 1) = (1.5, 5, 1).
    queue.addAxisBillboard(nullptr, 0, 0, &axis);
    const Vec3 expectedAxis[4] = {{1.5f, 5, 1}, {-1.5f, 5, 1}, {-1.5f, 5, -1}, {1.5f, 5, -1}};

    WorldQuadDesc world{{1, 1, 1, 0.5f}, {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {0, 0, 1, 1}};
    queue.addWorldQuad(nullptr, 1, 0, &world);

    const QuadVertex* v = quadVertices(queue, 0);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(near(v[i].position, expected[i])) << "corner " << i;
    EXPECT_EQ(v[0].color, 0xFFFF0000u);
    EXPECT_FLOAT_EQ(v[1].uv0[0], 0.3f);  // corner 1: (ub, va)
    EXPECT_FLOAT_EQ(v[1].uv0[1], 0.2f);
    EXPECT_FLOAT_EQ(v[3].uv0[0], 0.1f);  // corner 3: (ua, vb)
    EXPECT_FLOAT_EQ(v[3].uv0[1], 0.4f);
    const QuadVertex* a = quadVertices(queue, 1);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(near(a[i].position, expectedAxis[i])) << "axis corner " << i;

    ASSERT_EQ(queue.quadRecords().size(), 3u);
    // Billboards measure to the centre, free quads to corner 0.
    EXPECT_NEAR(queue.quadRecords()[0].distanceSquared, 100, 1e-3f);
    // The eye is at y = -10 and the centre at y = 5, so the distance is 15 and its square 225.
    EXPECT_NEAR(queue.quadRecords()[1].distanceSquared, 225, 1e-3f);
    EXPECT_NEAR(queue.quadRecords()[2].distanceSquared, 100, 1e-3f);
    EXPECT_EQ(queue.quadRecords()[0].blendMode, 2);
    EXPECT_EQ(queue.quadRecords()[0].quadFlags, 0x10);
    EXPECT_EQ(queue.quadRecords()[2].texture2, nullptr);
    queue.unlockBuffers();
}

TEST_F(RenderQueueTest, UnlockUploadsOnlyTheQuadsWritten) {
    // A capacity far above the ten quads written makes a whole-buffer upload stand out against the
    // limit of 10 x 128 = 1,280 bytes, which allows 32 bytes a vertex.
    RenderQueue queue(100000, false);
    // The second round shows that reset also restarts the written range: carried over, it would
    // make the upload cover 20 quads instead of 10.
    for (int frame = 0; frame < 2; ++frame) {
        queue.lockBuffers();
        for (int i = 0; i < 10; ++i) queue.addQuad3D(kCorners, kUv, kWhite, nullptr, nullptr, 0, 0);
        const uint64_t before = device_->counters().uploadedBytes;
        queue.unlockBuffers();
        const uint64_t uploaded = device_->counters().uploadedBytes - before;
        EXPECT_GT(uploaded, 0u);
        EXPECT_LE(uploaded, 10u * 128u) << "frame " << frame;
        queue.reset();
    }
}

TEST_F(RenderQueueTest, ALockedQueueKeepsItsLockAndItsQuadsAcrossADeviceReset) {
    // The engine leaves a queue locked between frames, so a reset comes while one is locked:
    // the vertex buffer it writes into is given up and made again under it.
    RenderQueue queue(8, false);
    queue.lockBuffers();
    const Vec3 before[4] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
    queue.addQuad3D(before, kUv, kWhite, nullptr, nullptr, 0, 0);
    ASSERT_TRUE(dx9Context->reset());

    ASSERT_TRUE(queue.locked());
    const Vec3 after[4] = {{-1, -2, -3}, {-4, -5, -6}, {-7, -8, -9}, {-10, -11, -12}};
    queue.addQuad3D(after, kUv, kWhite, nullptr, nullptr, 0, 0);
    ASSERT_EQ(queue.quadRecords().size(), 2u);
    // Fetched after the reset, since the buffer was made again and an address taken earlier would
    // not belong to it.
    const QuadVertex* vertices = queue.lockedVertices();
    ASSERT_NE(vertices, nullptr);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(vertices[i].position[0], before[i].x) << i;
        EXPECT_EQ(vertices[i].position[2], before[i].z) << i;
        EXPECT_EQ(vertices[4 + i].position[1], after[i].y) << i;
    }
    const uint64_t uploadedBefore = device_->counters().uploadedBytes;
    queue.unlockBuffers();
    // Both quads must go up, not just the one added since the reset: the new buffer has not
    // received the first one yet.
    EXPECT_GE(device_->counters().uploadedBytes - uploadedBefore, 2u * 4u * sizeof(QuadVertex));
    EXPECT_FALSE(queue.locked());

    // Unlocked by its owner, it stays unlocked through the next reset.
    ASSERT_TRUE(dx9Context->reset());
    EXPECT_FALSE(queue.locked());
}

class QueueResetDrawTest : public PipelineTest {};

// Through the device after the reset, with the index buffer it made again: the quad written
// before the reset (orange, left) and the one after it (blue, right) both draw.
TEST_F(QueueResetDrawTest, QuadsWrittenOnBothSidesOfADeviceResetAreDrawn) {
    namespace Gpu = Tolm::Gpu;
    RenderTexture* white = solidTexture(0xFFFFFFFF);
    RenderQueue queue(4, false);
    const Tolm::Matrix34 view;
    // A 90 degree field of view at square aspect shows x from -5 to 5 at the quads' depth of 5.
    // The left quad's -4 to -0.5 therefore covers -0.8 to -0.1 of the half width, and the sample
    // at a quarter of the picture, -0.5, falls inside it.
    const Tolm::Matrix44 projection = Tolm::Matrix44::perspective(1.5707964f, 1.0f, 1.0f, 100.0f);
    queue.setCamera(&view, &projection, nullptr);
    queue.lockBuffers();
    const Vec3 left[4] = {{-4, 2, -5}, {-0.5f, 2, -5}, {-0.5f, -2, -5}, {-4, -2, -5}};
    const float orange[4][4] = {{1, 0.5f, 0, 1}, {1, 0.5f, 0, 1}, {1, 0.5f, 0, 1}, {1, 0.5f, 0, 1}};
    queue.addQuad3D(left, kUv, orange, white, nullptr, 0, 0);
    ASSERT_TRUE(dx9Context->reset());
    const Vec3 right[4] = {{0.5f, 2, -5}, {4, 2, -5}, {4, -2, -5}, {0.5f, -2, -5}};
    const float blue[4][4] = {{0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}};
    queue.addQuad3D(right, kUv, blue, white, nullptr, 0, 0);
    queue.unlockBuffers();

    const std::vector<uint32_t> pixels = drawQueueQuads(queue, white, 2);
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kSize * kSize));
    savePicture("quads_around_reset", pixels, kSize, kSize);
    const auto channels = [&](int x, int y) {
        const uint32_t p = pixels[static_cast<size_t>(y * kSize + x)];
        return std::array<int, 3>{static_cast<int>(p >> 16 & 0xFF), static_cast<int>(p >> 8 & 0xFF),
                                  static_cast<int>(p & 0xFF)};
    };
    const auto [leftRed, leftGreen, leftBlue] = channels(kSize / 4, kSize / 2);
    EXPECT_GT(leftRed, 200);
    // The orange's green of 0.5 comes out near 128, so it is bounded on both sides; a white or a
    // red quad would fail.
    EXPECT_GT(leftGreen, 80);
    EXPECT_LT(leftGreen, 160);
    EXPECT_LT(leftBlue, 30);
    const auto [rightRed, rightGreen, rightBlue] = channels(3 * kSize / 4, kSize / 2);
    EXPECT_LT(rightRed, 30);
    EXPECT_LT(rightGreen, 30);
    EXPECT_GT(rightBlue, 200);
    // Row kSize / 8 lies at 0.75 of the half height, above the quads' top edge at 2 / 5 = 0.4, so
    // the background must show.
    EXPECT_EQ(channels(kSize / 2, kSize / 8), (std::array<int, 3>{0, 0, 0}));  // above and between them
    deferredRelease(white);
}

}  // namespace
}  // namespace Tolm_render::Test
