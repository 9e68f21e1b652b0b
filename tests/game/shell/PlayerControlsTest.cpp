// The player controls over pushed SDL events and SDL's virtual game controllers.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "ControlsFixture.h"
#include "engine/math/Screen.h"
#include "game/shell/LogicalButtons.h"

namespace ControlsTest {
namespace {

// The raw range of an axis runs from -32768 to 32767, so -kAxisFull stops one step short of the
// bottom; a trigger's rest has to be written as -32768 itself.
constexpr int kAxisFull = 32767;

TEST_F(Controls, WithoutPadsOnlyPlayerZeroHasADeviceAndPlayersOneToThreeStayUp) {
    key(SDL_SCANCODE_SPACE, true);
    pollControls();
    const PlayerControls& c = *PlayerControls::instance();
    EXPECT_EQ(c.deviceType(0), kControlsMouse);
    for (int p = 1; p < 4; ++p) {
        EXPECT_EQ(c.deviceType(p), kControlsNone) << p;
        EXPECT_EQ(c.deviceBinding(p).device, -1) << p;
        EXPECT_EQ(downButtons(p), 0u) << p;
    }
    // An exact match of the whole mask, not a test of one bit: Space must set the jump gesture and
    // nothing besides. The zero masks of the loop above are read while the key is still held, so
    // they show that a key reaches player 0 alone.
    EXPECT_EQ(downButtons(0), bits({kButtonGestureJump}));
    key(SDL_SCANCODE_SPACE, false);
}

// Each input alone gives exactly its logical buttons, and the next poll still remembers them.
TEST_F(Controls, EveryKeyMouseBitAndPadControlSetsItsLogicalButtons) {
    VirtualPad& pad = attachPad();
    // Both triggers go to their rest before the first poll. SDL maps a trigger's raw range onto 0
    // to 32767, so a raw 0 would read as a trigger pulled about half way instead of let go.
    SDL_JoystickSetVirtualAxis(pad.handle, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
    SDL_JoystickSetVirtualAxis(pad.handle, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    pollControls();
    // The pad cases in the table expect their buttons on player 1, so the test stops here if the
    // pad did not land in that slot.
    ASSERT_EQ(PlayerControls::instance()->deviceType(1), kControlsPad) << "a game controller is a pad";
    ASSERT_EQ(PlayerControls::instance()->deviceBinding(1).device, 0);

    // press(true) pushes one input and press(false) lets it go. player is the slot that must see
    // it, and has to be 0 or 1, because the loop takes 1 - player as the other device. buttons is
    // the complete mask, so a missing bit and an extra bit both fail.
    struct Case {
        const char* name;
        std::function<void(bool)> press;
        int player;
        uint32_t buttons;
    };
    // Each of these makers returns a second lambda that holds its own copy of the scancode, button
    // or axis: the maker's parameter is gone by the time the loop runs the case. The pad is
    // captured by reference, so it has to stay attached until the loop ends.
    const auto keyCase = [](SDL_Scancode s) { return [s](bool down) { key(s, down); }; };
    const auto mouseCase = [](uint8_t b) { return [b](bool down) { mouseButton(b, down); }; };
    const auto padButton = [&pad](SDL_GameControllerButton b) {
        return [&pad, b](bool down) { SDL_JoystickSetVirtualButton(pad.handle, b, down ? SDL_PRESSED : SDL_RELEASED); };
    };
    // A trigger's rest is the bottom of the raw range.
    const auto padTrigger = [&pad](SDL_GameControllerAxis a) {
        return [&pad, a](bool down) { SDL_JoystickSetVirtualAxis(pad.handle, a, down ? kAxisFull : -32768); };
    };
    // Several inputs share a logical button: throw comes from G, the middle mouse button, the left
    // trigger and Y. The function keys take consecutive numbers from kButtonFunctionKeys, so F3 is
    // that number plus 2. The left stick press expects 0, which makes its remembered mask 0 as
    // well.
    const Case cases[] = {
        {"Escape", keyCase(SDL_SCANCODE_ESCAPE), 0, bits({kButtonPause})},
        {"Enter", keyCase(SDL_SCANCODE_RETURN), 0, bits({kButtonAccept})},
        {"A", keyCase(SDL_SCANCODE_A), 0, bits({kButtonGestureLeft, kButtonCoverLeft})},
        {"D", keyCase(SDL_SCANCODE_D), 0, bits({kButtonGestureRight, kButtonCoverRight})},
        {"S", keyCase(SDL_SCANCODE_S), 0, bits({kButtonGestureDown, kButtonCoverDown})},
        {"W", keyCase(SDL_SCANCODE_W), 0, bits({kButtonGestureUp})},
        {"Space", keyCase(SDL_SCANCODE_SPACE), 0, bits({kButtonGestureJump})},
        {"G", keyCase(SDL_SCANCODE_G), 0, bits({kButtonThrow})},
        {"F1", keyCase(SDL_SCANCODE_F1), 0, bits({kButtonFunctionKeys})},
        {"F2", keyCase(SDL_SCANCODE_F2), 0, bits({kButtonFunctionKeys + 1})},
        {"F3", keyCase(SDL_SCANCODE_F3), 0, bits({kButtonFunctionKeys + 2})},
        {"F4", keyCase(SDL_SCANCODE_F4), 0, bits({kButtonFunctionKeys + 3})},
        {"MouseLeft", mouseCase(SDL_BUTTON_LEFT), 0, bits({kButtonFire, kButtonSelect})},
        {"MouseRight", mouseCase(SDL_BUTTON_RIGHT), 0, bits({kButtonReload})},
        {"MouseMiddle", mouseCase(SDL_BUTTON_MIDDLE), 0, bits({kButtonThrow})},
        {"RightTrigger", padTrigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT), 1, bits({kButtonFire, kButtonSelect})},
        {"LeftTrigger", padTrigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT), 1, bits({kButtonThrow})},
        {"PadY", padButton(SDL_CONTROLLER_BUTTON_Y), 1, bits({kButtonThrow})},
        {"PadB", padButton(SDL_CONTROLLER_BUTTON_B), 1, bits({kButtonReload, kButtonBack})},
        {"RightShoulder", padButton(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER), 1, bits({kButtonReload, kButtonStepUp})},
        {"LeftShoulder", padButton(SDL_CONTROLLER_BUTTON_LEFTSHOULDER), 1, bits({kButtonStepDown})},
        {"Back", padButton(SDL_CONTROLLER_BUTTON_BACK), 1, bits({kButtonPause, kButtonBackToMenu})},
        {"Start", padButton(SDL_CONTROLLER_BUTTON_START), 1, bits({kButtonPause, kButtonPadExtra})},
        {"PadA", padButton(SDL_CONTROLLER_BUTTON_A), 1, bits({kButtonSelect})},
        {"PadX", padButton(SDL_CONTROLLER_BUTTON_X), 1, bits({kButtonAccept})},
        {"RightStickPress", padButton(SDL_CONTROLLER_BUTTON_RIGHTSTICK), 1, bits({kButtonGestureJump})},
        {"LeftStickPress", padButton(SDL_CONTROLLER_BUTTON_LEFTSTICK), 1, 0u},
        {"DpadDown", padButton(SDL_CONTROLLER_BUTTON_DPAD_DOWN), 1, bits({kButtonDown})},
        {"DpadUp", padButton(SDL_CONTROLLER_BUTTON_DPAD_UP), 1, bits({kButtonUp})},
        {"DpadLeft", padButton(SDL_CONTROLLER_BUTTON_DPAD_LEFT), 1, bits({kButtonLeft})},
        {"DpadRight", padButton(SDL_CONTROLLER_BUTTON_DPAD_RIGHT), 1, bits({kButtonRight})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.press(true);
        pollControls();
        EXPECT_EQ(downButtons(c.player), c.buttons);
        EXPECT_EQ(downButtons(1 - c.player), 0u) << "the other device";
        EXPECT_EQ(wasDownButtons(c.player), 0u);
        c.press(false);
        pollControls();
        EXPECT_EQ(downButtons(c.player), 0u);
        EXPECT_EQ(wasDownButtons(c.player), c.buttons) << "from the next poll";
        // One more poll with nothing held empties the remembered mask. For a case with mask B the
        // three polls give down B and was-down 0, then down 0 and was-down B, then 0 and 0.
        // Without the third, the next case would find B where it expects was-down 0.
        pollControls();
    }
}

// Both inputs feed kButtonThrow, and held together they leave it up, as an exclusive or would.
// Letting G go while the middle button stays held brings it back down, with no new press.
TEST_F(Controls, KeyGAndTheMiddleButtonCancelEachOther) {
    key(SDL_SCANCODE_G, true);
    mouseButton(SDL_BUTTON_MIDDLE, true);
    pollControls();
    EXPECT_FALSE(PlayerControls::instance()->isDown(0, kButtonThrow));
    key(SDL_SCANCODE_G, false);
    pollControls();
    EXPECT_TRUE(PlayerControls::instance()->isDown(0, kButtonThrow));
    mouseButton(SDL_BUTTON_MIDDLE, false);
}

// The values are raw: 31130 / 32767 is 0.95 and passes the limit, 16384 / 32767 is 0.5 and does
// not. A positive y means down, as SDL counts it.
TEST_F(Controls, EitherStickPastNineTenthsPressesADirection) {
    VirtualPad& pad = attachPad();
    struct Case {
        SDL_GameControllerAxis axis;
        int value;
        uint32_t buttons;
    } cases[] = {
        {SDL_CONTROLLER_AXIS_LEFTX, 31130, bits({kButtonRight})},   // 0.95
        {SDL_CONTROLLER_AXIS_LEFTX, 16384, 0u},           // 0.5
        {SDL_CONTROLLER_AXIS_LEFTX, -31130, bits({kButtonLeft})},
        {SDL_CONTROLLER_AXIS_LEFTY, 31130, bits({kButtonDown})},
        {SDL_CONTROLLER_AXIS_LEFTY, -31130, bits({kButtonUp})},
        {SDL_CONTROLLER_AXIS_RIGHTX, 31130, bits({kButtonRight})},  // the flick is the right stick too
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.axis << " " << c.value);
        SDL_JoystickSetVirtualAxis(pad.handle, c.axis, static_cast<Sint16>(c.value));
        pollControls();
        // The mask keeps the four directions only. The last case needs it: 31130 on the right
        // stick is also longer than a flick's 28000 and past 25000 on its component, so that case
        // sets gesture and cover buttons too.
        EXPECT_EQ(downButtons(1) & bits({kButtonDown, kButtonUp, kButtonLeft, kButtonRight}), c.buttons);
        // The axis is centred without a poll of its own. The next case's poll takes up the
        // centring and the new value together, so no two cases overlap.
        SDL_JoystickSetVirtualAxis(pad.handle, c.axis, 0);
    }
}

// Both conditions have to hold, and the component limit is strict: -25000 fails although the
// length 28178 is enough. The component is judged per axis, so in the first case y = 12000 adds no
// downward gesture to the left one.
TEST_F(Controls, AFlickNeedsLengthAbove28000AndItsComponentPast25000) {
    VirtualPad& pad = attachPad();
    struct Case {
        int x, y;
        uint32_t buttons;
    } cases[] = {
        {-25500, 12000, bits({kButtonGestureLeft, kButtonCoverLeft})},  // length 28182
        {-25000, 13000, 0u},              // length 28178, x not past the limit
        {20000, 20000, 0u},               // length 28284, neither component
        {26000, 0, 0u},                   // length too short
        {28100, 0, bits({kButtonGestureRight, kButtonCoverRight})},
        {0, 28100, bits({kButtonGestureDown, kButtonCoverDown})},
        {0, -28100, bits({kButtonGestureUp})},
        {27800, 0, 0u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y);
        // Both axes are written for every case, so nothing of the case before is left and no
        // centring is needed.
        SDL_JoystickSetVirtualAxis(pad.handle, SDL_CONTROLLER_AXIS_RIGHTX, static_cast<Sint16>(c.x));
        SDL_JoystickSetVirtualAxis(pad.handle, SDL_CONTROLLER_AXIS_RIGHTY, static_cast<Sint16>(c.y));
        pollControls();
        // An upward flick has a gesture button but no cover button, the same as key W, so the mask
        // names four gestures and three covers.
        EXPECT_EQ(downButtons(1) & bits({kButtonGestureLeft, kButtonGestureRight, kButtonGestureDown, kButtonGestureUp, kButtonCoverLeft, kButtonCoverDown, kButtonCoverRight}), c.buttons);
    }
}

TEST_F(Controls, PadPointerHasADeadZoneAndAcceleratesOverTwentyUpdates) {
    VirtualPad& pad = attachPad();
    pollControls();
    PlayerControls& c = *PlayerControls::instance();
    c.setCursorBounds(-1000.0f, -1000.0f, -1000.0f, -1000.0f);
    // The fields are written after setCursorBounds because that call sets the same four. The moves
    // measured below are tiny, at most about 24 x 0.0009 x 0.52 = 0.011 in all, so they come
    // nowhere near an edge that would cut a step short.
    c.boundLeft = c.boundTop = -1e6f;
    c.boundRight = c.boundBottom = 1e6f;

    // 5000 is about 0.15 of full deflection, inside the dead zone on both axes. Three updates must
    // leave the pointer at exactly zero, so even a slow drift would show.
    SDL_JoystickSetVirtualAxis(pad.handle, SDL_CONTROLLER_AXIS_LEFTX, 5000);
    SDL_JoystickSetVirtualAxis(pad.handle, SDL_CONTROLLER_AXIS_LEFTY, -5000);
    for (int i = 0; i < 3; ++i) pollControls();
    EXPECT_EQ(c.pointerPosition(1), (Tolm::Vec2{}));

    SDL_JoystickSetVirtualAxis(pad.handle, SDL_CONTROLLER_AXIS_LEFTX, kAxisFull);
    SDL_JoystickSetVirtualAxis(pad.handle, SDL_CONTROLLER_AXIS_LEFTY, 0);
    // nx at full deflection: sqrt(32767 x 32767 / 32768) / 181.
    const float nx = std::sqrt(static_cast<float>(kAxisFull) / 32768.0f * 32767.0f) / 181.0f;
    std::vector<float> speeds;
    for (int i = 0; i < 24; ++i) {
        const float before = c.pointerPosition(1).x;
        pollControls();
        // A step is 0.0009 x nx x speed, so dividing by the first two leaves the speed factor
        // alone.
        speeds.push_back((c.pointerPosition(1).x - before) / (0.0009f * nx));
    }
    // The speed climbs from 0.1 by 0.02 an update: 0.12 after the first, 0.1 + 20 x 0.02 = 0.5
    // after the twentieth, which is index 19. The limit of 0.52 further down leaves room for a
    // single step beyond 0.5, but the last sample must be back at 0.5.
    EXPECT_NEAR(speeds[0], 0.12f, 1e-4f) << "one step up from 0.1";
    EXPECT_NEAR(speeds[19], 0.5f, 1e-4f) << "0.5 after 20 updates";
    for (size_t i = 20; i < speeds.size(); ++i) EXPECT_LE(speeds[i], 0.52f + 1e-4f);
    EXPECT_NEAR(speeds.back(), 0.5f, 1e-4f) << "held at 0.5";
    EXPECT_EQ(c.pointerPosition(1).y, 0.0f);

    // The stick goes straight from full to half without being centred, so the drop in speed comes
    // from the deflection alone. Here half is about 0.707 and enters twice, once as the deflection
    // and once in the speed: 0.0009 x 0.1 x 0.5 = 0.000045.
    SDL_JoystickSetVirtualAxis(pad.handle, SDL_CONTROLLER_AXIS_LEFTX, 16384);
    const float before = c.pointerPosition(1).x;
    pollControls();
    const float half = std::sqrt(16384.0f / 32768.0f * 32767.0f) / 181.0f;
    EXPECT_NEAR(c.pointerPosition(1).x - before, 0.0009f * 0.1f * half * half, 1e-7f)
        << "below full deflection the speed falls back to 0.1 x the deflection";
}

TEST_F(Controls, InFocusModeTheMouseAndKeyboardGiveNothing) {
    attachPad();
    pollControls();
    const Tolm::Vec2 before = PlayerControls::instance()->pointerPosition(0);
    // Player 1 holds the pad, so making it the main player is what brings focus mode on. Player 0
    // keeps its mouse and keyboard throughout.
    GameState::instance()->mainPlayerIndex = 1;
    key(SDL_SCANCODE_ESCAPE, true);
    mouseButton(SDL_BUTTON_LEFT, true);
    mouseMove(150, 80);
    pollControls();
    EXPECT_EQ(guiFocusMode(-1), kGuiFocusMode) << "the main player's pad";
    // The buttons are judged after a further poll, one made when focus mode was already confirmed.
    pollControls();
    EXPECT_EQ(downButtons(0), 0u);
    GameState::instance()->mainPlayerIndex = 0;
    pollControls();
    EXPECT_EQ(guiFocusMode(-1), kGuiPointerMode);
    pollControls();
    // Escape and the left button were never let go, so they count again once pointer mode is back,
    // without a new press: Escape gives pause, the left button fire and select.
    EXPECT_EQ(downButtons(0), bits({kButtonFire, kButtonPause, kButtonSelect}));
    EXPECT_EQ(PlayerControls::instance()->pointerPosition(0), before) << "the move made in focus mode is not kept";
    key(SDL_SCANCODE_ESCAPE, false);
    mouseButton(SDL_BUTTON_LEFT, false);
}

// The screens pump more often than the controls are polled (a menu's own update pumps on every
// tick, loads pump): the mouse's pointer follows everything the mouse did since the last update,
// also what those pumps took, and a cleared pointer starts afresh from the centre.
TEST_F(Controls, TheMousePointerFollowsMovesTakenByPumpsBetweenUpdates) {
    PlayerControls& c = *PlayerControls::instance();
    c.mouseSpeed[0] = 0.01f;  // slow enough that two moves stay inside the picture
    // This first move and its poll only settle where the mouse is. The pointer is then cleared, so
    // the following move counts as exactly 20 x 10 pixels from the centre.
    mouseMove(100, 50);
    pollControls();
    c.clearPointer(0);
    mouseMove(120, 60);
    pollControls();
    const Tolm::Vec2 step = c.pointerPosition(0);  // 20 x 10 pixels, read by the next update
    ASSERT_GT(step.x, 0.0f);
    ASSERT_GT(step.y, 0.0f);
    // The cases go up to two steps. If two steps reached the edge of the picture, the pointer
    // would be stopped there and a wrong count of steps could go unseen.
    ASSERT_LT(2.0f * step.y, 1.0f);
    const struct {
        const char* name;
        int moves;          // each 20 x 10 pixels, each taken by a pump of its own
        bool clearedAfter;  // the pointer cleared after the pumps
        float steps;        // where the next update leaves the pointer
    } cases[] = {
        {"one move taken by a pump before the update's", 1, false, 1.0f},
        {"two moves taken by two pumps", 2, false, 2.0f},
        {"a move taken by a pump, then the pointer cleared", 1, true, 0.0f},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        mouseMove(100, 50);
        pollControls();
        c.clearPointer(0);
        for (int i = 1; i <= k.moves; ++i) {
            mouseMove(100 + 20 * i, 50 + 10 * i);
            // The pump takes the move out of SDL's queue before the controls are updated. With two
            // moves the mouse goes to 120, 60 and then 140, 70, each taken by its own pump, and
            // the next update must still add up both.
            pump();
        }
        // Clearing also drops the movement that the pumps have gathered but no update has used
        // yet, so the expected result is 0 steps and not 1.
        if (k.clearedAfter) c.clearPointer(0);
        pollControls();
        EXPECT_NEAR(c.pointerPosition(0).x, k.steps * step.x, 1e-5f);
        EXPECT_NEAR(c.pointerPosition(0).y, k.steps * step.y, 1e-5f);
    }
}

TEST_F(Controls, MainPlayerButtonsFollowTheGameStatesMainPlayer) {
    key(SDL_SCANCODE_RETURN, true);
    pollControls();
    PlayerControls& c = *PlayerControls::instance();
    GameState& state = *GameState::instance();
    struct Case {
        int main;
        bool active0;
        bool down;
    } cases[] = {{0, false, true}, {1, true, false}, {-1, true, false}, {-2, true, true}, {-2, false, false}, {5, true, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << "main " << k.main << " active " << k.active0);
        state.mainPlayerIndex = k.main;
        state.players[0].active = k.active0 ? 1 : 0;
        EXPECT_EQ(c.isDown(-2, kButtonAccept), k.down);
    }
    // Enter is still held, so these are refusals and not just buttons that are up. Players run
    // from 0 to 3, and buttons from 0 to 31, the bits of a 32-bit mask.
    EXPECT_FALSE(c.isDown(-3, kButtonAccept));
    EXPECT_FALSE(c.isDown(4, kButtonAccept));
    EXPECT_FALSE(c.isDown(0, 32));
    EXPECT_FALSE(c.isDown(0, -1));
    key(SDL_SCANCODE_RETURN, false);
}

TEST_F(Controls, CursorBoundsKeepDefaultEdgesForMinusThousandAndHoldTheMouse) {
    PlayerControls& c = *PlayerControls::instance();
    // The arguments are two corners, x and y of one and then of the other. A -1000 keeps the
    // default edge on its own side: the first gives the left edge, the third the right.
    c.setCursorBounds(-1000.0f, -0.5f, -1000.0f, 0.5f);
    EXPECT_EQ(c.boundLeft, -Tolm::screenAspect);
    EXPECT_EQ(c.boundRight, Tolm::screenAspect);
    EXPECT_EQ(c.boundTop, -0.5f);
    EXPECT_EQ(c.boundBottom, 0.5f);
    // The corners may come in either order: 0.3 and -0.3 are sorted, so left is -0.3, and the
    // larger y becomes the bottom because y grows downwards.
    c.setCursorBounds(0.3f, 0.2f, -0.3f, -0.2f);
    EXPECT_EQ(c.boundLeft, -0.3f);
    EXPECT_EQ(c.boundBottom, 0.2f);

    c.setCursorBounds(-1000.0f, -0.5f, -1000.0f, 0.5f);
    c.setMouseSensitivity(0, 10);  // 0 without a tuning file: nothing moves
    // At this speed the move of 180 x 85 pixels goes far beyond both edges, so the pointer must
    // sit exactly on them: the bottom bound set above and the default right edge.
    c.mouseSpeed[0] = 100.0f;
    mouseMove(10, 10);
    pollControls();
    mouseMove(190, 95);
    pollControls();
    EXPECT_EQ(c.pointerPosition(0).y, 0.5f);
    EXPECT_EQ(c.pointerPosition(0).x, Tolm::screenAspect);
    c.resetCursorBounds();
    EXPECT_EQ(c.boundTop, -1.0f);
}

// Outside every screen's loop the pointers are held on the 16:9 layout's picture, as on a menu
// screen: the default bounds (the whole screen) and bounds set beyond the picture (a weapon's,
// set for 16:9) stop at its edges on a screen of any shape, for the mouse and the stick alike.
TEST_F(Controls, PointersStopAtThePicturesEdgesOnScreensOfEveryShape) {
    VirtualPad& pad = attachPad();
    pollControls();
    PlayerControls& c = *PlayerControls::instance();
    c.mouseSpeed[0] = 1.0f;
    c.padSpeedX[1] = c.padSpeedY[1] = 0.2f;
    const struct {
        float aspect;
        float top, bottom;                   // the bounds asked for; -1000 keeps the default
        // The picture is as wide as the screen up to 16:9, and its half height is then aspect x 9
        // / 16: 0.75 for 4:3 and 0.5625 for 1:1. Wider screens stop at 16:9 and 1. In the fifth
        // case 0.8 and -0.6 are sorted first; -0.6 lies inside the picture and stays, 0.8 is cut
        // to 0.75.
        float stopLeft, stopTop, stopRight, stopBottom;  // where the pointers stop
    } cases[] = {
        {16.0f / 9.0f, -1000.0f, -1000.0f, -16.0f / 9.0f, -1.0f, 16.0f / 9.0f, 1.0f},
        {4.0f / 3.0f, -1000.0f, -1000.0f, -4.0f / 3.0f, -0.75f, 4.0f / 3.0f, 0.75f},
        {1.0f, -1000.0f, -1000.0f, -1.0f, -0.5625f, 1.0f, 0.5625f},
        {32.0f / 9.0f, -1000.0f, -1000.0f, -16.0f / 9.0f, -1.0f, 16.0f / 9.0f, 1.0f},
        {4.0f / 3.0f, 0.8f, -0.6f, -4.0f / 3.0f, -0.6f, 4.0f / 3.0f, 0.75f},
        {1.0f, -1000.0f, 0.9f, -1.0f, -0.5625f, 1.0f, 0.5625f},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(::testing::Message() << "aspect " << k.aspect << ", bounds " << k.top << " " << k.bottom);
        // The aspect has to be set before the bounds, since the default edges are worked out from
        // it during the call.
        Tolm::screenAspect = k.aspect;
        c.setCursorBounds(-1000.0f, k.top, -1000.0f, k.bottom);
        for (const bool towardsBottomRight : {false, true}) {
            // The mouse first goes to the opposite corner and is polled there, so that the next
            // move is a full 180 x 85 pixels towards the corner under test.
            mouseMove(towardsBottomRight ? 10 : 190, towardsBottomRight ? 10 : 95);
            pollControls();
            mouseMove(towardsBottomRight ? 190 : 10, towardsBottomRight ? 95 : 10);
            const int16_t stick = towardsBottomRight ? kAxisFull : -kAxisFull;
            SDL_JoystickSetVirtualAxis(pad.handle, SDL_CONTROLLER_AXIS_LEFTX, stick);
            SDL_JoystickSetVirtualAxis(pad.handle, SDL_CONTROLLER_AXIS_LEFTY, stick);
            for (int i = 0; i < 60; ++i) pollControls();
            const Tolm::Vec2 corner = towardsBottomRight ? Tolm::Vec2{k.stopRight, k.stopBottom}
                                                      : Tolm::Vec2{k.stopLeft, k.stopTop};
            for (int player : {0, 1}) {
                EXPECT_NEAR(c.pointerPosition(player).x, corner.x, 1e-5f) << "player " << player;
                EXPECT_NEAR(c.pointerPosition(player).y, corner.y, 1e-5f) << "player " << player;
            }
        }
        SDL_JoystickSetVirtualAxis(pad.handle, SDL_CONTROLLER_AXIS_LEFTX, 0);
        SDL_JoystickSetVirtualAxis(pad.handle, SDL_CONTROLLER_AXIS_LEFTY, 0);
        pollControls();
    }
    // screenAspect is a global, so it is put back for whatever runs next.
    Tolm::screenAspect = 16.0f / 9.0f;
}

// The stick moves the pointer across the picture it is held on in as many updates on a screen
// of any shape: a narrower screen shows the 16:9 picture smaller, and the pointer's steps shrink
// with it, as a weapon's bounds do.
TEST_F(Controls, TheStickCrossesThePictureInAsManyUpdatesOnEveryShape) {
    VirtualPad& pad = attachPad();
    pollControls();
    PlayerControls& c = *PlayerControls::instance();
    c.padSpeedX[1] = c.padSpeedY[1] = 0.02f;
    // Updates of a full deflection from one edge of the picture to the other, along the axis.
    const auto crossing = [&](SDL_GameControllerAxis axis) {
        const auto along = [axis](Tolm::Vec2 p) { return axis == SDL_CONTROLLER_AXIS_LEFTX ? p.x : p.y; };
        SDL_JoystickSetVirtualAxis(pad.handle, axis, -kAxisFull);
        for (float before = -1e6f; along(c.pointerPosition(1)) != before;) {
            before = along(c.pointerPosition(1));
            pollControls();
        }
        SDL_JoystickSetVirtualAxis(pad.handle, axis, 0);
        pollControls();  // the acceleration starts again
        SDL_JoystickSetVirtualAxis(pad.handle, axis, kAxisFull);
        int updates = 0;
        for (float before = -1e6f; updates < 2000 && along(c.pointerPosition(1)) != before; ++updates) {
            before = along(c.pointerPosition(1));
            pollControls();
        }
        SDL_JoystickSetVirtualAxis(pad.handle, axis, 0);
        pollControls();
        return updates;
    };
    Tolm::screenAspect = 16.0f / 9.0f;
    c.resetCursorBounds();
    const int across = crossing(SDL_CONTROLLER_AXIS_LEFTX), down = crossing(SDL_CONTROLLER_AXIS_LEFTY);
    // For 4:3 the picture and the steps both shrink to 0.75 of their 16:9 size, for 1:1 to 0.5625,
    // so the count stays the same. The two wider shapes keep the full 16:9 picture. One update of
    // difference is allowed for rounding at the edge.
    for (const float aspect : {4.0f / 3.0f, 1.0f, 3.0f, 32.0f / 9.0f}) {
        SCOPED_TRACE(::testing::Message() << "aspect " << aspect);
        Tolm::screenAspect = aspect;
        c.resetCursorBounds();
        EXPECT_NEAR(crossing(SDL_CONTROLLER_AXIS_LEFTX), across, 1) << "16:9 takes " << across;
        EXPECT_NEAR(crossing(SDL_CONTROLLER_AXIS_LEFTY), down, 1) << "16:9 takes " << down;
    }
    Tolm::screenAspect = 16.0f / 9.0f;
}

TEST_F(Controls, RumbleReachesThePadUnlessVibrationIsOffOrThePlayerUsesTheMouse) {
    VirtualPad& pad = attachPad();
    pollControls();
    PlayerControls& c = *PlayerControls::instance();
    c.rumble(0);
    pollControls();
    // Either no rumble was sent at all or the last one has a strength of 0; both count as a still
    // pad.
    EXPECT_TRUE(pad.rumbles.empty() || pad.rumbles.back().first == 0) << "player 0 is the mouse";
    c.setVibration(1, false);
    c.rumble(1);
    pollControls();
    EXPECT_TRUE(pad.rumbles.empty() || pad.rumbles.back().first == 0) << "vibration off";
    c.setVibration(1, true);
    c.rumble(1);
    // No poll stands between the call and this check, so rumble itself has to reach the pad. The
    // pair is full 16-bit strength on the first value and nothing on the second.
    ASSERT_FALSE(pad.rumbles.empty());
    EXPECT_EQ(pad.rumbles.back(), (std::pair<uint16_t, uint16_t>{65535, 0}));
}

TEST_F(Controls, CalibrationRecoversAffineMapsAndRefusesShotsOnALine) {
    PlayerControls& c = *PlayerControls::instance();
    struct Case {
        const char* name;
        Tolm::Vec2 targets[3];
        Tolm::Vec2 shots[3];
        // The six numbers are two rows of an affine map: x = m0 * sx + m1 * sy + m2 and y = m3 *
        // sx + m4 * sy + m5 for a shot (sx, sy). In the second case the shot (100, 0) gives x =
        // 0.005 * 100 + 0.5 = 1 and y = 0, its target.
        float mapping[6];  // solved with exact fractions outside this program
    } cases[] = {
        {"general", {{-1.2f, 0.3f}, {0.9f, -0.6f}, {0.1f, 0.95f}}, {{100, 200}, {300, 220}, {150, 500}},
         {0.01023728813559322f, 0.002627118644067797f, -2.7491525423728813f, -0.004796610169491526f,
          0.0029661016949152543f, 0.1864406779661017f}},
        {"the first mapping", {{0.5f, 0.0f}, {1.0f, 0.0f}, {0.5f, -0.5f}}, {{0, 0}, {100, 0}, {0, 100}},
         {0.005f, 0.0f, 0.5f, 0.0f, -0.005f, 0.0f}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        c.calibrated = false;
        ::testing::internal::CaptureStdout();
        EXPECT_TRUE(c.calibrateFromPoints(k.targets, k.shots));
        const std::string printed = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(printed.rfind("CALIBRATION DATA :\npoints : ", 0), 0u) << printed;
        EXPECT_TRUE(c.calibrated);
        // The tolerance grows with the coefficient: about 1e-5 for the small ones and 3.7e-5 for
        // -2.749, as float precision is relative.
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(c.mapping[i], k.mapping[i], 1e-5f * (1.0f + std::fabs(k.mapping[i]))) << i;
    }

    const float kept[6] = {c.mapping[0], c.mapping[1], c.mapping[2], c.mapping[3], c.mapping[4], c.mapping[5]};
    const Tolm::Vec2 targets[3] = {{0, 0}, {1, 0}, {0, 1}};
    // Shots on one line do not fix an affine map, as the area they span is 0: for the first set 50
    // x 100 - 100 x 50. Two equal shots, or three, are the same case.
    const Tolm::Vec2 onALine[][3] = {{{0, 0}, {50, 50}, {100, 100}}, {{10, 10}, {10, 10}, {40, 70}}, {{5, 5}, {5, 5}, {5, 5}}};
    c.calibrated = false;
    for (const auto& shots : onALine) {
        ::testing::internal::CaptureStdout();
        EXPECT_FALSE(c.calibrateFromPoints(targets, shots));
        ::testing::internal::GetCapturedStdout();
        EXPECT_FALSE(c.calibrate(CalibrationRecord{{targets[0], targets[1], targets[2]}, {shots[0], shots[1], shots[2]}}));
    }
    EXPECT_FALSE(c.calibrated);
    // A refused calibration must not touch the mapping, so the values are compared exactly with
    // those left by the last successful one.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(c.mapping[i], kept[i]) << i;
}

TEST(ControllerIds, IdsAboveSixArePrintedAndRefused) {
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(isValidControllerId(6));
    EXPECT_FALSE(isValidControllerId(7));
    // The captured text covers both calls, so it also shows that the accepted id 6 prints nothing.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Wyrzucilo za duzy controllerID : 7\n");
}

}  // namespace
}  // namespace ControlsTest
