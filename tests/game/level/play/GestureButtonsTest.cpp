// The gesture prompt's buttons read through the real controls: keys for player 0 and a
// virtual pad's flicks and right-stick click for player 1.
#include <gtest/gtest.h>

#include <functional>

#include "game/level/Level.h"
#include "game/shell/ControlsFixture.h"

namespace ControlsTest {
namespace {

// Checks that Level::pathButtonDown answers true for the pressed direction alone. Each row presses
// one control, polls, and asks about directions -1 to 5, so numbers outside 0 to 4 must give false
// as well; then it releases the control and polls again. LevelOnly gives update an empty body, so
// that a level can stand here by itself.
class LevelOnly : public Level::Level {
public:
    void update() override {}
};

TEST_F(Controls, PathButtonsAnswerInEveryDirection) {
    VirtualPad& pad = attachPad();
    // Polled once with nothing pressed, so that the pad is known and at rest before the first row.
    pollControls();
    LevelOnly level;
    struct Case {
        const char* name;
        int player;
        int direction;
        std::function<void(bool)> press;
    } cases[] = {
        {"A", 0, 0, [](bool d) { key(SDL_SCANCODE_A, d); }},
        {"D", 0, 1, [](bool d) { key(SDL_SCANCODE_D, d); }},
        {"S", 0, 2, [](bool d) { key(SDL_SCANCODE_S, d); }},
        {"W", 0, 3, [](bool d) { key(SDL_SCANCODE_W, d); }},
        {"space", 0, 4, [](bool d) { key(SDL_SCANCODE_SPACE, d); }},
        {"flick left", 1, 0,
         [&pad](bool d) { SDL_JoystickSetVirtualAxis(pad.handle, SDL_CONTROLLER_AXIS_RIGHTX, d ? -30000 : 0); }},
        {"flick right", 1, 1,
         [&pad](bool d) { SDL_JoystickSetVirtualAxis(pad.handle, SDL_CONTROLLER_AXIS_RIGHTX, d ? 30000 : 0); }},
        {"flick down", 1, 2,
         [&pad](bool d) { SDL_JoystickSetVirtualAxis(pad.handle, SDL_CONTROLLER_AXIS_RIGHTY, d ? 30000 : 0); }},
        {"flick up", 1, 3,
         [&pad](bool d) { SDL_JoystickSetVirtualAxis(pad.handle, SDL_CONTROLLER_AXIS_RIGHTY, d ? -30000 : 0); }},
        {"right stick", 1, 4,
         [&pad](bool d) {
             SDL_JoystickSetVirtualButton(pad.handle, SDL_CONTROLLER_BUTTON_RIGHTSTICK, d ? SDL_PRESSED : SDL_RELEASED);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.press(true);
        pollControls();
        for (int direction = -1; direction <= 5; ++direction)
            EXPECT_EQ(level.pathButtonDown(direction, c.player), direction == c.direction) << direction;
        // The release has to be polled too, or the next row would still find this control down
        // beside its own.
        c.press(false);
        pollControls();
        EXPECT_FALSE(level.pathButtonDown(c.direction, c.player));
    }
}

}  // namespace
}  // namespace ControlsTest
