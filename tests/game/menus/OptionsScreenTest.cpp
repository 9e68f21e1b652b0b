// The options screen as a whole: how it opens, the commands and the frame that holds some of
// them back, what OK saves and Cancel restores, the quit prompt inside a level, the page slide.
#include <filesystem>

#include "OptionsFixture.h"
#include "audio/manager/SoundCategory.h"
#include "game/menus/LevelFades.h"
#include "game/profiles/ProfileFiles.h"
#include "game/state/Localisation.h"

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
    enum Input { kOkClick, kCancelClick, kLeaveFlag, kPadAccept8, kPadBack7, kSetDefaultPad2, kTabClick, kMenuInLevel };
    const struct {
        Input input;
        bool focus;
        bool inGame;
        bool waits;
    } rows[] = {
        {kOkClick, false, false, true},     {kCancelClick, false, false, true}, {kLeaveFlag, false, false, true},
        {kPadAccept8, true, false, true},   {kPadBack7, true, false, true},     {kSetDefaultPad2, true, false, false},
        {kTabClick, false, false, false},   {kMenuInLevel, true, true, false},  {kMenuInLevel, false, true, false},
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
            // The frame restarted at 120 moves for 80 ticks.
            EXPECT_GE(actedAt, 120 + 79) << "acted while the frame moved";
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
    ASSERT_EQ(r, u"MAINMENU");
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
    ASSERT_EQ(r, u"MAINMENU");
    EXPECT_FLOAT_EQ(previewVolume, 0.3f) << "the segment was heard at once";
    EXPECT_NE(previewSpeed, savedSpeed) << "the bar applied the sensitivity at once";
    EXPECT_FLOAT_EQ(sound.categoryVolume(kSoundEffect), 0.7f);
    EXPECT_FLOAT_EQ(controls.mouseSpeed[0], savedSpeed);
    EXPECT_EQ(saved.masterVolume, 7);
    EXPECT_EQ(saved.mouseSensitivity, 8);
}

TEST_F(OptionsScreen, TheQuitPromptInALevel) {
    AnsweringPopup popup;
    menuScreens().popup = [&](bool) -> PopupModul* { return &popup; };
    SoundManager& sound = *SoundManager::instance();
    Tolm::Sound_Buffer* music = sound.getSound({"_fxTest.wav", kSoundMusic, 0, false});
    ASSERT_NE(music, nullptr);
    for (const char16_t* answer : {u"RIGHT", u"LEFT"}) {
        SCOPED_TRACE(Tolm::narrow(answer));
        popup.answer = answer;
        popup.asked = 0;
        const SoundHandle looped = sound.play(music, kSoundMusic, 1.0f, true, 1.0f);
        ASSERT_TRUE(sound.playingInstance(looped));
        bool runningAfterNo = false;
        MenusTest::Counting level;
        menuScreens().popup = [&](bool) -> PopupModul* { return &popup; };
        readyScript_ = [&](int t) {
            clickButtonAt(t, 0, u"BTN_AUDIO");
            clickCanvasAt(t, 130, u"CANVAS_Master2");
            clickButtonAt(t, 140, u"BTN_BackToMenu");
            if (t == 400) {
                runningAfterNo = options->pendingResult.empty() && !options->finished;
                options->finish(u"STILL HERE");
            }
        };
        const Tolm::WString r = viaLevel(&level);
        EXPECT_EQ(popup.asked, 1);
        EXPECT_EQ(popup.question, Tolm::localisation.text(u"Quit?"));
        if (popup.answer == u"RIGHT") {
            EXPECT_EQ(r, u"STILL HERE");
            EXPECT_TRUE(runningAfterNo);
            EXPECT_TRUE(sound.playingInstance(looped)) << "nothing stopped";
            sound.stopCategories(kSoundAllCategories);
        } else {
            EXPECT_EQ(r, u"END");
            EXPECT_FALSE(sound.playingInstance(looped)) << "every category stopped";
            EXPECT_FLOAT_EQ(sound.categoryVolume(kSoundEffect), 0.2f) << "the previewed volume stays";
            EXPECT_EQ(GameState::instance()->mainPlayer().profile.options.masterVolume, 5) << "nothing saved";
        }
    }
    sound.releaseSound(music, kSoundMusic);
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

// A main menu that asks for the options, then ends the flow.
class OptionsAskingMenu : public MenusTest::Counting {
public:
    Tolm::WString run(Modul*, bool, bool) override {
        if (++runs == 1) return u"OPTIONS";
        menuManagerModul::instance()->state.clear();
        return u"STOP";
    }
    int runs = 0;
};

TEST_F(OptionsScreen, FromTheMainMenuAndBackLoweringTheMainMenusPanels) {
    float stats = 1.0f, visibility = 1.0f;
    std::vector<std::pair<float, float>> panels;
    int stripes = 0, shortStats = 0, logos = 0;
    OptionsAskingMenu mainMenu;
    MenuScreens& table = menuScreens();
    table.mainMenu = [&](bool destroy) -> Modul* { return destroy ? nullptr : &mainMenu; };
    table.clearFirstShowing = [] {};
    MenuPanels& neighbours = menuPanels();
    neighbours.mainMenuStatistics = [&] { return &stats; };
    neighbours.mainMenuVisibility = [&] { return &visibility; };
    neighbours.drawBlackStripe = [&](float) { ++stripes; };
    neighbours.drawProfileShortStats = [&](float) { ++shortStats; };
    neighbours.drawLogoPanel = [&] { ++logos; };
    int logosWhileShown = -1;
    install([&](int t) {
        panels.emplace_back(stats, visibility);
        if (stats > 0.0f || visibility > 0.0f) logosWhileShown = logos;
        clickButtonAt(t, 0, u"BTN_OK");
    });
    menuManagerModul& manager = *menuManagerModul::instance();
    manager.state = "MainScreen";
    manager.update();
    EXPECT_EQ(mainMenu.runs, 2) << "OK leads back to the main menu";
    ASSERT_GT(panels.size(), 90u);
    EXPECT_NEAR(panels[10].first, 1.0f - 10.0f / 60.0f, 0.02f) << "a sixtieth a tick";
    EXPECT_NEAR(panels[10].second, panels[1].second - 0.02f * 9, 1e-5f) << "lowered as soon as the statistics start";
    EXPECT_EQ(panels.back(), (std::pair<float, float>{0.0f, 0.0f}));
    EXPECT_GT(logosWhileShown, 0) << "the main menu's logo drawn while its panels show";
    EXPECT_LE(logos, logosWhileShown + 1) << "and not after";
    EXPECT_GT(stripes, 100);
    EXPECT_EQ(shortStats, stripes);
}

}  // namespace
