// The particle viewer without a device: its configuration, the rebuild that publishes the
// compiled system, and the camera, time and commands driven by scripted keys.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "ViewerFolder.h"
#include "engine/files/LineFiles.h"
#include "engine/strings/WideNarrow.h"
#include "game/particles/ParticleFile.h"
#include "game/particles/ParticleRebuild.h"
#include "game/particles/ParticleSource.h"
#include "game/particles/viewer/ParticleViewer.h"
#include "input/Input.h"
#include "nullrender/NullRender.h"

namespace {

using ViewerTest::ViewerFolder;
namespace fs = std::filesystem;

constexpr int kKeyF5 = 0x74;
constexpr int kKeySpace = 0x20;

// The key goes down before one step and up before the next, which sees the press.
void press(ParticleViewer& viewer, int key) {
    ViewerTest::queueKey(key, true);
    viewer.fixedStep();
    ViewerTest::queueKey(key, false);
    viewer.fixedStep();
}

std::vector<Tolm::WString> linesOf(const std::string& text) {
    std::vector<Tolm::WString> lines;
    size_t from = 0;
    for (;;) {
        const size_t end = text.find('\n', from);
        lines.push_back(Tolm::widen(text.substr(from, end == std::string::npos ? std::string::npos : end - from)));
        if (end == std::string::npos) return lines;
        from = end + 1;
    }
}

class ParticleViewerTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Leave no key held for the next test.
        for (int key : {int{'I'}, int{'Z'}, int{'O'}, int{'P'}, kKeyF5, kKeySpace}) ViewerTest::queueKey(key, false);
        Tolm::drainInputEvents(~uint64_t{0});
        Tolm::drainInputEvents(~uint64_t{0});
    }
    Tolm_render::NullRender render_;
};

TEST_F(ParticleViewerTest, ConfigurationReadsItsFourLines) {
    struct Case {
        const char* name;
        std::string text;
        bool ok;
        const char* camera;
        float start, end;
        bool emitterFound;
        const char* folder;
    };
    const Case cases[] = {
        {"complete", ViewerTest::configText("Camera001", "0.000000, 100.000000", "Emitter", "blob"), true, "Camera001", 0,
         100, true, "blob/"},
        {"unknown emitter node", ViewerTest::configText("Cam", "5, 7.5", "Nowhere", "fire"), true, "Cam", 5, 7.5f, false,
         "fire/"},
        {"unreadable range", ViewerTest::configText("Cam", "from 1 to 2", "Emitter", "fire"), true, "Cam", 0, 0, true,
         "fire/"},
        // Missing lines read empty: no folder.
        {"ten lines", "a\nCam\nb\nc\n0, 1\nd\ne\nEmitter\nf\ng", false, "Cam", 0, 1, true, ""},
        {"empty file", "", false, "", 0, 0, false, ""},
        {"empty folder", ViewerTest::configText("Cam", "0, 1", "Emitter", ""), false, "Cam", 0, 1, true, ""},
        {"climbing folder", ViewerTest::configText("Cam", "0, 1", "Emitter", ".."), false, "Cam", 0, 1, true, ""},
        {"folder with a slash", ViewerTest::configText("Cam", "0, 1", "Emitter", "a/b"), false, "Cam", 0, 1, true, ""},
        {"folder with a backslash", ViewerTest::configText("Cam", "0, 1", "Emitter", "a\\b"), false, "Cam", 0, 1, true,
         ""},
    };
    ViewerFolder run;
    ParticleViewer viewer("data", "editor/");
    ASSERT_TRUE(viewer.start(0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleViewerConfig config;
        EXPECT_EQ(parseParticleViewerConfig(linesOf(c.text), &viewer.model(), config), c.ok);
        EXPECT_EQ(config.cameraNode, c.camera);
        EXPECT_EQ(config.rangeStart, c.start);
        EXPECT_EQ(config.rangeEnd, c.end);
        EXPECT_EQ(config.emitterNode >= 0, c.emitterFound);
        EXPECT_EQ(config.folder, c.folder);
    }
}

// A configuration that names no folder, or none at all, gives the viewer nothing to show: it
// does not start, and says which of the two it was.
TEST_F(ParticleViewerTest, AConfigurationWithoutAFolderDoesNotStart) {
    const struct {
        const char* what;
        const char* text;  // null: no configuration file
        const char* message;
    } cases[] = {
        {"three lines", "only\nthree\nlines", "line 11 of the configuration names no particle folder"},
        {"no file", nullptr, "the configuration data/configpatricleedit.txt cannot be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ViewerFolder run;
        if (c.text != nullptr)
            run.writeConfig(c.text);
        else
            fs::remove(run.folder.file("data/configpatricleedit.txt"));
        ParticleViewer viewer("data", "editor/");
        testing::internal::CaptureStdout();
        const bool started = viewer.start(0);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(started);
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
    }
}

TEST_F(ParticleViewerTest, StartPublishesTheCompiledSystemWithItsTexture) {
    ViewerFolder run;
    // The development tree's copy of the source replaces the data folder's.
    run.folder.write("editor/ver_particle/data/particleSource/blob/blob.par", "TRYB BLENDOWANIA: multiply\n");
    // The published folder is emptied of what an earlier system left there.
    run.folder.write("editor/data/assets/particle/blob/stale.png", "old");
    ParticleViewer viewer("data", "editor/");
    ASSERT_TRUE(viewer.start(0));

    EXPECT_EQ(run.folder.read("data/particleSource/blob/blob.par"), "TRYB BLENDOWANIA: multiply\n");
    EXPECT_FALSE(fs::exists(run.folder.file("editor/data/assets/particle/blob/stale.png")));
    EXPECT_EQ(run.folder.read("editor/data/assets/particle/blob/blob.png"), run.folder.read("data/particleSource/blob/blob.png"));
    ParticleSystemDef compiled;
    std::vector<std::string> textures;
    ASSERT_TRUE(compileParticleFolder(compiled, "data/particleSource/blob/", textures));
    std::vector<Tolm::WString> published;
    Tolm::readLines(published, "editor/data/assets/particle/blob/_particle");
    EXPECT_EQ(published, compiledParticleLines(compiled, textures));
    ASSERT_EQ(viewer.system().emitters.size(), 1u);
    EXPECT_EQ(viewer.system().emitters[0].blendMode, 3);
    ASSERT_EQ(viewer.manager().instances().size(), 1u);
    EXPECT_EQ(viewer.manager().instances()[0].systemIndex, 0);
}

TEST_F(ParticleViewerTest, RebuildRefusesFoldersThatNameNoSystem) {
    ViewerFolder run;
    run.folder.write("editor/data/assets/particle/keep.txt", "shared");
    for (const char* folder : {"data/particleSource//", "data/particleSource/../", "data/particleSource/./", "/",
                               "", "data/particleSource/a\\..\\/"}) {
        SCOPED_TRACE(folder);
        ParticleSystemDef system;
        ParticleManager manager;
        ParticleEmitterInstance instance;
        EXPECT_FALSE(rebuildParticleSystem(system, manager, folder, instance, "editor/"));
        EXPECT_FALSE(reloadParticleSystem(manager, folder, system, instance, "editor/"));
        EXPECT_EQ(run.folder.read("editor/data/assets/particle/keep.txt"), "shared");
        EXPECT_TRUE(manager.systems().empty());
    }
}

TEST_F(ParticleViewerTest, F5RecompilesTheEditedSourcesAndKeepsTimeAndCamera) {
    ViewerFolder run;
    ParticleViewer viewer("data", "editor/");
    ASSERT_TRUE(viewer.start(0));
    for (int i = 0; i < 20; ++i) viewer.fixedStep();
    ASSERT_GT(viewer.manager().particleCount(), 0);
    const float time = viewer.animationTime();
    run.folder.write("data/particleSource/blob/blob.par", "TRYB BLENDOWANIA: alpha\nQUAD TYPE: Decal\n");
    press(viewer, kKeyF5);

    ASSERT_EQ(viewer.manager().systems().size(), 1u);
    EXPECT_EQ(viewer.manager().systems()[0].emitters.at(0).blendMode, 1);
    EXPECT_EQ(viewer.manager().systems()[0].emitters.at(0).quadKind, 1);
    EXPECT_EQ(viewer.manager().instances().size(), 1u);
    std::vector<Tolm::WString> published;
    Tolm::readLines(published, "editor/data/assets/particle/blob/_particle");
    ParticleSystemDef compiled;
    std::vector<std::string> textures;
    ASSERT_TRUE(compileParticleFolder(compiled, "data/particleSource/blob/", textures));
    EXPECT_EQ(published, compiledParticleLines(compiled, textures));
    EXPECT_NEAR(viewer.animationTime(), time + 0.6f, 1e-4f);
    EXPECT_EQ(viewer.cameraMode(), ParticleViewer::kSpherical);
}

TEST_F(ParticleViewerTest, IStepsThroughTheCameraModes) {
    struct Case {
        bool withCamera;
        ParticleViewer::CameraMode after[3];
    };
    const Case cases[] = {
        {true, {ParticleViewer::kScene, ParticleViewer::kFree, ParticleViewer::kSpherical}},
        // Without the scene's camera node the scene mode is passed over.
        {false, {ParticleViewer::kFree, ParticleViewer::kSpherical, ParticleViewer::kFree}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.withCamera ? "with the camera node" : "without the camera node");
        ViewerFolder run(c.withCamera);
        ParticleViewer viewer("data", "editor/");
        ASSERT_TRUE(viewer.start(0));
        EXPECT_EQ(viewer.cameraMode(), ParticleViewer::kSpherical);
        for (ParticleViewer::CameraMode expected : c.after) {
            press(viewer, 'I');
            EXPECT_EQ(viewer.cameraMode(), expected);
        }
    }
}

TEST_F(ParticleViewerTest, ZBringsTheOrbitDownToOneAndSpaceResetsIt) {
    ViewerFolder run;
    ParticleViewer viewer("data", "editor/");
    ASSERT_TRUE(viewer.start(0));
    EXPECT_EQ(viewer.orbitDistance(), 10.0f);
    ViewerTest::queueKey('Z', true);
    viewer.fixedStep();
    for (int i = 0; i < 45; ++i) viewer.fixedStep();
    EXPECT_NEAR(viewer.orbitDistance(), 5.5f, 1e-3f);
    for (int i = 45; i < 100; ++i) viewer.fixedStep();
    EXPECT_EQ(viewer.orbitDistance(), 1.0f);
    ViewerTest::queueKey('Z', false);
    viewer.fixedStep();
    press(viewer, kKeySpace);
    EXPECT_EQ(viewer.orbitDistance(), 10.0f);

    // O and P scale the free camera's speed; Space puts the free camera back at its start.
    press(viewer, 'O');
    EXPECT_NEAR(viewer.moveSpeed(), 0.2f, 1e-6f);
    press(viewer, 'P');
    press(viewer, 'P');
    EXPECT_NEAR(viewer.moveSpeed(), 5.0f, 1e-5f);
}

TEST_F(ParticleViewerTest, AnimationTimeWrapsAtTheRangeEnd) {
    ViewerFolder run;
    ParticleViewer viewer("data", "editor/");
    ASSERT_TRUE(viewer.start(0));
    ASSERT_EQ(viewer.model().fps(), 30.0f);
    // 0.3 a step: 333 steps reach 99.9, the next passes 100 and goes back by 100.
    float before = 0.0f;
    int steps = 0;
    while (viewer.animationTime() >= before && steps < 400) {
        before = viewer.animationTime();
        viewer.fixedStep();
        ++steps;
    }
    EXPECT_EQ(steps, 334);
    EXPECT_NEAR(before, 99.9f, 1e-2f);
    EXPECT_NEAR(viewer.animationTime(), 0.2f, 1e-2f);

    // An empty range holds the time at its start.
    for (const char* range : {"7, 7", "8, 2", "none"}) {
        SCOPED_TRACE(range);
        run.writeConfig(ViewerTest::configText("Camera001", range, "Emitter", "blob"));
        ParticleViewer held("data", "editor/");
        ASSERT_TRUE(held.start(0));
        const float start = held.config().rangeStart;
        for (int i = 0; i < 50; ++i) held.fixedStep();
        EXPECT_EQ(held.animationTime(), start);
    }

    // A range shorter than one step (0.3) still holds the time: going back by the range once
    // would leave it past the end, to climb for good.
    run.writeConfig(ViewerTest::configText("Camera001", "0, 0.1", "Emitter", "blob"));
    ParticleViewer narrow("data", "editor/");
    ASSERT_TRUE(narrow.start(0));
    for (int i = 0; i < 20; ++i) {
        narrow.fixedStep();
        EXPECT_GE(narrow.animationTime(), 0.0f) << "step " << i;
        EXPECT_LE(narrow.animationTime(), 0.1f) << "step " << i;
    }
}

// The steps due after a gap in the clock (a debugger, a suspended machine): up to 2.5 s are
// caught up one by one, more are dropped and the steps go on at their normal rate. The range is
// long enough that the time, 0.3 a step, never wraps: it counts the steps.
TEST_F(ParticleViewerTest, AStalledClockCatchesUpAtMostTwoAndAHalfSeconds) {
    ViewerFolder run;
    run.writeConfig(ViewerTest::configText("Camera001", "0, 1000000", "Emitter", "blob"));
    struct Case {
        const char* name;
        int64_t gap;
        int steps;
    };
    const Case cases[] = {
        {"same microsecond", 0, 0},
        {"one step", 10'000, 1},
        {"two seconds", 2'000'000, 200},
        {"two and a half seconds", 2'500'000, 250},
        {"three seconds", 3'000'000, 0},
        {"an hour", 3'600'000'000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleViewer viewer("data", "editor/");
        ASSERT_TRUE(viewer.start(0));
        viewer.runDueSteps(0);
        const auto stepsSoFar = [&] { return static_cast<int>(std::lround(viewer.animationTime() / 0.3f)); };
        ASSERT_EQ(stepsSoFar(), 1);
        viewer.runDueSteps(c.gap);
        EXPECT_EQ(stepsSoFar(), 1 + c.steps);
        // The next step comes one step later, and one each step after that.
        viewer.runDueSteps(c.gap + 10'000);
        viewer.runDueSteps(c.gap + 20'000);
        EXPECT_EQ(stepsSoFar(), 3 + c.steps);
    }
}

TEST_F(ParticleViewerTest, TheEmitterFollowsItsNodeOrStaysAtTheOrigin) {
    ViewerFolder run;
    ParticleViewer viewer("data", "editor/");
    ASSERT_TRUE(viewer.start(0));
    for (int i = 0; i < 50; ++i) viewer.fixedStep();
    float expected[3];
    ViewerTest::emitterAt(viewer.animationTime(), expected);
    const Tolm::Vec3 at = viewer.emitterPosition();
    EXPECT_NEAR(at.x, expected[0], 1e-3f);
    EXPECT_NEAR(at.y, expected[1], 1e-3f);
    EXPECT_NEAR(at.z, expected[2], 1e-3f);

    // Without the node the instance keeps an upright transform at the origin, so its
    // particles still fly the zone's directions.
    run.writeConfig(ViewerTest::configText("Camera001", "0, 100", "NoSuchNode", "blob"));
    ParticleViewer still("data", "editor/");
    ASSERT_TRUE(still.start(0));
    for (int i = 0; i < 10; ++i) still.fixedStep();
    ASSERT_EQ(still.manager().instances().size(), 1u);
    const Tolm::Matrix34& transform = still.manager().instances()[0].transform;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(transform.m[r][c], r == c ? 1.0f : 0.0f) << r << c;
    ASSERT_GT(still.manager().particleCount(), 0);
}

// The sample data of the run folder: its configuration names the sparks, its background's
// Emitter circles the origin at radius 3 and height 1, and Camera001 is there for the scene mode.
TEST_F(ParticleViewerTest, TheSampleDataStartsTheViewer) {
    TempFolder editor;
    const fs::path previous = fs::current_path();
    fs::current_path(TOLM_RUN_DIR);
    {
        ParticleViewer viewer("data", editor.path() + "/");
        ASSERT_TRUE(viewer.start(0));
        EXPECT_EQ(viewer.system().name, "sparks");
        EXPECT_GE(viewer.config().emitterNode, 0);
        EXPECT_EQ(viewer.model().fps(), 30.0f);
        for (int i = 0; i < 40; ++i) viewer.fixedStep();
        const Tolm::Vec3 at = viewer.emitterPosition();
        EXPECT_NEAR(std::hypot(at.x, at.y), 3.0f, 0.1f);
        EXPECT_NEAR(at.z, 1.0f, 1e-4f);
        EXPECT_GT(viewer.manager().particleCount(), 0);
        press(viewer, 'I');
        EXPECT_EQ(viewer.cameraMode(), ParticleViewer::kScene);
        EXPECT_TRUE(fs::exists(editor.file("data/assets/particle/sparks/_particle")));
    }
    fs::current_path(previous);
}

}  // namespace
