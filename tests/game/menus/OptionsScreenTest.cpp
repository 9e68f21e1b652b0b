// The options screen as a whole: how it opens, the commands and the frame that holds some of
// them back, what OK saves and Cancel restores, the quit prompt inside a level, the page slide.
#include <filesystem>

#include "OptionsFixture.h"
#include "audio/manager/SoundCategory.h"
#include "game/profiles/ProfileFiles.h"

namespace {

using OptionsTest::OptionsFixture;
using namespace OptionsTest;

// The popup of the quit prompt, answering from the test.
class AnsweringPopup : public PopupModul {
public:
    Tolm::WString run(Modul*, bool, bool) override {
        ++asked;
        question = message;
        return answer;
    }
    Tolm::WString answer;
    Tolm::WString question;
    int asked = 0;
};

class OptionsScreen : public OptionsFixture {};

TEST_F(OptionsScreen, OpensOnControlsHelpWithItsTabCheckedWhicheverPageWasShownLast) {
    std::vector<int> pages;
    Tolm::WString r = run([&](int t) {
        clickButtonAt(t, 0, u"BTN_AUDIO");
        if (t == 200) {
            pages.push_back(options->page);
            options->finish(u"ENOUGH");
        }
    });
    ASSERT_EQ(r, u"ENOUGH");
    ASSERT_EQ(pages, std::vector<int>{newOptions::kPageAudio});

    bool checkedAtOnce = false;
    r = run([&](int t) {
        if (t == -1 && options->page == newOptions::kPageControlsHelp) checkedAtOnce = button(u"BTN_CONTROLSHELP")->isChecked();
        if (t == 0) options->finish(u"ENOUGH");
    });
    EXPECT_TRUE(checkedAtOnce);
    EXPECT_EQ(options->page, newOptions::kPageControlsHelp);
    for (const char16_t* tab : {u"BTN_DISPLAY", u"BTN_AUDIO", u"BTN_CONTROLS"}) EXPECT_FALSE(button(tab)->isChecked());
    EXPECT_TRUE(button(u"BTN_CONTROLSHELP")->isChecked());
    EXPECT_TRUE(button(u"BTN_BackToMenu")->isHidden()) << "not offered from the main menu";
}

TEST_F(OptionsScreen, SetDefaultIsDisabledAndHiddenOnTheSetsAndHelpPages) {
    const struct {
        const char16_t* tab;
        int page;
        bool offered;
    } rows[] = {{u"BTN_DISPLAY", 0, true}, {u"BTN_AUDIO", 1, true}, {u"BTN_CONTROLS", 2, false}, {u"BTN_CONTROLSHELP", 3, false}};
    for (const auto& row : rows) {
        int pageSeen = -1;
        bool disabled = false, hidden = false, shown = false;
        run([&](int t) {
            if (row.page != 3) clickButtonAt(t, 0, row.tab);
            if (t == 200) {
                guiButton* setDefault = button(u"BTN_SETDEFAULT");
                pageSeen = options->page;
                disabled = setDefault->disabled;
                hidden = setDefault->isHidden();
                shown = setDefault->isShown();
                options->finish(u"ENOUGH");
            }
        });
        EXPECT_EQ(pageSeen, row.page);
        EXPECT_EQ(disabled, !row.offered) << row.page;
        EXPECT_EQ(hidden, !row.offered) << row.page;
        EXPECT_EQ(shown, row.offered) << row.page;
    }
}

// Restarts the shared frame's move, as a screen's start does.
void restartFrame() {
    for (FrameTarget& record : menuManagerModul::instance()->frameTargets) record.progress = 0.0f;
}

TEST_F(OptionsScreen, WhileTheFrameMovesOkCancelAndTheLeaveFlagWaitButTheOthersAct) {
    enum Input { kOkClick, kCancelClick, kLeaveFlag, kPadAccept8, kPadBack7, kSetDefaultPad2, kTabClick, kMenuInLevel };
    const struct {
        Input input;
        bool focus;
        bool inGame;
        bool waits;
    } rows[] = {
        {kOkClick, false, false, true},         {kCancelClick, false, false, true},  {kLeaveFlag, false, false, true},
        {kPadAccept8, true, false, true},       {kPadBack7, true, false, true},      {kSetDefaultPad2, true, false, false},
        {kTabClick, false, false, false},       {kMenuInLevel, true, true, false},   {kMenuInLevel, false, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.input));
        if (row.focus) padMainPlayer();
        int actedAt = -1, frameStoppedAt = -1, lastT = -1;
        int startedAt = 0;
        const Tolm::WString r = run(
            [&](int t) {
                if (t < 0) return;
                lastT = t;
                // To the display page, which offers SetDefault: a click, or up held over three tabs.
                if (!row.focus) clickButtonAt(t, 0, u"BTN_DISPLAY");
                if (row.focus && t == 0) padButton(0, kPadUp, true);
                if (row.focus && t == 45) padButton(0, kPadUp, false);
                if (t == 1) options->working.masterVolume = 3;
                if (t == 120) restartFrame();
                if (t == 122) {
                    startedAt = t;
                    switch (row.input) {
                    case kOkClick: pointAtButton(u"BTN_OK"); MenusTest::pressSelect(true); break;
                    case kCancelClick: pointAtButton(u"BTN_CANCEL"); MenusTest::pressSelect(true); break;
                    case kLeaveFlag: GameState::instance()->mainPlayerChanged = 1; break;
                    case kPadAccept8: padButton(0, kPadAccept, true); break;
                    case kPadBack7: padButton(0, kPadBack, true); break;
                    case kSetDefaultPad2: padButton(0, kPadDefault, true); break;
                    case kTabClick: pointAtButton(u"BTN_AUDIO"); MenusTest::pressSelect(true); break;
                    case kMenuInLevel:
                        if (row.focus)
                            padButton(0, kPadMenu, true);
                        else
                            InputTest::queueKey(Tolm::VKey::kEscape, true);
                        break;
                    }
                }
                if (t == 126) {
                    MenusTest::pressSelect(false);
                    padButton(0, kPadAccept, false);
                    padButton(0, kPadBack, false);
                    padButton(0, kPadMenu, false);
                    padButton(0, kPadDefault, false);
                    InputTest::queueKey(Tolm::VKey::kEscape, false);
                }
                if (t > 121 && frameMoving == 0 && frameStoppedAt < 0) frameStoppedAt = t;
                const bool acted = !options->pendingResult.empty() || options->working.masterVolume == 5 ||
                                   options->targetPage == newOptions::kPageAudio;
                if (t > 122 && acted && actedAt < 0) actedAt = t;
                // The held inputs that wait act once the frame stops: repeat them then.
                if (row.waits && frameStoppedAt > 0 && t == frameStoppedAt + 2) {
                    if (row.input == kOkClick || row.input == kCancelClick) {
                        pointAtButton(row.input == kOkClick ? u"BTN_OK" : u"BTN_CANCEL");
                        MenusTest::pressSelect(true);
                    }
                    if (row.input == kPadAccept8) padButton(0, kPadAccept, true);
                    if (row.input == kPadBack7) padButton(0, kPadBack, true);
                }
                if (t == 400) options->finish(u"ENOUGH");
            },
            row.inGame);
        // A result outside a level ends the run in the tick that sets it.
        if (actedAt < 0 && r == u"MAINMENU") actedAt = lastT;
        MenusTest::pressSelect(false);
        padButton(0, kPadAccept, false);
        padButton(0, kPadBack, false);
        InputTest::drain();
        GameState::instance()->mainPlayerChanged = 0;
        ASSERT_GT(actedAt, 0) << "never acted; " << Tolm::narrow(r) << " stopped " << frameStoppedAt;
        if (row.waits) {
            EXPECT_GE(actedAt, frameStoppedAt) << "acted while the frame moved";
            EXPECT_NE(r, u"ENOUGH");
        } else {
            EXPECT_LT(actedAt, startedAt + 10) << "held back by the frame";
        }
        if (row.input == kMenuInLevel) {
            EXPECT_EQ(r, u"MAINMENU");
            // Focus mode accepts (the working volume reaches the profile), pointer mode cancels.
            EXPECT_EQ(GameState::instance()->mainPlayer().profile.options.masterVolume, row.focus ? 3 : 5);
        }
        GameState::instance()->players[1].active = 0;
        GameState::instance()->setMainPlayer(0);
        GameState::instance()->mainPlayer().profile.options.setDefaults();
    }
}

}  // namespace
