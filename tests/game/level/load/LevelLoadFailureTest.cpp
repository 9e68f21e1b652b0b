// The sample mission broken the ways a modder breaks a level, one way at a time, over a copy
// of the run folder that shares every file it leaves alone, with the real background loader
// and the real combat manager: each broken load ends (failed or not) with nothing left
// waiting, the unload and the level's deletion give back all that it asked the loader for,
// and the mission then loads cleanly.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "LevelFakes.h"
#include "bgloading/ZQ_BGLoader_tolm.h"
#include "draw2d/Image.h"
#include "engine/core/Eventually.h"
#include "engine/files/TempFolder.h"
#include "engine/files/WorkingFolder.h"
#include "audio/manager/SoundCategory.h"
#include "audio/manager/SoundManager.h"
#include "game/combat/CombatLists.h"
#include "game/combat/Mechanic.h"
#include "game/shell/IdleScreen.h"
#include "game/shell/ScreenResults.h"
#include "game/state/GameState.h"
#include "nullrender/NullRender.h"
#include "scene/object/Object.h"
#include "startup/EngineStatics.h"

namespace {

namespace fs = std::filesystem;

// The screen that holds the particle textures before any level, as the preload screen does.
using PreloadScreen = IdleScreen;

class LevelLoadFailure : public LevelTest::LevelFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(inCopy_.entered());
        fresh();
        LevelFixture::SetUp();
        render_ = std::make_unique<Tolm_render::NullRender>();
        activatePlayers({0});
        GameState::instance()->mainPlayerIndex = 0;
        Tolm::backgroundLoader().setPaused(false);
        Level::Level::preloadParticles(&preloads_);
        newLevel()->loadFootsteps();
        level_->loadHarmSounds();
        settle();
        preloaded_ = Tolm::backgroundLoader().resourceCount();
    }
    void TearDown() override {
        // What was loaded goes while the renderer that made its textures is still there.
        if (level_) level_->unload();
        level_.reset();
        preloads_.unload();
        ZQ_BGLoader_tolm& loader = Tolm::backgroundLoader();
        loader.setPaused(true);
        EXPECT_TRUE(Tolm::Test::eventually([&] { return loader.sleeping(); }));
        render_.reset();
        LevelFixture::TearDown();
        Level::particleDefinitions().clear();
        combatLists().clear();
    }

    // The copy as the run folder is: each of its entries a link to the original.
    void fresh() {
        for (const fs::directory_entry& entry : fs::directory_iterator(copy_.path())) fs::remove_all(entry.path());
        for (const fs::directory_entry& entry : fs::directory_iterator(TOLM_RUN_DIR))
            fs::create_symlink(entry.path(), fs::path(copy_.path()) / entry.path().filename());
    }
    // Makes the path inside the copy a file or folder of its own, and every folder on the way:
    // a linked folder becomes a real one whose entries link to the original's, a linked file a
    // copy of the original. Nothing is ever written through a link.
    void own(const std::string& path) {
        fs::path at = copy_.path();
        for (const fs::path& part : fs::path(path)) {
            at /= part;
            if (!fs::is_symlink(at)) continue;
            const fs::path original = fs::read_symlink(at);
            fs::remove(at);
            if (fs::is_directory(original)) {
                fs::create_directory(at);
                for (const fs::directory_entry& entry : fs::directory_iterator(original))
                    fs::create_symlink(entry.path(), at / entry.path().filename());
            } else {
                fs::copy_file(original, at);
            }
        }
    }
    void write(const std::string& path, const std::string& bytes) {
        own(path);
        std::ofstream(fs::path(copy_.path()) / path, std::ios::binary | std::ios::trunc) << bytes;
    }
    void remove(const std::string& path) {
        own(path);
        fs::remove_all(fs::path(copy_.path()) / path);
    }
    // Only the first bytes of the original file.
    void truncate(const std::string& path, size_t keep) {
        own(path);
        fs::resize_file(fs::path(copy_.path()) / path, keep);
    }

    // A new live level, as the game flow makes one for each mission, with the real combat
    // manager and the sound manager.
    LevelTest::TestLevel* newLevel() {
        if (level_) {
            level_->unload();
            level_.reset();
        }
        level_ = std::make_unique<LevelTest::TestLevel>();
        level_->setCombat(std::make_unique<Mechanic>());
        combat = nullptr;
        level_->setAudio(nullptr);
        return level_.get();
    }

    // After a level's deletion the loader holds the preloads and, once a level has asked for
    // it, the GUI sound the level shares with the menus, which keep theirs to the end as well;
    // the sound manager holds no effect and no voice.
    void expectOnlyPreloadsHeld() {
        const SoundManager& sounds = *SoundManager::instance();
        EXPECT_TRUE(sounds.entries(kSoundEffect).empty());
        EXPECT_TRUE(sounds.entries(kSoundVoice).empty());
        const std::vector<SoundManager::SoundEntry>& gui = sounds.entries(kSoundGui);
        for (const SoundManager::SoundEntry& entry : gui) EXPECT_EQ(entry.name, "_hiddenobjfound.wav");
        EXPECT_EQ(Tolm::backgroundLoader().resourceCount(), preloaded_ + gui.size()) << "left with the loader";
    }

    void settle() {
        ZQ_BGLoader_tolm& loader = Tolm::backgroundLoader();
        EXPECT_TRUE(Tolm::Test::eventually([&] { return loader.isIdle(); }));
    }

    // A new level over the stand-in combat whose stages last until the level ends them, as the
    // sample mission's play tests run it.
    LevelTest::TestLevel* newPlayableLevel() {
        newLevel();
        auto missionCombat = std::make_unique<LevelTest::MissionCombat>();
        combat = missionCombat.get();
        level_->setCombat(std::move(missionCombat));
        return level_.get();
    }

    // Loads the mission in a new level until the loading screen would let it go.
    void loadMission(const std::function<void()>& arrange = {}) {
        newLevel()->setLevel("data/levels/level23/", 22);
        if (arrange) arrange();
        testing::internal::CaptureStdout();
        level_->load();
        (void)testing::internal::GetCapturedStdout();
        ASSERT_TRUE(Tolm::Test::eventually([&] { return level_->isLoaded(); }))
            << "the loading screen would wait for ever";
        settle();
    }

    std::unique_ptr<Tolm_render::NullRender> render_;  // makes a texture of any file it is given
    PreloadScreen preloads_;
    size_t preloaded_ = 0;
    TempFolder copy_;
    WorkingFolder inCopy_{copy_.path()};
};

TEST_F(LevelLoadFailure, EachBrokenLoadGivesBackAllItAskedForAndTheMissionThenLoadsCleanly) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        const char* messageHas;  // null: the load succeeds with what it found
    };
    const std::vector<Case> cases = {
        {"wrong digest", [&] { level_->setArchive("data/ai.zip", "00000000000000000000000000000000"); },
         "DigestMismatch"},
        {"truncated archive", [&] { truncate("data/ai.zip", 100); }, "data/ai.zip"},
        {"no script for the level", [&] { level_->setLevel("data/levels/level99/", 98); }, "level99_00.ls"},
        {"refused description", [&] { write("data/levels/level23/level23_config", "3DN:\n"); }, "level23_config"},
        {"refused map", [&] { write("data/levels/level23/level23_map.zq3map", "5\n"); }, "level23_map.zq3map"},
        {"HUD without its helpers", [&] { write("data/menu/hud/layers_JX.txt", "1920, 1080, 0\n"); }, "HELPER_"},
        {"enemy list naming no type", [&] { write("data/levels/level23/_usedEnemis", "ghost\n"); }, nullptr},
        {"missing models, images and sounds",
         [&] {
             for (const char* path : {"data/assets/Camera_hit.3DN", "data/assets/grunt.3DN", "data/black.png",
                                      "data/sounds/_get_down.wav", "data/assets/level23/level.3DN"})
                 remove(path);
         },
         nullptr},
        {"truncated models, image and sound",
         [&] {
             truncate("data/assets/death.3DN", 40);
             truncate("data/assets/runner.3DN", 40);
             truncate("data/winiety/postprocess.png", 60);
             truncate("data/sounds/_warning1.wav", 30);
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        loadMission(c.arrange);
        if (c.messageHas != nullptr) {
            EXPECT_TRUE(level_->loadError());
            EXPECT_NE(level_->loadErrorMessage().find(c.messageHas), std::string::npos) << level_->loadErrorMessage();
        } else {
            EXPECT_FALSE(level_->loadError()) << level_->loadErrorMessage();
        }
        newLevel();
        settle();
        expectOnlyPreloadsHeld();
    }

    fresh();
    loadMission();
    EXPECT_FALSE(level_->loadError()) << level_->loadErrorMessage();
    EXPECT_FALSE(Level::scriptEvents().empty());
    EXPECT_EQ(Level::bonusDefs().size(), 2u);
    EXPECT_EQ(combatLists().enemyTypes.size(), 2u);
    for (Tolm::Object* model : {level_->allCamerasModel, level_->hitModel, level_->deathModel}) {
        ASSERT_NE(model, nullptr);
        EXPECT_TRUE(model->isReady());
    }
    EXPECT_TRUE(level_->blackImage->isReady());
    EXPECT_TRUE(level_->vignette->isReady());
}

// Models, images and sounds that are missing or cut short leave their parts of the mission
// undrawn or silent: it still plays to its end, through the hit and the death cameras.
TEST_F(LevelLoadFailure, AMissionWithoutItsModelsImagesAndSoundsStillPlaysToItsEnd) {
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"missing",
         [&] {
             for (const char* path : {"data/assets/Camery_all.3DN", "data/assets/Camera_loop_cover.3DN",
                                      "data/assets/Camera_hit.3DN", "data/assets/death.3DN",
                                      "data/assets/level23/level.3DN", "data/black.png", "data/winiety/postprocess.png",
                                      "data/sounds"})
                 remove(path);
         }},
        {"cut short",
         [&] {
             for (const char* path : {"data/assets/Camery_all.3DN", "data/assets/Camera_loop_cover.3DN",
                                      "data/assets/Camera_hit.3DN", "data/assets/death.3DN",
                                      "data/assets/level23/level.3DN", "data/black.png", "data/winiety/postprocess.png"})
                 truncate(path, 48);
         }},
    };
    for (const auto& [what, arrange] : cases) {
        SCOPED_TRACE(what);
        fresh();
        newPlayableLevel()->setLevel("data/levels/level23/", 22);
        arrange();
        testing::internal::CaptureStdout();
        level_->load();
        (void)testing::internal::GetCapturedStdout();
        ASSERT_TRUE(Tolm::Test::eventually([&] { return level_->isLoaded(); }));
        settle();
        ASSERT_FALSE(level_->loadError()) << level_->loadErrorMessage();
        combat->failMode = 1;  // the missed gesture hurts: the hit camera
        combat->failValue = 5;
        combat->deathCamera = true;
        level_->realTick = true;
        level_->realScript = true;
        bool killed = false;
        level_->onUpdate = [&] {
            if (!killed && level_->state == Level::RunState::Rail && level_->levelClock >= 22.0f) {
                level_->playerHurt(0, -1, true);  // the last player falls: the death camera
                killed = true;
            }
        };
        testing::internal::CaptureStdout();
        const Tolm::WString result = level_->play(false, nullptr);
        (void)testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, kResultDefeat);
    }
}

// A level given up while the loader still works through its requests (unloaded and deleted
// at once, with the loads queued, running or done) gives every one of them back, and the
// mission then loads cleanly.
TEST_F(LevelLoadFailure, ALevelDeletedWhileItsLoadsRunGivesThemAllBack) {
    // A first mission, so that the GUI sound every level asks for, which stays, is loaded.
    loadMission();
    ZQ_BGLoader_tolm& loader = Tolm::backgroundLoader();
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        // Every other round the worker sleeps paused, so that every request stays queued.
        const bool queued = round % 2 == 0;
        loader.setPaused(queued);
        if (queued) {
            ASSERT_TRUE(Tolm::Test::eventually([&] { return loader.sleeping(); }));
        }
        newLevel()->setLevel("data/levels/level23/", 22);
        testing::internal::CaptureStdout();
        level_->load();
        (void)testing::internal::GetCapturedStdout();
        if (queued) {
            EXPECT_GT(loader.queueLength(), 0u);
        }
        newLevel();
        EXPECT_EQ(loader.queueLength(), 0u) << "a request given back is no longer queued";
        loader.setPaused(false);
        settle();
        expectOnlyPreloadsHeld();
    }
    loadMission();
    EXPECT_FALSE(level_->loadError()) << level_->loadErrorMessage();
    for (Tolm::Object* model : {level_->allCamerasModel, level_->hitModel, level_->deathModel})
        EXPECT_TRUE(model != nullptr && model->isReady());
}

}  // namespace
