// The sample mission from the run folder: loaded through the real background loader with the
// game's own archive digest and sounds, then played through Level::play on the test clock with
// the players' keys queued as input events, the combat and the menus standing in.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "LevelFakes.h"
#include "audio/manager/SoundCategory.h"
#include "audio/manager/SoundManager.h"
#include "bgloading/ZQ_BGLoader_tolm.h"
#include "draw2d/Image.h"
#include "engine/core/Eventually.h"
#include "engine/files/WorkingFolder.h"
#include "engine/strings/WideNarrow.h"
#include "game/gui/LayoutGUI.h"
#include "game/particles/ParticleManager.h"
#include "game/shell/PlayerControls.h"
#include "game/shell/ScreenResults.h"
#include "game/state/GameState.h"
#include "input/Input.h"
#include "nullrender/NullRender.h"
#include "scene/object/Object.h"
#include "startup/EngineStatics.h"

namespace {

constexpr int kKeyA = 'A';  // cover, and the gesture to the left

void queueKey(int key, bool down) {
    Tolm::InputEvent event;
    event.kind = Tolm::kInputKey;
    event.key = {key, static_cast<uint8_t>(down)};
    Tolm::inputQueue().push(event);
}

// Puts the event among the script's at its time, after those of the same time.
void addScriptEvent(const Level::LevelScriptEvent& event) {
    std::vector<Level::LevelScriptEvent>& events = Level::scriptEvents();
    const auto at = std::upper_bound(events.begin(), events.end(), event.time,
                                     [](float t, const Level::LevelScriptEvent& e) { return t < e.time; });
    events.insert(at, event);
}

// The rail camera's own view at the level clock: the map camera at the rail's frame.
Tolm::Matrix44 railCamera(Level::Level& level) {
    Tolm::Matrix44 rail;
    float fov = 0.0f;
    const float frame = level.map.modelFrameRate(level.cameraModel) * level.levelClock;
    level.map.getCameraFromNode(frame, level.cameraModel, level.cameraNode.c_str(), &rail, &fov);
    return rail;
}

// Degrees between the viewing directions (first columns) of two cameras.
float viewAngle(const Tolm::Matrix44& a, const Tolm::Matrix44& b) {
    float dot = 0.0f, la = 0.0f, lb = 0.0f;
    for (int r = 0; r < 3; ++r) {
        dot += a.m[r][0] * b.m[r][0];
        la += a.m[r][0] * a.m[r][0];
        lb += b.m[r][0] * b.m[r][0];
    }
    const float cosine = std::clamp(dot / std::sqrt(la * lb), -1.0f, 1.0f);
    return std::acos(cosine) * 180.0f / 3.14159265f;
}

// What one run showed, tick by tick.
struct MissionLog {
    std::vector<float> stageStarts;  // level time when the stage state began
    std::vector<int> stageTicks;     // ticks each stage held
    int coverTicks = -1;             // ticks from the cover key to a full blend
    bool checkpointBeforeFirstStage = true;
    bool checkpointBeforeSecondStage = false;
    float afterGesture = -1.0f;      // level time on the tick the prompt closed
    int damageAfterGesture = -1;
    float endClock = 0.0f;
};

class LevelSampleMission : public LevelTest::LevelFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(runFolder_.entered());
        LevelFixture::SetUp();
        registerStandardRecognizers();
        level_->setAudio(nullptr);  // the sound manager, through the loader
        auto missionCombat = std::make_unique<LevelTest::MissionCombat>();
        combat = missionCombat.get();
        level_->setCombat(std::move(missionCombat));
        activatePlayers({0});
        GameState::instance()->mainPlayerIndex = 0;
        Tolm::backgroundLoader().setPaused(false);
    }
    void TearDown() override {
        queueKey(kKeyA, false);
        Tolm::drainInputEvents(~uint64_t{0});
        ZQ_BGLoader_tolm& loader = Tolm::backgroundLoader();
        loader.setPaused(true);
        EXPECT_TRUE(Tolm::Test::eventually([&] { return loader.sleeping(); }));
        LevelFixture::TearDown();
        clearRecognizersForTests();
        Level::particleDefinitions().clear();
    }

    // The preloads and the load, until every request has settled; the load's output.
    std::string loadMission() {
        Level::Level::preloadParticles(level_.get());
        level_->loadFootsteps();
        level_->loadHarmSounds();
        level_->setLevel("data/levels/level23/", 22);
        testing::internal::CaptureStdout();
        level_->load();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(Tolm::Test::eventually([&] { return level_->isLoaded(); }));
        return out;
    }

    // An ambient track, looping on channel 1 at full volume, that the script starts at the time;
    // loaded and kept among the level's ambient sounds. Null when it did not load.
    Tolm::Sound_Buffer* addAmbientTrack(float time, const char* track) {
        Level::LevelScriptEvent ambient(time, Level::kEventMusic, 0);
        std::snprintf(ambient.music.track, sizeof ambient.music.track, "%s", track);
        ambient.music.ambient = 1;
        ambient.music.channel = 1;
        ambient.music.volume = 1.0f;
        ambient.music.loop = 1;
        addScriptEvent(ambient);
        Tolm::Sound_Buffer* buffer = level_->audio->loadTrack(track, kSoundAmbient);
        if (buffer != nullptr) level_->ambientSounds.push_back({buffer, track});
        return buffer;
    }

    // Plays the mission to its end: cover held through the first stage, the gesture pressed
    // at pressAt (never when negative); also runs after each tick's own look.
    MissionLog play(float pressAt, Tolm::WString& result, const std::function<void()>& also = {}) {
        MissionLog log;
        Level::RunState stateBefore = Level::RunState::Rail;
        int stageTick = 0, coverPressTick = -1, tick = 0;
        bool released = false, promptWasOpen = false;
        level_->realTick = true;
        level_->realScript = true;
        level_->onUpdate = [&] {
            Level::Level& l = *level_;
            ++tick;
            if (l.state == Level::RunState::Stage && stateBefore != Level::RunState::Stage) {
                log.stageStarts.push_back(l.stageLoopStart);
                stageTick = tick;
                (log.stageStarts.size() == 1 ? log.checkpointBeforeFirstStage : log.checkpointBeforeSecondStage) =
                    Level::Level::checkpointSaved();
            }
            if (l.state != Level::RunState::Stage && stateBefore == Level::RunState::Stage) log.stageTicks.push_back(tick - stageTick);
            stateBefore = l.state;
            // Cover in the first stage: down on its tenth tick, up 300 ticks in, so that the
            // blend is back at 0 when the stage's time runs out.
            if (log.stageStarts.size() == 1 && l.state == Level::RunState::Stage && coverPressTick < 0 && tick == stageTick + 10) {
                queueKey(kKeyA, true);
                coverPressTick = tick;
            }
            if (coverPressTick >= 0 && log.coverTicks < 0 && l.coverBlend >= 1.0f) log.coverTicks = tick - coverPressTick;
            if (coverPressTick >= 0 && !released && tick == coverPressTick + 300) {
                queueKey(kKeyA, false);
                released = true;
            }
            if (pressAt >= 0.0f && l.pathChoiceButton != -1 && l.levelClock >= pressAt) queueKey(kKeyA, true);
            if (l.pathChoiceButton != -1) promptWasOpen = true;
            if (promptWasOpen && l.pathChoiceButton == -1 && log.afterGesture < 0.0f) {
                log.afterGesture = l.levelClock;
                log.damageAfterGesture = GameState::instance()->players[0].damage;
                queueKey(kKeyA, false);
            }
            log.endClock = l.levelClock;
            if (also) also();
        };
        result = level_->play(false, nullptr);
        return log;
    }

    WorkingFolder runFolder_{TOLM_RUN_DIR};
};

TEST_F(LevelSampleMission, LoadsCleanThroughTheLoader) {
    Tolm_render::NullRender render;  // makes a texture of any file it is given
    const std::string out = loadMission();
    ASSERT_FALSE(level_->loadError()) << level_->loadErrorMessage();
    size_t at = 0;
    for (int step = 1; step <= 19; ++step) {
        at = out.find("Level::loadMOD - " + std::to_string(step) + " \n", at);
        ASSERT_NE(at, std::string::npos) << "step " << step;
    }
    EXPECT_NE(out.find("###   Level::loadMOD: STOP", at), std::string::npos);
    EXPECT_EQ(out.find("malformed"), std::string::npos) << "the archive is sound, yet the load says:\n" << out;
    EXPECT_FALSE(Level::scriptEvents().empty());
    EXPECT_EQ(level_->defaultGround, "ground");
    ASSERT_EQ(Level::harmSets().count("std"), 1u);
    ASSERT_EQ(Level::bonusDefs().size(), 2u);
    for (const Level::BonusDef& def : Level::bonusDefs()) EXPECT_EQ(def.points, 100) << def.name;

    ZQ_BGLoader_tolm& loader = Tolm::backgroundLoader();
    Level::LevelHudAssets& hud = level_->hudAssets;
    const std::vector<std::pair<const char*, Tolm::Image*>> images = {
        {"marker", hud.marker.image},   {"black", level_->blackImage},       {"vignette", level_->vignette},
        {"gun 14", hud.gun[13].image},  {"muzzle 8", hud.muzzle[7].image},   {"warning 111", hud.warning[7].image},
        {"hp bar", hud.hpBar.image},    {"countdown", hud.countdownTimerBkg.image}};
    for (const auto& [what, image] : images) {
        ASSERT_NE(image, nullptr) << what;
        EXPECT_TRUE(image->isReady()) << what;
        EXPECT_FALSE(loader.payloadFailed(image)) << what;
    }
    for (Tolm::Object* camera : {level_->allCamerasModel, level_->loopCoverModel, level_->hitModel, level_->deathModel}) {
        ASSERT_NE(camera, nullptr);
        EXPECT_TRUE(camera->isReady());
        EXPECT_FALSE(loader.payloadFailed(camera));
    }
    EXPECT_GE(level_->loopCoverModel->findNode("KAMERA_LOOOPWALNA_COVER"), 0);
    for (const char* node : {"hit_001", "hit_005"}) EXPECT_GE(level_->hitModel->findNode(node), 0) << node;
    EXPECT_GE(level_->deathModel->findNode("DeathCam"), 0);
}

// Through the level's own HUD, as the game plays: each bonus gets the icon of its number and
// its name and points beside the icon, as the HUD layout's helpers place them. The pop-up draws
// the icon into each player's pop-up rectangles, so these have the icon's size (the icon is not
// stretched), and the name and points lie on the icon, one above the other.
TEST_F(LevelSampleMission, BonusesTakeTheirIconAndTextPlacesFromTheLevelsOwnHud) {
    Tolm_render::NullRender render;
    level_->setHud(nullptr);
    const std::string out = loadMission();
    ASSERT_FALSE(level_->loadError()) << level_->loadErrorMessage();
    EXPECT_EQ(out.find("the HUD has no helper"), std::string::npos) << out;
    LayoutGUI& layout = level_->hudLayout;
    const Tolm::Rect icon = layout.helperRect(u"HELPER_IcoB1");
    const Tolm::Rect name = layout.helperRect(u"HELPER_NameB1");
    const Tolm::Rect score = layout.helperRect(u"HELPER_ScoreB1");
    ASSERT_EQ(Level::bonusDefs().size(), 2u);
    for (const Level::BonusDef& def : Level::bonusDefs()) {
        ASSERT_NE(def.image, nullptr) << def.name;
        EXPECT_TRUE(def.image->isReady()) << def.name;
        EXPECT_FALSE(Tolm::backgroundLoader().payloadFailed(def.image)) << def.name;
        const float nameAt[4] = {name.x - icon.x, name.y - icon.y, name.width, name.height};
        const float scoreAt[4] = {score.x - icon.x, score.y - icon.y, score.width, score.height};
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(def.nameRect[i], nameAt[i]) << def.name << " name " << i;
            EXPECT_FLOAT_EQ(def.scoreRect[i], scoreAt[i]) << def.name << " points " << i;
        }
        EXPECT_GT(def.nameRect[2], 0.0f) << def.name;
    }
    const auto inIcon = [&](const Tolm::Rect& r) {
        return r.x >= icon.x && r.y >= icon.y && r.x + r.width <= icon.x + icon.width &&
               r.y + r.height <= icon.y + icon.height;
    };
    EXPECT_TRUE(inIcon(name) && inIcon(score)) << "the name and points stand on the icon";
    EXPECT_LE(name.y + name.height, score.y) << "the name stands above the points";
    for (const char* place : {"HELPER_BonusP", "HELPER_BonusEndP"})
        for (int player = 1; player <= 4; ++player) {
            const Tolm::Rect popup = layout.helperRect(Tolm::widen(place + std::to_string(player)));
            EXPECT_FLOAT_EQ(popup.width, icon.width) << place << player;
            EXPECT_FLOAT_EQ(popup.height, icon.height) << place << player;
        }
}

// The level's own HUD hands the tick's update to its layout's elements, so an element fading
// in over 100 ms is shown after ten ticks' updates.
TEST_F(LevelSampleMission, TheLevelsOwnHudUpdatesItsLayoutsElements) {
    Tolm_render::NullRender render;
    level_->setHud(nullptr);
    loadMission();
    ASSERT_FALSE(level_->loadError()) << level_->loadErrorMessage();
    LayoutGUI& layout = level_->hudLayout;
    layout.hideAll(0);
    layout.showAll(100);
    ASSERT_FALSE(layout.allShown());
    for (int tick = 0; tick < 10; ++tick) level_->hud->updateAll();
    EXPECT_TRUE(layout.allShown());
}

// Stages at 6, 15 and 25 s of about 500 ticks each, full cover in 25 ticks, the checkpoint
// saved, and the end at 35 s; the gesture in time costs nothing and jumps nowhere.
TEST_F(LevelSampleMission, PlaysToVictoryWithTheGestureInTime) {
    Tolm_render::NullRender render;
    loadMission();
    ASSERT_FALSE(level_->loadError()) << level_->loadErrorMessage();
    Tolm::WString result;
    const MissionLog log = play(10.5f, result);
    EXPECT_EQ(result, kResultVictory);
    ASSERT_EQ(log.stageStarts.size(), 3u);
    const float starts[] = {6.0f, 15.0f, 25.0f};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(log.stageStarts[i], starts[i], 0.011f) << i;
        ASSERT_GT(log.stageTicks.size(), i);
        EXPECT_NEAR(log.stageTicks[i], 500, 5) << i;
    }
    EXPECT_EQ(log.coverTicks, 25);
    EXPECT_FALSE(log.checkpointBeforeFirstStage);
    EXPECT_TRUE(log.checkpointBeforeSecondStage) << "CHECK_POINT at 6.50, once the first stage is over";
    EXPECT_NEAR(log.afterGesture, 10.5f, 0.05f) << "the prompt closed on the press";
    EXPECT_EQ(log.damageAfterGesture, 0);
    EXPECT_NEAR(log.endClock, 35.0f, 0.05f);
}

TEST_F(LevelSampleMission, AMissedGestureCostsFiveAndJumps) {
    Tolm_render::NullRender render;
    loadMission();
    combat->failMode = 1;
    combat->failValue = 5;
    Tolm::WString result;
    const MissionLog log = play(-1.0f, result);
    EXPECT_EQ(result, kResultVictory);
    EXPECT_NEAR(log.afterGesture, 12.5f, 0.011f);
    EXPECT_EQ(log.damageAfterGesture, 5);
}

// The camera models' offsets turn the view only a little: in cover, through a hit's shake
// and on the death camera's first frame the view stays within 30 degrees of the rail's.
TEST_F(LevelSampleMission, OffsetCamerasKeepTheViewNearTheRail) {
    Tolm_render::NullRender render;
    loadMission();
    ASSERT_FALSE(level_->loadError()) << level_->loadErrorMessage();
    combat->failMode = 1;  // the missed gesture hurts: the hit camera shakes
    combat->failValue = 5;
    combat->deathCamera = true;
    float coverWorst = -1.0f, hitWorst = -1.0f, deathFirst = -1.0f;
    bool killed = false;
    Tolm::WString result;
    play(-1.0f, result, [&] {
        Level::Level& l = *level_;
        const float angle = viewAngle(l.camera, railCamera(l));
        if (l.coverSide != -1) coverWorst = std::max(coverWorst, angle);
        if (l.hitCamActive && !l.deathCamActive) hitWorst = std::max(hitWorst, angle);
        if (l.deathCamActive && deathFirst < 0.0f) deathFirst = angle;
        if (!killed && l.state == Level::RunState::Rail && l.levelClock >= 22.0f) {
            l.playerHurt(0, -1, true);  // the last player falls: the death camera
            killed = true;
        }
    });
    EXPECT_EQ(result, kResultDefeat);
    ASSERT_GE(coverWorst, 0.0f) << "never in cover";
    ASSERT_GE(hitWorst, 0.0f) << "no hit camera";
    ASSERT_GE(deathFirst, 0.0f) << "no death camera";
    EXPECT_LT(coverWorst, 30.0f);
    EXPECT_LT(hitWorst, 30.0f);
    EXPECT_LT(deathFirst, 30.0f);
}

// The death camera's model is drawn where the rail camera is at the rail's frame (frame rate x
// level clock), turned as it: the "DeathCam" camera starts at rest.
TEST_F(LevelSampleMission, TheDeathCameraSitsOnTheRailCamera) {
    Tolm_render::NullRender render;
    loadMission();
    ASSERT_FALSE(level_->loadError()) << level_->loadErrorMessage();
    level_->cameraNode = "Camera001";
    level_->cameraModel = level_->findCameraModel();
    ASSERT_GE(level_->cameraModel, 0);
    level_->deathCamActive = true;
    level_->deathCamTime = 0.0f;
    for (float clock : {5.0f, 20.0f, 33.0f}) {
        level_->levelClock = clock;
        const Tolm::Matrix34 placed = level_->deathModelPlacement();
        const Tolm::Matrix44 rail = railCamera(*level_);
        float distance = 0.0f;
        for (int r = 0; r < 3; ++r) distance += (placed.m[r][3] - rail.m[r][3]) * (placed.m[r][3] - rail.m[r][3]);
        EXPECT_LT(std::sqrt(distance), 0.01f) << "at " << clock << " s";
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(placed.m[r][c], rail.m[r][c], 1e-4f) << clock << " s, " << r << c;
    }
}

// The lost runs of the restart tests: the players fall once the clock has passed the time
// (with the checkpoint saved, when asked) in the rail state.
std::function<void()> fallAfter(Level::Level& level, float clock, bool afterCheckpoint = false) {
    return [&level, clock, afterCheckpoint, fallen = false]() mutable {
        if (fallen || level.state != Level::RunState::Rail || level.levelClock < clock) return;
        if (afterCheckpoint && !Level::Level::checkpointSaved()) return;
        level.playerHurt(0, -1, true);
        fallen = true;
    };
}

// An ambient track that the script starts after its checkpoint, in a run lost after it; then a
// restart from the beginning lost after the checkpoint, before that track: the retry from this
// checkpoint has no ambient track, as the run had none there.
TEST_F(LevelSampleMission, ARetryPlaysNoTrackOfARunBeforeTheRestart) {
    Tolm_render::NullRender render;
    loadMission();
    ASSERT_FALSE(level_->loadError()) << level_->loadErrorMessage();
    ASSERT_NE(addAmbientTrack(8.0f, "wind.ogg"), nullptr);
    SoundManager& sound = *SoundManager::instance();

    Tolm::WString result;
    bool windPlayed = false;
    const auto fall = fallAfter(*level_, 9.0f);
    play(-1.0f, result, [&] {
        if (level_->levelClock >= 8.5f && sound.trackHandle(1) != 0) windPlayed = true;
        fall();
    });
    ASSERT_EQ(result, kResultDefeat);
    ASSERT_TRUE(windPlayed) << "the ambient track of the first run";

    Level::Level::forgetCheckpoint();  // the restart from the beginning
    play(-1.0f, result, fallAfter(*level_, 7.0f, true));
    ASSERT_EQ(result, kResultDefeat);
    ASSERT_TRUE(Level::Level::checkpointSaved());

    SoundHandle retried = -1;
    level_->onUpdate = [&] {
        if (retried == -1) retried = sound.trackHandle(1);
        level_->finishWith(kResultEnd);
    };
    level_->play(true, nullptr);
    EXPECT_EQ(retried, 0) << "the retry starts the ambient track of the run before the restart";
}

// A script's particle intensity and slow motion in force at the checkpoint are in force again
// when the retry from it begins, although the lost run's end gave both up.
TEST_F(LevelSampleMission, ARetryKeepsTheParticleIntensityAndSlowMotionOfItsCheckpoint) {
    Tolm_render::NullRender render;
    loadMission();
    ASSERT_FALSE(level_->loadError()) << level_->loadErrorMessage();
    Level::LevelScriptEvent intensity(3.0f, Level::kEventParticleIntensity, 0);
    intensity.value.value = 0.25f;
    Level::LevelScriptEvent slow(6.4f, Level::kEventSlowMotion, 0);
    slow.flag.flag = 1;
    for (const Level::LevelScriptEvent& e : {intensity, slow}) addScriptEvent(e);

    Tolm::WString result;
    play(-1.0f, result, fallAfter(*level_, 7.0f, true));
    ASSERT_EQ(result, kResultDefeat);
    ASSERT_EQ(particleDensity(), 1.0f) << "the end of a run";

    float density = 0.0f;
    bool slowMotion = false;
    level_->onUpdate = [&] {
        density = particleDensity();
        slowMotion = level_->slowMotion;
        level_->finishWith(kResultEnd);
    };
    level_->play(true, nullptr);
    EXPECT_EQ(density, 0.25f);
    EXPECT_TRUE(slowMotion);
}

// A retry from the checkpoint did not play the level from its beginning: its players are not
// marked so (the mark lets a victory unhurt count as one from the start).
TEST_F(LevelSampleMission, ARetryMarksNoPlayerAsStartedFromTheBeginning) {
    Tolm_render::NullRender render;
    loadMission();
    ASSERT_FALSE(level_->loadError()) << level_->loadErrorMessage();
    Tolm::WString result;
    play(-1.0f, result, fallAfter(*level_, 7.0f, true));
    ASSERT_EQ(result, kResultDefeat);
    ASSERT_EQ(GameState::instance()->players[0].fromLevelStart, 1) << "the first run";

    bool continued = false;
    level_->onUpdate = [&] {
        continued = level_->continueFromCheckpoint;
        level_->finishWith(kResultEnd);
    };
    level_->play(true, nullptr);
    ASSERT_TRUE(level_->restoredFromCheckpoint);
    EXPECT_TRUE(continued);
    EXPECT_EQ(GameState::instance()->players[0].fromLevelStart, 0);
}

// A restart from the beginning after a run that hid the HUD, chose another vignette and
// quietened the footsteps shows the level as it begins: the HUD, the level's vignette and
// footstep volume.
TEST_F(LevelSampleMission, ARestartBeginsWithTheHudVignetteAndFootstepsOfTheLevel) {
    Tolm_render::NullRender render;
    loadMission();
    ASSERT_FALSE(level_->loadError()) << level_->loadErrorMessage();
    Tolm::Image* const vignette = level_->vignette;
    const float footstepVolume = level_->footstepVolume;
    level_->vignettes.push_back({"black.png", level_->blackImage});
    Level::LevelScriptEvent hideHud(8.0f, Level::kEventHud, 0);
    Level::LevelScriptEvent dark(8.0f, Level::kEventPostProcess, 0);
    std::snprintf(dark.name.name, sizeof dark.name.name, "%s", "black.png");
    Level::LevelScriptEvent quiet(8.0f, Level::kEventFootsteps, 0);
    std::snprintf(quiet.ground.name, sizeof quiet.ground.name, "%s", "null");
    quiet.ground.volume = 0.25f;
    for (const Level::LevelScriptEvent& e : {hideHud, dark, quiet}) addScriptEvent(e);

    Tolm::WString result;
    play(-1.0f, result, fallAfter(*level_, 9.0f));
    ASSERT_EQ(result, kResultDefeat);
    ASSERT_FALSE(level_->hudShown);
    ASSERT_EQ(level_->vignette, level_->blackImage);

    Level::Level::forgetCheckpoint();
    bool hudShown = false;
    Tolm::Image* shownVignette = nullptr;
    float volume = 0.0f;
    level_->onUpdate = [&] {
        hudShown = level_->hudShown;
        shownVignette = level_->vignette;
        volume = level_->footstepVolume;
        level_->finishWith(kResultEnd);
    };
    level_->play(false, nullptr);
    EXPECT_TRUE(hudShown);
    EXPECT_EQ(shownVignette, vignette);
    EXPECT_EQ(volume, footstepVolume);
}

// Hot-seat turns: a bonus of the first turn still flying when the turn is lost counts for its
// player there; the second turn, played long enough for that flight to end, does not count it
// again.
TEST_F(LevelSampleMission, AHotSeatTurnCountsNoBonusOfTheTurnBefore) {
    Tolm_render::NullRender render;
    loadMission();
    ASSERT_FALSE(level_->loadError()) << level_->loadErrorMessage();
    activatePlayers({0, 1});
    level_->map.sequenced = true;
    std::vector<int> turns;
    bool awarded = false;
    level_->realScript = true;
    level_->onUpdate = [&] {
        Level::Level& l = *level_;
        // The controls look for devices on every poll; the second player keeps one.
        PlayerControls::instance()->types[1] = kControlsMouse;
        l.Level::Level::update();
        if (turns.empty() || turns.back() != l.turnPlayer) turns.push_back(l.turnPlayer);
        if (l.state != Level::RunState::Rail || !l.isPlayerIn(l.turnPlayer)) return;
        if (!awarded && l.levelClock >= 4.5f) {
            l.awardBonus("HEAD", 0, Tolm::WString());
            awarded = true;
        }
        if (l.levelClock >= (l.turnPlayer == 0 ? 4.6f : 5.0f)) l.playerHurt(l.turnPlayer, -1, true);
    };
    EXPECT_EQ(level_->play(false, nullptr), kResultDefeat);
    ASSERT_EQ(turns, (std::vector<int>{0, 1}));
    ASSERT_TRUE(awarded);
    EXPECT_EQ(GameState::instance()->players[0].mission.score, 100);
}

// Hot-seat turns lost after checkpoints of their own, and retried. Players 0 and 2 each take
// damage of their own and leave their own combat state before the checkpoint (6.50 s) and fall
// after it; player 1 falls before it and saves none. The retry gives each player its own turn:
// 0 and 2 from their own checkpoints, 1 from the level's start; and a turn's restore leaves the
// records of the other players' turns alone.
TEST_F(LevelSampleMission, AHotSeatRetryGivesEachPlayerItsOwnCheckpoint) {
    Tolm_render::NullRender render;
    loadMission();
    ASSERT_FALSE(level_->loadError()) << level_->loadErrorMessage();
    activatePlayers({0, 1, 2});
    level_->map.sequenced = true;
    level_->realScript = true;
    GameState& game = *GameState::instance();
    const int damageBefore[3] = {3, 0, 7};
    const float fallAt[3] = {7.0f, 4.0f, 9.0f};
    std::vector<int> turns;
    bool hurt = false;
    level_->onUpdate = [&] {
        Level::Level& l = *level_;
        // The controls look for devices on every poll; the other players keep one.
        for (int p : {1, 2}) PlayerControls::instance()->types[p] = kControlsMouse;
        l.Level::Level::update();
        const int turn = l.turnPlayer;
        if (turns.empty() || turns.back() != turn) {
            turns.push_back(turn);
            hurt = false;
        }
        if (l.state != Level::RunState::Rail || !l.isPlayerIn(turn)) return;
        if (!hurt && l.levelClock >= 5.0f) {
            if (damageBefore[turn] > 0) l.playerHurt(turn, damageBefore[turn], true);
            combat->kills = 100 + turn;
            hurt = true;
        }
        if (l.levelClock >= fallAt[turn]) l.playerHurt(turn, -1, true);
    };
    ASSERT_EQ(level_->play(false, nullptr), kResultDefeat);
    ASSERT_EQ(turns, (std::vector<int>{0, 1, 2}));
    ASSERT_TRUE(Level::Level::checkpointSaved());

    struct Seen {
        int turn = -1;
        bool restored = false;
        bool inPlay = false;
        float clock = -1.0f;
        int damage = -1;
        int kills = -1;
        int firstPlayerScore = -1;
    };
    std::vector<Seen> seen;
    level_->onUpdate = [&] {
        Level::Level& l = *level_;
        for (int p : {1, 2}) PlayerControls::instance()->types[p] = kControlsMouse;
        const int turn = l.turnPlayer;
        seen.push_back({turn, l.restoredFromCheckpoint, l.isPlayerIn(turn), l.levelClock, game.players[turn].damage,
                        combat->kills, game.players[0].mission.score});
        // What player 0's retried turn earns, which no later turn's restore may take back.
        if (turn == 0) game.players[0].mission.score = 555;
        l.finish(kResultDefeat);
    };
    EXPECT_EQ(level_->play(true, nullptr), kResultDefeat);
    ASSERT_EQ(seen.size(), 3u);
    for (int turn = 0; turn < 3; ++turn) {
        SCOPED_TRACE("turn of player " + std::to_string(turn));
        const Seen& s = seen[static_cast<size_t>(turn)];
        EXPECT_EQ(s.turn, turn);
        EXPECT_TRUE(s.inPlay);
        EXPECT_EQ(s.restored, turn != 1);
        EXPECT_NEAR(s.clock, turn != 1 ? 6.5f : 0.0f, 0.02f);
        EXPECT_EQ(s.damage, damageBefore[turn]);
        if (turn != 1) {
            EXPECT_EQ(s.kills, 100 + turn);
        }
    }
    EXPECT_EQ(seen[2].firstPlayerScore, 555);
}

}  // namespace

// A level whose runs saved checkpoints leaves none of its tracks loaded once it ends: the
// copies of the music and ambient channels kept for its checkpoints go with them, alone and
// in hot-seat (a copy for each turn).
class LevelSampleMissionTracks : public LevelSampleMission {
protected:
    void expectNoTrackLeftAfterTheEnd(std::initializer_list<int> players) {
        Tolm_render::NullRender render;
        loadMission();
        ASSERT_FALSE(level_->loadError()) << level_->loadErrorMessage();
        activatePlayers(players);
        level_->map.sequenced = players.size() > 1;
        // The mission's music starts at 0; an ambient track joins it before the checkpoint (not the
        // map's ambient sound, which the map keeps).
        Tolm::Sound_Buffer* ambientTrack = addAmbientTrack(3.0f, "music60.ogg");
        ASSERT_NE(ambientTrack, nullptr);
        SoundManager& sound = *SoundManager::instance();

        // Each turn falls once its checkpoint is saved, with both tracks playing.
        std::vector<int> saved;
        level_->realScript = true;
        level_->onUpdate = [&] {
            Level::Level& l = *level_;
            // The controls look for devices on every poll; the second player keeps one.
            PlayerControls::instance()->types[1] = kControlsMouse;
            l.Level::Level::update();
            if (l.state != Level::RunState::Rail || !l.isPlayerIn(l.turnPlayer) || l.levelClock < 7.0f) return;
            if (sound.track(0) != nullptr && sound.track(1) == ambientTrack) saved.push_back(l.turnPlayer);
            l.playerHurt(l.turnPlayer, -1, true);
        };
        EXPECT_EQ(level_->play(false, nullptr), kResultDefeat);
        ASSERT_EQ(saved, std::vector<int>(players)) << "a turn without both tracks at its checkpoint";
        ASSERT_TRUE(Level::Level::checkpointSaved());

        // The end, as the game flow has it: every sound stopped, the menu's music, the unload.
        std::vector<Tolm::Sound_Buffer*> tracks;
        for (const auto* list : {&level_->musicSounds, &level_->ambientSounds})
            for (const Level::NamedSound& track : *list) tracks.push_back(track.sound);
        ASSERT_EQ(tracks.size(), 2u);
        sound.stopCategories(kSoundAllCategories);
        level_->unload();
        for (const int category : {kSoundMusic, kSoundAmbient})
            for (const SoundManager::SoundEntry& entry : sound.entries(category))
                EXPECT_EQ(std::count(tracks.begin(), tracks.end(), entry.buffer), 0) << entry.name << " still listed";
        EXPECT_EQ(sound.retainedTrackCount(), 0) << "tracks of the level still loaded";
        for (int channel = 0; channel < SoundManager::kTrackChannels; ++channel)
            EXPECT_EQ(sound.track(channel), nullptr) << "channel " << channel;
    }
};

TEST_F(LevelSampleMissionTracks, AloneNoTrackStaysLoadedAfterTheEnd) { expectNoTrackLeftAfterTheEnd({0}); }

TEST_F(LevelSampleMissionTracks, InHotSeatNoTrackStaysLoadedAfterTheEnd) { expectNoTrackLeftAfterTheEnd({0, 1}); }
