#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "SpawnFixture.h"
#include "engine/math/Vector.h"

namespace SpawnTest {

namespace {

// 2^24: past it a float no longer names every whole frame.
constexpr int kLastWholeFrame = 1 << 24;

// The path model with "rider", a child of "run" that keeps its place on it, and the frame
// count the file claims.
Loader::Scene3DN pathModelClaiming(float frames) {
    Loader::Scene3DN scene = pathModel();
    scene.frames = frames;
    Loader::Scene3DN::Node rider;
    rider.name = "rider";
    for (int f = 0; f < 21; ++f) {
        Tolm::Matrix44 m;
        m.m[3][0] = 10.0f + static_cast<float>(f), m.m[3][1] = 5.0f;
        rider.matrices.push_back(m);
    }
    for (int32_t n = 0; n < static_cast<int32_t>(scene.nodes.size()); ++n)
        if (scene.nodes[static_cast<size_t>(n)].name == "run") rider.parent = n;
    scene.nodes.push_back(rider);
    return scene;
}

}  // namespace

class SpawnPathTest : public SpawnFixture {
protected:
    // The fixture's map model replaced by one claiming the frame count.
    void claim(float frames) {
        level().map.models.clear();
        map = std::make_unique<CombatTest::LoadedModel>(pathModelClaiming(frames));
        level().map.models.push_back(&map->object);
    }
    // The path length a frame-by-frame walk of the node to the last frame sums, in its order.
    float lengthToFrame(const std::string& node, int last) {
        std::vector<float> steps;
        Tolm::Matrix34 previous, m;
        level().map.nodeMatrix(previous, nodeRef(node), 0.0f);
        for (int i = 1; i <= 20; ++i) {
            level().map.nodeMatrix(m, nodeRef(node), static_cast<float>(i));
            steps.push_back(Tolm::fastSqrt((m.translation() - previous.translation()).lengthSquared()));
            previous = m;
        }
        float sum = 0.0f;
        for (int i = 1; i <= last; ++i) sum += steps[static_cast<size_t>(i - 1) % steps.size()];
        return sum;
    }
};

// A model may claim any frame count; the map's nodes loop every 20 frames. A node that never
// moves is known for still after one loop, one that stops when it stops, and one that moves
// for ever (on its own tracks or its parent's) is walked to the last whole frame a float can
// name, summing the same steps a frame-by-frame walk would. Each measure ends at once.
TEST_F(SpawnPathTest, AHugeClaimedFrameCountIsMeasuredAsEveryFrameWouldBe) {
    struct Case {
        float frames;
        int lastFrame;  // where a motion that never stops ends
    } cases[] = {
        {21.0f, 20},
        {1000.0f, 999},
        {2e9f, kLastWholeFrame},
        {static_cast<float>(std::numeric_limits<int32_t>::max()), kLastWholeFrame},
        {std::numeric_limits<float>::infinity(), kLastWholeFrame},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        claim(c.frames);
        const float frames = level().map.maxFrameCount();
        SpawnPoint still, walk, run, rider;
        still.initFromNode(nodeRef("still"), level().map, frames, kStageNever, {"grunt", "idle", "s"}, false);
        walk.initFromNode(nodeRef("walk"), level().map, frames, kStageNever, {"grunt", "idle", "w"}, false);
        run.initFromNode(nodeRef("run"), level().map, frames, kStageNever, {"grunt", "idle", "r"}, false);
        rider.initFromNode(nodeRef("rider"), level().map, frames, kStageNever, {"grunt", "idle", "d"}, false);

        EXPECT_EQ(still.pathStart, -1.0f);
        EXPECT_EQ(still.pathEnd, -1.0f);
        EXPECT_EQ(still.pathLength, 0.0f);
        EXPECT_EQ(walk.pathStart, 0.0f);
        EXPECT_EQ(walk.pathEnd, 10.0f);
        EXPECT_EQ(walk.pathLength, lengthToFrame("walk", 10));
        for (const SpawnPoint* moving : {&run, &rider}) {
            EXPECT_EQ(moving->pathStart, 0.0f);
            EXPECT_EQ(moving->pathEnd, static_cast<float>(c.lastFrame));
        }
        EXPECT_EQ(run.pathLength, lengthToFrame("run", c.lastFrame));
        EXPECT_EQ(rider.pathLength, lengthToFrame("rider", c.lastFrame));
    }
}

// A spawn request may set a path far past 2^24 frames, where adding one to a float frame
// gives the same frame: a walk by map frames there steps on to the next frame a float names,
// and a tick ends.
TEST_F(SpawnPathTest, AWalkPastFrameTwoToTheTwentyFourEndsItsTick) {
    // At 100 fps a rate of -n walks n frames a tick.
    struct Case {
        float fpm;
        float from;
    } cases[] = {
        {-4.0f, 2e7f},
        {-100.0f, 2e7f},
        {-100.0f, 2e8f},
        {-1.0f, 1e9f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fpm << " from " << c.from);
        addType("walker").moveFpm = c.fpm;
        const int i = addSpawn("run", {"walker", "idle", "w"});
        mechanic->activate(i, level(), -1, -1, 1.0f);
        SpawnPoint& s = spawn(i);
        s.moveMode = 1;
        s.pathStart = s.pathPos = c.from;
        s.pathEnd = 3e9f;
        tick();
        EXPECT_EQ(s.pathPos, c.from - c.fpm);
        EXPECT_GE(s.walked, 0.0f);
        s.reset();
    }
}

// A walk rate of NaN or an infinity (an enemy type's "Move FPM:", a script's NEW_FPM) or one
// whose frames for the distance walked pass the float range moved the clip by NaN or an
// infinity, so the clip's time and every model event after it were lost; such a walk now
// moves the clip by nothing. Finite rates walk as before.
TEST_F(SpawnPathTest, AWalkRateThatIsNotFiniteLeavesTheClipsTimeANumber) {
    const float kInf = std::numeric_limits<float>::infinity();
    for (const float fpm : {kInf, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::max()}) {
        SCOPED_TRACE(fpm);
        addType("walker").moveFpm = fpm;
        const int i = addSpawn("walk", {"walker", "idle", "w"});
        mechanic->activate(i, level(), -1, -1, 1.0f);
        SpawnPoint& s = spawn(i);
        s.moveMode = 1;
        for (int t = 0; t < 3; ++t) tick();
        EXPECT_TRUE(std::isfinite(s.walkFrames)) << s.walkFrames;
        EXPECT_TRUE(std::isfinite(s.animationTime())) << s.animationTime();
        EXPECT_TRUE(std::isfinite(s.pathPos)) << s.pathPos;
        s.reset();
    }
}

}  // namespace SpawnTest
