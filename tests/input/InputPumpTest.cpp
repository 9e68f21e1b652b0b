#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "app/Program.h"
#include "render/RenderView.h"
#include "input/Input.h"
#include "input/InputEvents.h"
#include "input/InputTestClock.h"
#include "render/RenderWindow.h"

namespace {

// Window messages pushed through SDL's queue and the program's pump. The mouse cases run in
// the order they are written: the first one needs the very first move of the process.
class InputPump : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window_ = SDL_CreateWindow("input", 0, 0, 200, 100, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        Tolm::setInputWindow(window_);
        InputTest::install();
        // A 2000 x 100 window letterboxes to 1000 x 100: one pixel is 0.02 view units.
        InputTest::setViewWindow(renderWindow_, 2000, 100);
    }
    static void TearDownTestSuite() {
        Tolm::renderViews[0].setWindow(nullptr);
        Tolm::setInputWindow(nullptr);
        SDL_DestroyWindow(window_);
    }
    void SetUp() override {
        Tolm::setCursorVisible(true);
        InputTest::heldButtons = 0;
        Tolm::pumpMessages();
        while (Tolm::nextTypedChar() != 0) {
        }
    }

    static void push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }
    static void key(bool down, SDL_Scancode scancode, uint16_t mod = KMOD_NONE) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = SDL_GetWindowID(window_);
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = scancode;
        e.key.keysym.mod = mod;
        push(e);
    }
    static void text(const std::string& s) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = SDL_GetWindowID(window_);
        s.copy(e.text.text, sizeof(e.text.text) - 1);
        push(e);
    }
    static void move(int x, int y, int xrel = 0, int yrel = 0) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = SDL_GetWindowID(window_);
        e.motion.x = x, e.motion.y = y, e.motion.xrel = xrel, e.motion.yrel = yrel;
        push(e);
    }
    static void button(bool down, uint8_t which, int x, int y) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = SDL_GetWindowID(window_);
        e.button.button = which;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x, e.button.y = y;
        push(e);
    }
    static void wheel(int notches) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = SDL_GetWindowID(window_);
        e.wheel.y = notches;
        push(e);
    }

    static SDL_Window* window_;
    static Tolm_render::RenderWindow renderWindow_;
};

SDL_Window* InputPump::window_ = nullptr;
Tolm_render::RenderWindow InputPump::renderWindow_;

TEST_F(InputPump, MovesGiveDeltasInViewUnitsAfterAFirstMoveOfNone) {
    move(600, 50);
    Tolm::pumpMessages();
    EXPECT_EQ(Tolm::pointerDeltaX(0), 0.0f);
    EXPECT_EQ(Tolm::pointerDeltaY(0), 0.0f);

    // Two moves in one pump add up; the next pump starts again from zero.
    move(630, 55);
    move(650, 60);
    Tolm::pumpMessages();
    EXPECT_NEAR(Tolm::pointerDeltaX(0), 1.0f, 1e-5f);
    EXPECT_NEAR(Tolm::pointerDeltaY(0), 0.2f, 1e-5f);
    Tolm::pumpMessages();
    EXPECT_EQ(Tolm::pointerDeltaX(0), 0.0f);
}

TEST_F(InputPump, TheWheelSumsRawUnitsAndIsNeverReset) {
    const float before = Tolm::pointerWheel(0);
    wheel(1);
    wheel(2);
    Tolm::pumpMessages();
    EXPECT_EQ(Tolm::pointerWheel(0) - before, 360.0f);
    wheel(-1);
    Tolm::pumpMessages();
    EXPECT_EQ(Tolm::pointerWheel(0) - before, 240.0f);
}

TEST_F(InputPump, AButtonReleasedOutsideTheWindowReadsReleasedAtTheNextPump) {
    InputTest::heldButtons = SDL_BUTTON_RMASK;
    button(true, SDL_BUTTON_RIGHT, 10, 10);
    Tolm::pumpMessages();
    EXPECT_EQ(Tolm::pointerButtons(0), 2);
    Tolm::pumpMessages();
    EXPECT_EQ(Tolm::pointerButtons(0), 2) << "still held";

    InputTest::heldButtons = 0;  // let go with the pointer elsewhere: no message arrives
    Tolm::pumpMessages();
    EXPECT_EQ(Tolm::pointerButtons(0), 0);
    EXPECT_EQ(Tolm::pointerDeltaX(0), 0.0f);
}

TEST_F(InputPump, WhileCapturedTheVirtualPositionStopsAtTheClientEdge) {
    struct Case {
        const char* name;
        int xrel, yrel;
        int afterX, afterY;  // an uncaptured move after the release
        float dx, dy;        // its delta from the clamped position, in view units
    };
    const Case cases[] = {
        {"PastTheRightEdge", 500, 0, 150, 50, -1.0f, 0.0f},
        {"PastTheTopLeft", -1000, -1000, 10, 20, 0.2f, 0.4f},
        {"Inside", 20, 10, 120, 60, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        move(100, 50);
        Tolm::pumpMessages();
        Tolm::setCursorVisible(false);
        move(0, 0, c.xrel, c.yrel);
        Tolm::pumpMessages();
        Tolm::setCursorVisible(true);
        // Putting the cursor back may report a move of its own, clamped to the window.
        SDL_PumpEvents();
        SDL_FlushEvent(SDL_MOUSEMOTION);
        move(c.afterX, c.afterY);
        Tolm::pumpMessages();
        EXPECT_NEAR(Tolm::pointerDeltaX(0), c.dx, 1e-5f);
        EXPECT_NEAR(Tolm::pointerDeltaY(0), c.dy, 1e-5f);
    }
}

TEST_F(InputPump, KeysReachTheirStateWithArrowsRemapped) {
    struct Case {
        const char* name;
        SDL_Scancode scancode;
        unsigned delivered;
        unsigned hidden;  // a code that must stay up
    };
    const Case cases[] = {
        {"Letter", SDL_SCANCODE_W, 'W', 0},
        {"Up", SDL_SCANCODE_UP, 0x82, 0x26},
        {"Down", SDL_SCANCODE_DOWN, 0x83, 0x28},
        {"Left", SDL_SCANCODE_LEFT, 0x84, 0x25},
        {"Right", SDL_SCANCODE_RIGHT, 0x85, 0x27},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        key(true, c.scancode);
        Tolm::pumpMessages();
        EXPECT_EQ(Tolm::keyDown(c.delivered), 1);
        EXPECT_EQ(Tolm::keyWasDown(c.delivered), 0);
        if (c.hidden != 0) {
            EXPECT_EQ(Tolm::keyDown(c.hidden), 0);
        }
        key(false, c.scancode);
        Tolm::pumpMessages();
        EXPECT_EQ(Tolm::keyDown(c.delivered), 0);
        EXPECT_EQ(Tolm::keyWasDown(c.delivered), 1);
    }
    EXPECT_EQ(Tolm::keyDown(256), 0);
    EXPECT_EQ(Tolm::keyWasDown(0xFFFFFFFFu), 0);
}

// A tap quicker than the pump (a 12 ms Enter, a click) is one press: held for the pump it came
// in, let go at the next. What came after its release waits with it, in its order.
TEST_F(InputPump, APressLetGoWithinOnePumpReadsHeldForThatPumpAndReleasedAtTheNext) {
    struct Case {
        const char* name;
        std::function<void(bool down)> press;
        std::function<bool()> held;
    };
    const Case cases[] = {
        {"Enter", [](bool down) { key(down, SDL_SCANCODE_RETURN); },
         [] { return Tolm::keyDown(0x0D) != 0 && Tolm::keyWasDown(0x0D) == 0; }},
        {"LeftButton", [](bool down) { button(down, SDL_BUTTON_LEFT, 10, 10); },
         [] { return Tolm::pointerButtons(0) == 1; }},
        {"MiddleButton", [](bool down) { button(down, SDL_BUTTON_MIDDLE, 10, 10); },
         [] { return Tolm::pointerButtons(0) == 4; }},
    };
    const auto typed = [] {
        std::string characters;
        for (int c = Tolm::nextTypedChar(); c != 0; c = Tolm::nextTypedChar()) characters += static_cast<char>(c);
        return characters;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.press(true);
        c.press(false);
        text("x");
        Tolm::pumpMessages();
        EXPECT_TRUE(c.held()) << "the press is lost";
        EXPECT_EQ(typed().find('x'), std::string::npos) << "typed after the release, taken before it";
        Tolm::pumpMessages();
        EXPECT_EQ(Tolm::keyDown(0x0D), 0);
        EXPECT_EQ(Tolm::pointerButtons(0), 0);
        EXPECT_EQ(typed(), "x");
    }
    // Two taps in one pump are two presses, one a pump.
    for (int i = 0; i < 2; ++i) {
        key(true, SDL_SCANCODE_SPACE);
        key(false, SDL_SCANCODE_SPACE);
    }
    int presses = 0;
    for (int pump = 0; pump < 5; ++pump) {
        Tolm::pumpMessages();
        presses += Tolm::keyDown(' ') != 0 && Tolm::keyWasDown(' ') == 0 ? 1 : 0;
    }
    EXPECT_EQ(presses, 2);
    EXPECT_EQ(Tolm::keyDown(' '), 0);
}

TEST_F(InputPump, SystemKeysAreNotTranslated) {
    key(true, SDL_SCANCODE_F, KMOD_LALT);
    key(true, SDL_SCANCODE_F10);
    Tolm::pumpMessages();
    EXPECT_EQ(Tolm::keyDown('F'), 0);
    EXPECT_EQ(Tolm::keyDown(0x79), 0);
}

// Leaving the window with Alt+Tab while a key is held: SDL lets every held key go as the focus
// leaves, in key order, so the letter goes up while Alt is still down and arrives as a system
// key. Its release must still reach the key state, or the key reads held for ever.
TEST_F(InputPump, AKeyLetGoWhileAltIsHeldReadsReleased) {
    struct Case {
        const char* name;
        SDL_Scancode scancode;
        unsigned delivered;
    };
    const Case cases[] = {
        {"Letter", SDL_SCANCODE_W, 'W'},
        {"Arrow", SDL_SCANCODE_UP, 0x82},
        {"Space", SDL_SCANCODE_SPACE, ' '},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        key(true, c.scancode);
        Tolm::pumpMessages();
        ASSERT_EQ(Tolm::keyDown(c.delivered), 1);
        key(true, SDL_SCANCODE_LALT, KMOD_LALT);
        key(false, c.scancode, KMOD_LALT);
        key(false, SDL_SCANCODE_LALT);
        Tolm::pumpMessages();
        EXPECT_EQ(Tolm::keyDown(c.delivered), 0);
        EXPECT_EQ(Tolm::keyWasDown(c.delivered), 1);
        EXPECT_EQ(Tolm::keyDown(0x12), 0) << "Alt itself stays a system key";
    }
}

TEST_F(InputPump, TypedCharactersKeepTheLast32AndBackspaceTypesEight) {
    const std::string first = "abcdefghijklmnopqrstuvwxyz";
    const std::string second = "ABCDEF";
    text(first);
    text(second);
    key(true, SDL_SCANCODE_BACKSPACE);  // 33rd
    Tolm::pumpMessages();
    std::string expected = (first + second).substr(1);
    for (char ch : expected) EXPECT_EQ(Tolm::nextTypedChar(), ch);
    EXPECT_EQ(Tolm::nextTypedChar(), 8);
    EXPECT_EQ(Tolm::nextTypedChar(), 0);
}

}  // namespace

namespace {

bool underX11() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return driver != nullptr && std::strcmp(driver, "x11") == 0 && std::getenv("TOLM_HEADLESS") == nullptr;
}

// Capturing hands the mouse to SDL's relative mode, which the offscreen driver lacks.
TEST(InputCapture, HidingTheCursorEngagesRelativeModeAndShowingItReleases) {
    if (!underX11()) GTEST_SKIP() << "needs a display (run under xvfb-run with SDL_VIDEODRIVER=x11)";
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("capture", 50, 50, 320, 200, SDL_WINDOW_SHOWN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    Tolm::setInputWindow(window);
    Tolm::pumpMessages();
    Tolm::setCursorVisible(false);
    EXPECT_EQ(SDL_GetRelativeMouseMode(), SDL_TRUE);
    Tolm::pumpMessages();
    EXPECT_EQ(SDL_GetRelativeMouseMode(), SDL_TRUE);
    Tolm::setCursorVisible(true);
    EXPECT_EQ(SDL_GetRelativeMouseMode(), SDL_FALSE);
    Tolm::setInputWindow(nullptr);
    SDL_DestroyWindow(window);
}

}  // namespace
