// The missions list in the run loop on the fake clock: the first selection for a fresh, a
// finished and a hard-campaign profile, clicks on rows, scrolling by mouse and by pad, the
// separator and second header in focus mode, the statistics of the selected mission, the
// answers, and the move to the next mission.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MenuScreenFixture.h"
#include "engine/strings/NumberText.h"
#include "engine/strings/WideNarrow.h"
#include "game/SampleTexts.h"
#include "game/gui/guiCanvas.h"
#include "game/gui/guiLabel.h"
#include "game/shell/ScreenResults.h"

namespace {

using MenusTest::MenuScreenFixture;

// Entries: 0 header, 1-12 normal (22, 0, 1, 2, 3, 4, 20, 5, 6, 7, 8, 9), 13 separator,
// 14 header, 15-26 hard (23, 10, 11, 12, 13, 14, 21, 15, 16, 17, 18, 19).
const int kEntryMission[27] = {-1, 22, 0,  1,  2,  3,  4,  20, 5,  6,  7,  8,  9, -1,
                               -1, 23, 10, 11, 12, 13, 14, 21, 15, 16, 17, 18, 19};

// Tests set up a profile, then run the list with a step that acts at ticks counted from the moment
// it takes input. The helpers reach the layout by element name and don't check for a missing one,
// so a wrong name fails as a null pointer.
class MissionsListScreen : public MenuScreenFixture {
protected:
    // The main menu is loaded too because the list works with the menu's panel values, which the
    // fixture's panel table takes from this instance.
    void SetUp() override {
        MenuScreenFixture::SetUp();
        loadScreen(*mainMenu);
        loadScreen(*missions);
    }
    // Follows whoever is the main player at the time of the call. Tests on a pad must call
    // padAsMainPlayer() first, or they would fill player 0's profile while the list shows player
    // 1's.
    PlayerProfile& profile() { return GameState::instance()->mainPlayer().profile; }
    // Unlocks the entries up to last; those before it are completed.
    void playedUpTo(int last) {
        // With last 3, missions 22 and 0 are completed and mission 1 is open. With last 15, the
        // ids of -1 at entries 13 and 14 are skipped and mission 23 is the open one. Entries past
        // last keep their state, so going back to a smaller last needs a fresh profile first.
        for (int e = 1; e <= last; ++e) {
            const int id = kEntryMission[e];
            if (id < 0) continue;
            profile().missions[static_cast<size_t>(id)].unlocked = 1;
            profile().missions[static_cast<size_t>(id)].completed = e < last ? 1 : 0;
        }
    }
    guiButton* button(const char16_t* name) { return buttonOf(missions->layout, name); }
    // Rows count from 1 and show entry firstVisible + r - 1, so with the list at the top row 2 is
    // entry 1.
    guiButton* row(int r) { return button((u"BTN_Mission" + Tolm::toWString(r)).c_str()); }
    const Tolm::WString& label(const char16_t* name) {
        return dynamic_cast<guiLabel*>(missions->layout.element(name))->text();
    }
    // The menu manager keeps the fades per screen, under the screen's pointer.
    const std::vector<FadeAnimator>& fades() { return menuManagerModul::instance()->fadeAnimators[missions.get()]; }
    // Runs until the list takes input, then runs the step each tick; "stop" ends the run.
    Tolm::WString runOnceReady(std::function<void(int readyTick)> step, int most = 600) {
        // Stays -1 until the panel is fully visible and the rows' staggered animation is over; the
        // tick that finds both so calls the step with 0. The step runs ahead of the screen's own
        // update, so it sees the state the previous tick left. The limit is compared with the
        // screen's total tick count, which carries on from one run to the next unless a test
        // resets it.
        int readyAt = -1;
        missions->beforeTick = [this, step, most, &readyAt](int tick) {
            if (readyAt < 0 && missions->panelVisibility >= 1.0f &&
                menuManagerModul::instance()->staggerAnimationDone(missions.get()))
                readyAt = tick;
            if (readyAt >= 0) step(tick - readyAt);
            if (tick >= most) missions->finish(u"stop");
        };
        return missions->run(nullptr, true, false);
    }
    // Keeps clicking the button with the mouse while the predicate holds.
    void clickWhile(guiButton* target, std::function<bool()> going) {
        // Works from the pass hook, so it clicks from the first pass on, also before the list is
        // ready. The button is down for four passes and up for four, which gives a new press every
        // eight. The hook stays in place after the run until another replaces it or TearDown
        // clears it.
        MenusTest::onPass = [target, going](int pass) {
            // Aimed anew each pass, so the pointer is on the target whenever the button goes down.
            MenusTest::aimAt(*target);
            MenusTest::mouseButton(going() && pass % 8 < 4);
        };
    }
};

// The selection is the open mission that isn't completed yet, or -1 when there is none. The
// expected scroll positions fit selected - 7 kept within 0 and 11: entry 9 gives 2, entry 15 gives
// 8, entry 24 would give 17 and stops at 11, and entry 1 stays at 0.
TEST_F(MissionsListScreen, TheFirstSelectionFollowsTheProfile) {
    const struct {
        const char* profile;
        int last;           // entries unlocked up to here, those before completed
        bool allCompleted;  // and this one too
        int selected, firstVisible;
    } rows[] = {
        {"fresh", 1, false, 1, 0},          {"all done", 12, true, -1, 0},  {"mid normal", 9, false, 9, 2},
        {"first hard", 15, false, 15, 8},   {"late hard", 24, false, 24, 11}, {"last hard", 26, false, 26, 11},
    };
    for (const auto& r : rows) {
        // Needed for each case, since playedUpTo never locks a mission again and the case before
        // would show through.
        MenusTest::freshProfile(GameState::instance()->players[0]);
        playedUpTo(r.last);
        // playedUpTo leaves its last entry uncompleted; this closes the gap for the profile with
        // nothing left to play.
        if (r.allCompleted) profile().missions[static_cast<size_t>(kEntryMission[r.last])].completed = 1;
        missions->enter();
        EXPECT_EQ(missions->entries.size(), 27u);
        EXPECT_EQ(missions->selected, r.selected) << r.profile;
        EXPECT_EQ(missions->firstVisible, r.firstVisible) << r.profile;
        // No case sets any counters, so the statistics read zero whether or not a mission is
        // selected.
        EXPECT_EQ(label(u"LABEL_Row2Points"), u"0") << r.profile;
        EXPECT_EQ(label(u"LABEL_Row2Accuracy"), u"0 %") << r.profile;
    }
}

TEST_F(MissionsListScreen, WithEveryMissionDoneNothingIsSelectedAndPlayHidesForTheMouse) {
    playedUpTo(12);
    // Mission 9 is entry 12, the last normal one, which playedUpTo(12) left open. The hard
    // missions are still locked, so nothing remains to select.
    profile().missions[9].completed = 1;
    EXPECT_EQ(runOnceReady([this](int after) {
                  // Five ticks let the fades move, so that the progress of the first one can be
                  // seen above zero.
                  if (after == 5) missions->finish(u"looked");
              }),
              u"looked");
    EXPECT_EQ(missions->selected, -1);
    EXPECT_TRUE(button(u"BTN_PLAYMISSION")->isHidden());
    EXPECT_EQ(dynamic_cast<guiCanvas*>(missions->layout.element(u"CANVAS_MissionTitleBG"))->alphaMultiplier, 0.0f);
    ASSERT_EQ(fades().size(), 29u);
    EXPECT_EQ(fades()[0].direction, 1) << "the plain background fades in";
    EXPECT_GT(fades()[0].progress, 0.0f);
    // Every fade but the background's must run outwards, as there is no mission whose picture
    // could show.
    for (size_t i = 1; i < fades().size(); ++i) EXPECT_EQ(fades()[i].direction, -1) << i;
}

// The list starts with entry 3 selected. Row 2 selects entry 1, and a second click on it clears
// the selection. Row 6 is locked entry 5 and row 1 the header, so both leave -1. Row 4 selects
// entry 3, and locked entry 4 on row 5 leaves that selection alone.
TEST_F(MissionsListScreen, ClicksSelectDeselectAndPassOverLockedAndHeaderRows) {
    playedUpTo(3);  // entries 1, 2 done, 3 open; 4 on locked; row r shows entry r - 1
    const struct {
        int row;
        int selectedAfter;
    } clicks[] = {{2, 1}, {2, -1}, {6, -1}, {1, -1}, {4, 3}, {5, 3}};
    size_t step = 0;
    int pressedAt = -1;
    MenusTest::onPass = nullptr;
    std::vector<int> seen;
    runOnceReady([&](int after) {
        if (step == std::size(clicks)) {
            missions->finish(u"done");
            return;
        }
        guiButton* target = row(clicks[step].row);
        MenusTest::aimAt(*target);
        // One click is spread over ticks: down now, up 6 ticks later, and the result read 12 ticks
        // after the press. pressedAt is -1 between clicks, so the next one starts on the following
        // tick.
        if (pressedAt < 0) {
            MenusTest::mouseButton(true);
            pressedAt = after;
        } else if (after == pressedAt + 6) {
            MenusTest::mouseButton(false);
        } else if (after == pressedAt + 12) {
            // Read six ticks after the release, when the list has had time to act on the click.
            seen.push_back(missions->selected);
            ++step;
            pressedAt = -1;
        }
    });
    // Fewer results mean the tick limit ended the run before all clicks were made.
    ASSERT_EQ(seen.size(), std::size(clicks));
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], clicks[i].selectedAfter) << "click " << i;
}

// The down button is held from tick 2 to 300 and the up button from 304 to 600. The gap between
// them lets the pointer move to the other button while nothing is pressed.
TEST_F(MissionsListScreen, HeldScrollButtonsStopAtTheEnds) {
    std::vector<int> positions;
    bool down = true;
    runOnceReady([&](int after) {
        // Recorded once a tick from tick 0, so the index into positions is the tick number.
        positions.push_back(missions->firstVisible);
        if (after == 0) MenusTest::mouseButton(false);
        guiButton* target = button(down ? u"BTN_MISSIONDOWN" : u"BTN_MISSIONUP");
        MenusTest::aimAt(*target);
        if (after == 2) MenusTest::mouseButton(true);
        if (after == 300) {
            MenusTest::mouseButton(false);
            down = false;
        }
        if (after == 304) MenusTest::mouseButton(true);
        // The run needs 600 ticks after the list is ready, more than the default limit of 600 in
        // total would leave, hence the 2000.
        if (after == 600) missions->finish(u"done");
    }, 2000);
    ASSERT_GT(positions.size(), 600u);
    EXPECT_EQ(*std::max_element(positions.begin(), positions.end()), 11);
    // Tick 299 is the last one before the release, after nearly 300 ticks of holding.
    EXPECT_EQ(positions[299], 11) << "held down: at the end and no further";
    EXPECT_EQ(positions.back(), 0) << "held up: back at the top";
    // Holding a button may move the list by one entry a tick at most, so no entry is jumped over.
    for (size_t i = 1; i < positions.size(); ++i) EXPECT_LE(std::abs(positions[i] - positions[i - 1]), 1) << i;
}

// Entry 8 puts the list at 8 - 7 = 1, one step short of the top. Going up brings it to 0, where
// row 1 holds the header, so the focus has to land on row 2, which is entry 1.
TEST_F(MissionsListScreen, OnAPadMovingUpAtTheTopLandsOnTheFirstMission) {
    MenusTest::padAsMainPlayer();
    playedUpTo(8);  // selected 8, first visible 1
    // Called ahead of the run so that the starting scroll position can be checked.
    missions->enter();
    ASSERT_EQ(missions->firstVisible, 1);
    int focusedRow = -1;
    runOnceReady([&](int after) {
        if (after == 0) MenusTest::padControl(4, true);
        if (after == 5) MenusTest::padControl(4, false);
        if (after == 20) {
            // Goes through every row because the focus may have landed anywhere; -1 would mean
            // that no row has it.
            for (int r = 1; r <= newMissionsList::kRows; ++r)
                if (row(r)->isFocused()) focusedRow = r;
            missions->finish(u"done");
        }
    });
    EXPECT_EQ(missions->firstVisible, 0);
    EXPECT_EQ(focusedRow, 2);
    EXPECT_EQ(missions->selected, 1) << "the focused row selects its entry";
}

// Row 14 is the separator and row 15 the second header; neither is a mission, so both lead on to
// entry 15. Rows 13 and 16, either side of them, select their own entries, 12 and 15. The profile
// is fresh, so this also shows that focus selects missions that are still locked.
TEST_F(MissionsListScreen, OnAPadTheSeparatorAndTheSecondHeaderSelectTheFirstHardMission) {
    MenusTest::padAsMainPlayer();
    const struct {
        int row;  // first visible 0: row r shows entry r - 1
        int selected;
    } rows[] = {{14, 15}, {15, 15}, {13, 12}, {16, 15}};
    for (const auto& r : rows) {
        runOnceReady([&](int after) {
            if (after == 0) {
                // The focus is taken from every row first, so that just one row holds it when the
                // list looks.
                for (int other = 1; other <= newMissionsList::kRows; ++other) row(other)->setFocused(false);
                row(r.row)->setFocused(true);
            }
            // Leaves a few ticks for the list to turn the focused row into a selection.
            if (after == 3) missions->finish(u"done");
        });
        EXPECT_EQ(missions->selected, r.selected) << "row " << r.row;
    }
}

TEST_F(MissionsListScreen, TheStatisticsAreThoseOfTheSelectedMission) {
    playedUpTo(3);
    // Mission id 1, titled "Mission 2" below, is the open one after playedUpTo(3), so the list
    // selects it without any input.
    MissionRecord& record = profile().missions[1];  // entry 3
    record.score = 4321;
    record.timeSeconds = 61;
    record.kills = 9;
    record.headshots = 4;
    record.hits = 3;
    // Three hits in ten rounds make 30 %. Adding the two throws to the rounds again would make 3
    // of 12, or 25 %.
    record.roundsShot = 10;  // two of them throws, which add to the grenades besides
    record.grenadesThrown = 2;
    record.objectsDestroyed = 6;
    profile().name = u"Tester";
    // Two ticks and their frames: the table's labels are set when it is drawn.
    missions->beforeTick = [this](int tick) {
        // Doesn't wait for the list to take input, because the labels are filled as soon as the
        // table is drawn.
        if (tick == 2) missions->finish(u"drawn");
    };
    missions->run(nullptr, true, false);
    const struct {
        const char16_t* label;
        const char16_t* text;
    } rows[] = {{u"LABEL_Row2Points", u"4321"}, {u"LABEL_Row2Times", u"1m 1s"},     {u"LABEL_Row2Kills", u"9"},
                {u"LABEL_Row2Headshots", u"4"}, {u"LABEL_Row2Accuracy", u"30 %"}, {u"LABEL_Row2Rounds", u"10"},
                {u"LABEL_Row2Objects", u"6"},   {u"LABEL_ActProfileName", u"Tester"},
                {u"LABEL_MissionTitle", u"Mission 2"}, {u"LABEL_Row1Accuracy", u"Accuracy"}};
    for (const auto& r : rows) EXPECT_EQ(label(r.label), r.text) << Tolm::narrow(r.label);
    // The caption comes from the sample texts, so the check follows them if they change.
    EXPECT_EQ(row(1)->caption(), sampleText(u"Eesy Mode"));
    EXPECT_TRUE(row(1)->disabled) << "headers take no clicks";
    EXPECT_EQ(row(14)->caption(), u"") << "the separator";
}

// 30000000 hits times 100 is past the range of a 32-bit int, so the percentage needs wider
// arithmetic. Half of 60000000 rounds is 50 %; counting the throws on top would give 33 %.
TEST_F(MissionsListScreen, LargeCountersShowTheirAccuracy) {
    playedUpTo(3);
    MissionRecord& record = profile().missions[1];  // entry 3
    record.hits = 30000000;
    record.roundsShot = 60000000;
    record.grenadesThrown = 30000000;
    missions->beforeTick = [this](int tick) {
        if (tick == 2) missions->finish(u"drawn");
    };
    missions->run(nullptr, true, false);
    EXPECT_EQ(label(u"LABEL_Row2Accuracy"), u"50 %");
    EXPECT_EQ(label(u"LABEL_Row2Rounds"), u"60000000");
}

// The same instance is run twice, first left through PLAY and then through BACK.
TEST_F(MissionsListScreen, PlayAnswersContinueWithTheSelectionAndBackAnswersMainMenu) {
    playedUpTo(3);
    clickWhile(button(u"BTN_PLAYMISSION"), [] { return true; });
    EXPECT_EQ(runOnceReady([](int) {}), kResultContinue);
    // Entry 3 is mission id 1. The fixture starts currentMissionEntry at -1, so PLAY must have set
    // it.
    EXPECT_EQ(currentMissionEntry, 3);
    EXPECT_EQ(newMissionsList::currentMissionId(), 1);

    // The count goes on from the first run, and the limit in runOnceReady is compared with it;
    // starting at 0 gives the second run its full length.
    missions->ticks = 0;
    clickWhile(button(u"BTN_BACK"), [] { return true; });
    EXPECT_EQ(runOnceReady([](int) {}), kResultMainMenu);
    EXPECT_EQ(currentMissionEntry, 3) << "only CONTINUE moves the chosen entry";
}

// The move starts from currentMissionEntry, not from the selection. From -1 it passes the header
// at 0, and from 12 it passes 13 and 14 to reach 15. The profile is fresh, so locked missions are
// not passed over. After 26 it returns false and sets the entry to -1.
TEST_F(MissionsListScreen, SelectNextMissionCrossesTheHeadersAndEndsAfterTheLast) {
    missions->enter();
    const struct {
        int from, to;
        bool more;
    } rows[] = {{-1, 1, true}, {1, 2, true}, {12, 15, true}, {25, 26, true}, {26, -1, false}};
    for (const auto& r : rows) {
        currentMissionEntry = r.from;
        // Values planted to show what is touched: they survive a move to another mission and are
        // reset to -1 and 0 once there is none.
        missions->selected = 20;
        missions->firstVisible = 9;
        EXPECT_EQ(missions->selectNextMission(), r.more) << r.from;
        EXPECT_EQ(currentMissionEntry, r.to) << r.from;
        EXPECT_EQ(newMissionsList::currentMissionId(), r.to < 0 ? -1 : kEntryMission[r.to]) << r.from;
        EXPECT_EQ(missions->firstVisible, r.more ? 9 : 0) << r.from;
        EXPECT_EQ(missions->selected, r.more ? 20 : -1) << r.from;
    }
}

TEST_F(MissionsListScreen, ItRisesOnceTheMenuAndBriefingPanelsAreGoneAndLowersThem) {
    // These stand in for the panels of screens that aren't loaded here. Each starts raised, and
    // the list must bring all four down to 0.
    float briefing = 0.5f, summary = 1.0f, upgrade = 1.0f, upgradeSecond = 1.0f;
    MenuPanels& panels = menuPanels();
    panels.briefingVisibility = [&] { return &briefing; };
    panels.summaryVisibility = [&] { return &summary; };
    panels.upgradeTreePanel = [&] { return &upgrade; };
    panels.upgradeTreeSecondPanel = [&] { return &upgradeSecond; };
    mainMenu->statsPanelValue = 0.6f;
    mainMenu->panelVisibility = 1.0f;
    std::vector<float> listPanel, menuPanel;
    missions->beforeTick = [&](int tick) {
        // Recorded before the screen's update, so index n holds the value after n ticks.
        listPanel.push_back(missions->panelVisibility);
        menuPanel.push_back(mainMenu->panelVisibility);
        if (tick == 120) missions->finish(u"done");
    };
    missions->run(nullptr, true, false);
    // The menu's statistics fall below 0.5 after 9 ticks; its panel then falls 0.025 a tick.
    EXPECT_EQ(menuPanel[8], 1.0f);
    EXPECT_NEAR(menuPanel[9], 0.975f, 1e-5f);
    // Index 9 is the first step down, so index 48 is the fortieth. Forty times 0.025 is exactly 1
    // on paper, but the float sum leaves a trace, and it takes one more tick to reach 0.
    EXPECT_GT(menuPanel[48], 0.0f) << "forty steps of 0.025 leave a rounding rest";
    EXPECT_EQ(menuPanel[49], 0.0f);
    const auto firstRise = std::find_if(listPanel.begin(), listPanel.end(), [](float v) { return v > 0.0f; });
    ASSERT_NE(firstRise, listPanel.end());
    // The list looks at the menu's panel after lowering it, so its own rise starts in that same
    // tick.
    EXPECT_EQ(firstRise - listPanel.begin(), 49) << "in the tick the menu's panel reaches 0, not before";
    EXPECT_EQ(listPanel.back(), 1.0f);
    for (float value : {briefing, summary, upgrade, upgradeSecond}) EXPECT_EQ(value, 0.0f);
}

// Entry 1 is the one mission a fresh profile has open. Entry 3 is locked: the focus selects it,
// but pressing select there must not answer, and the run ends with "none" at tick 100.
TEST_F(MissionsListScreen, OnAPadSelectPlaysAnUnlockedMissionOnlyAndBackLeaves) {
    const struct {
        const char* what;
        int control;    // pad code pressed once the list takes input
        int selected;   // the focused row's entry
        const char16_t* answer;
    } rows[] = {
        {"select, unlocked", 19, 1, kResultContinue},
        {"select, locked", 19, 3, u"none"},
        {"back", 7, 1, kResultMainMenu},
    };
    MenusTest::padAsMainPlayer();
    for (const auto& r : rows) {
        const Tolm::WString answer = runOnceReady([&](int after) {
            if (after == 0) {
                for (int other = 1; other <= newMissionsList::kRows; ++other) row(other)->setFocused(false);
                // With the list at the top, entry n is on row n + 1.
                row(r.selected + 1)->setFocused(true);
            }
            if (after == 40) MenusTest::padControl(r.control, true);
            if (after == 50) MenusTest::padControl(r.control, false);
            if (after == 100) missions->finish(u"none");
        });
        EXPECT_EQ(answer, r.answer) << r.what;
        // Turned into a WString so that the texts are compared and not two pointers. Only the case
        // that plays a mission has a chosen entry to check.
        if (r.answer == Tolm::WString(kResultContinue)) {
            EXPECT_EQ(currentMissionEntry, r.selected) << r.what;
        }
    }
}

}  // namespace
