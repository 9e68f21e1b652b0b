#pragma once
// The menus' screens inside the real run loop on a fake clock: every pass of every loop moves
// the clock by 10 ms (one tick) and may run the test's code first (input, checks). Frame
// sleeps are counted, not slept. The run folder's sample data is the working directory, with
// its English texts; images reach the renderer stand-in through the background loader.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>

#include "audio/manager/SoundManager.h"
#include "bgloading/ZQ_BGLoader_tolm.h"
#include "engine/core/Eventually.h"
#include "frame/Engine.h"
#include "frame/RecordingEngine.h"
#include "game/gui/LayoutGUI.h"
#include "game/menus/Fade.h"
#include "game/menus/LoadingModul.h"
#include "game/menus/MenuManager.h"
#include "game/menus/PopupModul.h"
#include "game/menus/profile/SignInModul.h"
#include "game/profiles/FailedSaves.h"
#include "game/shell/Fonts.h"
#include "game/shell/GuiState.h"
#include "game/shell/Localisation.h"
#include "game/shell/Modul.h"
#include "game/shell/PlayerControls.h"
#include "game/shell/ScreenResults.h"
#include "game/shell/ShellClock.h"
#include "game/state/GameState.h"
#include "game/state/NoWiiMoteModul.h"
#include "input/InputEvents.h"
#include "input/InputTestClock.h"
#include "nullrender/NullRender.h"
#include "startup/EngineStatics.h"

namespace MenusTest {

inline int64_t now = 0;
inline int passes = 0;
inline int sleptMs = 0;
inline std::function<void(int)> onPass;

inline int64_t fakeClock() { return now; }
inline void pass() {
    now += 10000;
    ++passes;
    if (onPass) onPass(passes);
}
inline void fakeSleep(int ms) { sleptMs += ms; }
// The mouse's first button: select for the player on mouse and keyboard.
inline void pressSelect(bool down) {
    InputTest::heldButtons = down ? 1 : 0;
    InputTest::queuePointer(down ? 1 : 0, 0, 0);
    // A release takes effect at once, so that the next screen does not see select held.
    if (!down) {
        InputTest::drain();
        PlayerControls::instance()->poll();
        PlayerControls::instance()->poll();
    }
}


// A screen that only counts its ticks and frames.
class Counting : public Modul {
public:
    void update() override { ++updates; }
    void render() override { ++renders; }
    void start() override {}
    void loadResources() override {}
    void refreshHints() override { ++hintRefreshes; }
    int updates = 0;
    int renders = 0;
    int hintRefreshes = 0;
};

class MenusFixture : public ::testing::Test {
protected:
    void SetUp() override {
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        oldCwd_ = cwd;
        ASSERT_EQ(chdir(TOLM_RUN_DIR), 0);
        now = 0;
        passes = 0;
        sleptMs = 0;
        onPass = nullptr;
        resetRunLoopForTests();
        Tolm::setShellClockForTests(&fakeClock);
        Tolm::setPassHookForTests(&pass);
        Tolm::setShellSleepForTests(&fakeSleep);
        InputTest::install();
        InputTest::heldButtons = 0;
        ASSERT_TRUE(Tolm::Test::startRecordingEngine());
        registerStandardRecognizers();
        Tolm::localisation.load("en");
        GameState::instance()->players[0].active = 1;
        PlayerControls::instance()->poll();
        GameState::instance()->setMainPlayer(0);
        guiFocusMode(kGuiPointerMode);
        // A pad that joins signs in as a guest at once.
        SignInModul::instance()->answerWith(kResultDone, -1);
    }
    void TearDown() override {
        ZQ_BGLoader_tolm& loader = Tolm::backgroundLoader();
        loader.setPaused(false);
        EXPECT_TRUE(Tolm::Test::eventually([&] { return loader.isIdle(); }));
        loader.setPaused(true);
        EXPECT_TRUE(Tolm::Test::eventually([&] { return loader.sleeping(); }));
        for (Modul* screen : std::initializer_list<Modul*>{
                 Fade::instance(), LoadingModul::instance(), PopupModulInstance::instance(),
                 PopupModulInstance2::instance(), NoWiiMoteModul::instance(), SignInModul::instance()})
            if (screen->loaded) screen->unload();
        Fade::instance(true);
        LoadingModul::instance(true);
        PopupModulInstance::instance(true);
        PopupModulInstance2::instance(true);
        NoWiiMoteModul::instance(true);
        SignInModul::instance(true);
        menuManagerModul::instance(true);
        hintShown = 1;
        InputTest::heldButtons = 0;
        InputTest::queueConnect(0, 0);
        InputTest::drain();
        InputTest::drain();
        clearRecognizersForTests();
        Tolm::releaseFonts();
        Tolm::Test::stopRecordingEngine();
        Tolm::setShellClockForTests(nullptr);
        Tolm::setPassHookForTests(nullptr);
        Tolm::setShellSleepForTests(nullptr);
        onPass = nullptr;
        GameState::instance(true);
        PlayerControls::instance(true);
        SoundManager::instance(true);
        resetGuiState();
        resetFailedSaves();
        EXPECT_EQ(chdir(oldCwd_.c_str()), 0);
    }

    Tolm_render::NullRender textures_;  // makes a texture of any file it is given

private:
    std::string oldCwd_;
};

}  // namespace MenusTest
