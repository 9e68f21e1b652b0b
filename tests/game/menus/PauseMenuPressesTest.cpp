// Presses across the level's pause menu on real input: the mouse and keys through SDL's events,
// player 1's pad on one of SDL's virtual pads. What the menu was given stays with the menu; what
// the level was given before it goes on acting there.
#include "PauseOnRealInputFixture.h"
#include "game/shell/LogicalButtons.h"

namespace {

using namespace OptionsTest;

class PauseMenuPresses : public PauseOnRealInputFixture {
protected:
    enum Input { kNoInput, kMouseLeft, kKeyD, kKeyEscape, kPadB, kPadStart, kPadTrigger };

    void press(Input input, bool down) {
        switch (input) {
        case kNoInput: break;
        case kMouseLeft: mouseButton(SDL_BUTTON_LEFT, down); break;
        case kKeyD: key(SDL_SCANCODE_D, down); break;
        case kKeyEscape: key(SDL_SCANCODE_ESCAPE, down); break;
        case kPadB: PushedInput::padButton(pads_[0], SDL_CONTROLLER_BUTTON_B, down); break;
        case kPadStart: PushedInput::padButton(pads_[0], SDL_CONTROLLER_BUTTON_START, down); break;
        case kPadTrigger: PushedInput::padAxis(pads_[0], SDL_CONTROLLER_AXIS_TRIGGERRIGHT, down ? 32767 : kTriggerRest); break;
        }
    }
};

// The level runs 50 ticks, the held input (if any) goes down, and 50 ticks on the pause input
// opens the menu. Once the menu is ready the menu's press goes down and stays held; the closing
// input (if another) is pressed and let go; the menu closes after its fade. For 60 passes of the
// level everything stays held, then it is let go, and 5 passes on the watched button's input is
// pressed anew.
TEST_F(PauseMenuPresses, APressMadeUnderTheMenuActsInTheLevelOnlyOncePressedAnew) {
    const struct {
        const char* name;
        bool pad;
        Input heldFromTheLevel;  // pressed before the pause, held through the menu
        Input pressedUnderTheMenu;
        Input closing;  // pressed and let go under the menu; none when the press above closes it
        Input watchedInput;
        int player, button;
        bool downOnResume;
    } rows[] = {
        {"a click on OK held on fires no weapon", false, kNoInput, kMouseLeft, kNoInput, kMouseLeft, 0, kButtonFire, false},
        {"a key pressed under the menu", false, kNoInput, kKeyD, kKeyEscape, kKeyD, 0, kButtonGestureRight, false},
        {"the trigger held from the level fires on", false, kMouseLeft, kNoInput, kKeyEscape, kMouseLeft, 0, kButtonFire, true},
        {"a pad's Cancel held on starts no reload", true, kNoInput, kPadB, kNoInput, kPadB, 1, kButtonReload, false},
        {"a pad's trigger held from the level fires on", true, kPadTrigger, kNoInput, kPadB, kPadTrigger, 1, kButtonFire, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.pad && pads_.empty()) padAsMainPlayer();
        const Input pause = row.pad ? kPadStart : kKeyEscape;
        const int heldAt = level->ticks + 50, pauseAt = heldAt + 50;
        int pauseLetGoAt = -1, resumedAt = -1, closedAt = -1;
        bool inMenu = false, shown = false, downOnResume = false, downWhileHeld = false, downOnNewPress = false;
        std::function<void(int)> onOptions = wrap([&](int t) {
            if (t < 0) return;
            if (row.pressedUnderTheMenu == kMouseLeft) pointAtButton(u"BTN_OK");
            if (t == 10) press(row.pressedUnderTheMenu, true);
            if (t == 14) press(row.closing, true);
            if (t == 18) press(row.closing, false);
            if (closedAt < 0 && !options->pendingResult.empty()) closedAt = t;
        });
        const int startPass = MenusTest::passes;
        bool heldDown = false;
        MenusTest::onPass = [&](int pass) {
            if (overran(startPass, pass)) return;
            Modul* const now = Modul::current();
            if (pass == pauseLetGoAt) press(pause, false);
            if (now == options) {
                inMenu = shown = true;
                onOptions(pass);
                return;
            }
            if (now != level.get()) return;
            if (!shown) {
                if (level->ticks >= heldAt && !heldDown) {
                    press(row.heldFromTheLevel, true);
                    heldDown = true;
                }
                if (level->ticks >= pauseAt && pauseLetGoAt < 0) {
                    press(pause, true);
                    pauseLetGoAt = pass + 4;
                }
                return;
            }
            const PlayerControls& controls = *PlayerControls::instance();
            const bool down = controls.isDown(row.player, row.button);
            if (inMenu) {
                inMenu = false;
                resumedAt = pass;
                downOnResume = down;
            }
            const int k = pass - resumedAt;
            if (k < 60) downWhileHeld = downWhileHeld || down;
            if (k == 60) {
                press(row.heldFromTheLevel, false);
                press(row.pressedUnderTheMenu, false);
            }
            if (k == 65) press(row.watchedInput, true);
            if (k >= 70 && k < 75) downOnNewPress = downOnNewPress || down;
            if (k == 75) {
                press(row.watchedInput, false);
                level->finish(u"LEVEL GOES ON");
            }
        };
        EXPECT_EQ(level->play(false, nullptr), u"LEVEL GOES ON");
        MenusTest::onPass = nullptr;
        ASSERT_TRUE(shown) << "the pause opened the menu";
        EXPECT_GE(closedAt, 10) << "the menu closed on the row's input";
        EXPECT_EQ(downOnResume, row.downOnResume);
        EXPECT_EQ(downWhileHeld, row.downOnResume) << "held on into the level";
        EXPECT_TRUE(downOnNewPress) << "a press made in the level acts";
        pump();
        PlayerControls::instance()->poll();
        PlayerControls::instance()->poll();
    }
}

}  // namespace
