// The options screen worked with a pad (player 1, the main player, in focus mode).
#include "OptionsFixture.h"
#include "audio/manager/SoundCategory.h"
#include "game/shell/ScreenResults.h"
#include "game/state/NoWiiMoteModul.h"

namespace {

using namespace OptionsTest;

class OptionsPad : public OptionsFixture {
protected:
    void SetUp() override {
        OptionsFixture::SetUp();
        padMainPlayer();
    }
    void TearDown() override {
        for (int code : {kPadLeft, kPadRight, kPadUp, kPadDown, kPadSelect, kPadStepDown, kPadStepUp})
            padButton(0, code, false);
        InputTest::drain();
        OptionsFixture::TearDown();
    }
    // Holds the pad button from pass `from` (since ready) until `to`.
    static void hold(int t, int code, int from, int to) {
        if (t == from) padButton(0, code, true);
        if (t == to) padButton(0, code, false);
    }
    // Moves the tab row's focus straight onto the tab, as a move there would.
    void focusTab(int tab) const {
        options->focusedTab = static_cast<int16_t>(tab);
        options->tabMoved = 1;
    }
};

TEST_F(OptionsPad, AHeldDirectionMovesAtOnceThenAfter300AndEvery100MsAndNeverBothWays) {
    std::vector<std::pair<int, int>> moves;  // (pass, tab)
    int lastTab = -1;
    run([&](int t) {
        if (t < 0) return;
        hold(t, kPadUp, 0, 60);
        // Down and up together from the top: down wins every move.
        hold(t, kPadDown, 100, 170);
        hold(t, kPadUp, 100, 170);
        if (options->focusedTab != lastTab) {
            if (lastTab >= 0) moves.emplace_back(t, options->focusedTab);
            lastTab = options->focusedTab;
        }
        if (t == 200) options->finish(u"ENOUGH");
    });
    ASSERT_EQ(moves.size(), 6u);
    EXPECT_EQ(moves[0].second, 2);
    EXPECT_EQ(moves[1].second, 1);
    EXPECT_EQ(moves[2].second, 0);
    EXPECT_EQ(moves[1].first - moves[0].first, 29) << "the first repeat after 300 ms";
    EXPECT_EQ(moves[2].first - moves[1].first, 10) << "then every 100 ms";
    EXPECT_EQ(moves[3].second, 1);
    EXPECT_EQ(moves[4].second, 2);
    EXPECT_EQ(moves[5].second, 3);
    EXPECT_EQ(moves[4].first - moves[3].first, 29);
    EXPECT_EQ(moves[5].first - moves[4].first, 10);
    EXPECT_EQ(options->targetPage, newOptions::kPageControlsHelp) << "each move turned the page";
}

TEST_F(OptionsPad, RightEntersOnlyTheTabWhosePageIsTheTarget) {
    uint8_t insideBefore = 9, insideAfter = 9;
    bool avatarFocused = false;
    run([&](int t) {
        if (t == 0) options->focusedTab = 0;  // on Display, while Controls Help is the target
        hold(t, kPadRight, 2, 8);
        if (t == 10) {
            insideBefore = options->insidePage[0];
            focusTab(0);
        }
        hold(t, kPadRight, 12, 18);
        if (t == 20) {
            insideAfter = options->insidePage[0];
            avatarFocused = button(u"BTN_AVATAR")->isFocused();
            options->finish(u"ENOUGH");
        }
    });
    EXPECT_EQ(insideBefore, 0);
    EXPECT_EQ(insideAfter, 1);
    EXPECT_TRUE(avatarFocused) << "row 0 of the display page";
}

TEST_F(OptionsPad, SelectTogglesAMuteAtMostOncePer100Ms) {
    std::vector<int> toggles;
    bool wasChecked = false;
    run([&](int t) {
        if (t == 0) focusTab(1);
        hold(t, kPadRight, 2, 6);
        // A fresh press of select every 40 ms.
        if (t >= 10 && t < 90 && (t - 10) % 4 == 0) padButton(0, kPadSelect, true);
        if (t >= 10 && t < 90 && (t - 10) % 4 == 2) padButton(0, kPadSelect, false);
        const bool checked = button(u"BTN_MUTEMASTER")->isChecked();
        if (checked != wasChecked) toggles.push_back(t);
        wasChecked = checked;
        if (t == 100) options->finish(u"ENOUGH");
    });
    ASSERT_GE(toggles.size(), 3u);
    EXPECT_LE(toggles.size(), 8u);
    for (size_t i = 1; i < toggles.size(); ++i) EXPECT_GE(toggles[i] - toggles[i - 1], 10) << i;
}

// The pad player works the page; the mouse's pointer, resting where it was left, is no pointer
// of theirs: select on a row toggles that row's mute and sets no level under the mouse.
TEST_F(OptionsPad, SelectSetsNoLevelUnderTheRestingMousePointer) {
    int masterSeen = -1, musicMutedSeen = -1;
    run([&](int t) {
        if (t == 0) focusTab(1);
        hold(t, kPadRight, 2, 6);
        hold(t, kPadDown, 10, 12);
        hold(t, kPadDown, 16, 18);  // the music row
        if (t == 150) pointAt(canvas(u"CANVAS_Master3")->rect());
        hold(t, kPadSelect, 152, 156);
        if (t == 170) {
            masterSeen = options->working.masterVolume;
            musicMutedSeen = options->working.musicMuted;
            options->finish(u"ENOUGH");
        }
    });
    EXPECT_EQ(musicMutedSeen, 1);
    EXPECT_EQ(masterSeen, 5);
}

TEST_F(OptionsPad, StepsOnTheAudioRows) {
    SoundManager& sound = *SoundManager::instance();
    struct {
        int masterAfterMutedStep = -1;
        SoundHandle testAfterMutedStep = 0;
        int musicAfterHeldStep = -1;
        int musicAfterSecondPress = -1;
    } seen;
    run([&](int t) {
        if (t == 0) focusTab(1);
        hold(t, kPadRight, 2, 6);
        // Row 0: mute, then a step up leaves the level but plays the test sound.
        hold(t, kPadSelect, 10, 14);
        hold(t, kPadStepUp, 20, 24);
        if (t == 30) {
            seen.masterAfterMutedStep = options->working.masterVolume;
            seen.testAfterMutedStep = options->effectsTestHandle;
        }
        // Row 2: held for 600 ms, one step; the next press another.
        hold(t, kPadDown, 32, 34);
        hold(t, kPadDown, 38, 40);
        hold(t, kPadStepUp, 50, 110);
        if (t == 115) seen.musicAfterHeldStep = options->working.musicVolume;
        hold(t, kPadStepUp, 120, 124);
        if (t == 130) {
            seen.musicAfterSecondPress = options->working.musicVolume;
            options->finish(u"ENOUGH");
        }
    });
    EXPECT_EQ(options->working.masterMuted, 1);
    EXPECT_EQ(seen.masterAfterMutedStep, 5) << "a muted row keeps its level";
    EXPECT_NE(seen.testAfterMutedStep, 0);
    EXPECT_TRUE(sound.playingInstance(seen.testAfterMutedStep)) << "and still plays the test sound";
    EXPECT_EQ(seen.musicAfterHeldStep, 6) << "a held step counts once";
    EXPECT_EQ(seen.musicAfterSecondPress, 7);
}

TEST_F(OptionsPad, IntoAPlayersPadPageAndItsSensitivityAppliedAtOnce) {
    PlayerControls& controls = *PlayerControls::instance();
    float speedBefore = 0.0f;
    int pageSeen = -1, pageAfterLeft = -1, rowAfterLeft = -1;
    bool setFocused = false;
    run([&](int t) {
        if (t == 0) focusTab(2);
        hold(t, kPadRight, 2, 6);
        hold(t, kPadDown, 10, 12);  // player 1's set
        hold(t, kPadSelect, 130, 134);  // once the sets are shown
        hold(t, kPadDown, 280, 282);
        hold(t, kPadDown, 286, 288);  // BTN_SENSIVITY
        if (t == 290) {
            pageSeen = options->page;
            speedBefore = controls.padSpeedX[1];
        }
        hold(t, kPadStepUp, 292, 296);
        hold(t, kPadLeft, 300, 304);  // back to the sets, on the set that was chosen
        if (t == 440) {
            pageAfterLeft = options->page;
            rowAfterLeft = optionsFocusedRow;
            setFocused = button(u"BTN_CTRLSET2")->isFocused();
            options->finish(u"ENOUGH");
        }
    });
    EXPECT_EQ(pageAfterLeft, newOptions::kPageControllerSets);
    EXPECT_EQ(rowAfterLeft, 1);
    EXPECT_TRUE(setFocused);
    EXPECT_EQ(pageSeen, newOptions::kPagePad);
    EXPECT_EQ(options->editedPlayer, 1);
    EXPECT_EQ(options->working.padSensitivity, 6);
    EXPECT_NE(controls.padSpeedX[1], speedBefore) << "applied to the edited player at once";
}

}  // namespace

namespace {

// The main player's pad drops out after the player set its own sensitivity and went back to
// the controller sets; plugged in again, the screen goes on, and OK keeps the value set.
TEST_F(OptionsPad, TheMainPlayersOwnSettingOutlastsItsPadDroppingOutAndComingBack) {
    loadScreen(*NoWiiMoteModul::instance());
    PlayerControls& controls = *PlayerControls::instance();
    bool waitedForThePad = false;
    onOtherScreen = [&](Modul* now, int) {
        if (now != NoWiiMoteModul::instance() || waitedForThePad) return;
        waitedForThePad = true;
        InputTest::queueConnect(0, Tolm::kDevicePad);
    };
    const Tolm::WString r = run([&](int t) {
        if (t == 0) focusTab(2);
        hold(t, kPadRight, 2, 6);
        hold(t, kPadDown, 10, 12);      // player 1's set: the main player's own
        hold(t, kPadSelect, 130, 134);  // once the sets are shown
        hold(t, kPadDown, 280, 282);
        hold(t, kPadDown, 286, 288);  // BTN_SENSIVITY
        hold(t, kPadStepUp, 292, 296);
        hold(t, kPadLeft, 300, 304);  // back to the sets
        if (t == 450) unplug(0);
        hold(t, kPadAccept, 600, 604);
    });
    onOtherScreen = nullptr;
    ASSERT_EQ(r, kResultMainMenu);
    EXPECT_TRUE(waitedForThePad);
    const PlayerOptions& kept = GameState::instance()->players[1].profile.options;
    EXPECT_EQ(kept.padSensitivity, 6);
    const float speed = controls.padSpeedX[1];
    controls.setPadSensitivity(1, 6);
    EXPECT_FLOAT_EQ(speed, controls.padSpeedX[1]) << "the value kept is the one in force";
}

}  // namespace
