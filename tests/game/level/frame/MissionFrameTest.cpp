// The sample mission loaded from the run folder through the real background loader onto the
// frame device, played through Level::play on the test clock, and drawn with Level::render at
// chosen level times and in full cover in the first stage, in a 4:3 frame (where the
// letterbox bars reach into the picture). Each frame is kept as a PNG under the build tree and
// compared with its stored picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "LevelFakes.h"
#include "LevelFrameFixture.h"
#include "bgloading/ZQ_BGLoader_tolm.h"
#include "engine/core/Eventually.h"
#include "engine/files/WorkingFolder.h"
#include "engine/math/Screen.h"
#include "frame/Engine.h"
#include "game/gui/LayoutGUI.h"
#include "game/shell/Fonts.h"
#include "game/shell/Localisation.h"
#include "game/shell/ScreenResults.h"
#include "game/shell/Tweaks.h"
#include "game/state/GameState.h"
#include "input/Input.h"
#include "render/RenderWindow.h"
#include "render/UnmanagedResource.h"
#include "scene/SceneArena.h"
#include "scene/SceneFrame.h"
#include "startup/EngineStatics.h"

namespace Tolm_render::Test {
namespace {

namespace fs = std::filesystem;

constexpr int kTolerance = 8;
constexpr int kFrameWidth = 192;  // 4:3
constexpr int kFrameHeight = 144;
constexpr int kCoverKey = 'A';

void queueKey(int key, bool down) {
    Tolm::InputEvent event;
    event.kind = Tolm::kInputKey;
    event.key = {key, static_cast<uint8_t>(down)};
    Tolm::inputQueue().push(event);
}

// The level's run on the fake clock and engine, as the level tests set it up, made from
// outside a test so that the device fixture can hold it.
class MissionRig : public LevelTest::LevelFixture {
public:
    void start() { SetUp(); }
    void stop() { TearDown(); }
    void TestBody() override {}
    using LevelFixture::activatePlayers;
    using LevelFixture::combat;
    using LevelFixture::level_;
};

// One frame of the run: the level time it is taken at and the state the test adds before it.
struct Shot {
    const char* name;
    float at;
    float fade;
};

class LevelFramesMission : public LevelFrameTest {
protected:
    void SetUp() override {
        LevelFrameTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(runFolder_.entered());
        rig_.start();
        if (HasFatalFailure()) return;
        // The engine started over its recording renderer; loads and draws go to the device.
        setRender(&render_);
        window_.desc().width = kFrameWidth;
        previousAspect_ = Tolm::screenAspect;
        Tolm::screenAspect = float(kFrameWidth) / kFrameHeight;
        Tolm::loadFonts(Tolm::kUiScale);
        Tolm::localisation.load("en");
        Tolm::loadTweaks();
        registerStandardRecognizers();
        LevelTest::TestLevel& level = *rig_.level_;
        auto combat = std::make_unique<LevelTest::MissionCombat>();
        rig_.combat = combat.get();
        level.setCombat(std::move(combat));
        level.setAudio(nullptr);
        level.setHud(nullptr);
        level.hudLayout.load((runFolderOfBuild() / "data/menu/hud").string() + "/");
        rig_.activatePlayers({0});
        GameState::instance()->mainPlayerIndex = 0;
        Tolm::backgroundLoader().setPaused(false);
    }
    void TearDown() override {
        queueKey(kCoverKey, false);
        Tolm::drainInputEvents(~uint64_t{0});
        ZQ_BGLoader_tolm& loader = Tolm::backgroundLoader();
        loader.setPaused(true);
        EXPECT_TRUE(Tolm::Test::eventually([&] { return loader.sleeping(); }));
        rig_.stop();
        Tolm::releaseFonts();
        clearRecognizersForTests();
        Level::particleDefinitions().clear();
        Tolm::screenAspect = previousAspect_;
        LevelFrameTest::TearDown();
    }

    // The sample mission loaded as the game loads it, with its particles, footsteps and harm sounds.
    void loadSampleMission() {
        LevelTest::TestLevel& level = *rig_.level_;
        Level::Level::preloadParticles(&level);
        level.loadFootsteps();
        level.loadHarmSounds();
        level.setLevel("data/levels/level23/", 22);
        testing::internal::CaptureStdout();
        level.load();
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(Tolm::Test::eventually([&] { return level.isLoaded(); }));
        ASSERT_FALSE(level.loadError()) << level.loadErrorMessage();
    }

    std::vector<uint32_t> frame() {
        queue_->reset();
        queue_->setClearColor(0.35f, 0.5f, 0.65f, 1.0f);
        queue_->setCamera(&Tolm::engine.viewMatrix, &Tolm::engine.projection, nullptr);
        // The 2D layer follows the view's window: the frame's own for this frame, the
        // engine's again for the run.
        Tolm_render::RenderWindow* engineWindow = Tolm::renderViews[0].window();
        Tolm::renderViews[0].setWindow(&window_);
        Tolm::beginSceneFrame(&arena_, queue_);
        rig_.level_->render();
        Tolm::endSceneFrame();
        Tolm::renderViews[0].setWindow(engineWindow);
        // Drawn into the left of the fixture's wider target, which is read back whole.
        const std::vector<uint32_t> whole = drawFrame(kFrameWidth, kFrameHeight);
        std::vector<uint32_t> pixels;
        pixels.reserve(static_cast<size_t>(kFrameWidth * kFrameHeight));
        for (int y = 0; y < kFrameHeight; ++y)
            pixels.insert(pixels.end(), whole.begin() + y * kWidth, whole.begin() + y * kWidth + kFrameWidth);
        return pixels;
    }

    MissionRig rig_;
    WorkingFolder runFolder_{TOLM_RUN_DIR};
    Tolm::SceneArena arena_;
    float previousAspect_ = 0.0f;
};

TEST_F(LevelFramesMission, ChosenTimesOfTheSampleMission) {
    LevelTest::TestLevel& level = *rig_.level_;
    ASSERT_NO_FATAL_FAILURE(loadSampleMission());
    // The gesture at 10 s is missed: the player takes 5 and the hit marks and blood show.
    rig_.combat->failMode = 1;
    rig_.combat->failValue = 5;
    LevelTest::FakeCombat::Weapon& w = rig_.combat->weapons[0];
    w.status.clip = 27;
    rig_.combat->clip = 27;
    w.status.reserve = 120;
    GameState::instance()->players[0].mission.score = 4250;

    const std::vector<Shot> shots = {
        {"LevelFramesMission_filmText", 2.0f, 0.0f},      // the intro text, letterbox and vignette
        {"LevelFramesMission_stage", 8.0f, 0.0f},         // after the first stage: checkpoint, player panel
        {"LevelFramesMission_halfFade", 8.5f, 0.5f},      // the same, half faded
        {"LevelFramesMission_missedGesture", 12.6f, 0.0f}, // blood and hit marks
    };
    // Cover is taken ten ticks into the first stage and left once the frame in full cover is
    // drawn, long before the stage's time runs out.
    const char* const coverShot = "LevelFramesMission_cover";
    std::map<std::string, std::vector<uint32_t>> taken;
    size_t next = 0;
    int damageAtLastShot = -1;
    size_t marksAtLastShot = 0;
    int stageTicks = 0;
    level.realTick = true;
    level.realScript = true;
    level.onUpdate = [&] {
        if (level.state == Level::RunState::Stage && taken.count(coverShot) == 0) {
            if (++stageTicks == 10) queueKey(kCoverKey, true);
            if (level.coverBlend >= 1.0f) {
                frame();
                taken[coverShot] = frame();
                queueKey(kCoverKey, false);
            }
        }
        if (next >= shots.size() || level.levelClock < shots[next].at) return;
        const Shot& shot = shots[next++];
        const float fade = level.fadeValue;
        if (shot.fade > 0.0f) level.fadeValue = shot.fade;
        frame();  // the layout shows the labels' texts of the frame before, as in the game
        taken[shot.name] = frame();
        level.fadeValue = fade;
        if (next == shots.size()) {
            damageAtLastShot = GameState::instance()->players[0].damage;
            marksAtLastShot = level.bloodSplats.size() + level.damageIndicators.size();
        }
    };
    EXPECT_EQ(level.play(false, nullptr), kResultVictory);
    ASSERT_EQ(next, shots.size());
    EXPECT_EQ(damageAtLastShot, 5);
    EXPECT_GT(marksAtLastShot, 0u) << "the missed gesture's frame shows no blood and no hit mark";
    ASSERT_EQ(taken.count(coverShot), 1u) << "never in full cover";
    std::vector<const char*> names = {coverShot};
    for (const Shot& shot : shots) names.push_back(shot.name);
    for (const char* name : names) {
        const std::vector<uint32_t>& pixels = taken[name];
        const std::string path = savePicture(name, pixels, kFrameWidth, kFrameHeight);
        const fs::path golden = fs::path(TOLM_HUD_FRAME_DATA) / (std::string(name) + ".png");
        const int worst = worstChannelDifference(golden.string(), pixels, kFrameWidth, kFrameHeight);
        EXPECT_GE(worst, 0) << "cannot compare with " << golden << "; the frame is at " << path;
        if (worst >= 0) {
            EXPECT_LE(worst, kTolerance) << "against " << golden << "; the frame is at " << path;
        }
    }
}

// A device reset in the middle of the level: the frame drawn right after it shows what the frame
// before it showed (the sample level has no post effect whose history a reset starts again).
// Each way a reset comes: the device's own, the registry's two walks alone, and a window
// resized to another size and back.
TEST_F(LevelFramesMission, AFrameAfterADeviceResetShowsWhatTheFrameBeforeItShowed) {
    LevelTest::TestLevel& level = *rig_.level_;
    ASSERT_NO_FATAL_FAILURE(loadSampleMission());
    rig_.combat->failMode = 1;
    rig_.combat->failValue = 5;

    struct Reset {
        const char* name;
        float at;
        float fade;
        std::function<void()> run;
    };
    RenderWindow* window = dx9Context->getWindow(0);
    const Reset resets[] = {
        {"LevelReset_filmText_device", 2.0f, 0.0f, [] { ASSERT_TRUE(dx9Context->reset()); }},
        {"LevelReset_stage_walks", 8.0f, 0.0f,
         [] {
             UnmanagedResource::loseAll();
             UnmanagedResource::resetAll();
         }},
        {"LevelReset_halfFade_resize", 8.5f, 0.5f,
         [window] {
             const int32_t width = window->getDesc().width, height = window->getDesc().height;
             window->resize(width + 16, height + 8);
             window->resize(width, height);
             ASSERT_NE(window->backBuffer(), nullptr);
         }},
        {"LevelReset_missedGesture_device", 12.6f, 0.0f, [] { ASSERT_TRUE(dx9Context->reset()); }},
    };
    struct Pair {
        std::vector<uint32_t> before, after;
    };
    std::map<std::string, Pair> taken;
    size_t next = 0;
    level.realTick = true;
    level.realScript = true;
    level.onUpdate = [&] {
        if (next >= std::size(resets) || level.levelClock < resets[next].at) return;
        const Reset& reset = resets[next++];
        const float fade = level.fadeValue;
        if (reset.fade > 0.0f) level.fadeValue = reset.fade;
        frame();  // the layout shows the labels' texts of the frame before, as in the game
        Pair& pair = taken[reset.name];
        pair.before = frame();
        reset.run();
        pair.after = frame();
        level.fadeValue = fade;
    };
    EXPECT_EQ(level.play(false, nullptr), kResultVictory);
    ASSERT_EQ(next, std::size(resets));
    for (const Reset& reset : resets) {
        SCOPED_TRACE(reset.name);
        const Pair& pair = taken[reset.name];
        savePicture(std::string(reset.name) + "_before", pair.before, kFrameWidth, kFrameHeight);
        savePicture(std::string(reset.name) + "_after", pair.after, kFrameWidth, kFrameHeight);
        ASSERT_EQ(pair.after.size(), pair.before.size());
        int differing = 0, worst = 0;
        for (size_t i = 0; i < pair.before.size(); ++i) {
            int largest = 0;
            for (int shift : {0, 8, 16})
                largest = std::max(largest, std::abs(static_cast<int>(pair.before[i] >> shift & 0xFF) -
                                                     static_cast<int>(pair.after[i] >> shift & 0xFF)));
            differing += largest > 2 ? 1 : 0;
            worst = std::max(worst, largest);
        }
        EXPECT_EQ(differing, 0) << "pixels that differ from the frame before the reset; the largest difference is "
                                << worst;
    }
}

}  // namespace
}  // namespace Tolm_render::Test
