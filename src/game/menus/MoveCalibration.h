#pragma once
// The calibration of an aimed controller: the player shoots at five targets in turn and the
// pointer mapping of the controls is built from the first three. Mode 0 (motion controller)
// first waits for the controller to report itself ready and records its pose at each shot;
// mode 1 (light gun) starts at the targets and records the aim point the device reports.
//
// Main thread only.
#include "engine/core/WideString.h"
#include "engine/math/Matrix34.h"
#include "engine/math/Vector.h"
#include "game/gui/LayoutGUI.h"
#include "game/shell/Modul.h"
#include "game/shell/Singleton.h"

class moveCalibrationModul : public Modul, public Singleton<moveCalibrationModul> {
public:
    static constexpr int kTargets = 5;
    static constexpr int kModeMotion = 0;
    static constexpr int kModeLightGun = 1;

    moveCalibrationModul();
    using Singleton<moveCalibrationModul>::instance;

    // Only the player's input reaches the screens meanwhile, and the game's sounds (all but
    // the GUI's) pause. "DONE" after the fifth shot, "NO CONTROLLER" when the player's device
    // changed. Afterwards the controls listen to the main player alone (nobody without one).
    Tolm::WString show(int player, Modul* parent, bool drawParent, bool updateParent, int mode);

    void update() override;
    void render() override;
    void start() override;
    void loadResources() override;
    void refreshHints() override {}

    LayoutGUI layout;
    // 0 waiting for the controller, 1 about to show the first target, 2 collecting shots.
    int phase = 0;
    int pointCount = 0;
    int player = 0;
    int deviceIndex = -1;
    int waitMs = 0;
    uint8_t commandPending = 0;
    uint8_t started = 0;
    Tolm::Matrix34 poses[kTargets];
    Tolm::Vec3 aimPoints[kTargets];
    uint8_t lightGunMode = 0;

private:
    void recordShot(int index);
    void setInfo(const char16_t* key);
};

// Shared by every run: a shot counts only 350 ms after the previous one.
extern int pressDebounceMs;
