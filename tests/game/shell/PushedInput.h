#pragma once
// Real input for the player controls: SDL events pushed into the program's pump, and SDL's
// virtual game controllers standing for pads. The input clock moves by hand, far enough on
// each pump that the pads are always looked for.
//
// open/close once per suite (SDL video, the pads, a hidden window the input reads), begin/end
// around each test.
#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "app/Program.h"
#include "game/shell/GuiState.h"
#include "game/shell/PlayerControls.h"
#include "game/state/GameState.h"
#include "input/Devices.h"
#include "input/Input.h"
#include "input/InputTestClock.h"

namespace ControlsTest {

struct VirtualPad {
    SDL_JoystickID id = -1;
    SDL_Joystick* handle = nullptr;
    std::vector<std::pair<uint16_t, uint16_t>> rumbles;
};

inline int recordRumble(void* userdata, Uint16 low, Uint16 high) {
    static_cast<VirtualPad*>(userdata)->rumbles.emplace_back(low, high);
    return 0;
}

class PushedInput {
public:
    static void open() {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        ASSERT_TRUE(Tolm::initDirectInput()) << SDL_GetError();
        window_ = SDL_CreateWindow("controls", 0, 0, 200, 100, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        Tolm::setInputWindow(window_);
        InputTest::install();
    }
    static void close() {
        Tolm::setInputWindow(nullptr);
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }

    void begin() {
        pads_.reserve(8);  // the rumble callbacks keep pointers into the list
        InputTest::heldButtons = 0;
        pump();
    }
    // Unplugs the pads and forgets the controls, the game state and the GUI's input state.
    void end() {
        for (VirtualPad& pad : pads_) detach(pad);
        pads_.clear();
        pump();
        Tolm::closeInputDevices();
        pump();
        PlayerControls::instance(true);
        GameState::instance(true);
        resetGuiState();
        resetStickAcceleration();
    }

    VirtualPad& attachPad() {
        VirtualPad& pad = pads_.emplace_back();
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "virtual pad";
        desc.userdata = &pad;
        desc.Rumble = &recordRumble;
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        pad.id = SDL_JoystickGetDeviceInstanceID(index);
        pad.handle = SDL_JoystickOpen(index);
        EXPECT_NE(pad.handle, nullptr) << SDL_GetError();
        return pad;
    }
    static void detach(VirtualPad& pad) {
        if (pad.handle == nullptr) return;
        SDL_JoystickClose(pad.handle);
        pad.handle = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == pad.id) SDL_JoystickDetachVirtual(i);
    }

    static void pump() {
        InputTest::now += 1500000;
        Tolm::pumpMessages();
    }
    // One pass of the run loop's input step.
    static void pollControls() {
        pump();
        PlayerControls* controls = PlayerControls::instance();
        controls->poll();
        controls->updatePointers();
    }

    static void push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }
    static void key(SDL_Scancode scancode, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = SDL_GetWindowID(window_);
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = scancode;
        push(e);
    }
    // Presses or lets go of one mouse button at the position; the others keep their state. The
    // position is the mouse's, as a move there.
    static void mouseButton(uint8_t which, bool down, int x = 100, int y = 50) {
        const uint32_t mask = SDL_BUTTON(which);
        InputTest::heldButtons = down ? (InputTest::heldButtons | mask) : (InputTest::heldButtons & ~mask);
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = SDL_GetWindowID(window_);
        e.button.button = which;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = mouseX_ = x;
        e.button.y = mouseY_ = y;
        push(e);
    }
    // A move to the position, with its distance from the last one as SDL gives it: a captured
    // mouse goes by the distance alone.
    static void mouseMove(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = SDL_GetWindowID(window_);
        e.motion.x = x;
        e.motion.y = y;
        e.motion.xrel = x - mouseX_;
        e.motion.yrel = y - mouseY_;
        mouseX_ = x;
        mouseY_ = y;
        push(e);
    }
    // The pad's own state, which SDL reads on the next pump.
    static void padAxis(const VirtualPad& pad, SDL_GameControllerAxis axis, int16_t value) {
        ASSERT_EQ(SDL_JoystickSetVirtualAxis(pad.handle, axis, value), 0) << SDL_GetError();
    }
    static void padButton(const VirtualPad& pad, SDL_GameControllerButton button, bool down) {
        ASSERT_EQ(SDL_JoystickSetVirtualButton(pad.handle, button, down ? 1 : 0), 0) << SDL_GetError();
    }

    // A virtual pad's triggers rest at the bottom of their axes: at 0 they read half pressed.
    static constexpr int16_t kTriggerRest = -32768;
    // Player 1 on a new pad, its triggers at rest, as the main player: focus mode.
    void padAsMainPlayer() {
        const VirtualPad& pad = attachPad();
        for (SDL_GameControllerAxis trigger : {SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT})
            padAxis(pad, trigger, kTriggerRest);
        pump();
        pump();
        GameState& game = *GameState::instance();
        game.players[1].active = 1;
        PlayerControls::instance()->poll();
        ASSERT_EQ(PlayerControls::instance()->deviceType(1), kControlsPad);
        game.setMainPlayer(1);
        PlayerControls::instance()->poll();
        ASSERT_EQ(guiFocusMode(-1), kGuiFocusMode);
    }

protected:
    static inline SDL_Window* window_ = nullptr;
    static inline int mouseX_ = 0, mouseY_ = 0;
    std::vector<VirtualPad> pads_;
};

}  // namespace ControlsTest
