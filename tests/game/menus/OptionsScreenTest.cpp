// The options screen as a whole: how it opens, the commands and the frame that holds some of
// them back, what OK saves and Cancel restores, the quit prompt inside a level, the page slide.
#include <filesystem>

#include "OptionsFixture.h"
#include "app/Program.h"
#include "audio/manager/SoundCategory.h"
#include "game/SampleTexts.h"
#include "game/menus/LevelFades.h"
#include "game/menus/profile/SignInModul.h"
#include "game/profiles/ProfileFiles.h"
#include "game/shell/Localisation.h"
#include "game/shell/ScreenResults.h"
#include "game/state/PlayerSignIn.h"

namespace {

using OptionsTest::OptionsFixture;
using namespace OptionsTest;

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
        if (t == -1 && options->page == newOptions::kPageControlsHelp)
            checkedAtOnce = button(u"BTN_CONTROLSHELP")->isChecked();
        if (t == 0) options->finish(u"ENOUGH");
    });
    EXPECT_TRUE(checkedAtOnce);
    EXPECT_EQ(options->page, newOptions::kPageControlsHelp);
    for (const char16_t* tab : {u"BTN_DISPLAY", u"BTN_AUDIO", u"BTN_CONTROLS"}) EXPECT_FALSE(button(tab)->isChecked());
    EXPECT_TRUE(button(u"BTN_CONTROLSHELP")->isChecked());
    EXPECT_TRUE(button(u"BTN_BackToMenu")->isHidden()) << "not offered from the main menu";
}

// Outside a level the hidden BackToMenu sits among the sliding command buttons: a click where
// it would be asks nothing and leaves the screen running.
TEST_F(OptionsScreen, TheHiddenBackToMenuAnswersNoClickFromTheMainMenu) {
    bool popupSeen = false;
    bool runningAfterClicks = false;
    onOtherScreen = [&](Modul* now, int) {
        if (now == PopupModulInstance::instance()) {
            popupSeen = true;
            now->finish(kAnswerRight);
        }
    };
    const Tolm::WString r = run([&](int t) {
        for (int at : {0, 60, 200}) clickButtonAt(t, at, u"BTN_BackToMenu");
        if (t == 300) {
            runningAfterClicks = options->pendingResult.empty() && !options->finished;
            options->finish(u"ENOUGH");
        }
    });
    onOtherScreen = nullptr;
    EXPECT_EQ(r, u"ENOUGH");
    EXPECT_FALSE(popupSeen) << "no quit prompt from the main menu";
    EXPECT_TRUE(runningAfterClicks);
}

TEST_F(OptionsScreen, SetDefaultIsDisabledAndHiddenOnTheSetsAndHelpPages) {
    const struct {
        const char16_t* tab;
        int page;
        bool offered;
    } rows[] = {{u"BTN_DISPLAY", 0, true},
                {u"BTN_AUDIO", 1, true},
                {u"BTN_CONTROLS", 2, false},
                {u"BTN_CONTROLSHELP", 3, false}};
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
    enum Input { kOkClick, kCancelClick, kLeaveFlag, kPadAccept8, kPadBack7, kSetDefaultPad2, kTabClick };
    const struct {
        Input input;
        bool focus;
        bool waits;
    } rows[] = {
        {kOkClick, false, true},  {kCancelClick, false, true},    {kLeaveFlag, false, true}, {kPadAccept8, true, true},
        {kPadBack7, true, true},  {kSetDefaultPad2, true, false}, {kTabClick, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.input));
        if (row.focus) padMainPlayer();
        int actedAt = -1, frameStoppedAt = -1, lastT = -1;
        int startedAt = 0;
        const Tolm::WString r = run([&](int t) {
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
                }
            }
            if (t == 126) {
                MenusTest::pressSelect(false);
                padButton(0, kPadAccept, false);
                padButton(0, kPadBack, false);
                padButton(0, kPadDefault, false);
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
        });
        // A result outside a level ends the run in the tick that sets it.
        if (actedAt < 0 && r == kResultMainMenu) actedAt = lastT;
        MenusTest::pressSelect(false);
        padButton(0, kPadAccept, false);
        padButton(0, kPadBack, false);
        InputTest::drain();
        GameState::instance()->mainPlayerChanged = 0;
        ASSERT_GT(actedAt, 0) << "never acted; " << Tolm::narrow(r) << " stopped " << frameStoppedAt;
        if (row.waits) {
            // The frame restarted at 120 moves for 80 ticks.
            EXPECT_GE(actedAt, 120 + 79) << "acted while the frame moved";
            EXPECT_NE(r, u"ENOUGH");
        } else {
            EXPECT_LT(actedAt, startedAt + 10) << "held back by the frame";
        }
        GameState::instance()->players[1].active = 0;
        GameState::instance()->setMainPlayer(0);
        GameState::instance()->mainPlayer().profile.options.setDefaults();
    }
}

}  // namespace

namespace {

// Signs the player in on the profile slot (-1: a guest).
void signIn(int player, int slot) {
    PlayerInfo& info = GameState::instance()->players[player];
    info.active = 1;
    info.profile.slot = slot;
    info.profile.name = u"P" + Tolm::widen(std::to_string(player));
}

bool profileWritten(int slot) {
    std::string folder;
    if (!profileFolder(folder)) return false;
    char name[16];
    std::snprintf(name, sizeof name, "%02d.prof", slot);
    return std::filesystem::exists(folder + "/" + name);
}

TEST_F(OptionsScreen, OkWritesTheProfilesOfTheSignedInPlayersAndNoOther) {
    plugPad(0);
    signIn(0, 0);
    signIn(1, 1);
    signIn(2, -1);  // a guest: never written
    GameState::instance()->players[3].profile.slot = 3;  // not playing
    const Tolm::WString r = run([&](int t) {
        clickButtonAt(t, 0, u"BTN_DISPLAY");
        clickButtonAt(t, 130, u"BTN_SUBTITLES");
        clickButtonAt(t, 140, u"BTN_CONTROLS");
        clickButtonAt(t, 270, u"BTN_CTRLSET2");  // player 1's pad
        clickCanvasAt(t, 420, u"CANVAS_Sensivity2");
        clickButtonAt(t, 440, u"BTN_OK");
    });
    ASSERT_EQ(r, kResultMainMenu);
    const GameState& state = *GameState::instance();
    EXPECT_TRUE(profileWritten(0));
    EXPECT_TRUE(profileWritten(1));
    EXPECT_FALSE(profileWritten(2));
    EXPECT_FALSE(profileWritten(3));
    EXPECT_EQ(state.players[0].profile.options.subtitles, 1) << "the working options reach the main player";
    EXPECT_EQ(state.players[1].profile.options.padSensitivity, 2) << "player 1's control block reaches player 1";
    EXPECT_EQ(state.players[0].profile.options.padSensitivity, 5) << "the main player keeps its own control block";
    EXPECT_EQ(state.players[1].profile.options.subtitles, 0);
}

// Binds the player to a saved profile, as the sign-in screen does when that profile is chosen.
class ChosenProfile : public PlayerSignIn {
public:
    explicit ChosenProfile(int slot) : slot_(slot) {}
    Tolm::WString signIn(int player, int& slot, Modul*) override {
        PlayerProfile& profile = GameState::instance()->players[player].profile;
        profile.assignSlot(slot_);
        (void)profile.load();
        clearSavedSlots();  // the test's common layout has no save icon to show
        slot = slot_;
        return kResultDone;
    }
    void releaseProfileSlot(int) override {}

private:
    int slot_;
};

// A pad plugged in while the screen is open signs its player in on a saved profile. OK then
// keeps that profile's control options and writes them back, not the blank record the
// screen began with.
TEST_F(OptionsScreen, APlayerWhoJoinsWhileItIsOpenKeepsTheControlsOfTheProfile) {
    ASSERT_EQ(createProfile(u"PAD"), 0);
    {
        PlayerInfo saved;
        saved.profile.assignSlot(0);
        ASSERT_TRUE(saved.profile.load());
        saved.profile.options.padSensitivity = 9;
        saved.profile.options.vibration = 0;
        saved.profile.options.mouseSensitivity = 2;
        saved.profile.save();
    }
    ChosenProfile chooser(0);
    setPlayerSignIn(&chooser);
    signIn(0, -1);
    const Tolm::WString r = run([&](int t) {
        if (t == 0) InputTest::queueConnect(0, Tolm::kDevicePad);
        clickButtonAt(t, 60, u"BTN_OK");
    });
    setPlayerSignIn(SignInModul::instance());
    unplug(0);
    InputTest::drain();
    ASSERT_EQ(r, kResultMainMenu);
    const PlayerInfo& joined = GameState::instance()->players[1];
    ASSERT_EQ(joined.active, 1) << "the pad signed its player in";
    EXPECT_EQ(joined.profile.options.padSensitivity, 9);
    EXPECT_EQ(joined.profile.options.vibration, 0);
    EXPECT_EQ(joined.profile.options.mouseSensitivity, 2);
    PlayerInfo reread;
    reread.profile.assignSlot(0);
    ASSERT_TRUE(reread.profile.load());
    EXPECT_EQ(reread.profile.options.padSensitivity, 9) << "the file keeps them too";
    EXPECT_EQ(reread.profile.options.vibration, 0);
}

// The vertical move of player 1's pointer in one update with the pad's stick pushed up.
float verticalMoveWithStickUp() {
    constexpr int kStickLeft = 29;
    PlayerControls& controls = *PlayerControls::instance();
    InputTest::queueDevice(0, kStickLeft, {0.0f, -1.0f});
    InputTest::drain();
    const Tolm::Vec2 middle{(controls.boundLeft + controls.boundRight) * 0.5f,
                            (controls.boundTop + controls.boundBottom) * 0.5f};
    controls.pointers[1] = middle;
    resetStickAcceleration();
    controls.updatePointers();
    InputTest::queueDevice(0, kStickLeft, {0.0f, 0.0f});
    InputTest::drain();
    return controls.pointers[1].y - middle.y;
}

// A pad player inverts the axis and accepts: the next sign-in to that profile, after another
// profile held the player meanwhile and the profile list was read afresh as at a start, moves
// the pointer the other way than the plain profile does.
TEST_F(OptionsScreen, InvertAxisAcceptedWithOkIsKeptForTheProfilesNextSignIn) {
    ASSERT_EQ(createProfile(u"INV"), 0);
    ASSERT_EQ(createProfile(u"PLAIN"), 1);
    plugPad(0);
    signIn(0, -1);
    ChosenProfile inverted(0), plain(1);
    GameState& state = *GameState::instance();
    setPlayerSignIn(&plain);
    state.signInPlayer(nullptr, 1);  // the plain profile's first sign-in writes it whole
    setPlayerSignIn(&inverted);
    state.signInPlayer(nullptr, 1);
    ASSERT_EQ(state.players[1].profile.slot, 0);
    ASSERT_EQ(state.players[1].profile.options.invertAxis, 0);
    const Tolm::WString r = run([&](int t) {
        clickButtonAt(t, 0, u"BTN_CONTROLS");
        clickButtonAt(t, 130, u"BTN_CTRLSET2");  // player 1's pad
        clickButtonAt(t, 280, u"BTN_INVERTAXIS");
        clickButtonAt(t, 300, u"BTN_OK");
    });
    ASSERT_EQ(r, kResultMainMenu);
    ASSERT_EQ(state.players[1].profile.options.invertAxis, 1) << "the screen set the flag";

    setPlayerSignIn(&plain);
    state.signInPlayer(nullptr, 1);
    EXPECT_EQ(state.players[1].profile.options.invertAxis, 0) << "the plain profile's own flag, not the last one's";
    const float plainMove = verticalMoveWithStickUp();
    resetProfileList();
    setPlayerSignIn(&inverted);
    state.signInPlayer(nullptr, 1);
    const float invertedMove = verticalMoveWithStickUp();
    setPlayerSignIn(SignInModul::instance());
    unplug(0);
    InputTest::drain();
    EXPECT_EQ(state.players[1].profile.options.invertAxis, 1) << "read back from the file";
    EXPECT_NE(plainMove, 0.0f);
    EXPECT_EQ(invertedMove, -plainMove) << "the stick's vertical sense is inverted";
}

TEST_F(OptionsScreen, CancelRestoresTheVolumesAndSensitivitiesHeardMeanwhile) {
    signIn(0, -1);
    PlayerOptions& saved = GameState::instance()->players[0].profile.options;
    saved.masterVolume = 7;
    saved.mouseSensitivity = 8;
    GameState::instance()->applyOptions(saved);
    GameState::instance()->applyControlOptions(0);
    PlayerControls& controls = *PlayerControls::instance();
    const float savedSpeed = controls.mouseSpeed[0];
    SoundManager& sound = *SoundManager::instance();
    float previewVolume = -1.0f, previewSpeed = -1.0f;
    const Tolm::WString r = run([&](int t) {
        clickButtonAt(t, 0, u"BTN_AUDIO");
        clickCanvasAt(t, 130, u"CANVAS_Master3");
        clickButtonAt(t, 140, u"BTN_CONTROLS");
        clickButtonAt(t, 270, u"BTN_CTRLSET1");  // the mouse
        clickCanvasAt(t, 400, u"CANVAS_PCSensivity2");
        if (t == 410) {
            previewVolume = sound.categoryVolume(kSoundEffect);
            previewSpeed = controls.mouseSpeed[0];
        }
        clickButtonAt(t, 420, u"BTN_CANCEL");
    });
    ASSERT_EQ(r, kResultMainMenu);
    EXPECT_FLOAT_EQ(previewVolume, 0.3f) << "the segment was heard at once";
    EXPECT_NE(previewSpeed, savedSpeed) << "the bar applied the sensitivity at once";
    EXPECT_FLOAT_EQ(sound.categoryVolume(kSoundEffect), 0.7f);
    EXPECT_FLOAT_EQ(controls.mouseSpeed[0], savedSpeed);
    EXPECT_EQ(saved.masterVolume, 7);
    EXPECT_EQ(saved.mouseSensitivity, 8);
}

TEST_F(OptionsScreen, APageChangeSlidesOutSwitchesAtZeroAndSlidesIn) {
    std::vector<std::pair<float, int>> steps;
    run([&](int t) {
        clickButtonAt(t, 0, u"BTN_AUDIO");
        if (t >= 0) steps.emplace_back(options->panelPosition, options->page);
        if (t == 200) options->finish(u"ENOUGH");
    });
    size_t switched = 0;
    while (switched < steps.size() && steps[switched].second == newOptions::kPageControlsHelp) ++switched;
    ASSERT_LT(switched, steps.size());
    EXPECT_EQ(steps[switched].second, newOptions::kPageAudio);
    EXPECT_FLOAT_EQ(steps[switched].first, 0.0f) << "the page changes where the panel is out";
    for (size_t i = 1; i < switched; ++i) EXPECT_LE(steps[i].first, steps[i - 1].first) << "sliding out";
    EXPECT_GT(steps[switched - 1].first, 0.0f);
    for (size_t i = switched + 1; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].second, newOptions::kPageAudio);
        EXPECT_GE(steps[i].first, steps[i - 1].first) << "sliding in";
    }
    EXPECT_FLOAT_EQ(steps.back().first, 1.0f);
    EXPECT_GE(switched, 55u) << "one sixtieth a tick";
}

}  // namespace

namespace {

// The main player shows the main menu's statistics, then opens the options and accepts them:
// the options screen lowers the main menu's statistics and panel while drawing them, and back
// in the main menu the main menu lowers the options panel and page while drawing the page.
TEST_F(OptionsScreen, FromTheMainMenuAndBackEachScreenLowersTheOthersPanels) {
    MenuPanels& panels = menuPanels();
    int logos = 0, stripes = 0, shortStats = 0, optionsPages = 0;
    panels.drawLogoPanel = [&, draw = panels.drawLogoPanel] { ++logos, draw(); };
    panels.drawBlackStripe = [&, draw = panels.drawBlackStripe](float a) { ++stripes, draw(a); };
    panels.drawProfileShortStats = [&, draw = panels.drawProfileShortStats](float a) { ++shortStats, draw(a); };
    panels.drawOptionsPage = [&, draw = panels.drawOptionsPage] { ++optionsPages, draw(); };
    beforeOpening = [this](int pass) {
        if (mainMenu->statsPanelTarget == 0.0f) {
            MenusTest::aimAt(*buttonOf(mainMenu->layout, u"BTN_PROFILESTATS"));
            MenusTest::clickEveryEightPasses(pass);
            return false;
        }
        MenusTest::pressSelect(false);
        return mainMenu->statsPanelValue >= 1.0f;
    };
    std::vector<std::pair<float, float>> mainMenuPanels, optionsPanels;
    int logosWhileShown = -1, pagesWhenGone = -1, passesSinceGone = 0;
    const Tolm::WString r = run(
        [&](int t) {
            mainMenuPanels.emplace_back(mainMenu->statsPanelValue, mainMenu->panelVisibility);
            if (mainMenu->statsPanelValue > 0.0f || mainMenu->panelVisibility > 0.0f) logosWhileShown = logos;
            clickButtonAt(t, 0, u"BTN_OK");
        },
        [&] {
            optionsPanels.emplace_back(options->panelPosition, options->pageVisibility);
            if (optionsPanels.back() != std::pair<float, float>{0.0f, 0.0f}) return false;
            if (pagesWhenGone < 0) pagesWhenGone = optionsPages;
            return ++passesSinceGone == 10;
        });
    EXPECT_EQ(r, kResultMainMenu);
    EXPECT_EQ(mainMenu->runs, 2) << "OK leads back to the main menu";
    ASSERT_GT(mainMenuPanels.size(), 90u);
    EXPECT_EQ(mainMenuPanels[0], (std::pair<float, float>{1.0f, 1.0f})) << "the statistics were in";
    EXPECT_NEAR(mainMenuPanels[10].first, 1.0f - 10.0f / 60.0f, 1e-5f) << "a sixtieth a tick";
    EXPECT_NEAR(mainMenuPanels[10].second, 1.0f - 0.02f * 10, 1e-5f) << "lowered as soon as the statistics start";
    EXPECT_EQ(mainMenuPanels.back(), (std::pair<float, float>{0.0f, 0.0f}));
    EXPECT_GT(logosWhileShown, 0) << "the main menu's logo drawn while its panels show";
    EXPECT_LE(logos, logosWhileShown + 1) << "and not after";
    EXPECT_GT(stripes, 100);
    EXPECT_EQ(shortStats, stripes);

    // Back in the main menu: OK left the panel in and the page shown.
    ASSERT_GT(optionsPanels.size(), 60u);
    EXPECT_EQ(optionsPanels[0], (std::pair<float, float>{1.0f, 1.0f}));
    EXPECT_NEAR(optionsPanels[10].first, 1.0f - 10.0f / 60.0f, 1e-5f);
    EXPECT_NEAR(optionsPanels[10].second, 1.0f - 0.025f * 10, 1e-5f);
    EXPECT_GE(pagesWhenGone, 59) << "the options page drawn while it goes";
    EXPECT_EQ(optionsPages, pagesWhenGone) << "and not after";
}

}  // namespace

namespace {

class OptionsInLevel : public OptionsTest::OptionsInLevelFixture {};

// Button 5 pauses the level into the options; on the options screen it acts while the shared
// frame moves, accepting in focus mode and cancelling in pointer mode; the level resumes.
TEST_F(OptionsInLevel, ButtonFiveAcceptsInFocusModeAndCancelsInPointerModeWhileTheFrameMoves) {
    for (const bool focus : {false, true}) {
        SCOPED_TRACE(focus ? "focus mode" : "pointer mode");
        GameState& state = *GameState::instance();
        if (focus) padMainPlayer();
        int pressedAt = -1, actedAt = -1, ticksAtOpen = -1, ticksAtClose = -1;
        bool frameMovingAtPress = false;
        const auto pressMenu = [focus](bool down) {
            if (focus)
                padButton(0, kPadMenu, down);
            else
                InputTest::queueKey(Tolm::VKey::kEscape, down);
        };
        const Tolm::WString r = playAndPause([&](int t) {
            if (ticksAtOpen < 0) ticksAtOpen = level->ticks;
            ticksAtClose = level->ticks;
            if (t == 1) options->working.masterVolume = 3;
            if (t == 120) restartFrame();
            if (t == 122) {
                pressedAt = t;
                frameMovingAtPress = frameMoving != 0;
                pressMenu(true);
            }
            if (t == 126) pressMenu(false);
            if (t > 0 && actedAt < 0 && !options->pendingResult.empty()) actedAt = t;
        });
        EXPECT_EQ(r, u"LEVEL GOES ON") << "the level went on after the options";
        EXPECT_EQ(options->result, kResultMainMenu);
        EXPECT_TRUE(frameMovingAtPress);
        ASSERT_GT(actedAt, 0);
        EXPECT_LT(actedAt, pressedAt + 10) << "held back by the frame";
        EXPECT_EQ(ticksAtClose, ticksAtOpen) << "the level waits under the options";
        EXPECT_EQ(state.mainPlayer().profile.options.masterVolume, focus ? 3 : 5)
            << "focus mode accepts (the working volume reaches the profile), pointer mode cancels";
        state.players[1].active = 0;
        state.setMainPlayer(0);
        state.mainPlayer().profile.options.setDefaults();
    }
}

// BackToMenu asks "Quit?": "No" leaves the screen running and changes nothing (button 5 then
// cancels it); "Yes" stops every category at once, keeps the previewed volume, saves nothing,
// and the level ends with "END" after its fade. Nothing loaded the popup before, as in the
// level viewer, whose start loads none: the prompt must still be answerable.
TEST_F(OptionsInLevel, TheQuitPromptAnsweredNoChangesNothingAndYesEndsTheLevel) {
    SoundManager& sound = *SoundManager::instance();
    Tolm::Sound_Buffer* music = sound.getSound({"_fxTest.wav", kSoundMusic, 0, false});
    ASSERT_NE(music, nullptr);
    SoundHandle looped = 0;
    struct Showing {
        bool backToMenuShown = false;
        bool runningAfterNo = false;
        bool playingAfterNo = false;
        bool playingOnEnd = true;
        int endAt = -1;
    } seen[2];
    onPopup = [&](int pass) { answerPopup(pass, showing == 1 ? u"BTN_RIGHT" : u"BTN_LEFT"); };
    const Tolm::WString r = playAndPause(
        [&](int t) {
            Showing& now = seen[showing - 1];
            if (t == 0) {
                now.backToMenuShown = !button(u"BTN_BackToMenu")->isHidden();
                looped = sound.play(music, kSoundMusic, 1.0f, true, 1.0f);
            }
            clickButtonAt(t, 0, u"BTN_AUDIO");
            clickCanvasAt(t, 130, u"CANVAS_Master2");
            clickButtonAt(t, 140, u"BTN_BackToMenu");
            if (showing == 1 && t == 400) {
                now.runningAfterNo = options->pendingResult.empty() && !options->finished;
                now.playingAfterNo = sound.playingInstance(looped);
                InputTest::queueKey(Tolm::VKey::kEscape, true);
            }
            if (showing == 1 && t == 404) InputTest::queueKey(Tolm::VKey::kEscape, false);
            if (showing == 2 && now.endAt < 0 && options->pendingResult == kResultEnd) {
                now.endAt = t;
                now.playingOnEnd = sound.playingInstance(looped);
            }
        },
        2);
    EXPECT_EQ(r, kResultEnd);
    EXPECT_EQ(showing, 2);
    EXPECT_EQ(PopupModulInstance::instance()->message, sampleText(u"Quit?"));
    EXPECT_EQ(PopupModulInstance::instance()->leftCaption, sampleText(u"Yes"));
    for (const Showing& s : seen) EXPECT_TRUE(s.backToMenuShown) << "offered in a level";
    EXPECT_TRUE(seen[0].runningAfterNo);
    EXPECT_TRUE(seen[0].playingAfterNo) << "nothing stopped";
    ASSERT_GT(seen[1].endAt, 140);
    EXPECT_FALSE(seen[1].playingOnEnd) << "every category stopped";
    EXPECT_FLOAT_EQ(sound.categoryVolume(kSoundEffect), 0.2f) << "the previewed volume stays";
    EXPECT_EQ(GameState::instance()->mainPlayer().profile.options.masterVolume, 5) << "nothing saved";
    sound.releaseSound(music, kSoundMusic);
}

// A pad's quit button also reads as button 5, which accepts inside a level in focus mode: the
// quit prompt comes first, and "No" leaves the screen open with nothing accepted.
TEST_F(OptionsInLevel, APadsQuitAsksFirstAndNoLeavesTheScreenOpenWithNothingAccepted) {
    padMainPlayer();
    GameState& state = *GameState::instance();
    int popupFrom = -1;
    onPopup = [&](int pass) {
        if (popupFrom < 0) popupFrom = pass;
        const int p = pass - popupFrom;
        if (p == 4) padButton(0, kPadQuit, false);
        if (p == 150) padButton(0, kPadRight, true);
        if (p == 154) padButton(0, kPadRight, false);
        if (p == 170) padButton(0, kPadSelect, true);
        if (p == 174) padButton(0, kPadSelect, false);
    };
    bool openAfterNo = false;
    int masterAfterNo = -1, backAt = -1;
    const Tolm::WString r = playAndPause([&](int t) {
        if (t == 1) options->working.masterVolume = 3;
        if (t == 10) padButton(0, kPadQuit, true);
        // The first pass after the prompt closed.
        if (popupFrom >= 0 && backAt < 0) {
            openAfterNo = options->pendingResult.empty() && !options->finished;
            masterAfterNo = state.players[1].profile.options.masterVolume;
            backAt = t + 10;
        }
        if (backAt >= 0) {
            if (t == backAt) padButton(0, kPadBack, true);
            if (t == backAt + 4) padButton(0, kPadBack, false);
        }
    });
    EXPECT_EQ(r, u"LEVEL GOES ON");
    EXPECT_GE(popupFrom, 0) << "asked";
    EXPECT_TRUE(openAfterNo) << "No leaves the screen running";
    EXPECT_EQ(masterAfterNo, 5) << "nothing accepted";
    EXPECT_EQ(options->result, kResultMainMenu);
    EXPECT_EQ(state.players[1].profile.options.masterVolume, 5) << "Cancel gave nothing to the profile";
}

// The pad's quit held on while the quit prompt is answered "No" asked that prompt only: it
// stays closed until quit is pressed again.
TEST_F(OptionsInLevel, APadsQuitHeldThroughNoAsksOnlyOnce) {
    padMainPlayer();
    int prompts = 0, popupFrom = -1, backAt = -1;
    bool quitHeld = false;
    onPopup = [&](int pass) {
        if (popupFrom < 0) {
            popupFrom = pass;
            // A prompt asked again is answered as the first was, with quit let go.
            if (++prompts > 1 && quitHeld) padButton(0, kPadQuit, quitHeld = false);
        }
        const int p = pass - popupFrom;
        if (p == 150) padButton(0, kPadRight, true);
        if (p == 154) padButton(0, kPadRight, false);
        if (p == 170) padButton(0, kPadSelect, true);
        if (p == 174) padButton(0, kPadSelect, false);
    };
    const Tolm::WString r = playAndPause([&](int t) {
        if (t == 10) padButton(0, kPadQuit, quitHeld = true);
        // The first pass after a prompt closed.
        if (popupFrom >= 0) {
            popupFrom = -1;
            backAt = MenusTest::passes;
        }
        if (backAt < 0) return;
        const int since = MenusTest::passes - backAt;
        if (since >= 60 && quitHeld) padButton(0, kPadQuit, quitHeld = false);
        if (since == 70) padButton(0, kPadBack, true);
        if (since == 74) padButton(0, kPadBack, false);
    });
    EXPECT_EQ(r, u"LEVEL GOES ON");
    EXPECT_EQ(prompts, 1) << "quit held on from the answered prompt asks nothing";
    EXPECT_EQ(options->result, kResultMainMenu);
}

}  // namespace

namespace {

class PauseMenuSounds : public OptionsTest::OptionsInLevelFixture {
protected:
    static void sizeMessage(uintptr_t kind) {
        Tolm::MessageRecord record;
        record.message = Tolm::Msg::kSize;
        record.wParam = kind;
        Tolm::windowProc(record);
    }
    static bool levelSoundsPaused() {
        const SoundManager& sound = *SoundManager::instance();
        for (int category : {kSoundEffect, kSoundMusic, kSoundVoice, kSoundAmbient})
            if (!sound.group(category).paused) return false;
        return true;
    }
};

// Something else that pauses the sounds while the pause menu is up, and gives them back when
// it is done, gives back only its own pause: the level's sounds stay paused until the menu
// closes. The window minimised and restored, the calibration run from the menu's device page
// (left by pulling its pad), and the sign-in of a pad plugged in meanwhile (pulled again)
// each leave them paused.
TEST_F(PauseMenuSounds, StayPausedUntilTheMenuClosesWhateverRanMeanwhile) {
    enum Meanwhile { kMinimised, kCalibration, kSignIn };
    for (const Meanwhile meanwhile : {kMinimised, kCalibration, kSignIn}) {
        SCOPED_TRACE(meanwhile);
        Modul* const above = meanwhile == kCalibration ? static_cast<Modul*>(moveCalibrationModul::instance())
                                                       : static_cast<Modul*>(SignInModul::instance());
        if (meanwhile == kCalibration) {
            plugPad(0);
            GameState::instance()->players[1].active = 1;
        }
        if (meanwhile == kSignIn) SignInModul::instance()->stopAnswering();
        bool pausedOnOpen = false, pausedAfter = false, ran = false;
        int aboveFrom = -1, backAt = -1;
        onOtherScreen = [&](Modul* now, int pass) {
            if (now != above) return;
            ran = true;
            if (aboveFrom < 0) {
                aboveFrom = pass;
                MenusTest::pressSelect(false);
            }
            if (pass - aboveFrom == 20) unplug(meanwhile == kCalibration ? 0 : 1);
        };
        const Tolm::WString r = playAndPause([&](int t) {
            if (t == 0) pausedOnOpen = levelSoundsPaused();
            switch (meanwhile) {
            case kMinimised:
                if (t == 10) sizeMessage(Tolm::Msg::kSizeMinimized);
                if (t == 20) sizeMessage(Tolm::Msg::kSizeRestored);
                if (t == 30) backAt = t;
                break;
            case kCalibration:
                if (t == 0) {
                    options->page = options->targetPage = newOptions::kPageLightGun;
                    options->editedPlayer = 1;
                }
                clickButtonAt(t, 4, u"BTN_LIGHTGUNCALIBRATE");
                break;
            case kSignIn:
                if (t == 10) InputTest::queueConnect(1, Tolm::kDevicePad);
                break;
            }
            if (ran && backAt < 0) backAt = t + 10;
            if (t == backAt) {
                pausedAfter = levelSoundsPaused();
                InputTest::queueKey(Tolm::VKey::kEscape, true);
            }
            if (t == backAt + 4) InputTest::queueKey(Tolm::VKey::kEscape, false);
        });
        const bool resumed = !levelSoundsPaused() && !SoundManager::instance()->group(kSoundGui).paused;
        onOtherScreen = nullptr;
        EXPECT_EQ(r, u"LEVEL GOES ON");
        EXPECT_EQ(ran, meanwhile != kMinimised);
        EXPECT_TRUE(pausedOnOpen);
        EXPECT_TRUE(pausedAfter) << "the level's sounds came back under the pause menu";
        EXPECT_TRUE(resumed) << "and back once it closed";
    }
}

}  // namespace
