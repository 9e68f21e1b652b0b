#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "../MapFixtures.h"
#include "LevelFakes.h"
#include "game/level/OnCameraAsset.h"

namespace LevelTest {
namespace {

using Level::OnCameraAsset;
using Level::readOnCameraDescription;

TEST(OnCameraDescription, PhaseLinesAndBindings) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::vector<float> phases;  // appear, loop, disappear; empty: none set
        size_t bindings;
        size_t problems;
    } cases[] = {
        {"three phases", {"Apear: 0, 10", "Loop: 10, 40", "Disapear: 40, 55"}, {0, 10, 10, 40, 40, 55}, 0, 0},
        {"later line wins", {"Apear: 0, 10", "Apear: 2, 3", "Loop: 1, 2", "Disapear: 4, 5"}, {2, 3, 1, 2, 4, 5}, 0, 0},
        {"binding", {"gun_node: sparks, 1.0, 2.0, 0.5"}, {}, 1, 0},
        {"no colon is ignored", {"just text", ""}, {}, 0, 0},
        {"short binding is skipped", {"gun: sparks, 1.0, 2.0", "gun: sparks"}, {}, 0, 2},
        {"a phase line binds nothing", {"node: Loop: 1, 2"}, {}, 0, 0},
        // Every phase named reads the same pair, after the line's first colon.
        {"a line of two phases and no finite pair is reported once", {"Apear: 1e39, 1 Loop: 10"}, {}, 0, 1},
        // A scale of NaN or an infinity would put NaN into every particle of the emitter.
        {"binding numbers must be finite",
         {"gun: sparks, nan, 1, 1", "gun: sparks, 1, inf, 1", "gun: sparks, 1, 1, -inf, x", "gun: sparks, 1, 1, 1e39"},
         {},
         0,
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Level::OnCameraDescription d = readOnCameraDescription(c.lines);
        EXPECT_EQ(d.bindings.size(), c.bindings);
        EXPECT_EQ(d.problems.size(), c.problems);
        if (c.phases.empty()) continue;
        ASSERT_TRUE(d.hasAppear && d.hasLoop && d.hasDisappear);
        const float got[6] = {d.appear[0], d.appear[1], d.loop[0], d.loop[1], d.disappear[0], d.disappear[1]};
        for (int i = 0; i < 6; ++i) EXPECT_EQ(got[i], c.phases[static_cast<size_t>(i)]) << i;
    }
}

// A phase end of NaN is never passed and one of an infinity never reached: an asset asked to
// stop would loop or stay for ever. Such a line sets nothing and is reported.
TEST(OnCameraDescription, PhasesNeedFiniteFrames) {
    const auto d = readOnCameraDescription({"Apear: nan, 10", "Loop: 0, inf", "Disapear: -inf, 4", "Loop: 1e39, 2"});
    EXPECT_FALSE(d.hasAppear || d.hasLoop || d.hasDisappear);
    EXPECT_EQ(d.problems.size(), 4u);

    // Without a model the frames stay put: ends before their starts let the phases pass.
    OnCameraAsset asset;
    asset.apply(readOnCameraDescription({"Apear: 0, -1", "Loop: 10, 9", "Disapear: 20, 19"}));
    asset.apply(readOnCameraDescription({"Loop: 10, nan", "Disapear: 20, nan"}));  // keeps the ends
    asset.start();
    asset.update();
    ASSERT_EQ(asset.state, OnCameraAsset::kLooping);
    asset.state = OnCameraAsset::kLoopingToEnd;
    for (int tick = 0; tick < 10 && asset.state != OnCameraAsset::kInactive; ++tick) asset.update();
    EXPECT_EQ(asset.state, OnCameraAsset::kInactive);
}

// The frames move at the model's rate. A rate of NaN or below 0 from the model's file left the
// frame where no phase end is ever passed: once asked to stop, the asset played on for ever.
// Such a model passes each phase at once, as 30 fps passes these short ones in a tick or two.
TEST_F(LevelFixture, OnCameraPhasesEndWhateverTheModelsFrameRate) {
    for (float fps : {30.0f, -30.0f, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(fps);
        MapTest::ModelRecipe recipe;
        recipe.fps = fps;
        recipe.frames = 10.0f;
        MapTest::TestModel model(recipe);
        OnCameraAsset asset;
        asset.model = &model.object;
        asset.apply(readOnCameraDescription({"Apear: 0, 0.1", "Loop: 1, 1.1", "Disapear: 2, 2.1"}));
        asset.start();
        for (int tick = 0; tick < 5; ++tick) asset.update();
        EXPECT_EQ(asset.state, OnCameraAsset::kLooping);
        asset.state = OnCameraAsset::kLoopingToEnd;
        for (int tick = 0; tick < 10 && asset.state != OnCameraAsset::kInactive; ++tick) asset.update();
        EXPECT_EQ(asset.state, OnCameraAsset::kInactive);
        EXPECT_FALSE(std::isnan(asset.frame));
    }
}

TEST(OnCameraDescription, BindingFields) {
    const auto d = readOnCameraDescription({"gun_node: sparks, 1.0, 2.0, 0.5", "left hand:s m o k e,3,4,5, x"});
    ASSERT_EQ(d.bindings.size(), 2u);
    const Level::OnCameraBinding& a = d.bindings[0];
    EXPECT_EQ(a.node, "gun_node");
    EXPECT_EQ(a.particle, "sparks");
    EXPECT_EQ(a.a, 1.0f);
    EXPECT_EQ(a.b, 2.0f);
    EXPECT_EQ(a.c, 0.5f);
    EXPECT_FALSE(a.followNode);
    EXPECT_EQ(d.bindings[1].node, "left hand");
    EXPECT_EQ(d.bindings[1].particle, "smoke");
    EXPECT_TRUE(d.bindings[1].followNode);
}

TEST(OnCameraPlayback, PhasesFollowTheStates) {
    OnCameraAsset asset;  // no model: the frame rate is 0, so frames stay and only the ends move
    asset.appearStart = 5.0f;
    asset.appearEnd = 2.0f;  // before its start
    asset.loopStart = 10.0f;
    asset.loopEnd = 9.0f;
    asset.disappearStart = 20.0f;
    asset.disappearEnd = 19.0f;
    asset.start();
    EXPECT_EQ(asset.state, OnCameraAsset::kAppearing);
    EXPECT_EQ(asset.frame, 5.0f);
    asset.update();
    EXPECT_EQ(asset.state, OnCameraAsset::kLooping);  // straight into the loop
    EXPECT_EQ(asset.frame, 10.0f);
    asset.update();
    EXPECT_EQ(asset.state, OnCameraAsset::kLooping);  // loops forever
    asset.state = OnCameraAsset::kLoopingToEnd;
    asset.update();
    EXPECT_EQ(asset.state, OnCameraAsset::kDisappearing);
    EXPECT_EQ(asset.frame, 20.0f);
    asset.update();
    EXPECT_EQ(asset.state, OnCameraAsset::kInactive);
    asset.update();
    EXPECT_EQ(asset.state, OnCameraAsset::kInactive);

    asset.start();
    asset.state = OnCameraAsset::kAppearingOnce;
    asset.update();
    EXPECT_EQ(asset.state, OnCameraAsset::kLoopingToEnd);
}

TEST(OnCameraBindings, RebuiltAtEveryStartSkippingUnknownSystems) {
    ParticleManager particles;
    ParticleSystemDef sparks;
    sparks.name = "sparks";
    sparks.emitters.resize(1);
    particles.addSystem(sparks);
    OnCameraAsset asset;
    asset.apply(readOnCameraDescription({"a: missing, 1, 1, 1", "b: sparks, 1.5, 2, 3", "Apear: 4, 6"}));
    for (int start = 0; start < 3; ++start) asset.bindParticles(particles);
    ASSERT_EQ(asset.nodes.size(), 1u);
    EXPECT_EQ(asset.nodes[0].first, "b");
    EXPECT_EQ(asset.nodes[0].second.id, 1);  // the skipped binding still counts
    EXPECT_EQ(asset.nodes[0].second.sizeScale, 1.5f);
    EXPECT_EQ(asset.nodes[0].second.intensity, 2.0f);
    EXPECT_EQ(asset.nodes[0].second.speedScale, 3.0f);
    EXPECT_EQ(asset.state, OnCameraAsset::kInactive);
    EXPECT_EQ(asset.frame, 4.0f);
}

TEST_F(LevelFixture, OnCameraAssetsAreFoundByTheirLatestName) {
    level_->onCameraAssets.resize(3);
    level_->onCameraAssets[0].name = "hands";
    level_->onCameraAssets[1].name = "radio";
    level_->onCameraAssets[2].name = "hands";
    EXPECT_EQ(level_->loadOnCameraAsset("hands"), 2);
    EXPECT_EQ(level_->loadOnCameraAsset("radio"), 1);
    EXPECT_EQ(level_->objects.size(), 0u);
}

TEST_F(LevelFixture, OnCameraNamesThatLeaveTheDataFolderLoadNothing) {
    for (const char* name : {"../../secret", "a/../../../../x"}) {
        OnCameraAsset asset;
        EXPECT_FALSE(asset.load(name, *level_)) << name;
        EXPECT_EQ(asset.model, nullptr);
        EXPECT_EQ(asset.image, nullptr);
    }
    EXPECT_EQ(level_->objects.size(), 0u);
}

}  // namespace
}  // namespace LevelTest
