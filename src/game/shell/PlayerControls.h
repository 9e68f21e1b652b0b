#pragma once
// The raw input of the engine (keys, mouse buttons and movement, pad controls) turned into
// one vocabulary for the four players: 32 logical buttons each, down in this poll and in the
// previous one, and one pointer each in screen space ([-aspect, aspect] x [-1, 1]), held on
// what the innermost screen shows of it. Player 0 is the mouse and keyboard, players 1 to 3
// the devices of input slots 0 to 2. The run loop polls at most every 16,666 us; the GUI, the
// level, the weapons and the screens ask.
//
// Main thread only.
#include <cstdint>
#include <vector>

#include "engine/math/Screen.h"
#include "engine/math/Vector.h"
#include "game/shell/LogicalButtons.h"
#include "game/shell/Singleton.h"

namespace Tolm {
class Image;
}

// Device types of a player.
constexpr int kControlsNone = 0;
constexpr int kControlsPad = 1;
constexpr int kControlsAimedA = 2;  // aimed pointer devices: handled, never detected
constexpr int kControlsAimedB = 3;
constexpr int kControlsMouse = 4;
constexpr int kControlsOtherPad = 12;  // a pad with another button layout: handled, never detected

// A cursor bound of this value keeps that edge's default.
constexpr float kKeepCursorEdge = -1000.0f;

struct DeviceBinding {
    int device = -1;
    int subIndex = -1;
};

// Three target points and the three points shot at them.
struct CalibrationRecord {
    Tolm::Vec2 targets[3];
    Tolm::Vec2 shots[3];
};

class PlayerControls : public Singleton<PlayerControls> {
public:
    static constexpr int kPlayers = 4;
    static constexpr int kButtons = 32;

    PlayerControls();

    // Moves the buttons to the previous block, finds the devices, reads them and lets the
    // navigation mode follow the main player's device.
    void poll();
    // Moves the pointers from the mouse and the pads; right after poll.
    void updatePointers();

    // Player -2 is the game state's main player; when the main player index is itself -2,
    // any active player with the button down counts. Any other player outside 0..3, -2 with
    // no main player, or a button outside 0..31 answers false.
    bool isDown(int player, int button) const;
    bool wasDown(int player, int button) const;
    // Down in this poll and not in the previous one.
    bool pressedNow(int player, int button) const;
    // 0 for a player outside 0..3.
    int deviceType(int player) const;
    DeviceBinding deviceBinding(int player) const;
    // Types 2, 3 and 12 are held inside the cursor bounds and the innermost screen's picture;
    // (0, 0) outside 0..3.
    Tolm::Vec2 pointerPosition(int player) const;
    // Zeroes the pointers of the player (-1: every player) unless it aims (types 2, 3, 12).
    void clearPointer(int player);

    // Around a screen run above the level (its pause menu): noteHeldButtons as it opens
    // remembers the buttons held then, each until it is let go; holdBackNewPresses as the level
    // resumes makes every button held then that was pressed meanwhile read up, in this poll and
    // the previous one, until a poll finds it let go. A press made for the menu (its OK, its
    // Cancel) then neither fires nor reloads in the level, while a press held on from the level
    // goes on acting there.
    void noteHeldButtons();
    void holdBackNewPresses();
    // As a level starts: every button held then was pressed for the screen before it (a click
    // on the loading prompt, the briefing or the defeat popup) and reads up, in this poll and
    // the previous one, until a poll finds it let go.
    void holdBackHeldButtons();

    // Levels 0 to 10, scaled by the tuning values 31 to 36.
    void setPadSensitivity(int player, int level);
    void setMouseSensitivity(int player, int level);
    void setVibration(int player, bool on);
    // A short rumble on the player's pad, unless it is the mouse and keyboard or vibration is off.
    void rumble(int player);

    // In this screen's units (a weapon scales its own, measured on 16:9, to them first);
    // kKeepCursorEdge keeps that edge's default (the whole screen); the bounds are stored
    // ordered. The pointers meet them only inside the innermost screen's picture
    // (Modul::pictureArea).
    void setCursorBounds(float left, float top, float right, float bottom);
    void resetCursorBounds();

    void listenToAllPlayers();
    // The main player alone; nobody without one.
    void listenToMainPlayer();
    void refreshListeners();
    std::vector<int> listenedPlayers() const { return listened; }

    // The mapping x' = a sx + b sy + c, y' = d sx + e sy + f through three target and shot
    // pairs. Shots on one line (or nearly) are refused: false, and the mapping and the
    // calibrated flag stay as they were. calibrateFromPoints prints the points and sets the flag.
    bool calibrateFromPoints(const Tolm::Vec2 targets[3], const Tolm::Vec2 shots[3]);
    bool calibrate(const CalibrationRecord& record);

    bool popupShown = false;
    int types[kPlayers] = {};
    uint8_t previous[kPlayers][kButtons] = {};
    uint8_t current[kPlayers][kButtons] = {};
    Tolm::Vec2 pointers[kPlayers];
    Tolm::Vec2 previousPointers[kPlayers];
    float boundLeft = 0.0f, boundTop = 0.0f, boundRight = 0.0f, boundBottom = 0.0f;
    bool calibrated = false;
    float padSpeedX[kPlayers];
    float padSpeedY[kPlayers];
    float mouseSpeed[kPlayers];
    float vibration[kPlayers];
    float mapping[6] = {0.005f, 0.0f, 0.5f, 0.0f, -0.005f, 0.0f};
    std::vector<int> listened;
    int listeningMode = 4;
    DeviceBinding bindings[kPlayers];

private:
    uint8_t heldBefore[kPlayers][kButtons] = {};
    uint8_t heldBack[kPlayers][kButtons] = {};

    void detectDevices();
    // Forgets the marks of the buttons found up, and reads the held-back ones as up.
    void applyHeldMarks();
    void readMouseAndKeyboard(int player);
    void readPad(int player);
    void moveWithMouse(int player, Tolm::Vec2 moved);
    void updatePadPointer(int player);
    void clampPointer(int player);
    Tolm::Vec2 heldInBounds(Tolm::Vec2 p) const;
    // Applies the calibration; false, changing nothing, for shots on one line.
    bool solveCalibration(const Tolm::Vec2 targets[3], const Tolm::Vec2 shots[3]);
};

// The pad pointer's speed curve: below full deflection the player's speed falls back to 0.1
// and 0.1 x |value| is answered; at full deflection the speed (grown by 0.02 per accelerating
// call) is answered, 0.5 once it passes 0.5.
float stickAcceleration(float value, int player, bool accelerate);
// Forgets the four acceleration speeds (0.1 again).
void resetStickAcceleration();

// Ids below 7; otherwise prints a message and answers false.
bool isValidControllerId(int id);
// The player's pointer strictly inside the rectangle; the image, the out value and the aspect
// play no part.
bool isPointerInRect(int player, Tolm::Image* image, const Tolm::Rect& rect, float* out, float aspect);
