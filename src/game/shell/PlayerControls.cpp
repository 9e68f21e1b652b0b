/*
 * Turns mouse, keyboard and pad readings into a table of buttons and a pointer for each player.
 * poll moves the current table to the previous one, looks up the devices, refills the table and
 * then sets the focus or pointer mode from the main player's device; pressedNow and its like
 * compare the two tables. updatePointers relies on the device types poll found last, and keeps the
 * pointers it moves inside both the cursor bounds and the visible picture. The hold-back marks
 * outlive a poll and hide a press until its button is let go. Calibration stands apart and solves
 * a mapping from three pairs of points.
 */
#include "game/shell/PlayerControls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/shell/Fonts.h"
#include "game/shell/GuiState.h"
#include "game/shell/PointerFreeze.h"
#include "game/shell/PointerPicture.h"
#include "game/shell/ShellGame.h"
#include "game/shell/TuningIds.h"
#include "game/shell/Tweaks.h"
#include "input/Devices.h"
#include "input/Input.h"
#include "platform/window/WindowMessages.h"

namespace {

constexpr int kEngineJoystick = 2;
constexpr int kEnginePad = 3;
constexpr int kEngineOtherPad = 4;
constexpr int kStickLeft = 29;
constexpr int kStickRight = 30;
// Readings are multiplied by this before they meet kFlickLength, kFlickComponent and kDeadZone, so
// the dead zone of 7500 is a reading of about 0.23. kDirectionThreshold is compared with the
// unscaled reading.
constexpr float kStickScale = 32767.0f;
constexpr float kDirectionThreshold = 0.9f;
constexpr float kFlickLength = 28000.0f;
constexpr float kFlickComponent = 25000.0f;
constexpr float kDeadZone = 7500.0f;
// sqrt(32767) is about 181: the square-root response reaches 1 at full deflection.
constexpr float kResponseScale = 181.0f;

// Kept from one update to the next: stickAcceleration raises a player's speed while the stick is
// fully deflected and drops it back to 0.1 as soon as it is not.
float accelerationSpeed[PlayerControls::kPlayers] = {0.1f, 0.1f, 0.1f, 0.1f};

bool validPlayer(int player) { return player >= 0 && player < PlayerControls::kPlayers; }
bool validButton(int button) { return button >= 0 && button < PlayerControls::kButtons; }
bool aims(int type) { return type == kControlsAimedA || type == kControlsAimedB || type == kControlsOtherPad; }

// The stick component of larger magnitude.
float dominant(float a, float b) { return std::fabs(a) >= std::fabs(b) ? a : b; }

struct Flicks {
    bool left = false, right = false, down = false, up = false;
};

// Both tests must pass. A reading of 0.8 along one axis gives 26214, over the component limit but
// short of the length, so no flick; 0.9 gives 29490 and counts. A diagonal of 0.707 on each axis
// is long enough, but its components of about 23170 are too small, so it gives none.
Flicks readFlicks(int slot) {
    const Tolm::Vec2 stick = Tolm::inputVec2(slot, kStickRight);
    const float x = stick.x * kStickScale;
    const float y = stick.y * kStickScale;
    Flicks f;
    if (Tolm::fastSqrt(x * x + y * y) <= kFlickLength) return f;
    f.left = x < -kFlickComponent;
    f.right = x > kFlickComponent;
    f.down = y > kFlickComponent;
    f.up = y < -kFlickComponent;
    return f;
}

// The player whose buttons -2 stands for; -1 when there is none.
int resolvePlayer(int player) {
    if (player != kGuiMainPlayer) return validPlayer(player) ? player : -1;
    const int main = mainPlayerNumber();
    return validPlayer(main) ? main : -1;
}

bool anyActiveWith(const uint8_t (&block)[PlayerControls::kPlayers][PlayerControls::kButtons], int button) {
    for (int p = 0; p < PlayerControls::kPlayers; ++p)
        if (isPlaying(p) && block[p][button] != 0) return true;
    return false;
}

// When the main player is asked for and none is chosen yet (the number is still kGuiMainPlayer),
// the button of anyone who is playing counts. An unknown button or player reads as up.
bool askButton(const uint8_t (&block)[PlayerControls::kPlayers][PlayerControls::kButtons], int player, int button) {
    if (!validButton(button)) return false;
    if (player == kGuiMainPlayer && mainPlayerNumber() == kGuiMainPlayer)
        return anyActiveWith(block, button);
    const int p = resolvePlayer(player);
    return p >= 0 && block[p][button] != 0;
}

}  // namespace

PlayerControls::PlayerControls() {
    for (int p = 0; p < kPlayers; ++p) {
        padSpeedX[p] = 0.0009f;
        padSpeedY[p] = 0.0009f;
        mouseSpeed[p] = 1.0f;
        vibration[p] = 1.0f;
    }
    resetCursorBounds();
    // The pointers start where they are put, whatever the mouse did before.
    (void)Tolm::takePointerMovement(0);
}

// Player 0 is the mouse's player; engine slots 0 to 2 belong to players 1 to 3. Whoever works with
// a pad's slot must keep this offset of one, as rumble does.
void PlayerControls::detectDevices() {
    types[0] = kControlsMouse;
    bindings[0] = {-1, -1};
    for (int i = 0; i < kPlayers - 1; ++i) {
        const int engineType = Tolm::inputDeviceType(i);
        const bool pad = engineType == kEngineJoystick || engineType == kEnginePad || engineType == kEngineOtherPad;
        types[i + 1] = pad ? kControlsPad : kControlsNone;
        bindings[i + 1].device = pad ? i : -1;
    }
}

void PlayerControls::poll() {
    // Has to come before the fill, or a button that stays down would look newly pressed on every
    // poll. The tables hold single bytes, so sizeof is also their number of elements.
    std::copy(&current[0][0], &current[0][0] + sizeof(current), &previous[0][0]);
    std::fill(&current[0][0], &current[0][0] + sizeof(current), uint8_t{0});
    detectDevices();
    // Read before the switch below may change it, so a new mode affects the mouse and keyboard
    // only from the next poll. In focus mode they are not read, and their player's buttons all
    // count as up.
    const bool focus = guiFocusMode(-1) == kGuiFocusMode;
    for (int p = kPlayers - 1; p >= 0; --p) {
        if (types[p] == kControlsPad || types[p] == kControlsOtherPad)
            readPad(p);
        else if (types[p] == kControlsMouse && !focus)
            readMouseAndKeyboard(p);
    }
    // Runs on the fresh readings, before anyone can ask for them; otherwise a button held back
    // earlier would show as pressed again.
    applyHeldMarks();
    const int main = mainPlayerNumber();
    if (!validPlayer(main)) return;
    switch (types[main]) {
    case kControlsPad:
    case kControlsOtherPad: guiFocusMode(kGuiFocusMode); break;
    case kControlsAimedA:
    case kControlsAimedB:
    case kControlsMouse: guiFocusMode(kGuiPointerMode); break;
    default: break;
    }
}

// A release clears both marks, so the next press counts normally. Until then a button that is held
// back is reported as up, however long it stays down.
void PlayerControls::applyHeldMarks() {
    for (int p = 0; p < kPlayers; ++p) {
        for (int b = 0; b < kButtons; ++b) {
            if (current[p][b] == 0) {
                heldBefore[p][b] = 0;
                heldBack[p][b] = 0;
            } else if (heldBack[p][b] != 0) {
                current[p][b] = 0;
            }
        }
    }
}

// First half of a pair with holdBackNewPresses: remembers what is down now, so that presses made
// in between can be told from buttons held all along.
void PlayerControls::noteHeldButtons() {
    for (int p = 0; p < kPlayers; ++p)
        for (int b = 0; b < kButtons; ++b) heldBefore[p][b] = current[p][b] != 0 ? 1 : 0;
}

// Holds back the buttons that are down now but were not when noteHeldButtons ran. One that a poll
// saw released and then pressed again counts as new too, because applyHeldMarks dropped its mark.
// The notes are used up here, so each call needs its own noteHeldButtons before it.
void PlayerControls::holdBackNewPresses() {
    for (int p = 0; p < kPlayers; ++p) {
        for (int b = 0; b < kButtons; ++b) {
            if (current[p][b] != 0 && heldBefore[p][b] == 0) {
                heldBack[p][b] = 1;
                current[p][b] = 0;
                // With the previous state left set, the button would look as if it had just been
                // released.
                previous[p][b] = 0;
            }
            heldBefore[p][b] = 0;
        }
    }
}

// Unlike holdBackNewPresses this needs no notes: whatever is down must be let go before it counts
// again.
void PlayerControls::holdBackHeldButtons() {
    for (int p = 0; p < kPlayers; ++p) {
        for (int b = 0; b < kButtons; ++b) {
            if (current[p][b] == 0) continue;
            heldBack[p][b] = 1;
            current[p][b] = 0;
            previous[p][b] = 0;
        }
    }
}

void PlayerControls::readMouseAndKeyboard(int player) {
    uint8_t* b = current[player];
    const uint8_t mouse0 = Tolm::pointerButtons(0);
    const auto key = [](unsigned vk) -> uint8_t { return Tolm::keyDown(vk) != 0 ? 1 : 0; };
    b[kButtonFire] = mouse0 & 1;
    // Exclusive or: the mouse button and G held together read as up, so pressing the second while
    // holding the first ends the throw press.
    b[kButtonThrow] = static_cast<uint8_t>(((Tolm::pointerButtons(player) >> 2) & 1) ^ key('G'));
    b[kButtonReload] = (mouse0 >> 1) & 1;
    b[kButtonPause] = key(Tolm::VKey::kEscape);
    b[kButtonSelect] = mouse0 & 1;
    b[kButtonAccept] = key(Tolm::VKey::kReturn);
    b[kButtonGestureLeft] = b[kButtonCoverLeft] = key('A');
    b[kButtonGestureRight] = b[kButtonCoverRight] = key('D');
    b[kButtonGestureDown] = b[kButtonCoverDown] = key('S');
    b[kButtonGestureUp] = key('W');
    b[kButtonGestureJump] = key(Tolm::VKey::kSpace);
    for (int i = 0; i < 4; ++i) b[kButtonFunctionKeys + i] = key(Tolm::VKey::kF1 + i);
}

// One input may set several buttons, which lets menus and play read the same table under different
// names: input 19 is both fire and select, and a flick sets the gesture and the cover button of
// its direction.
void PlayerControls::readPad(int player) {
    const int slot = bindings[player].device;
    const bool other = types[player] == kControlsOtherPad;
    const auto on = [slot](int id) -> uint8_t { return Tolm::inputFloat(slot, id) > 0.0f ? 1 : 0; };
    const auto nonZero = [slot](int id) -> uint8_t { return Tolm::inputFloat(slot, id) != 0.0f ? 1 : 0; };
    const Tolm::Vec2 left = Tolm::inputVec2(slot, kStickLeft);
    const Tolm::Vec2 right = Tolm::inputVec2(slot, kStickRight);
    // Either stick can give a direction; on each axis the one pushed further wins, so the two may
    // supply one axis each.
    const float sx = dominant(right.x, left.x);
    const float sy = dominant(right.y, left.y);
    const Flicks flick = readFlicks(slot);

    uint8_t* b = current[player];
    b[kButtonFire] = on(19);
    b[kButtonThrow] = other ? on(8) : (on(18) | on(8));
    b[kButtonReload] = other ? on(18) : (on(17) | nonZero(7));
    b[kButtonPause] = other ? on(15) : (on(14) | on(15));
    b[kButtonSelect] = on(19) | on(9);
    b[kButtonBack] = on(7);
    b[kButtonAccept] = on(6);
    if (other) b[kButtonOtherPadExtra] = on(14);
    // Positive y is down, here as in readFlicks.
    b[kButtonDown] = (sy > kDirectionThreshold) | nonZero(5);
    b[kButtonUp] = (sy < -kDirectionThreshold) | nonZero(4);
    b[kButtonLeft] = (sx < -kDirectionThreshold) | nonZero(2);
    b[kButtonRight] = (sx > kDirectionThreshold) | nonZero(3);
    b[kButtonGestureLeft] = b[kButtonCoverLeft] = flick.left;
    b[kButtonGestureRight] = b[kButtonCoverRight] = flick.right;
    b[kButtonGestureDown] = b[kButtonCoverDown] = flick.down;
    b[kButtonGestureUp] = flick.up;
    b[kButtonGestureJump] = on(21);
    b[kButtonStepDown] = on(16);
    b[kButtonStepUp] = on(17);
    b[kButtonBackToMenu] = on(14);
    b[kButtonPadExtra] = on(15);
}

void PlayerControls::updatePointers() {
    std::copy(pointers, pointers + kPlayers, previousPointers);
    // All the mouse did since the last update: the pumps of a screen's own update and of loads
    // come between the polls, and the last pump's delta alone would leave out what they took.
    // Taken on every update, so that movement made while no pointer follows the mouse (in focus
    // mode) is not kept for later.
    const Tolm::Vec2 mouseMoved = Tolm::takePointerMovement(0);
    // The mouse moves its own player's pointer in pointer mode, and those of the aimed types in
    // focus mode. Pads move theirs in both modes.
    const bool focus = guiFocusMode(-1) == kGuiFocusMode;
    for (int p = 0; p < kPlayers; ++p) {
        if (types[p] == kControlsPad)
            updatePadPointer(p);
        else if ((!focus && types[p] == kControlsMouse) ||
                 (focus && (types[p] == kControlsAimedA || types[p] == kControlsAimedB)))
            moveWithMouse(p, mouseMoved);
    }
}

// The bounds are met only inside the picture the player sees: an edge that reaches into the
// bands around it (a default edge on a screen of any shape but 16:9, a weapon's edge beyond
// what a screen wider than 16:9 shows) stops at the picture's edge, so that nothing is aimed at
// or clicked on unseen.
Tolm::Vec2 PlayerControls::heldInBounds(Tolm::Vec2 p) const {
    const Tolm::Rect area = pointerPicture();
    const float right = area.x + area.width, bottom = area.y + area.height;
    // The edges are clamped to the picture first: with a picture from -1 to 1 and bounds from
    // -1.78 to 0.5, x is held between -1 and 0.5. This keeps the lower limit from passing the
    // upper one, which std::clamp requires, as long as boundLeft is not above boundRight;
    // setCursorBounds sees to that.
    p.x = std::clamp(p.x, std::clamp(boundLeft, area.x, right), std::clamp(boundRight, area.x, right));
    p.y = std::clamp(p.y, std::clamp(boundTop, area.y, bottom), std::clamp(boundBottom, area.y, bottom));
    return p;
}

void PlayerControls::clampPointer(int player) { pointers[player] = heldInBounds(pointers[player]); }

void PlayerControls::moveWithMouse(int player, Tolm::Vec2 moved) {
    pointers[player].x += moved.x * mouseSpeed[player];
    pointers[player].y += moved.y * mouseSpeed[player];
    clampPointer(player);
}

void PlayerControls::updatePadPointer(int player) {
    // Leaves before stickAcceleration is called, so a frozen pointer keeps the speed it had built
    // up.
    if (levelPointerFrozen()) return;
    const Tolm::Vec2 stick = Tolm::inputVec2(bindings[player].device, kStickLeft);
    float sx = stick.x * kStickScale;
    float sy = stick.y * kStickScale;
    if (std::fabs(sx) < kDeadZone) sx = 0.0f;
    if (std::fabs(sy) < kDeadZone) sy = 0.0f;
    // With one axis deflected, the root is multiplied by itself further down, so the step grows
    // evenly with the stick: a reading of 0.5 gives nx of about 0.707 and a step of 0.1 * 0.707 *
    // 0.707, or 0.05.
    const float nx = std::sqrt(std::fabs(sx)) / kResponseScale;
    const float ny = std::sqrt(std::fabs(sy)) / kResponseScale;
    float m = Tolm::fastSqrt(nx * nx + ny * ny);
    // The length of two roots overstates a diagonal: 0.5 on both axes gives 0.707 each and a
    // length of 1, which would pass for full deflection. The larger of the two is taken instead.
    if (nx > 0.0f && ny > 0.0f) m = std::max(nx, ny);
    // Counts as full deflection, which starts the acceleration. An axis gets there at a reading of
    // about 0.9, the square of 0.95; a full diagonal of 0.707 each gives two roots of 0.841, whose
    // sum of 1.68 passes the second limit.
    if (nx > 0.95f || ny > 0.95f || nx + ny >= 1.65f) m = 1.0f;
    const float invert = invertsAxis(player) ? -1.0f : 1.0f;
    // Only the x call raises the speed, so it grows by one step per update. The y call must come
    // second to use that same speed.
    const float dx = stickAcceleration(m, player, true) * nx * Tolm::sign(sx);
    const float dy = stickAcceleration(m, player, false) * ny * Tolm::sign(sy) * invert;
    // The speeds are set for a 16:9 screen's picture, 2 x kUiScale wide. The steps go with the
    // picture's width: a narrower screen shows the 16:9 picture smaller, and a level on a wider
    // one spreads the same width of the world over the whole screen (the rail camera keeps its
    // width of view), so the stick turns the aim over the world, and crosses a menu's layout,
    // at one pace on every shape.
    const float pictureScale = pointerPicture().width / (2.0f * Tolm::kUiScale);
    pointers[player].x += padSpeedX[player] * dx * pictureScale;
    pointers[player].y += padSpeedY[player] * dy * pictureScale;
    clampPointer(player);
}

bool PlayerControls::isDown(int player, int button) const { return askButton(current, player, button); }
bool PlayerControls::wasDown(int player, int button) const { return askButton(previous, player, button); }
// For kGuiMainPlayer with no main player chosen, both questions cover everyone playing: a second
// player's press is not new while another already holds that button.
bool PlayerControls::pressedNow(int player, int button) const {
    return isDown(player, button) && !wasDown(player, button);
}

int PlayerControls::deviceType(int player) const { return validPlayer(player) ? types[player] : kControlsNone; }
DeviceBinding PlayerControls::deviceBinding(int player) const {
    return validPlayer(player) ? bindings[player] : DeviceBinding{};
}

// The bounds may have changed since the pointer last moved, so for the aiming types they are
// applied again on reading; the stored position stays as it is.
Tolm::Vec2 PlayerControls::pointerPosition(int player) const {
    if (!validPlayer(player)) return {};
    return aims(types[player]) ? heldInBounds(pointers[player]) : pointers[player];
}

// -1 clears every player's pointer. The aiming types are passed over even when asked for by
// number.
void PlayerControls::clearPointer(int player) {
    for (int p = 0; p < kPlayers; ++p) {
        if ((player != -1 && p != player) || aims(types[p])) continue;
        pointers[p] = {};
        previousPointers[p] = {};
        // The mouse's player starts again from here, not from there plus what the mouse did
        // since the last update.
        if (types[p] == kControlsMouse) (void)Tolm::takePointerMovement(0);
    }
}

// Level 0 gives the slow speed and 10 the fast one, with even steps between: for speeds of 2 and
// 4, level 5 gives 3. The level is not limited here, so one outside 0 to 10 goes beyond them.
void PlayerControls::setPadSensitivity(int player, int level) {
    if (!validPlayer(player)) return;
    const float x = Tolm::tuningFloat(Tolm::kTuningPadSpeedXSlow), y = Tolm::tuningFloat(Tolm::kTuningPadSpeedYSlow);
    padSpeedX[player] = x + (Tolm::tuningFloat(Tolm::kTuningPadSpeedXFast) - x) / 10.0f * static_cast<float>(level);
    padSpeedY[player] = y + (Tolm::tuningFloat(Tolm::kTuningPadSpeedYFast) - y) / 10.0f * static_cast<float>(level);
}

void PlayerControls::setMouseSensitivity(int player, int level) {
    if (!validPlayer(player)) return;
    const float low = Tolm::tuningFloat(Tolm::kTuningMouseSpeedSlow);
    mouseSpeed[player] = low + (Tolm::tuningFloat(Tolm::kTuningMouseSpeedFast) - low) * static_cast<float>(level) / 10.0f;
}

void PlayerControls::setVibration(int player, bool on) {
    if (validPlayer(player)) vibration[player] = on ? 1.0f : 0.0f;
}

void PlayerControls::rumble(int player) {
    if (!validPlayer(player) || types[player] == kControlsMouse || vibration[player] == 0.0f) return;
    // The pad of player 1 sits in slot 0, as detectDevices hands them out.
    Tolm::rumble(player - 1, 0, 1.0f, 0.1f);
}

// kKeepCursorEdge stands for the default edge of its side, the screen's aspect or 1, and not for
// the edge set before. The aspect is read at the time of the call, so default edges follow a
// change of it only when they are set again.
void PlayerControls::setCursorBounds(float left, float top, float right, float bottom) {
    if (left == kKeepCursorEdge) left = -Tolm::screenAspect;
    if (top == kKeepCursorEdge) top = -1.0f;
    if (right == kKeepCursorEdge) right = Tolm::screenAspect;
    if (bottom == kKeepCursorEdge) bottom = 1.0f;
    // Edges given in the wrong order are swapped, since heldInBounds relies on their order.
    boundLeft = std::min(left, right);
    boundRight = std::max(left, right);
    boundTop = std::min(top, bottom);
    boundBottom = std::max(top, bottom);
}

void PlayerControls::resetCursorBounds() {
    setCursorBounds(kKeepCursorEdge, kKeepCursorEdge, kKeepCursorEdge, kKeepCursorEdge);
}

void PlayerControls::listenToAllPlayers() {
    listeningMode = 4;
    listened = {0, 1, 2, 3};
}

void PlayerControls::listenToMainPlayer() {
    listeningMode = 1;
    listened.clear();
    const int main = mainPlayerNumber();
    // With -1 nobody is listened to. Any other number goes in as it is, kGuiMainPlayer included,
    // which askButton understands.
    if (main != -1) listened.push_back(main);
}

// The list holds a copy of the main player's number, so it has to be built again when that player
// changes. The mode remembers which of the two lists was asked for.
void PlayerControls::refreshListeners() {
    if (listeningMode == 4)
        listenToAllPlayers();
    else if (listeningMode == 1)
        listenToMainPlayer();
}

// Finds the mapping that takes each shot to its target: x = m0 * sx + m1 * sy + m2, and y likewise
// from m3 to m5. Shots (0,0), (1,0), (0,1) with targets (1,1), (3,1), (1,3) give 2, 0, 1 and 0, 2,
// 1.
bool PlayerControls::solveCalibration(const Tolm::Vec2 targets[3], const Tolm::Vec2 shots[3]) {
    // Rows (sx, sy, 1); the determinant is twice the shots' triangle area. Compared against
    // the square of the shots' spread, so that the test does not depend on the units.
    double m[3][3];
    double spread = 0.0;
    for (int i = 0; i < 3; ++i) {
        m[i][0] = shots[i].x;
        m[i][1] = shots[i].y;
        m[i][2] = 1.0;
        for (int j = 0; j < 3; ++j) {
            spread = std::max(spread, std::fabs(static_cast<double>(shots[i].x) - shots[j].x));
            spread = std::max(spread, std::fabs(static_cast<double>(shots[i].y) - shots[j].y));
        }
    }
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    // Shots on one line, such as (0,0), (1,1), (2,2), have a determinant of 0 and no single
    // solution. Three equal shots have a spread of 0 as well, and the strict comparison refuses
    // them too.
    if (!std::isfinite(det) || !(std::fabs(det) > 1e-6 * spread * spread)) return false;
    double inv[3][3];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            // Cofactor of (c, r), transposed into (r, c).
            const int r0 = (c + 1) % 3, r1 = (c + 2) % 3, c0 = (r + 1) % 3, c1 = (r + 2) % 3;
            // Taking the indices in a circle gives each cofactor its sign, so no separate change
            // of sign is needed.
            inv[r][c] = (m[r0][c0] * m[r1][c1] - m[r0][c1] * m[r1][c0]) / det;
        }
    }
    double solved[6];
    for (int row = 0; row < 3; ++row) {
        solved[row] = inv[row][0] * targets[0].x + inv[row][1] * targets[1].x + inv[row][2] * targets[2].x;
        solved[3 + row] = inv[row][0] * targets[0].y + inv[row][1] * targets[1].y + inv[row][2] * targets[2].y;
    }
    for (double v : solved)
        if (!std::isfinite(v)) return false;
    // Written only after every check, so a failed calibration leaves the former mapping in force.
    for (int i = 0; i < 6; ++i) mapping[i] = static_cast<float>(solved[i]);
    return true;
}

bool PlayerControls::calibrateFromPoints(const Tolm::Vec2 targets[3], const Tolm::Vec2 shots[3]) {
    std::printf("CALIBRATION DATA :\npoints : %f %f | %f %f | %f %f\nshots : %f %f | %f %f | %f %f\n", targets[0].x,
                targets[0].y, targets[1].x, targets[1].y, targets[2].x, targets[2].y, shots[0].x, shots[0].y,
                shots[1].x, shots[1].y, shots[2].x, shots[2].y);
    if (!solveCalibration(targets, shots)) return false;
    calibrated = true;
    return true;
}

// Solves from a record and, unlike calibrateFromPoints, leaves `calibrated` as it was.
bool PlayerControls::calibrate(const CalibrationRecord& record) { return solveCalibration(record.targets, record.shots); }

// Below full deflection the result is a tenth of the value and the speed starts over. At full
// deflection each accelerating call adds 0.02, so the first returns 0.12 and about twenty reach
// 0.5, where the growth ends. The player is used as an index unchecked.
float stickAcceleration(float value, int player, bool accelerate) {
    float& speed = accelerationSpeed[player];
    if (std::fabs(value) < 1.0f) {
        speed = 0.1f;
        return 0.1f * std::fabs(value);
    }
    if (speed > 0.5f) return 0.5f;
    if (accelerate) speed += 0.02f;
    return speed;
}

void resetStickAcceleration() { std::fill(accelerationSpeed, accelerationSpeed + PlayerControls::kPlayers, 0.1f); }

// 6 is the highest number that passes; from 7 on it is printed and refused.
bool isValidControllerId(int id) {
    if (id < 7) return true;
    std::printf("Wyrzucilo za duzy controllerID : %d\n", id);
    return false;
}

// A point exactly on an edge is outside, so a rectangle without width or height contains nothing.
// The image and the last two parameters play no part.
bool isPointerInRect(int player, Tolm::Image*, const Tolm::Rect& rect, float*, float) {
    const Tolm::Vec2 p = PlayerControls::instance()->pointerPosition(player);
    return rect.x < p.x && p.x < rect.x + rect.width && rect.y < p.y && p.y < rect.y + rect.height;
}
