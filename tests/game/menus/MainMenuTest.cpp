// The main menu in the run loop on the fake clock: the intro and the input gate, the buttons
// that wait for the shared frame, the statistics toggle on a pad, the hints after a device
// change, the statistics of a fixture profile, EXIT answered "No" and "Yes", and a layout that
// lacks elements.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "MenuScreenFixture.h"
#include "engine/strings/WideNarrow.h"
#include "game/SampleTexts.h"
#include "game/gui/guiCanvas.h"
#include "game/gui/guiLabel.h"
#include "engine/files/TempFolder.h"
#include "game/shell/ScreenResults.h"

namespace {

using MenusTest::MenuScreenFixture;

class MainMenuScreen : public MenuScreenFixture {
protected:
    void SetUp() override {
        MenuScreenFixture::SetUp();
        loadScreen(*mainMenu);
    }
    guiButton* button(const char16_t* name) { return buttonOf(mainMenu->layout, name); }
    const Tolm::WString& label(const char16_t* name) {
        return dynamic_cast<guiLabel*>(mainMenu->layout.element(name))->text();
    }
    // Keeps clicking the button with the mouse from the first pass on.
    void keepClicking(const char16_t* name) {
        // The button is looked up once and its pointer kept in the hook, so the layout must stay
        // loaded while the hook is in use. The aim is renewed on each pass, whatever the pass
        // number.
        guiButton* target = button(name);
        MenusTest::onPass = [target](int pass) {
            MenusTest::aimAt(*target);
            MenusTest::clickEveryEightPasses(pass);
        };
    }
    // A later showing: no intro, the frame moving back to the menu's own place.
    Tolm::WString runWithoutIntro() {
        mainMenu->introFlag = 0;
        return mainMenu->run(nullptr, true, false);
    }
};

TEST_F(MainMenuScreen, TheFirstShowingAnswersOnlyOnceThePanelIsUpAndTheButtonsAreIn) {
    menuManagerModul& menus = *menuManagerModul::instance();
    for (FrameTarget& target : menus.frameTargets) target = FrameTarget{0.5f, 0.0f, 0.0f};
    int panelUpAt = -1;
    int staggerInAt = -1;
    bool frameStill = true;
    mainMenu->beforeTick = [&](int tick) {
        // What the previous tick left.
        if (panelUpAt < 0 && mainMenu->panelVisibility >= 1.0f) panelUpAt = tick - 1;
        // Asked only after the panel is up, so a stagger that counts as done before it has begun
        // is not taken for the real end. The check runs ahead of its tick, hence tick - 1.
        if (staggerInAt < 0 && panelUpAt >= 0 && menus.staggerAnimationDone(mainMenu.get())) staggerInAt = tick - 1;
        for (const FrameTarget& target : menus.frameTargets) frameStill = frameStill && target.progress == 0.0f;
    };
    keepClicking(u"BTN_PLAY");
    EXPECT_EQ(mainMenu->run(nullptr, true, false), kResultPlay);
    EXPECT_GE(panelUpAt, 158);
    EXPECT_LE(panelUpAt, 161);
    EXPECT_GE(staggerInAt, panelUpAt + 59) << "the buttons stagger in once the panel is up";
    EXPECT_GT(mainMenu->ticks, staggerInAt) << "no answer before the buttons are in";
    // A click comes every eight passes, so the answer may lag behind the last button by up to
    // that, with two ticks to spare.
    EXPECT_LE(mainMenu->ticks, staggerInAt + 10);
    EXPECT_TRUE(frameStill) << "the shared frame waits during the intro";
    EXPECT_EQ(mainMenu->introValue, 1.0f);
    EXPECT_EQ(mainMenu->statsPanelTarget, 0.0f);
}

TEST_F(MainMenuScreen, RanksArmoryAndOptionsWaitForTheFrameWhilePlayAndHallDoNot) {
    const struct {
        const char16_t* button;
        bool frameMoving;
        const char16_t* answer;
    } rows[] = {
        {u"BTN_PLAY", true, kResultPlay},     {u"BTN_HALL", true, kResultHall},         {u"BTN_RANKS", true, u"none"},
        {u"BTN_ARMORY", true, u"none"},   {u"BTN_OPTIONS", true, u"none"},      {u"BTN_RANKS", false, kResultRanks},
        {u"BTN_ARMORY", false, kResultArmory}, {u"BTN_OPTIONS", false, kResultOptions},
    };
    for (const auto& row : rows) {
        menuManagerModul::instance(true);
        menuManagerModul& menus = *menuManagerModul::instance();
        mainMenu->ticks = 0;
        mainMenu->beforeTick = [&](int tick) {
            // Progress pushed back to 0 before each tick keeps the frame on its way however long
            // the run lasts. Rows with false leave it alone, and their buttons must answer before
            // tick 400.
            if (row.frameMoving)
                for (FrameTarget& target : menus.frameTargets) target.progress = 0.0f;
            // The answer "none" is not the menu's own: the check gives it at tick 400, so it
            // stands for a button that took no click in all that time.
            if (tick == 400) mainMenu->finish(u"none");
        };
        keepClicking(row.button);
        EXPECT_EQ(runWithoutIntro(), row.answer) << Tolm::narrow(row.button) << (row.frameMoving ? " moving" : "");
    }
}

TEST_F(MainMenuScreen, HoldingButtonTwoOnAPadTogglesTheStatisticsOnce) {
    MenusTest::padAsMainPlayer();
    std::vector<float> targets;
    std::vector<float> values;
    mainMenu->beforeTick = [&](int tick) {
        targets.push_back(mainMenu->statsPanelTarget);
        values.push_back(mainMenu->statsPanelValue);
        if (tick == 400) mainMenu->finish(u"done");
    };
    // Held from pass 10 to 200, pressed again from 260 to 270.
    MenusTest::onPass = [](int pass) {
        // The control is held for 190 passes, then pressed again for 10. If holding it repeated
        // the toggle, the target would flip between the two presses.
        if (pass == 10 || pass == 260) MenusTest::padControl(18, true);
        if (pass == 200 || pass == 270) MenusTest::padControl(18, false);
    };
    runWithoutIntro();
    const auto firstAt = [&](float target) {
        // When the value is missing this gives the size of the list, about 400, so the ASSERT_LT
        // below also catches a toggle that did not come.
        return static_cast<int>(std::find(targets.begin(), targets.end(), target) - targets.begin());
    };
    const int on = firstAt(1.0f);
    ASSERT_LT(on, 30);
    // Runs to 254, past the release at pass 200 and short of the press at 260, so neither the
    // holding nor the release may toggle.
    for (int tick = on; tick < 255; ++tick) ASSERT_EQ(targets[static_cast<size_t>(tick)], 1.0f) << tick;
    EXPECT_EQ(targets.back(), 0.0f) << "the second press toggles back";
    // The panel follows at 1/60 a tick: in place 60 ticks after the toggle.
    EXPECT_LT(values[static_cast<size_t>(on + 58)], 1.0f);
    // Step 60 lies between the two samples: at on + 58 the panel is still short of 1, at on + 61
    // it is there and has stopped at 1 instead of running past it.
    EXPECT_FLOAT_EQ(values[static_cast<size_t>(on + 61)], 1.0f);
}

TEST_F(MainMenuScreen, ADeviceChangeRefreshesTheHintsOnTheNextTick) {
    int refreshesBefore = -1;
    int refreshesAfter = -1;
    mainMenu->beforeTick = [&](int tick) {
        if (tick == 50) {
            // Read before the device changes, so the difference taken at tick 51 is due to the
            // change. Checks run ahead of their tick, so the refresh must have happened by the end
            // of tick 50.
            refreshesBefore = mainMenu->hintRefreshes;
            MenusTest::padAsMainPlayer();
        }
        if (tick == 51) refreshesAfter = mainMenu->hintRefreshes;
        if (tick == 60) mainMenu->finish(u"done");
    };
    runWithoutIntro();
    EXPECT_EQ(refreshesAfter, refreshesBefore + 1);
    EXPECT_EQ(mainMenu->hintRefreshes, refreshesAfter) << "once";
    EXPECT_EQ(button(u"BTN_PROFILESTATS")->caption(), sampleText(u"PC_ProfileStats"));
}

TEST_F(MainMenuScreen, TheRowsShowTheMainPlayersTotals) {
    PlayerInfo& player = GameState::instance()->players[0];
    player.profile.name = u"Tester";
    // Two records far apart in the list, and the rows must hold their sums: 1200 + 300 points, 7 +
    // 5 kills. Headshots and destroyed objects are set on this one only and come through as 2 and
    // 3.
    MissionRecord& first = player.profile.missions[22];
    first.score = 1200;
    first.timeSeconds = 59;
    first.kills = 7;
    first.headshots = 2;
    first.objectsDestroyed = 3;
    MissionRecord& second = player.profile.missions[0];
    second.score = 300;
    // 59 + 3541 = 3600 seconds, exactly one hour, so the row has to read "1h 0m 0s": the seconds
    // must be summed before they are split into hours and minutes.
    second.timeSeconds = 3541;
    second.kills = 5;
    // Two ticks and their frames: the rows are filled at the start, the short statistics when drawn.
    mainMenu->beforeTick = [&](int tick) {
        if (tick == 2) mainMenu->finish(u"drawn");
    };
    mainMenu->run(nullptr, true, false);
    const struct {
        const char16_t* label;
        const char16_t* text;
    } rows[] = {
        {u"LABEL_RowRank", u"Rank"},       {u"LABEL_RowRank2", u"Recruit"},
        {u"LABEL_RowPoints2", u"1500"},    {u"LABEL_RowProgress2", u"0 %"},
        {u"LABEL_RowTime2", u"1h 0m 0s"}, {u"LABEL_RowKills2", u"12"},
        {u"LABEL_RowHeadshots2", u"2"},    {u"LABEL_RowAccuracy2", u"0 %"},
        {u"LABEL_RowRounds2", u"0"},       {u"LABEL_RowObjects2", u"3"},
        {u"LABEL_ProfileName", u"Tester"},
    };
    for (const auto& row : rows) EXPECT_EQ(label(row.label), row.text) << Tolm::narrow(row.label);
    EXPECT_EQ(label(u"LABEL_ProfileShortStats"), u"Insignia 1 Tester");
    EXPECT_EQ(label(u"LABEL_ProfileShortScore"), u"1500 " + sampleText(u"ShortStats Points"));
    EXPECT_EQ(button(u"BTN_PLAY")->caption(), sampleText(u"Play Game"));
}

TEST_F(MainMenuScreen, ChangeProfileSignsTheSamePlayerInAgainOverTheMenu) {
    PlayerInfo& player = GameState::instance()->players[0];
    player.profile.name = u"Tester";
    player.profile.slot = 0;
    guiButton* change = button(u"BTN_CHANGEPROFILE");
    // The hook both drives the menu and watches for the result. After 2000 passes it ends the run
    // with "never", so a sign-in that does not come gives a wrong answer instead of a hang.
    MenusTest::onPass = [&](int pass) {
        MenusTest::aimAt(*change);
        MenusTest::clickEveryEightPasses(pass);
        if (player.profile.name != u"Tester") mainMenu->finish(u"signed in");
        if (pass > 2000) mainMenu->finish(u"never");
    };
    EXPECT_EQ(runWithoutIntro(), u"signed in");
    // The sign-in answers at once without a profile: the player goes on as a guest.
    EXPECT_EQ(player.profile.name, sampleText(u"Gosc"));
    EXPECT_EQ(player.profile.slot, -1);
    EXPECT_EQ(player.active, 1);
    EXPECT_EQ(GameState::instance()->mainPlayerIndex, 0);
}

TEST_F(MainMenuScreen, TheTransitionLowersTheOtherScreensPanelsWhileDrawingThem) {
    float upgrade = 1.0f, upgradeSecond = 1.0f, hall = 1.0f, ranks = 1.0f, optionsPosition = 1.0f,
          optionsPage = 1.0f, briefing = 1.0f;
    int upgradeDrawn = 0, hallDrawn = 0, ranksDrawn = 0, optionsDrawn = 0, briefingDrawn = 0;
    MenuPanels& panels = menuPanels();
    // These hooks hand the menu pointers to locals of this test, so the menu lowers the test's own
    // values and they can be read after the run. All start at 1.
    panels.upgradeTreePanel = [&] { return &upgrade; };
    panels.upgradeTreeSecondPanel = [&] { return &upgradeSecond; };
    panels.drawUpgradePanel = [&] { ++upgradeDrawn; };
    panels.hallOfFameVisibility = [&] { return &hall; };
    panels.drawHallOfFameTable = [&] { ++hallDrawn; };
    panels.ranksVisibility = [&] { return &ranks; };
    panels.drawRankTable = [&] { ++ranksDrawn; };
    panels.optionsPanelPosition = [&] { return &optionsPosition; };
    panels.optionsPageVisibility = [&] { return &optionsPage; };
    panels.drawOptionsPage = [&] { ++optionsDrawn; };
    panels.briefingVisibility = [&] { return &briefing; };
    panels.drawDescriptionPanel = [&] { ++briefingDrawn; };
    missions->statsPanelValue = 1.0f;
    missions->panelVisibility = 1.0f;
    mainMenu->beforeTick = [&](int tick) {
        if (tick == 11) mainMenu->finish(u"ten ticks");
    };
    runWithoutIntro();
    // Ten ticks of 1/40 take 1 down to 0.75; the options position goes by 1/60 a tick, to about
    // 0.833, and the missions list's statistics by 1/80, to 0.875. The list's own panel must not
    // move while its statistics are still above 0.
    const struct {
        const char* panel;
        float value, expected;
    } rows[] = {
        {"upgrade tree", upgrade, 0.75f},       {"upgrade tree, second", upgradeSecond, 0.75f},
        {"hall of fame", hall, 0.75f},          {"ranks", ranks, 0.75f},
        {"options position", optionsPosition, 1.0f - 10.0f / 60.0f},
        {"options page", optionsPage, 0.75f},   {"briefing", briefing, 0.75f},
        {"missions list statistics", missions->statsPanelValue, 0.875f},
        {"missions list, kept while its statistics show", missions->panelVisibility, 1.0f},
    };
    for (const auto& row : rows) EXPECT_NEAR(row.value, row.expected, 1e-5f) << row.panel;
    EXPECT_EQ(mainMenu->panelVisibility, 0.0f) << "the menu's own panel waits for the hall of fame's";
    // Lowering the values is not enough: each panel has to be drawn on the ten ticks as well, or
    // it would vanish at once instead of fading.
    for (int drawn : {upgradeDrawn, hallDrawn, ranksDrawn, optionsDrawn, briefingDrawn}) EXPECT_GE(drawn, 10);
}

// The EXIT popup's button answered once it shows; "No" is its right button, "Yes" its left.
void answerExitPopup(const char16_t* popupButton) {
    MenusTest::onPass = [popupButton](int pass) {
        PopupModul* popup = PopupModulInstance::instance();
        // The current screen decides what to click: EXIT until the popup is on top, then the
        // popup's button. The menu is fetched through instance() because that object, not the
        // fixture's mainMenu, is the one the exit test runs.
        if (Modul::current() != popup) {
            MenusTest::aimAt(*dynamic_cast<guiButton*>(newMainMenuModul::instance()->layout.element(u"BTN_EXIT")));
            MenusTest::clickEveryEightPasses(pass);
            return;
        }
        auto* answer = dynamic_cast<guiButton*>(popup->layout.element(popupButton));
        // The popup can be current before its button is shown; those passes do nothing.
        if (answer == nullptr || !answer->isShown()) return;
        MenusTest::aimAt(*answer);
        MenusTest::clickEveryEightPasses(pass);
    };
}

TEST_F(MainMenuScreen, ExitAnsweredNoKeepsTheMenu) {
    int popupTicks = 0;
    mainMenu->beforeTick = [&](int tick) {
        if (tick == 600) mainMenu->finish(u"stayed");
    };
    MenusTest::onPass = [&](int pass) {
        PopupModul* popup = PopupModulInstance::instance();
        guiButton* target = button(u"BTN_EXIT");
        if (Modul::current() == popup) {
            // The count also serves as the mark that the popup has been up: once it is above 0 and
            // another screen is current, the answer has been given and the run ends.
            ++popupTicks;
            target = dynamic_cast<guiButton*>(popup->layout.element(u"BTN_RIGHT"));
            if (!target->isShown()) return;
        } else if (popupTicks > 0) {
            mainMenu->finish(u"back in the menu");
            return;
        }
        MenusTest::aimAt(*target);
        MenusTest::clickEveryEightPasses(pass);
    };
    EXPECT_EQ(runWithoutIntro(), u"back in the menu");
    EXPECT_GT(popupTicks, 0);
    EXPECT_EQ(PopupModulInstance::instance()->message, sampleText(u"Quit?"));
    EXPECT_EQ(PopupModulInstance::instance()->leftCaption, sampleText(u"Yes"));
}

// The menu's own "Yes" ends the process with status 0 before anything is saved: a profile with
// a slot, whose every save would land in the data home, leaves that folder empty.
TEST_F(MainMenuScreen, ExitAnsweredYesEndsTheProcessWithStatusZeroAndWritesNothing) {
    // In this style the child starts the test program again and runs this test from its beginning,
    // instead of going on as a fork that lacks the other threads. The lines ahead of EXPECT_EXIT,
    // the environment included, therefore run in both processes.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::filesystem::path home = std::filesystem::path(TOLM_RUN_DIR) / "../exit-test-home";
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    // The program's own data home comes back afterwards.
    const std::string ownHome = std::getenv("XDG_DATA_HOME") != nullptr ? std::getenv("XDG_DATA_HOME") : "";
    setenv("XDG_DATA_HOME", std::filesystem::absolute(home).c_str(), 1);
    PlayerInfo& player = GameState::instance()->players[0];
    player.profile.slot = 0;
    player.profile.name = u"Tester";
    MenuScreens& table = menuScreens();
    // The child runs the menu from newMainMenuModul::instance(), not the fixture's, so the table
    // has to name that same object for the menu and for the frame.
    table.mainMenu = [](bool) -> Modul* { return newMainMenuModul::instance(); };
    table.frameLayout = [] { return &newMainMenuModul::instance()->layout; };
    // If run() returned, the child would end with status 3 and the message would tell why; an exit
    // from within the menu is what gives 0.
    EXPECT_EXIT(
        {
            loadScreen(*newMainMenuModul::instance());
            answerExitPopup(u"BTN_LEFT");
            newMainMenuModul::instance()->introFlag = 0;
            newMainMenuModul::instance()->run(nullptr, true, false);
            std::fprintf(stderr, "the menu returned\n");
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(std::filesystem::is_empty(home));
    setenv("XDG_DATA_HOME", ownHome.c_str(), 1);
    std::filesystem::remove_all(home);
    if (newMainMenuModul::instance()->loaded) newMainMenuModul::instance()->unload();
    newMainMenuModul::instance(true);
}

// A layout without most of the named elements: each missing one is logged at load, and the
// screen runs through its intro and answers without touching them.
class PartialLayouts : public MenuScreenFixture {
protected:
    void SetUp() override {
        MenuScreenFixture::SetUp();
        // Only the play button and two frame canvases.
        folder_.write("data/menu/new/mainMenu/layers_JX.txt",
                      "1920, 1080, 0\n"
                      "layer frame.png CANVAS_FrameTable 80 180 760 720\n"
                      "layer lines.png CANVAS_Lines 80 166 1760 6\n"
                      "groupBegin BTN_PLAY\n"
                      "layer button.png NORMAL 120 230 680 88\n"
                      "layer button.png LABEL_Caption_WhiteButton 136 230 648 88\n"
                      "groupEnd BTN_PLAY\n");
        // One mission row and the back button; no frame rectangles.
        folder_.write("data/menu/new/missionsList/layers_JX.txt",
                      "1920, 1080, 0\n"
                      "groupBegin BTN_Mission1\n"
                      "layer button.png NORMAL 90 150 760 42\n"
                      "groupEnd BTN_Mission1\n"
                      "groupBegin BTN_BACK\n"
                      "layer button.png NORMAL 1320 960 520 60\n"
                      "groupEnd BTN_BACK\n");
        // Relative paths lead into the temporary folder after chdir, so what the screens still
        // need is copied there first. The layouts are written before that, because copy() does not
        // create missing parent folders of its target.
        for (const char* kept : {"data/fonts.dat", "data/localisation", "data/menu/cursor.png"})
            std::filesystem::copy(kept, folder_.file(kept), std::filesystem::copy_options::recursive);
        ASSERT_EQ(chdir(folder_.path().c_str()), 0);
    }
    void TearDown() override {
        // Back to the run folder before the base takes its things down, and before folder_ goes
        // with the fixture. EXPECT lets the base's TearDown() run even if this fails.
        EXPECT_EQ(chdir(TOLM_RUN_DIR), 0);
        MenuScreenFixture::TearDown();
    }
    TempFolder folder_;
};

TEST_F(PartialLayouts, TheMainMenuLogsMissingElementsAtLoadAndSkipsThem) {
    testing::internal::CaptureStdout();
    loadScreen(*mainMenu);
    const std::string logged = testing::internal::GetCapturedStdout();
    for (const char* missing : {"button BTN_HALL", "canvas CANVAS_Stats", "label LABEL_RowRank2", "canvas CANVAS_InMotion3b"})
        EXPECT_NE(logged.find(std::string("newMainMenuModul: the layout has no ") + missing), std::string::npos) << missing;
    EXPECT_EQ(logged.find("BTN_PLAY"), std::string::npos);
    guiButton* play = buttonOf(mainMenu->layout, u"BTN_PLAY");
    ASSERT_NE(play, nullptr);
    MenusTest::onPass = [play](int pass) {
        MenusTest::aimAt(*play);
        MenusTest::clickEveryEightPasses(pass);
    };
    // A second capture for the run alone: the elements are missing all through the intro, so a
    // message on each use would show up here.
    testing::internal::CaptureStdout();
    EXPECT_EQ(mainMenu->run(nullptr, true, false), kResultPlay);
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("the layout has no"), std::string::npos)
        << "logged at load only";
}

TEST_F(PartialLayouts, TheMissionsListWithoutFrameRectanglesLeavesTheFrameWhereItStands) {
    testing::internal::CaptureStdout();
    // The fixture's own list was made in the run folder with the full layout. A new one is made
    // here in the reduced folder, inside the capture, because its messages have to come before
    // loadScreen() is called.
    missions = std::make_unique<MenusTest::TestMissionsList>();
    // Assigning the new list destroyed the old one, so the panels must be pointed at the new list
    // before they are used.
    MenusTest::pointPanelsAt(mainMenu.get(), missions.get());
    const std::string logged = testing::internal::GetCapturedStdout();
    for (const char* missing : {"button BTN_Mission2", "canvas CANVAS_Level24", "label LABEL_Row2Objects",
                                "HELPER_FrameTable"})
        EXPECT_NE(logged.find(missing), std::string::npos) << missing;
    loadScreen(*missions);
    guiButton* back = buttonOf(missions->layout, u"BTN_BACK");
    ASSERT_NE(back, nullptr);
    MenusTest::onPass = [back](int pass) {
        MenusTest::aimAt(*back);
        MenusTest::clickEveryEightPasses(pass);
    };
    EXPECT_EQ(missions->run(nullptr, true, false), kResultMainMenu);
}

}  // namespace
