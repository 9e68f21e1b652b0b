// The calibration screen on a test device: a pad in input slot 0 (player 1) whose slot also
// carries the aimed device's codes, fed through the input queue; opened from the options
// screen, itself opened from the main menu.
#include "OptionsFixture.h"
#include "audio/manager/SoundCategory.h"
#include "game/SampleTexts.h"
#include "game/shell/Localisation.h"
#include "game/shell/ScreenResults.h"

namespace {

using namespace OptionsTest;

// Codes for InputTest::queueDevice. The amount of data differs: one number goes with kReadyValue,
// three with either vector and twelve with the pose matrix.
constexpr int kReadyValue = 9;
constexpr int kReadyVector = 73;
constexpr int kAimVector = 37;
constexpr int kPoseMatrix = 35;

class Calibration : public OptionsFixture {
protected:
    void SetUp() override {
        OptionsFixture::SetUp();
        plugPad(0);
        GameState::instance()->players[1].active = 1;
        screen = moveCalibrationModul::instance();
    }
    void TearDown() override {
        // Several tests end with the trigger still held. It is released and the queue emptied
        // before the base fixture is taken down, so that neither reaches the next test.
        padButton(0, kPadShoot, false);
        InputTest::drain();
        OptionsFixture::TearDown();
    }
    // Opens the calibration as its player does: from the options screen's device page of the
    // mode (set by the test: no controller gives those pages) with the page's calibrate button,
    // for player 1, the edited player. Without a main player nobody drives the options screen:
    // the click is set where the screen reads it. The script runs on the calibration's passes (1
    // on its first; 2000 at most), `back` on the options screen's first pass after it returned.
    // Answers the calibration's result.
    Tolm::WString calibrate(int mode, const std::function<void(int)>& script, int mainPlayer = 0,
                            const std::function<void()>& back = {}) {
        const bool motion = mode == moveCalibrationModul::kModeMotion;
        const char16_t* const calibrateButton = motion ? u"BTN_MOVECALIBRATE" : u"BTN_LIGHTGUNCALIBRATE";
        int start = -1;
        bool returned = false;
        // The screen is a shared instance, so a result left by an earlier run could otherwise be
        // taken for this one's.
        screen->result.clear();
        onOtherScreen = [&](Modul* now, int pass) {
            if (now != screen) return;
            if (start < 0) {
                // One less than the first pass seen, so that the script counts from 1.
                start = pass - 1;
                // Releases the select button that clickButtonAt pressed to get here, so it is not
                // held during the calibration.
                MenusTest::pressSelect(false);
            }
            // Ends a calibration that hangs; the test then fails on the result "TIMEOUT".
            if (pass - start > 2000) {
                screen->finish(u"TIMEOUT");
                return;
            }
            script(pass - start);
        };
        run([&](int t) {
            // Once the calibration has been seen, the next pass of the options screen means that
            // it has returned. This has to be asked before the steps that open it.
            if (start >= 0 && !returned) {
                returned = true;
                if (back) back();
                options->finish(u"ENOUGH");
                return;
            }
            if (t == 0) {
                // The current and the target page are set together, so the screen is on the page
                // at once with no change of page to wait for.
                options->page = options->targetPage = motion ? newOptions::kPageMotion : newOptions::kPageLightGun;
                options->editedPlayer = 1;
                GameState::instance()->setMainPlayer(mainPlayer);
            }
            // The two ways to click exclude each other: the flag is set directly when there is no
            // main player, and the pad is used when there is one.
            if (t == 4 && mainPlayer < 0) button(calibrateButton)->clicked = true;
            if (mainPlayer >= 0) clickButtonAt(t, 4, calibrateButton);
        });
        // The hook refers to local variables of this function, so it must not outlive the call.
        onOtherScreen = nullptr;
        EXPECT_TRUE(returned) << "the calibration never ran";
        return screen->result;
    }
    // Targets are numbered from 1 as in the layout, while the tests count their aims from 0; hence
    // the i + 1 in the callers.
    Tolm::Vec2 centre(int target) const {
        const auto* c = dynamic_cast<const guiCanvas*>(
            screen->layout.element(u"CANVAS_CalibrationTarget" + Tolm::widen(std::to_string(target))));
        const Tolm::Rect r = c->rect();
        return {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
    }
    // The mapping is two rows of three numbers, each with a factor for x, a factor for y and an
    // offset: {1, 0, 0.5, 0, 1, 0} would move a point 0.5 to the right. Three pairs of points not
    // on one line fix all six numbers, which is why the tests check three targets.
    static Tolm::Vec2 mapped(Tolm::Vec2 s) {
        const float* m = PlayerControls::instance()->mapping;
        return {m[0] * s.x + m[1] * s.y + m[2], m[3] * s.x + m[4] * s.y + m[5]};
    }
    // A pose whose forward axis points at (x, y).
    static void feedPose(float x, float y) {
        // Three rows of four numbers. The forward axis is the third column, (x, y, 1), so dividing
        // by its depth of 1 gives back x and y unchanged.
        InputTest::queueDevice(0, kPoseMatrix, {1, 0, x, 0, 0, 1, y, 0, 0, 0, 1, 0});
    }

    moveCalibrationModul* screen = nullptr;
};

TEST_F(Calibration, LightGunShotsEvery350MsWhileHeldAndTheAimPointsLandOnTheTargets) {
    const Tolm::Vec2 aims[5] = {{0.1f, 0.2f}, {0.5f, 0.1f}, {0.2f, 0.6f}, {0.3f, 0.3f}, {0.4f, 0.4f}};
    std::vector<int> shotAt;
    bool firstShown = false, secondHidden = false;
    const Tolm::WString r = calibrate(moveCalibrationModul::kModeLightGun, [&](int t) {
        if (t == 2) {  // the pass after the first tick
            firstShown = !screen->layout.element(u"CANVAS_CalibrationTarget1")->isHidden();
            secondHidden = screen->layout.element(u"CANVAS_CalibrationTarget2")->isHidden();
        }
        // The place in the list is the number of the shot, and the value is the pass on which its
        // point was first counted.
        if (static_cast<int>(shotAt.size()) < screen->pointCount) shotAt.push_back(t);
        // Queues the aim for the coming shot on each pass, so it is already there when the trigger
        // goes down. The limit keeps the index inside the five aims.
        if (screen->pointCount < 5)
            InputTest::queueDevice(0, kAimVector, {aims[screen->pointCount].x, aims[screen->pointCount].y, 0.0f});
        // The trigger is pressed once and not released by the script, so the four later shots come
        // from holding it.
        if (t == 10) padButton(0, kPadShoot, true);
    });
    EXPECT_EQ(r, kResultDone);
    EXPECT_TRUE(firstShown) << "target 1 on the first tick";
    EXPECT_TRUE(secondHidden);
    ASSERT_EQ(shotAt.size(), 5u);
    EXPECT_LE(shotAt[0] - 10, 3) << "the first shot at once";
    // A pass lasts 10 ms, so 350 ms are 35 passes.
    for (size_t i = 1; i < 5; ++i) EXPECT_EQ(shotAt[i] - shotAt[i - 1], 35) << i;
    EXPECT_EQ(screen->pointCount, 5);
    for (int i = 0; i < 3; ++i) {
        const Tolm::Vec2 onScreen = mapped(aims[i]);
        EXPECT_NEAR(onScreen.x, centre(i + 1).x, 1e-4f) << i;
        EXPECT_NEAR(onScreen.y, centre(i + 1).y, 1e-4f) << i;
    }
}

TEST_F(Calibration, AimPointsOnOneLineKeepThePreviousMapping) {
    float before[6];
    std::copy(std::begin(PlayerControls::instance()->mapping), std::end(PlayerControls::instance()->mapping), before);
    const Tolm::WString r = calibrate(moveCalibrationModul::kModeLightGun, [&](int t) {
        // The first three points are (0, 0), (0.1, 0.1) and (0.2, 0.2). They lie on the line y =
        // x, so no single mapping follows from them.
        const float v = 0.1f * static_cast<float>(screen->pointCount);
        InputTest::queueDevice(0, kAimVector, {v, v, 0.0f});
        if (t == 10) padButton(0, kPadShoot, true);
    });
    EXPECT_EQ(r, kResultDone);
    // An exact comparison of floats is right here, since the numbers must be left alone and not
    // computed again.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(PlayerControls::instance()->mapping[i], before[i]) << i;
}

TEST_F(Calibration, TheMotionControllerWaitsUntilReadyAnd600MsAndMapsItsPoses) {
    const Tolm::Vec2 aims[3] = {{-0.2f, 0.1f}, {0.4f, 0.3f}, {0.1f, -0.5f}};
    int switchedAt = -1;
    Tolm::WString waitingText, shootingText;
    const Tolm::WString r = calibrate(moveCalibrationModul::kModeMotion, [&](int t) {
        // The vector is there from the start; the controller reports ready at pass 20.
        if (t == 1) {
            InputTest::queueDevice(0, kReadyVector, {1.0f, 0.0f, 0.0f});
            waitingText = dynamic_cast<guiLabel*>(screen->layout.element(u"LABEL_MoveCalibrationInfo"))->text();
        }
        if (t == 20) InputTest::queueDevice(0, kReadyValue, {1.0f});
        // Phase 2 is the one in which shots are taken; only the first pass that shows it is kept.
        if (switchedAt < 0 && screen->phase == 2) {
            switchedAt = t;
            shootingText = dynamic_cast<guiLabel*>(screen->layout.element(u"LABEL_MoveCalibrationInfo"))->text();
        }
        if (screen->pointCount < 3) feedPose(aims[screen->pointCount].x, aims[screen->pointCount].y);
        // The trigger stays up until five passes after the switch, so no earlier press can disturb
        // the wait being measured.
        if (switchedAt > 0 && t == switchedAt + 5) padButton(0, kPadShoot, true);
    });
    EXPECT_EQ(r, kResultDone);
    EXPECT_EQ(waitingText, sampleText(u"MoveCalibrationStart"));
    EXPECT_EQ(shootingText, sampleText(u"MoveCalibrationInfo"));
    // At 10 ms a pass, 600 ms are 60 passes; the upper bound allows three more for the report to
    // be noticed.
    EXPECT_GE(switchedAt - 20, 60) << "600 ms after the controller was noticed";
    EXPECT_LE(switchedAt - 20, 63);
    for (int i = 0; i < 3; ++i) {
        const Tolm::Vec2 onScreen = mapped(aims[i]);
        EXPECT_NEAR(onScreen.x, centre(i + 1).x, 1e-4f) << i;
        EXPECT_NEAR(onScreen.y, centre(i + 1).y, 1e-4f) << i;
    }
}

TEST_F(Calibration, ADeviceChangeEndsAfterTheFadeAndTheListenedPlayersAreRestored) {
    const struct {
        int mainPlayer;
        // The calibration must give back the listeners it found: player 0 when that is the main
        // player, nobody when there is none.
        std::vector<int> listenedAfter;
    } rows[] = {{0, {0}}, {-1, {}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mainPlayer);
        // The row before this one ended with the pad unplugged.
        plugPad(0);
        GameState::instance()->setMainPlayer(0);
        // The 99 and the flags set to true are values that no row expects, so the checks fail if
        // `back` never ran.
        std::vector<int> listenedDuring, listenedAfter{99};
        bool pausedDuring = false, musicPausedAfter = true, guiPausedAfter = true;
        int unpluggedAt = -1, backAt = -1;
        const Tolm::WString r = calibrate(
            moveCalibrationModul::kModeMotion,
            [&](int t) {
                if (t == 5) {
                    // Looked at early, while the controller is still plugged in: only the edited
                    // player is listened to and the music is paused.
                    listenedDuring = PlayerControls::instance()->listenedPlayers();
                    pausedDuring = SoundManager::instance()->group(kSoundMusic).paused;
                }
                if (t == 20) {
                    unplug(0);
                    // Both moments are read from the common pass counter, because the script's own
                    // count stops when the calibration ends and `back` runs on the options screen.
                    unpluggedAt = MenusTest::passes;
                }
            },
            row.mainPlayer,
            [&] {
                backAt = MenusTest::passes;
                listenedAfter = PlayerControls::instance()->listenedPlayers();
                musicPausedAfter = SoundManager::instance()->group(kSoundMusic).paused;
                guiPausedAfter = SoundManager::instance()->group(kSoundGui).paused;
            });
        EXPECT_EQ(r, kResultNoController);
        EXPECT_EQ(listenedDuring, std::vector<int>{1});
        EXPECT_TRUE(pausedDuring);
        EXPECT_FALSE(musicPausedAfter);
        EXPECT_FALSE(guiPausedAfter);
        // The fade of 500 ms takes 50 passes, so an earlier return would mean that it was cut
        // short.
        EXPECT_GE(backAt - unpluggedAt, 50) << "after the 500 ms fade";
        EXPECT_EQ(listenedAfter, row.listenedAfter);
    }
}

}  // namespace
