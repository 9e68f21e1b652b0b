// Buttons through the run loop with scripted input: clicks in pointer mode, focus moves and
// their auto-repeat in focus mode, toggles and the click sound.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GuiFixture.h"
#include "game/gui/guiButton.h"
#include "game/shell/Localisation.h"

namespace GuiTest {
namespace {

using GuiButtons = GuiFixture;

constexpr int kPadRight = 3;
constexpr int kPadLeft = 2;
constexpr int kPadSelect = 9;

// All three states share one 0.2 by 0.2 rectangle whose left edge is x, so pointAt with the same x
// lands on its middle: makeButton(0.0f) spans 0 to 0.2 and the pointer goes to 0.1, 0.1. show(0)
// skips the fade, which matters because a button still fading in ignores clicks.
std::unique_ptr<guiButton> makeButton(float x) {
    const Tolm::Rect r{x, 0.0f, 0.2f, 0.2f};
    Tolm::Rect rects[guiButton::kStates] = {r, r, r};
    auto button = std::make_unique<guiButton>(std::array<std::string, guiButton::kStates>{}, rects, Tolm::Rect{}, u"");
    button->show(0);
    return button;
}

// Sets the held mask and queues the matching pointer event together, so polled state and events
// agree. The button stays down until mouse(false) is called, which is how the tests script a long
// hold.
void mouse(bool down) {
    InputTest::heldButtons = down ? 1 : 0;
    InputTest::queuePointer(down ? 1 : 0, 0, 0);
}

void pointAt(int player, float x) { PlayerControls::instance()->pointers[player] = {x + 0.1f, 0.1f}; }

// The press at pass 4 falls inside the 250 ms fade and must be lost, not kept for later. The press
// at pass 34 comes after the fade and gives the single click.
TEST_F(GuiButtons, AButtonFadingInIgnoresClicks) {
    auto button = makeButton(0.0f);
    button->hide(0);
    button->show(250);
    pointAt(0, 0.0f);
    GuiScreen screen;
    screen.elements = {button.get()};
    onPass = [](int pass) {
        if (pass == 4) mouse(true);
        if (pass == 14) mouse(false);
        if (pass == 34) mouse(true);
    };
    std::vector<int> clickTicks;
    runTicks(screen, 40, [&](int tick) {
        if (button->wasClicked()) clickTicks.push_back(tick);
        // The pointer rests on the button from the start, so a state other than kNormal here would
        // mean that hovering works during the fade.
        if (tick < 25) {
            EXPECT_EQ(button->state, guiButton::kNormal) << tick;
        }
    });
    // ASSERT rather than EXPECT, because the next line reads element 0.
    ASSERT_EQ(clickTicks.size(), 1u);
    EXPECT_GT(clickTicks[0], 30);
}

TEST_F(GuiButtons, InPointerModeOnlyTheMainPlayersPointerHoversAndClicks) {
    InputTest::queueConnect(0, Tolm::kDevicePad);  // player 1
    auto button = makeButton(0.0f);
    // Player 1 points at the button while player 0 points at x 1.1, outside it. The pad's select
    // at pass 3 therefore has a target, yet must neither highlight nor click it.
    pointAt(1, 0.0f);
    pointAt(0, 1.0f);
    GuiScreen screen;
    screen.elements = {button.get()};
    onPass = [](int pass) {
        if (pass == 3) padControl(kPadSelect, true);
        if (pass == 20) pointAt(0, 0.0f);
        if (pass == 30) mouse(true);
    };
    int clicks = 0, sounds = 0;
    runTicks(screen, 40, [&](int tick) {
        sounds += clicksThisTick();
        if (button->wasClicked()) ++clicks;
        if (tick == 18) {
            EXPECT_EQ(button->state, guiButton::kNormal) << "player 1's pointer is not the main one";
        }
        if (tick == 25) {
            EXPECT_TRUE(button->isHighlighted());
        }
        if (tick == 38) {
            EXPECT_EQ(button->state, guiButton::kClick);
        }
    });
    // The pad was connected and used, but the mode must still be the pointer one; otherwise the
    // single click would say nothing about pointer handling.
    EXPECT_EQ(guiFocusMode(-1), kGuiPointerMode);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(sounds, 1);
    padControl(kPadSelect, false);
}

// A click belongs to the press, not to the release or to the pointer's arrival. Button a clicks on
// the press at pass 3; b is reached at pass 10 with the mouse still down and clicks on the new
// press at pass 26.
TEST_F(GuiButtons, APressSlidOntoAnotherButtonDoesNotClickIt) {
    auto a = makeButton(-0.5f);
    auto b = makeButton(0.5f);
    pointAt(0, -0.5f);
    GuiScreen screen;
    screen.elements = {a.get(), b.get()};
    onPass = [](int pass) {
        if (pass == 3) mouse(true);
        if (pass == 10) pointAt(0, 0.5f);
        if (pass == 20) mouse(false);
        if (pass == 26) mouse(true);
    };
    std::vector<int> aClicks, bClicks;
    runTicks(screen, 32, [&](int tick) {
        if (a->wasClicked()) aClicks.push_back(tick);
        if (b->wasClicked()) bClicks.push_back(tick);
        if (tick == 15) {
            EXPECT_TRUE(b->isHighlighted()) << "hovered, not pressed";
        }
    });
    EXPECT_EQ(aClicks.size(), 1u);
    ASSERT_EQ(bClicks.size(), 1u);
    // The bound rules out a click from the slide at pass 10 as well as one from the release at
    // pass 20.
    EXPECT_GE(bClicks[0], 26);
}

TEST_F(GuiButtons, AToggleClickedTwiceIsNotTickedAndShowsOver) {
    auto toggle = makeButton(0.0f);
    toggle->setToggle(true);
    pointAt(0, 0.0f);
    GuiScreen screen;
    screen.elements = {toggle.get()};
    onPass = [](int pass) {
        // Two complete clicks: the first ticks the toggle, which is seen at tick 12, and the
        // second unticks it again. The pointer never leaves, so the toggle ends up highlighted.
        if (pass == 3 || pass == 15) mouse(true);
        if (pass == 9 || pass == 21) mouse(false);
    };
    runTicks(screen, 28, [&](int tick) {
        if (tick == 12) {
            EXPECT_TRUE(toggle->isChecked());
            EXPECT_FALSE(toggle->isPressed()) << "a toggle is never pressed";
        }
    });
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_TRUE(toggle->isHighlighted());
    // Setting the mark from code takes effect at once, with no click and no further tick.
    toggle->setChecked(true);
    EXPECT_TRUE(toggle->isChecked());
}

// Buttons in a chain to the right, updated last-first so that a move never reaches a button
// that still runs in the same tick.
struct Chain {
    // Owns the buttons, while the screen and the focus links hold raw pointers to them. The chain
    // must therefore outlive the run that uses its screen.
    std::vector<std::unique_ptr<guiButton>> buttons;
    GuiScreen screen;
    explicit Chain(int count) {
        for (int i = 0; i < count; ++i) buttons.push_back(makeButton(0.3f * static_cast<float>(i)));
        // Stops one short, so the last button has no right neighbour and a held direction ends
        // there instead of wrapping.
        for (int i = 0; i + 1 < count; ++i) buttons[i]->setFocusRight(buttons[i + 1].get());
        for (int i = count - 1; i >= 0; --i) screen.elements.push_back(buttons[i].get());
        buttons[0]->setFocused(true);
    }
    // Gives the lowest focused index, or -1 when no button has the focus.
    int focusedIndex() const {
        for (size_t i = 0; i < buttons.size(); ++i)
            if (buttons[i]->isFocused()) return static_cast<int>(i);
        return -1;
    }
};

TEST_F(GuiButtons, HoldingRightMovesOnceThenRepeatsAfterTheDelayThenEvery110Ms) {
    padAsMainPlayer();
    ASSERT_EQ(guiFocusMode(-1), kGuiFocusMode);
    // Ten buttons allow nine moves, more than 100 ticks can use up: with the first move near tick
    // 5, the rest fall near 46, 57, 68, 79 and 90.
    Chain chain(10);
    onPass = [](int pass) {
        if (pass == 5) padControl(kPadRight, true);
    };
    std::vector<int> moves;
    // Starts at 0 because the chain focuses its first button, so that initial focus is not
    // recorded as a move.
    int focused = 0;
    runTicks(chain.screen, 100, [&](int tick) {
        if (chain.focusedIndex() != focused) {
            focused = chain.focusedIndex();
            moves.push_back(tick);
        }
    });
    padControl(kPadRight, false);
    ASSERT_GE(moves.size(), 4u);
    // The repeat delay runs from -1 past 300 in 31 ticks, then every 11 ticks the count passes 100.
    EXPECT_EQ(moves[1] - moves[0], 41);
    // Ten ticks of 10 ms bring the count to no more than 100, which does not pass the limit; the
    // eleventh does, hence 110 ms between repeats.
    EXPECT_EQ(moves[2] - moves[1], 11);
    EXPECT_EQ(moves[3] - moves[2], 11);
}

TEST_F(GuiButtons, FocusMovesSkipDisabledNeighboursAndEndOnARingOfThem) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> rightLinks;  // button -> its right neighbour
        std::vector<int> disabled;
        int direction;  // pad control
        int expectedFocus;
        // The attempted direction is expected even where the focus stays on button 0, as in the
        // last three rows.
        int expectedLastMove;
    } cases[] = {
        {"disabled neighbour skipped", {{0, 1}, {1, 2}}, {1}, kPadRight, 2, guiButton::kMovedRight},
        {"ring of disabled buttons", {{0, 1}, {1, 2}, {2, 1}}, {1, 2}, kPadRight, 0, guiButton::kMovedRight},
        {"ring back to the start", {{0, 1}, {1, 0}}, {1}, kPadRight, 0, guiButton::kMovedRight},
        {"no left neighbour", {{0, 1}}, {}, kPadLeft, 0, guiButton::kMovedLeft},
    };
    padAsMainPlayer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<guiButton>> buttons;
        GuiScreen screen;
        // Unlike Chain, the elements run first to last. That is harmless here: where the focus
        // does reach button 2, that button has no right neighbour to pass it on to.
        for (int i = 0; i < 3; ++i) {
            buttons.push_back(makeButton(0.3f * static_cast<float>(i)));
            screen.elements.push_back(buttons.back().get());
        }
        for (auto [from, to] : c.rightLinks) buttons[from]->setFocusRight(buttons[to].get());
        for (int d : c.disabled) buttons[d]->disable();
        buttons[0]->setFocused(true);
        // onPass outlives this iteration, so it captures its own copy of the direction.
        const int direction = c.direction;
        // The script uses absolute pass numbers. Without the restart, passes 4 and 12 would
        // already be over when the second case begins.
        passes = 0;
        onPass = [direction](int pass) {
            if (pass == 4) padControl(direction, true);
            if (pass == 12) padControl(direction, false);
        };
        int lastMove = -1;
        runTicks(screen, 16, [&](int) {
            // lastMove reads -1 when there is no move to report, so it is sampled on each tick and
            // the latest real value kept.
            if (buttons[0]->lastMove != -1) lastMove = buttons[0]->lastMove;
        });
        EXPECT_EQ(lastMove, c.expectedLastMove);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(buttons[i]->isFocused(), i == c.expectedFocus) << i;
        EXPECT_FALSE(buttons[1]->isFocused() && buttons[1]->disabled);
    }
}

TEST_F(GuiButtons, SelectHeldOnTheFocusedButtonClicksAndSoundsOncePerPress) {
    padAsMainPlayer();
    auto button = makeButton(0.0f);
    button->setFocused(true);
    auto other = makeButton(0.5f);
    GuiScreen screen;
    screen.elements = {button.get(), other.get()};
    onPass = [](int pass) {
        // Two presses, held for 16 and 14 passes. Auto-repeat is off, so the length of the hold
        // must add neither clicks nor sounds.
        if (pass == 4 || pass == 30) padControl(kPadSelect, true);
        if (pass == 20 || pass == 44) padControl(kPadSelect, false);
    };
    std::vector<int> clicks;
    int sounds = 0;
    runTicks(screen, 50, [&](int tick) {
        sounds += clicksThisTick();
        if (button->wasClicked()) clicks.push_back(tick);
        EXPECT_FALSE(other->wasClicked());
        if (tick == 10) {
            EXPECT_TRUE(button->isPressed());
        }
    });
    EXPECT_EQ(clicks.size(), 2u);
    EXPECT_EQ(sounds, 2);
}

TEST_F(GuiButtons, AutoRepeatInPointerModeClicksAgainWhileSelectIsHeld) {
    auto button = makeButton(0.0f);
    button->setAutoRepeat(true);
    pointAt(0, 0.0f);
    GuiScreen screen;
    screen.elements = {button.get()};
    onPass = [](int pass) {
        if (pass == 3) mouse(true);
    };
    std::vector<int> clicks;
    int sounds = 0;
    // Long enough for the four clicks asserted below: with the press at pass 3 they fall near
    // ticks 3, 45, 56 and 67.
    runTicks(screen, 80, [&](int tick) {
        sounds += clicksThisTick();
        if (button->wasClicked()) clicks.push_back(tick);
    });
    mouse(false);
    ASSERT_GE(clicks.size(), 4u);
    // The delay starts from -1 on the tick after the click: 31 ticks past 300, 11 more past 100.
    EXPECT_EQ(clicks[1] - clicks[0], 42);
    EXPECT_EQ(clicks[2] - clicks[1], 11);
    EXPECT_EQ(sounds, 1) << "the sound marks the press, not the repeats";
}

// Select still held from the click that opened the screen must not set off a fresh button's
// auto-repeat: the button was never clicked and the pointer is elsewhere.
TEST_F(GuiButtons, SelectHeldAcrossAResetDoesNotRepeatAnUnclickedButton) {
    auto button = makeButton(0.0f);
    button->setAutoRepeat(true);
    // An empty screen takes the press, so select is already down before the button's own screen
    // first runs.
    GuiScreen opener;
    mouse(true);
    runTicks(opener, 5, nullptr);
    pointAt(0, 1.0f);
    button->reset();
    button->show(0);
    GuiScreen screen;
    screen.elements = {button.get()};
    int clicks = 0;
    // 80 ticks exceed the 42 that a first repeat takes, so a repeat wrongly started at the
    // beginning would show up as a click.
    runTicks(screen, 80, [&](int tick) {
        // Zero clicks prove something only while select is really down. A failure here leaves the
        // lambda for that tick, not the whole test.
        ASSERT_TRUE(PlayerControls::instance()->isDown(0, kButtonSelect)) << tick;
        if (button->wasClicked()) ++clicks;
    });
    mouse(false);
    EXPECT_EQ(clicks, 0);
}

// The button whose caption is the text of "PC_Achievements" raises the flag. A language that
// lacks the key has no such button: its missing texts all read "NULL", and clicking any of
// them must not later send the ranks screen on to the achievements.
TEST_F(GuiButtons, TheAchievementsButtonRaisesItsFlag) {
    const std::string texts = "\"PC_Achievements\" \"Medals\"\n\"PC_Back\" \"Back\"\n";
    TolmTest::writeFile("data/localisation/xx/texts.dat", std::vector<uint8_t>(texts.begin(), texts.end()));
    const struct {
        const char* language;
        const char16_t* caption;
        bool raised;
    } cases[] = {
        {"xx", u"Medals", true},
        {"xx", u"Back", false},
        {"none", u"NULL", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        Tolm::localisation.load(c.language);
        // The flag is shared state returned by reference. Left set by the first case, it would
        // make the two later ones fail.
        guiAchievementsClicked() = false;
        auto button = makeButton(0.0f);
        button->setCaption(c.caption, 0, 0);
        pointAt(0, 0.0f);
        GuiScreen screen;
        screen.elements = {button.get()};
        // The pass counter is not restarted between these cases, so the press is placed relative
        // to its value when the case begins.
        onPass = [start = passes](int pass) {
            if (pass == start + 3) mouse(true);
        };
        runTicks(screen, 8, nullptr);
        mouse(false);
        EXPECT_EQ(guiAchievementsClicked(), c.raised);
    }
    // Drops the texts loaded for this test, since the localisation object outlives it.
    Tolm::localisation.load("none");
}

}  // namespace
}  // namespace GuiTest
