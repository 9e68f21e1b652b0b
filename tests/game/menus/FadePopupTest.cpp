// The fade screen's ticks, the popups' answers and the controller-missing box, each run by
// the real run loop on the fake clock.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "MenusFixture.h"
#include "game/gui/guiButton.h"
#include "game/gui/guiLabel.h"
#include "game/shell/PushedInput.h"
#include "game/shell/ScreenResults.h"

namespace {

using MenusTest::Counting;
using MenusTest::MenusFixture;

class CountingFade : public Fade {
public:
    void update() override {
        ++ticks;
        Fade::update();
    }
    int ticks = 0;
};

using FadeScreen = MenusFixture;

TEST_F(FadeScreen, EndsOnTheTickThatPassesTheEndWithoutUpdatingTheParent) {
    const struct {
        int ms;
        bool out;
        int fewest, most;
        float alpha;
    } rows[] = {
        {500, true, 50, 51, 1.0f}, {500, false, 50, 51, 0.0f}, {0, true, 1, 1, 1.0f},
        {-5, true, 1, 1, 1.0f},    {-5, false, 1, 1, 0.0f},    {9, true, 1, 1, 1.0f},
        {10, true, 1, 2, 1.0f},
    };
    for (const auto& row : rows) {
        CountingFade fade;
        Counting parent;
        const Tolm::WString answer = row.out ? fade.fadeOut(&parent, false, row.ms) : fade.fadeIn(&parent, false, row.ms);
        EXPECT_EQ(answer, u"") << row.ms;
        EXPECT_GE(fade.ticks, row.fewest) << row.ms;
        EXPECT_LE(fade.ticks, row.most) << row.ms;
        EXPECT_EQ(fade.alpha, row.alpha) << row.ms;
        EXPECT_EQ(parent.updates, 0) << "the parent is not updated";
        EXPECT_GE(parent.renders, 1) << "the parent shows under the cover";
    }
}

TEST_F(FadeScreen, ARaiseOfOneFiftiethPerTick) {
    CountingFade fade;
    std::vector<float> alphas;
    MenusTest::onPass = [&](int) { alphas.push_back(fade.alpha); };
    Counting parent;
    fade.fadeOut(&parent, false, 500);
    ASSERT_GE(alphas.size(), 12u);
    EXPECT_FLOAT_EQ(alphas[11] - alphas[10], 0.02f);
}

// The popup of the sample layout, with clicks set on the buttons before a tick looks at them.
class Popups : public MenusFixture {
protected:
    void SetUp() override {
        MenusFixture::SetUp();
        popup = PopupModulInstance::instance();
        popup->load();
        Tolm::backgroundLoader().setPaused(false);
        ASSERT_TRUE(Tolm::Test::eventually([&] { return popup->isLoaded(); }));
    }
    guiButton* button(const char16_t* name) { return dynamic_cast<guiButton*>(popup->layout.element(name)); }
    // Clicks the buttons on the first pass where every element is shown; notes that tick.
    void clickWhenShown(std::vector<const char16_t*> names) {
        MenusTest::onPass = [this, names](int pass) {
            if (clickedAt >= 0 || !button(names[0])->isShown()) return;
            for (const char16_t* name : names) button(name)->clicked = true;
            clickedAt = pass;
        };
    }
    PopupModul* popup = nullptr;
    int clickedAt = -1;
};

TEST_F(Popups, CentreOverRightOverLeftAndTheAnswerAfterTheFadeOut) {
    const struct {
        std::vector<const char16_t*> clicked;
        const char16_t* answer;
    } rows[] = {
        {{u"BTN_LEFT"}, kAnswerLeft},
        {{u"BTN_LEFT", u"BTN_RIGHT"}, kAnswerRight},
        {{u"BTN_RIGHT", u"BTN_CENTER"}, kAnswerCenter},
        {{u"BTN_LEFT", u"BTN_CENTER", u"BTN_RIGHT"}, kAnswerCenter},
    };
    for (const auto& row : rows) {
        clickedAt = -1;
        clickWhenShown(row.clicked);
        Counting parent;
        const Tolm::WString answer = popup->showThreeButtons(u"Sure?", u"L", u"C", u"R", &parent,
                                                             PopupModul::kFocusLeft, true, false, false, false);
        EXPECT_EQ(answer, row.answer);
        const int afterClick = MenusTest::passes - clickedAt;
        EXPECT_GE(afterClick, 35) << "350 ms of fading out";
        EXPECT_LE(afterClick, 37);
        EXPECT_EQ(parent.updates, 0);
    }
}

TEST_F(Popups, TwoButtonsFocusTheRightOneForAnyFocusButOne) {
    testing::internal::CaptureStdout();
    MenusTest::onPass = [this](int) {
        if (button(u"BTN_RIGHT")->isShown()) popup->finish(u"checked");
    };
    popup->showTwoButtons(u"Quit?", u"No", u"Yes", nullptr, 2, true, false, false, false);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("focus na 2 goscia\n"), std::string::npos);
    EXPECT_TRUE(button(u"BTN_RIGHT")->isFocused());
    EXPECT_FALSE(button(u"BTN_LEFT")->isFocused());
    EXPECT_TRUE(button(u"BTN_CENTER")->isHidden()) << "two buttons leave the centre one out";
    EXPECT_EQ(button(u"BTN_LEFT")->caption(), u"No");
    auto* info = dynamic_cast<guiLabel*>(popup->layout.element(u"LABEL_Info1"));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->text(), u"Quit?");
}

TEST_F(Popups, TheMainPlayerChangedFlagEndsThePopupAtOnce) {
    GameState::instance()->mainPlayerChanged = 1;
    const int before = MenusTest::passes;
    EXPECT_EQ(popup->showOneButton(u"Hello", u"Ok", nullptr, true, false, false, true), kResultMainPlayerChanged);
    EXPECT_LE(MenusTest::passes - before, 2);
    EXPECT_EQ(GameState::instance()->mainPlayerChanged, 1) << "left for the caller";
}

TEST_F(Popups, AnEndTestEndsAButtonlessPopupWithAnEmptyAnswer) {
    struct AfterTicks : PopupModul::Finisher {
        bool finished() override { return ++asked > 20; }
        int asked = 0;
    } test;
    EXPECT_EQ(popup->showUntil(u"Wait", &test, nullptr, false, false, true, false), u"");
    EXPECT_EQ(test.asked, 21);
    auto* info2 = dynamic_cast<guiLabel*>(popup->layout.element(u"LABEL_Info2"));
    ASSERT_NE(info2, nullptr);
    EXPECT_EQ(info2->text(), u"Wait") << "the message on the second label";
    EXPECT_TRUE(button(u"BTN_CENTER")->isHidden());
}

TEST_F(Popups, TheControllerBoxWaitsUntilTheMainPlayersPadIsBack) {
    GameState& game = *GameState::instance();
    game.players[1].active = 1;
    game.mainPlayerIndex = 1;
    int backAt = -1;
    MenusTest::onPass = [&](int pass) {
        if (pass == 400) {
            InputTest::queueConnect(0, Tolm::kDevicePad);
            backAt = pass;
        }
    };
    Counting parent;
    const int before = MenusTest::passes;
    EXPECT_EQ(NoWiiMoteModul::instance()->show(&parent, false, false, NoWiiMoteModul::kMainPlayerMissing), kResultDone);
    EXPECT_GE(MenusTest::passes, 400) << "held however long it takes";
    EXPECT_LE(MenusTest::passes - backAt, 4);
    EXPECT_GT(MenusTest::passes, before);
    EXPECT_EQ(parent.hintRefreshes, 1);
    EXPECT_EQ(parent.updates, 0);
}

}  // namespace

// The popups on real input: the mouse through SDL's events and player 1's pad on one of SDL's
// virtual pads, read by the game's own device code.
class PopupPresses : public Popups, public ControlsTest::PushedInput {
protected:
    static void SetUpTestSuite() { open(); }
    static void TearDownTestSuite() { close(); }
    void SetUp() override {
        Popups::SetUp();
        begin();
    }
    void TearDown() override {
        end();
        Popups::TearDown();
    }
    // Holds the main player's pointer on the button's middle.
    void pointAt(const char16_t* name) {
        const Tolm::Rect r = button(name)->originalStateImage(guiButton::kNormal).rect;
        PlayerControls::instance()->pointers[0] = {r.x + r.width / 2.0f, r.y + r.height / 2.0f};
    }
};

// A press answers the question it was made on, and nothing more: held on into the next
// question (a confirmation comes up where the answer was given), or held from before a
// question came up (the trigger held through a lost fight), it clicks nothing there until it
// is let go and pressed anew.
TEST_F(PopupPresses, APressHeldIntoAQuestionClicksNothingUntilPressedAnew) {
    enum Input { kMouse, kPadA, kPadTrigger };
    const struct {
        const char* name;
        Input input;
        bool heldFromTheFirstAnswer;  // else held before the question came up
    } rows[] = {
        {"mouse held from the answer into its confirmation", kMouse, true},
        {"mouse held from before the question", kMouse, false},
        // The pad's player becomes the main player from here on.
        {"pad A held from the answer into its confirmation", kPadA, true},
        {"pad trigger held from before the question", kPadTrigger, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.input != kMouse && pads_.empty()) padAsMainPlayer();
        const auto press = [&](bool down) {
            if (row.input == kMouse) {
                mouseButton(SDL_BUTTON_LEFT, down);
            } else if (row.input == kPadA) {
                padButton(pads_[0], SDL_CONTROLLER_BUTTON_A, down);
            } else {
                padAxis(pads_[0], SDL_CONTROLLER_AXIS_TRIGGERRIGHT, down ? 32767 : kTriggerRest);
            }
        };
        const auto hold = [&](const char16_t* target) {
            if (row.input == kMouse) pointAt(target);
        };
        if (row.heldFromTheFirstAnswer) {
            bool pressed = false;
            const int firstAt = MenusTest::passes;
            MenusTest::onPass = [&, firstAt](int pass) {
                hold(u"BTN_RIGHT");
                if (!pressed && button(u"BTN_RIGHT")->isShown()) {
                    press(true);
                    pressed = true;
                }
                if (pass == firstAt + 500) popup->finish(u"unanswered");
            };
            ASSERT_EQ(popup->showTwoButtons(u"Quit?", u"Restart", u"Quit", nullptr, PopupModul::kFocusRight, true,
                                            false, false, false),
                      kAnswerRight);
        } else {
            hold(u"BTN_RIGHT");
            press(true);
        }
        // Held for a second into the question, well past its fade-in, then pressed anew.
        const int shownAt = MenusTest::passes;
        const int letGoAt = shownAt + 100, pressedAgainAt = letGoAt + 5;
        MenusTest::onPass = [&](int pass) {
            hold(u"BTN_RIGHT");
            if (pass == letGoAt) press(false);
            if (pass == pressedAgainAt) press(true);
            if (pass == pressedAgainAt + 500) popup->finish(u"unanswered");
        };
        EXPECT_EQ(popup->showTwoButtons(u"Quit?", u"No", u"Yes", nullptr, PopupModul::kFocusRight, true, false,
                                        false, false),
                  kAnswerRight);
        EXPECT_GE(MenusTest::passes, pressedAgainAt + 35) << "answered by the new press, after its fade-out";
        press(false);
        pump();
        PlayerControls::instance()->poll();
        PlayerControls::instance()->poll();
    }
}
