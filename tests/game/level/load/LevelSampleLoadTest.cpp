// The sample mission loaded from the run folder through the real background loader, with the
// game's own archive digest and sounds: every step's progress line, and every image and model
// of the HUD and the cameras ready while the main thread only polls.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "../play/LevelFakes.h"
#include "bgloading/ZQ_BGLoader_tolm.h"
#include "draw2d/Image.h"
#include "engine/core/Eventually.h"
#include "game/gui/LayoutGUI.h"
#include "nullrender/NullRender.h"
#include "scene/object/Object.h"
#include "startup/EngineStatics.h"

namespace {

// Runs the real loader against the run folder on disk. The fixture enters that folder, registers
// the recognizers and leaves the level to use the sound manager; the test then wakes the loader,
// preloads particles and sounds, loads the level and polls until its requests settle. Working
// directory, recognizers, particle definitions and the loader are shared by the whole process, so
// TearDown puts them back or empties them for the next test.
class LevelSampleLoad : public LevelTest::LevelFixture {
protected:
    void SetUp() override {
        char cwd[4096];
        // The old folder is read before the change, because TearDown returns to it; the change
        // comes before the base SetUp, so relative paths such as data/levels/level23/ resolve in
        // the run folder.
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        oldCwd_ = cwd;
        ASSERT_EQ(chdir(TOLM_RUN_DIR), 0);
        LevelFixture::SetUp();
        registerStandardRecognizers();
        level_->setAudio(nullptr);  // the sound manager, through the loader
    }
    void TearDown() override {
        ZQ_BGLoader_tolm& loader = Tolm::backgroundLoader();
        // Pausing only asks the loader to stop, so the wait for it to sleep must come before the
        // base TearDown, or it could still be working on what is being destroyed.
        loader.setPaused(true);
        EXPECT_TRUE(Tolm::Test::eventually([&] { return loader.sleeping(); }));
        LevelFixture::TearDown();
        clearRecognizersForTests();
        Level::particleDefinitions().clear();
        EXPECT_EQ(chdir(oldCwd_.c_str()), 0);
    }

    std::string oldCwd_;
};

TEST_F(LevelSampleLoad, TheSampleMissionLoadsCleanThroughTheLoader) {
    Tolm_render::NullRender render;  // makes a texture of any file it is given
    ZQ_BGLoader_tolm& loader = Tolm::backgroundLoader();
    // TearDown leaves the loader paused, so it must be woken before anything is requested.
    loader.setPaused(false);
    Level::Level::preloadParticles(level_.get());
    level_->loadFootsteps();
    level_->loadHarmSounds();
    ASSERT_EQ(Level::footstepSets().count("ground"), 1u);
    ASSERT_EQ(Level::harmSets().count("std"), 1u);

    level_->setLevel("data/levels/level23/", 22);
    testing::internal::CaptureStdout();
    level_->load();
    // The capture ends before the first assertion on the load, so a failure cannot leave stdout
    // captured.
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_FALSE(level_->loadError()) << level_->loadErrorMessage();
    size_t at = 0;
    for (int step = 1; step <= 19; ++step) {
        // Each search starts at the previous hit, which makes the order count as well as the
        // presence. The space and newline after the number keep step 1 from matching step 10.
        at = out.find("Level::loadMOD - " + std::to_string(step) + " \n", at);
        ASSERT_NE(at, std::string::npos) << "step " << step;
    }
    EXPECT_NE(out.find("###   Level::loadMOD: STOP", at), std::string::npos);
    EXPECT_FALSE(Level::scriptEvents().empty());
    EXPECT_EQ(level_->defaultGround, "ground");

    // load() may return with requests still pending, so the checks below wait for them.
    ASSERT_TRUE(Tolm::Test::eventually([&] { return level_->isLoaded(); }));
    Level::LevelHudAssets& hud = level_->hudAssets;
    // Array indexes start at 0, so gun[13] is labelled 14 and muzzle[7] is labelled 8.
    std::vector<std::pair<const char*, Tolm::Image*>> images = {
        {"marker", hud.marker.image},   {"black", level_->blackImage}, {"vignette", level_->vignette},
        {"gun 14", hud.gun[13].image},  {"muzzle 8", hud.muzzle[7].image}, {"warning 111", hud.warning[7].image},
        {"hp bar", hud.hpBar.image},    {"countdown", hud.countdownTimerBkg.image}};
    for (const auto& [what, image] : images) {
        ASSERT_NE(image, nullptr) << what;
        EXPECT_TRUE(image->isReady()) << what;
        // Readiness and a failed payload are asked separately, so being ready is not taken as
        // proof of a good load.
        EXPECT_FALSE(loader.payloadFailed(image)) << what;
    }
    for (Tolm::Object* camera : {level_->allCamerasModel, level_->loopCoverModel, level_->hitModel, level_->deathModel}) {
        ASSERT_NE(camera, nullptr);
        EXPECT_TRUE(camera->isReady());
        EXPECT_FALSE(loader.payloadFailed(camera));
    }
    // Index 0 is a valid node, hence the test for at least 0.
    for (const char* node : {"KAMERA_LOOOPWALNA_COVER"}) EXPECT_GE(level_->loopCoverModel->findNode(node), 0) << node;
    for (const char* node : {"hit_001", "hit_005"}) EXPECT_GE(level_->hitModel->findNode(node), 0) << node;
    EXPECT_GE(level_->deathModel->findNode("DeathCam"), 0);
}

}  // namespace
