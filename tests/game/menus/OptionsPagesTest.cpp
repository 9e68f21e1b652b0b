// The options pages: the audio page's bars, mutes and test sounds, the controller sets and
// device pages, the controls help, and the screen without a main player.
#include <filesystem>
#include <map>
#include <set>

#include "game/SampleTexts.h"
#include "game/menus/MouseLegendCheck.h"
#include "OptionsFixture.h"
#include "audio/manager/SoundCategory.h"
#include "game/profiles/ProfileFiles.h"
#include "game/shell/Localisation.h"
#include "game/shell/ScreenResults.h"

namespace {

using namespace OptionsTest;

// Adds nothing to OptionsFixture. A derived class gives its tests a suite name of their own, as
// TEST_F groups tests by fixture class.
class OptionsAudio : public OptionsFixture {};

TEST_F(OptionsAudio, SegmentTenReadsOneHundredPerCentAndQuickClicksPlayTheTestSoundOnce) {
    SoundManager& sound = *SoundManager::instance();
    std::string label10;
    SoundHandle first = 0, second = 0;
    bool playingBetween = false;
    // The callback runs once a tick with the tick number t. Clicks inside a page wait until 130
    // after the tab click at 0, because the panel moves a sixtieth a tick: about 60 ticks out and
    // 60 back in.
    const Tolm::WString r = run([&](int t) {
        clickButtonAt(t, 0, u"BTN_AUDIO");
        clickCanvasAt(t, 130, u"CANVAS_Master10");
        if (t == 140) {
            label10 = Tolm::narrow(label(u"LABEL_MasterVolume")->text());
            first = options->effectsTestHandle;
            playingBetween = sound.playingInstance(first);
        }
        // Follows the first segment click by only 12 ticks, so the test sound is still playing.
        // The level must change all the same, while the handle must not.
        clickCanvasAt(t, 142, u"CANVAS_Master4");
        if (t == 150) {
            second = options->effectsTestHandle;
            options->finish(u"ENOUGH");
        }
    });
    ASSERT_EQ(r, u"ENOUGH");
    EXPECT_EQ(label10, "100%");
    // Handles start at 0, so without this check two clicks that played nothing would pass the
    // equality test below.
    ASSERT_NE(first, 0) << "the first click plays the test sound";
    ASSERT_TRUE(playingBetween);
    EXPECT_EQ(second, first) << "not played again while it plays";
    EXPECT_EQ(options->working.masterVolume, 4) << "every click sets the level";
    EXPECT_FLOAT_EQ(sound.categoryVolume(kSoundEffect), 0.4f);
}

TEST_F(OptionsAudio, AMuteSilencesItsCategoryAtTheNextInputTickAndDrawsTheInActivSegments) {
    SoundManager& sound = *SoundManager::instance();
    std::vector<float> volumes;
    float lit = -1.0f, greyed = -1.0f, litAbove = -1.0f;
    run([&](int t) {
        clickButtonAt(t, 0, u"BTN_AUDIO");
        clickButtonAt(t, 130, u"BTN_MUTEVOICE");
        // Samples from the tick of the click up to 139. The first sample is still the default
        // level 5, heard as 0.5, and the last one shows the mute applied.
        if (t >= 130 && t < 140) volumes.push_back(sound.categoryVolume(kSoundVoice));
        if (t == 140) {
            // With the level at 5, segment 3 is below it and segment 6 above it. Muting swaps
            // segment 3 from its normal canvas to the InActiv one, while segment 6 must stay
            // undrawn in its InActiv form too.
            lit = canvas(u"CANVAS_Voice3")->alphaMultiplier;
            greyed = canvas(u"CANVAS_Voice3InActiv")->alphaMultiplier;
            litAbove = canvas(u"CANVAS_Voice6InActiv")->alphaMultiplier;
            options->finish(u"ENOUGH");
        }
    });
    // front() and back() are undefined on an empty vector, so the test stops here if no sample was
    // taken.
    ASSERT_FALSE(volumes.empty());
    EXPECT_FLOAT_EQ(volumes.front(), 0.5f);
    EXPECT_FLOAT_EQ(volumes.back(), 0.0f);
    EXPECT_EQ(options->working.voiceMuted, 1);
    EXPECT_EQ(options->working.voiceVolume, 5) << "the level stays";
    EXPECT_EQ(lit, 0.0f);
    EXPECT_EQ(greyed, 1.0f);
    EXPECT_EQ(litAbove, 0.0f) << "above the level nothing is drawn";
}

TEST_F(OptionsAudio, SetDefaultUnmutesAndTheNextTickPlaysEveryCategoryAtHalf) {
    // A reference into player 0's own record, filled before run() so that the screen opens with
    // these values. Each differs from the defaults, so the results below can't be values that were
    // simply left alone.
    PlayerOptions& saved = GameState::instance()->players[0].profile.options;
    saved.masterVolume = 2;
    saved.musicVolume = 9;
    saved.voiceMuted = 1;
    SoundManager& sound = *SoundManager::instance();
    run([&](int t) {
        clickButtonAt(t, 0, u"BTN_AUDIO");
        // Shows that the saved mute reached the button before SetDefault is clicked. Otherwise the
        // unchecked state at the end would prove nothing.
        if (t == 125) {
            EXPECT_TRUE(button(u"BTN_MUTEVOICE")->isChecked());
        }
        clickButtonAt(t, 130, u"BTN_SETDEFAULT");
        if (t == 140) options->finish(u"ENOUGH");
    });
    for (int category : {kSoundEffect, kSoundMusic, kSoundVoice}) EXPECT_FLOAT_EQ(sound.categoryVolume(category), 0.5f);
    for (const char16_t* mute : {u"BTN_MUTEMASTER", u"BTN_MUTEVOICE", u"BTN_MUTEMUSIC"})
        EXPECT_FALSE(button(mute)->isChecked());
}

class OptionsControllers : public OptionsFixture {};

TEST_F(OptionsControllers, TheMouseAloneListsOneEntryAndHidesTheHelpButton) {
    // Alpha lies between 0 and 1, so -1 marks a value that was never read and fails both
    // comparisons.
    float mouseHelp = -1.0f, padHelp = -1.0f;
    run([&](int t) {
        if (t == 10) {
            mouseHelp = canvas(u"CANVAS_Myszka")->alphaMultiplier;
            padHelp = canvas(u"CANVAS_Padx")->alphaMultiplier;
            options->finish(u"ENOUGH");
        }
    });
    // Must be an ASSERT, because the next line indexes the first entry.
    ASSERT_EQ(options->controllerList.size(), 1u);
    EXPECT_EQ(options->controllerList[0].type, kControllerMouse);
    // Hidden and disabled are separate states of a button, so both are checked.
    EXPECT_TRUE(button(u"BTN_ControlsHelp")->isHidden());
    EXPECT_TRUE(button(u"BTN_ControlsHelp")->disabled);
    EXPECT_EQ(mouseHelp, 1.0f);
    EXPECT_EQ(padHelp, 0.0f);
    EXPECT_EQ(label(u"LABEL_CtrlHelpText")->text(), sampleText(u"PC_Mouse"));
}

// The mouse and keyboard's help is the loading screen's legend: one row to each key or button
// in the picture and its name right of it, every name aligned alike, no two rows overlapping,
// all inside the page's panel.
TEST_F(OptionsControllers, TheMouseHelpHasOneRowToEachKeyOrButtonInsideThePanel) {
    run([&](int t) {
        if (t == 10) options->finish(u"ENOUGH");
    });
    const guiCanvas* picture = canvas(u"CANVAS_Myszka");
    const guiCanvas* panel = canvas(u"CANVAS_Stats");
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(panel, nullptr);
    // Edges that touch count as inside. The panel is dereferenced only when the lambda is called,
    // which is after the null checks above.
    const auto inside = [&](const Tolm::Rect& r) {
        const Tolm::Rect& p = panel->rect();
        return r.x >= p.x && r.y >= p.y && r.x + r.width <= p.x + p.width && r.y + r.height <= p.y + p.height;
    };
    EXPECT_TRUE(inside(picture->rect()));
    // The shared check gets a way to look up labels by name, the picture's rectangle to compare
    // rows against, and a test that each shown label must pass.
    MenusTest::expectOneRowToEachKeyOrButton([&](const char16_t* name) { return label(name); }, picture->rect(),
                                      [&](const guiLabel& shown) { return inside(shown.rect()); });
}

TEST_F(OptionsControllers, TwoPadsAddOnePadEntryWhoseHelpCyclesAndFallsBackWhenThePadsLeave) {
    plugPad(0);
    plugPad(1);
    std::vector<int> helpTypes;
    size_t listWithPads = 0;
    bool buttonShown = false;
    run([&](int t) {
        // Two pads still make a list of two: the mouse and one entry for pads of any number. Read
        // at tick 0, before the first click changes the help.
        if (t == 0) {
            listWithPads = options->controllerList.size();
            buttonShown = button(u"BTN_ControlsHelp")->isShown();
        }
        clickButtonAt(t, 0, u"BTN_ControlsHelp");
        if (t == 10) helpTypes.push_back(options->shownHelpType);
        clickButtonAt(t, 10, u"BTN_ControlsHelp");
        if (t == 20) helpTypes.push_back(options->shownHelpType);
        // The third click brings the pad help back before the pads are pulled. Had the mouse help
        // been showing, the fall back to it could not be told from no change.
        clickButtonAt(t, 20, u"BTN_ControlsHelp");
        if (t == 30) {
            helpTypes.push_back(options->shownHelpType);
            unplug(0);
            unplug(1);
        }
        if (t == 40) {
            helpTypes.push_back(options->shownHelpType);
            options->finish(u"ENOUGH");
        }
    });
    EXPECT_EQ(listWithPads, 2u);
    EXPECT_TRUE(buttonShown);
    EXPECT_EQ(helpTypes, (std::vector<int>{kControllerPad, kControllerMouse, kControllerPad, kControllerMouse}));
    EXPECT_EQ(options->controllerList.size(), 1u);
    EXPECT_TRUE(button(u"BTN_ControlsHelp")->isHidden());
}

TEST_F(OptionsControllers, TheDevicePagesOfTheControllerSets) {
    plugPad(0);
    // Makes player 1 active so that pad 0 has a player to belong to. BTN_CTRLSET2 then opens that
    // player's page, and editedPlayer becomes 1.
    GameState::instance()->players[1].active = 1;
    struct Seen {
        int afterNoController = -1;
        int padPage = -1;
        std::vector<int> sensitivity;
        // The flag is 0 or 1, so 9 stands for not read yet, as -1 does for the pages.
        uint8_t vibrationAfterPad = 9, vibrationAfterMotion = 9;
        int afterUnplug = -1;
    } seen;
    run([&](int t) {
        clickButtonAt(t, 0, u"BTN_CONTROLS");
        clickButtonAt(t, 130, u"BTN_CTRLSET4");  // nobody's controller
        // Reads targetPage, not page: the target changes when a click is accepted, while page
        // follows only once the panel has slid out. At 282 ticks and the like, page itself shows
        // that the slide is over.
        if (t == 140) seen.afterNoController = options->targetPage;
        clickButtonAt(t, 140, u"BTN_CTRLSET2");
        if (t == 280) seen.padPage = options->page;
        clickButtonAt(t, 280, u"BTN_SENSIVITY");
        if (t == 290) seen.sensitivity.push_back(options->working.padSensitivity);
        clickButtonAt(t, 290, u"BTN_SENSIVITY");
        if (t == 300) seen.sensitivity.push_back(options->working.padSensitivity);
        // This press leaves the sensitivity at 0 and is not recorded. The 5 seen at 320 therefore
        // comes from BTN_SETDEFAULT, and the press at 320 takes it to 0 again.
        clickButtonAt(t, 300, u"BTN_SENSIVITY");
        clickButtonAt(t, 310, u"BTN_SETDEFAULT");
        if (t == 320) seen.sensitivity.push_back(options->working.padSensitivity);
        clickButtonAt(t, 320, u"BTN_SENSIVITY");
        if (t == 330) seen.sensitivity.push_back(options->working.padSensitivity);
        clickButtonAt(t, 330, u"BTN_VIBRATION");
        if (t == 340) {
            seen.vibrationAfterPad = options->working.vibration;
            // No device gives a motion controller: the test shows its page.
            options->page = options->targetPage = newOptions::kPageMotion;
        }
        // The flag starts at 1 and the pad page's button made it 0, so this press on the other
        // page gives 1. A separate flag for each page would not give that pair of values.
        clickButtonAt(t, 342, u"BTN_MOVEVIBRATION");
        if (t == 352) {
            seen.vibrationAfterMotion = options->working.vibration;
            // The pad's page has to be showing again before the pad is pulled at 360, since
            // leaving that page is what the last step checks.
            options->page = options->targetPage = newOptions::kPagePad;
        }
        if (t == 360) unplug(0);
        if (t == 370) seen.afterUnplug = options->targetPage;
        if (t == 380) options->finish(u"ENOUGH");
    });
    EXPECT_EQ(seen.afterNoController, newOptions::kPageControllerSets) << "a set without a controller does nothing";
    EXPECT_EQ(seen.padPage, newOptions::kPagePad);
    EXPECT_EQ(options->editedPlayer, 1);
    // Off, back on, off; SetDefault forgets the value to go back to, so the next press is off.
    EXPECT_EQ(seen.sensitivity, (std::vector<int>{0, 5, 5, 0}));
    EXPECT_EQ(seen.vibrationAfterPad, 0);
    EXPECT_EQ(seen.vibrationAfterMotion, 1) << "both pages flip the one flag";
    EXPECT_EQ(seen.afterUnplug, newOptions::kPageControllerSets);
    EXPECT_EQ(options->controlBlocks[1].vibration, 1) << "written back to the edited player on leaving";
}

// The pad of the player whose set was chosen goes while the panel slides over to its page:
// the panel comes back with the controller sets, not with a page for a pad that is gone.
TEST_F(OptionsControllers, APadThatGoesWhileItsPageSlidesInBringsBackTheSets) {
    plugPad(0);
    GameState::instance()->players[1].active = 1;
    int targetWhenPulled = -1, pageAfter = -1;
    run([&](int t) {
        clickButtonAt(t, 0, u"BTN_CONTROLS");
        clickButtonAt(t, 130, u"BTN_CTRLSET2");
        // Ten ticks after the click the panel has covered only a sixth of its way out, so the pad
        // goes while its page is the target but not yet shown.
        if (t == 140) {
            targetWhenPulled = options->targetPage;
            unplug(0);
        }
        // 200 ticks after the pad goes, which leaves room for a whole slide out and in, about 120
        // ticks, before the page is read.
        if (t == 340) {
            pageAfter = options->page;
            options->finish(u"ENOUGH");
        }
    });
    InputTest::drain();
    EXPECT_EQ(targetWhenPulled, newOptions::kPagePad) << "the pad's page was on its way";
    EXPECT_EQ(pageAfter, newOptions::kPageControllerSets);
}

// The sensitivity button's value to go back to is the edited player's own: switching off one
// pad player's sensitivity gives nothing to another player's button, and each gets its own
// value back.
TEST_F(OptionsControllers, EachPadPlayersSensitivityButtonGivesBackItsOwnValue) {
    plugPad(0);
    plugPad(1);
    GameState::instance()->players[1].active = 1;
    GameState::instance()->players[2].active = 1;
    std::vector<int> seen;
    // Records the working sensitivity at one chosen tick. Each call stands before the next click
    // in the callback, so it reads the result of the press before.
    const auto see = [&](int t, int at) {
        if (t == at) seen.push_back(options->working.padSensitivity);
    };
    const Tolm::WString r = run([&](int t) {
        clickButtonAt(t, 0, u"BTN_CONTROLS");
        clickButtonAt(t, 130, u"BTN_CTRLSET2");  // player 1
        // Gives player 1 a value other than the default 5, so that the two players' kept values
        // can be told apart.
        clickCanvasAt(t, 280, u"CANVAS_Sensivity3");
        clickButtonAt(t, 290, u"BTN_SENSIVITY");  // off, 3 kept for player 1
        see(t, 300);
        clickButtonAt(t, 300, u"BTN_CONTROLS");
        clickButtonAt(t, 430, u"BTN_CTRLSET3");  // player 2, at 5
        clickButtonAt(t, 580, u"BTN_SENSIVITY");
        see(t, 590);
        clickButtonAt(t, 590, u"BTN_SENSIVITY");
        see(t, 600);
        clickButtonAt(t, 600, u"BTN_CONTROLS");
        clickButtonAt(t, 730, u"BTN_CTRLSET2");  // player 1 again, off
        // Player 1 gets 3 back. With one kept value for all players, this press would give 5, the
        // value last kept when player 2 switched off at 580.
        clickButtonAt(t, 880, u"BTN_SENSIVITY");
        see(t, 890);
        // Leaves with OK instead of finish(), because the checks on the profiles below need the
        // edited values accepted.
        clickButtonAt(t, 890, u"BTN_OK");
    });
    unplug(0);
    unplug(1);
    InputTest::drain();
    ASSERT_EQ(r, kResultMainMenu);
    EXPECT_EQ(seen, (std::vector<int>{0, 0, 5, 3}));
    EXPECT_EQ(GameState::instance()->players[1].profile.options.padSensitivity, 3);
    EXPECT_EQ(GameState::instance()->players[2].profile.options.padSensitivity, 5);
}

class OptionsWithoutMainPlayer : public OptionsFixture {};

TEST_F(OptionsWithoutMainPlayer, OkAppliesTheVolumesEditsNoRecordAndSavesNothing) {
    GameState& state = *GameState::instance();
    // With a slot, player 0 has a file that could be written, so finding none at the end means
    // something.
    state.players[0].profile.slot = 0;  // signed in, but nobody leads once the screen runs
    // A copy, not a reference: it must keep the old values to compare with once the screen has
    // closed.
    const PlayerOptions before = state.defaultPlayer.profile.options;
    const Tolm::WString r = run([&](int t) {
        if (t != 0) return;
        // The main player is taken away at tick 0, with the screen already open. The working
        // options are changed after that, so OK has edits that belong to nobody: level 8, heard as
        // 0.8, and subtitles on.
        state.setMainPlayer(-1);
        options->working.masterVolume = 8;
        options->working.subtitles = 1;
        // Nobody drives the GUI: the click is set where the screen reads it.
        button(u"BTN_OK")->clicked = true;
    });
    ASSERT_EQ(r, kResultMainMenu);
    EXPECT_FLOAT_EQ(SoundManager::instance()->categoryVolume(kSoundEffect), 0.8f) << "the volumes apply";
    EXPECT_EQ(state.defaultPlayer.profile.options, before) << "the default record is never edited";
    EXPECT_EQ(state.players[0].profile.options, PlayerOptions{});
    std::string folder;
    // Fails only if there is a profile folder and it holds slot 0's file. Having no folder at all
    // also counts as nothing saved.
    EXPECT_FALSE(profileFolder(folder) && std::filesystem::exists(folder + "/00.prof")) << "nothing saved";
}

TEST_F(OptionsWithoutMainPlayer, TheLanguageLabelShowsNothingForAnIndexWithoutAName) {
    // A null key marks an index that has no name: 5 just above the last named row, -1 below the
    // range and 1000 far beyond it. The label must then be empty.
    const struct {
        int index;
        const char16_t* key;
    } rows[] = {{0, u"English"}, {2, u"French"}, {4, u"Spanish"}, {5, nullptr}, {-1, nullptr}, {1000, nullptr}};
    for (const auto& row : rows) {
        GameState::instance()->players[0].profile.options.language = row.index;
        // Starts as a text no row expects, so a label that was never read is not mistaken for an
        // empty one.
        Tolm::WString shown = u"unset";
        run([&](int t) {
            if (t == 1) {
                shown = label(u"LABEL_LanguageText")->text();
                options->finish(u"ENOUGH");
            }
        });
        EXPECT_EQ(shown, row.key != nullptr ? sampleText(row.key) : Tolm::WString()) << row.index;
    }
}

}  // namespace
