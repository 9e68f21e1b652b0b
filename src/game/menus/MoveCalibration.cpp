/*
 * Runs the aim calibration of one player's device as a blocking screen. show() narrows the
 * controls to that player, notes the bound device and runs the screen; start() chooses the first
 * phase from the mode, and update() moves through the phases in 10 ms ticks. Each counted press
 * goes through recordShot(), which keeps all five shots and, on the last one, pairs the first
 * three with the centres of their targets and passes them to PlayerControls. The screen ends once
 * the layout has faded out, or at once when the player's device binding changes.
 */
#include "game/menus/MoveCalibration.h"

#include <string>

#include "audio/manager/SoundManager.h"
#include "engine/strings/WideNarrow.h"
#include "game/gui/guiCanvas.h"
#include "game/gui/guiLabel.h"
#include "game/menus/Fade.h"
#include "game/shell/Localisation.h"
#include "game/shell/PlayerControls.h"
#include "game/shell/ScreenResults.h"
#include "game/state/GameState.h"
#include "input/Input.h"

// Starts full, so the first shot needs no wait. start() leaves it alone: a shot sets it to 0 and
// update() brings it back in 35 ticks.
int pressDebounceMs = 350;

namespace {

constexpr int kFadeMs = 350;
constexpr int kTickMs = 10;
// Has to be a multiple of kTickMs, because update() tests the counter for equality with it.
constexpr int kDebounceMs = 350;
constexpr int kCommandAfterMs = 200;
constexpr int kReadyAfterMs = 600;
// Effects, music, voice and ambient: everything but the GUI.
constexpr int kPausedCategories = 15;
constexpr int kReadyValue = 9;
constexpr int kReadyVector = 73;
constexpr int kAimVector = 37;
constexpr int kPoseMatrix = 35;
constexpr int kStartCommand = 2;

Tolm::WString targetName(int number) { return u"CANVAS_CalibrationTarget" + Tolm::widen(std::to_string(number)); }

// With 1 it names all five targets, so showAllExcept() leaves every one out; with 2 it leaves out
// all but the first.
std::vector<Tolm::WString> targetsFrom(int first) {
    std::vector<Tolm::WString> names;
    for (int n = first; n <= moveCalibrationModul::kTargets; ++n) names.push_back(targetName(n));
    return names;
}

// Where a pose points on the screen plane: the x and y of its forward (third) axis.
Tolm::Vec2 aimOfPose(const Tolm::Matrix34& pose) { return {pose.m[0][2], pose.m[1][2]}; }

}  // namespace

moveCalibrationModul::moveCalibrationModul() { name = "moveCalibrationModul"; }

Tolm::WString moveCalibrationModul::show(int calibrated, Modul* parentScreen, bool withParentDrawn,
                                         bool withParentUpdated, int mode) {
    PlayerControls& controls = *PlayerControls::instance();
    controls.listened = {calibrated};
    if (!loaded) load();
    // start() picks its phase from this flag, so it is set before the screen is entered and run.
    lightGunMode = mode == kModeLightGun ? 1 : 0;
    enter();
    player = calibrated;
    deviceIndex = controls.deviceBinding(calibrated).device;
    // Set once per show(), and not by start(), so the start command goes out at most once for each
    // calibration.
    commandPending = 1;
    SoundManager& sound = *SoundManager::instance();
    sound.pauseCategories(kPausedCategories, true);
    const Tolm::WString answer = run(parentScreen, withParentDrawn, withParentUpdated);
    sound.pauseCategories(kPausedCategories, false);
    // Read after the run, so a main player who changed meanwhile is the one listened to.
    const int main = GameState::instance()->mainPlayerIndex;
    controls.listened.clear();
    if (main != -1) controls.listened.push_back(main);
    return answer;
}

void moveCalibrationModul::loadResources() {
    layout.load("data/menu/new/MoveCalibration/");
    layout.loadAll(this);
}

void moveCalibrationModul::setInfo(const char16_t* key) {
    if (auto* info = dynamic_cast<guiLabel*>(layout.element(u"LABEL_MoveCalibrationInfo")))
        info->setText(Tolm::localisation.text(key), 0, 1, true);
}

void moveCalibrationModul::start() {
    pointCount = 0;
    layout.resetAll();
    if (lightGunMode != 0) {
        phase = 1;
        setInfo(u"X360CalibrationInfo");
    } else {
        phase = 0;
        setInfo(u"MoveCalibrationStart");
    }
    waitMs = 0;
    started = 0;
    layout.showAllExcept(kFadeMs, targetsFrom(1));
}

void moveCalibrationModul::update() {
    layout.updateAll();
    if (pressDebounceMs < kDebounceMs) pressDebounceMs += kTickMs;
    const PlayerControls& controls = *PlayerControls::instance();
    // A new binding ends the run before any input is read from the old device index.
    if (controls.deviceBinding(player).device != deviceIndex) {
        Fade::instance()->fadeOut(this, false, 500);
        finish(kResultNoController);
        return;
    }
    // A latch: once the ready value has been non-zero the wait goes on, even if the value falls
    // back to 0.
    if (phase == 0 && started == 0 && Tolm::inputFloat(deviceIndex, kReadyValue) != 0.0f) started = 1;
    if (phase == 0 && started != 0) {
        // Nothing is timed past the ready time, so the count stops there.
        if (waitMs < kReadyAfterMs) waitMs += kTickMs;
        // The test is strict, so the command goes out at 210 ms, the 21st tick.
        if (commandPending != 0 && waitMs > kCommandAfterMs) {
            Tolm::inputDeviceCommand(deviceIndex, kStartCommand);
            commandPending = 0;
        }
        if (waitMs >= kReadyAfterMs && Tolm::inputVec3X(deviceIndex, kReadyVector) != 0.0f) {
            phase = 1;
            setInfo(u"MoveCalibrationInfo");
        }
    }
    // Passes through in a single tick. A phase 1 set just above becomes phase 2 here, and a press
    // can already count below.
    if (phase == 1) {
        layout.showAllExcept(kFadeMs, targetsFrom(2));
        phase = 2;
    }
    if (phase == 2 && pointCount < kTargets && controls.isDown(player, kButtonFire) &&
        pressDebounceMs == kDebounceMs) {
        recordShot(pointCount);
        ++pointCount;
        pressDebounceMs = 0;
        if (pointCount == kTargets) {
            layout.hideAll(kFadeMs);
        } else {
            // pointCount is already raised while target names count from 1: after the first shot
            // it is 1, so target 1 hides and target 2 shows.
            if (ElementGUI* shot = layout.element(targetName(pointCount))) shot->hide(kFadeMs);
            if (ElementGUI* next = layout.element(targetName(pointCount + 1))) next->show(kFadeMs);
        }
    }
    // hideAll() started a fade, and the result waits for the layout to report everything hidden.
    if (phase == 2 && layout.allHidden()) finish(kResultDone);
}

void moveCalibrationModul::recordShot(int index) {
    if (lightGunMode != 0)
        aimPoints[index] = Tolm::inputVec3(deviceIndex, kAimVector);
    else
        poses[index] = Tolm::inputMatrix(deviceIndex, kPoseMatrix);
    // Index 4 is the fifth shot; earlier ones are just stored, so the controls change once, after
    // the whole series.
    if (index != kTargets - 1) return;
    Tolm::Vec2 centres[3];
    for (int n = 0; n < 3; ++n) {
        const auto* target = dynamic_cast<const guiCanvas*>(layout.element(targetName(n + 1)));
        const Tolm::Rect r = target != nullptr ? target->rect() : Tolm::Rect{};
        // The middle of the rectangle: x 100 with width 40 gives 120.
        centres[n] = {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
    }
    PlayerControls& controls = *PlayerControls::instance();
    if (lightGunMode != 0) {
        const Tolm::Vec2 shots[3] = {{aimPoints[0].x, aimPoints[0].y},
                                     {aimPoints[1].x, aimPoints[1].y},
                                     {aimPoints[2].x, aimPoints[2].y}};
        controls.calibrateFromPoints(centres, shots);
        return;
    }
    CalibrationRecord record;
    for (int n = 0; n < 3; ++n) {
        record.targets[n] = centres[n];
        record.shots[n] = aimOfPose(poses[n]);
    }
    controls.calibrate(record);
}

void moveCalibrationModul::render() {
    layout.drawAll();
    GameState::instance()->pressStartBubble.draw();
}
