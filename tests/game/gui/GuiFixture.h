#pragma once
// GUI elements inside a screen run by the real run loop on a fake clock: every pass moves the
// clock by 10 ms (one tick), the controls are polled every second pass, and a test scripts its
// input and checks by pass number. Sounds come from a scratch folder; clicks are counted
// from the mixer's slots (without an audio device each frame frees them again).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "audio/Sound_Buffer.h"
#include "audio/manager/SoundCategory.h"
#include "audio/manager/SoundManager.h"
#include "audio/mixer/AudioTestFiles.h"
#include "frame/Engine.h"
#include "frame/RecordingEngine.h"
#include "game/gui/ElementGUI.h"
#include "game/shell/GuiState.h"
#include "game/shell/Modul.h"
#include "game/shell/PlayerControls.h"
#include "game/shell/ShellClock.h"
#include "game/state/GameState.h"
#include "input/Input.h"
#include "input/InputEvents.h"
#include "input/InputTestClock.h"

namespace GuiTest {

inline int64_t now = 0;
inline int passes = 0;
inline std::function<void(int)> onPass;

inline int64_t fakeClock() { return now; }
inline void pass() {
    now += 10000;
    ++passes;
    if (onPass) onPass(passes);
}

// A screen of elements: each tick updates them in list order, then runs the test's check.
class GuiScreen : public Modul {
public:
    void update() override {
        for (ElementGUI* e : elements) e->update();
        ++ticks;
        if (onTick) onTick(ticks);
    }
    void render() override {
        for (ElementGUI* e : elements) e->draw();
    }
    void start() override {}
    void loadResources() override {}
    void refreshHints() override {}

    std::vector<ElementGUI*> elements;
    std::function<void(int)> onTick;
    int ticks = 0;
};


class GuiFixture : public ::testing::Test {
protected:
    void SetUp() override {
        now = 0;
        passes = 0;
        onPass = nullptr;
        resetRunLoopForTests();
        Tolm::setShellClockForTests(&fakeClock);
        Tolm::setPassHookForTests(&pass);
        InputTest::install();
        InputTest::heldButtons = 0;
        ASSERT_TRUE(Tolm::Test::startRecordingEngine());
        TolmTest::enterScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        TolmTest::writeFile("data/sounds/_click.wav", TolmTest::sineWav(1000.0f, 0.5f, 0.05f));
        click = SoundManager::instance()->getSound({"_click.wav", kSoundGui, 0, false});
        ASSERT_NE(click, nullptr);
        setGuiClickSound(click);
    }
    void TearDown() override {
        for (int key : heldKeys_) InputTest::queueKey(key, false);
        InputTest::queueConnect(0, 0);
        InputTest::queuePointer(0, 0, 0);
        InputTest::drain();
        InputTest::drain();
        Tolm::Test::stopRecordingEngine();
        Tolm::setShellClockForTests(nullptr);
        Tolm::setPassHookForTests(nullptr);
        onPass = nullptr;
        GameState::instance(true);
        PlayerControls::instance(true);
        SoundManager::instance(true);
        resetGuiState();
    }

    // Runs the screen until the tick given, then finishes it.
    static void runTicks(GuiScreen& screen, int ticks, std::function<void(int)> check) {
        screen.onTick = [&screen, ticks, check](int tick) {
            if (check) check(tick);
            if (tick >= ticks) screen.finish(u"done");
        };
        screen.run(nullptr, false, false);
    }

    // Clicks played since the last frame.
    int clicksThisTick() const {
        SoundManager& sound = *SoundManager::instance();
        int count = 0;
        for (int i = 0; i < sound.slotCount(); ++i)
            if (!sound.slot(i).isFree() && sound.slot(i).buffer == click) {
                EXPECT_EQ(sound.slot(i).volume, 1.0f) << "interface sounds play at full volume";
                ++count;
            }
        return count;
    }

    void holdKey(int key) {
        heldKeys_.push_back(key);
        InputTest::queueKey(key, true);
    }
    // Player 1 on a pad in input slot 0, made the main player: focus mode, driven by -2.
    static void padAsMainPlayer() {
        InputTest::queueConnect(0, Tolm::kDevicePad);
        InputTest::drain();
        PlayerControls::instance()->poll();
        GameState::instance()->setMainPlayer(1);
    }
    static void padControl(int code, bool down) { InputTest::queueDevice(0, code, {down ? 1.0f : 0.0f}); }

    Tolm::Sound_Buffer* click = nullptr;

private:
    std::vector<int> heldKeys_;
};

}  // namespace GuiTest
