// The achievements screen: scrolling, selection and description in both navigation modes,
// the looks of earned and locked rows, the progress hints, and short or pointless definition
// lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScreensFixture.h"
#include "game/shell/GuiState.h"
#include "game/shell/LogicalButtons.h"
#include "game/shell/ScreenResults.h"

namespace ProfileScreensTest {
namespace {

using ProfileScreens::numbered;

class AchievementsScreen : public ScreenTest<newAchievements> {
protected:
    void open() {
        enter(screen());
        ticksUntilShown(screen());
    }
    guiButton& row(int n) { return *Elements::button(layout(), numbered(u"BTN_Mission", n)); }
    // The rows in the on state.
    std::vector<int> checkedRows() {
        std::vector<int> rows;
        for (int n = 1; n <= 9; ++n)
            if (row(n).isChecked()) rows.push_back(n);
        return rows;
    }
};

TEST_F(AchievementsScreen, ScrollingStaysWithinTheList) {
    struct Case {
        int definitions, lastFirstRow;
    };
    for (const Case& c : {Case{9, 0}, Case{12, 3}, Case{5, 0}}) {
        SCOPED_TRACE(c.definitions);
        setData(rankFile({0, 50}), achievementFile(c.definitions));
        open();
        for (int i = 0; i < 6; ++i) {
            click(layout(), u"BTN_LISTDOWN");
            tick(screen());
        }
        EXPECT_EQ(screen().firstRow, c.lastFirstRow);
        for (int i = 0; i < 6; ++i) {
            click(layout(), u"BTN_LISTUP");
            tick(screen());
        }
        EXPECT_EQ(screen().firstRow, 0);
    }
}

TEST_F(AchievementsScreen, PointerModeDescribesNothingUntilARowIsClicked) {
    setData(rankFile({0, 50}), achievementFile(34));
    open();
    screen().placeList();
    EXPECT_EQ(screen().selected, -1);
    EXPECT_EQ(screen().descriptionAlpha, 0.0f);
    EXPECT_EQ(alpha(layout(), u"LABEL_Description"), 0.0f);
    EXPECT_TRUE(checkedRows().empty());

    click(layout(), u"BTN_Mission2");
    tick(screen());
    EXPECT_EQ(screen().selected, 1);
    EXPECT_EQ(checkedRows(), std::vector<int>{2});
    ticks(screen(), 30);
    EXPECT_FLOAT_EQ(screen().descriptionAlpha, 1.0f) << "fades in over 30 ticks";
    screen().placeList();
    // Sample texts have no "A1 INFO": the missing key shows as such.
    EXPECT_EQ(labelText(layout(), u"LABEL_Description"), u"NULL");

    // The selection follows its achievement while the list scrolls, and no row is on once
    // it is out of view.
    click(layout(), u"BTN_LISTDOWN");
    tick(screen());
    EXPECT_EQ(checkedRows(), std::vector<int>{1});
    click(layout(), u"BTN_LISTDOWN");
    tick(screen());
    EXPECT_TRUE(checkedRows().empty());
    EXPECT_EQ(screen().selected, 1);
}

TEST_F(AchievementsScreen, FocusModeDescribesTheFirstRowAtStartWithItsProgressHint) {
    setData(rankFile({0, 50}), achievementFile(34));
    // Index 13 counts kills: put it in the first row by scrolling with the focus.
    player().profile.missions.resize(24);
    player().profile.missions[0].kills = 7;
    guiFocusMode(kGuiFocusMode);
    open();
    EXPECT_EQ(screen().selected, 0);
    EXPECT_TRUE(row(1).isFocused());
    EXPECT_EQ(screen().hintCounters.size(), 34u);
    EXPECT_EQ(screen().hintCounters[13], 7);
    EXPECT_EQ(screen().hintCounters[0], -1);
    screen().placeList();
    EXPECT_EQ(labelText(layout(), u"LABEL_Description"), u"NULL") << "index 0 has no counter";
    EXPECT_GT(screen().descriptionAlpha, 0.0f);

    screen().firstRow = 13;
    screen().placeList();
    EXPECT_EQ(labelText(layout(), u"LABEL_Description"), u"NULL ( progress: 7 )");
}

TEST_F(AchievementsScreen, LockedRowsAreDimmedAndEarnedRowsShowTheirTrophy) {
    setData(rankFile({0, 50}), achievementFile(12), 0);
    player().profile.achievements[1] = true;  // "A1", silver
    open();
    screen().placeList();
    const guiButton& locked = row(1);
    const guiButton& earned = row(2);
    EXPECT_EQ(locked.caption(), u"NULL");
    EXPECT_EQ(locked.originalStateImage(guiButton::kNormal).image != nullptr, true);
    const guiCanvas* blocked = Elements::canvas(layout(), u"CANVAS_blocked1");
    ASSERT_NE(blocked, nullptr);
    EXPECT_NE(blocked->image(), locked.originalStateImage(guiButton::kNormal).image);
    EXPECT_EQ(alpha(layout(), u"CANVAS_ThrophyBlocked1"), 1.0f);
    EXPECT_EQ(alpha(layout(), u"CANVAS_Mission1Complete"), 0.0f);
    EXPECT_EQ(alpha(layout(), u"CANVAS_TrophyGold1"), 0.0f);
    EXPECT_EQ(alpha(layout(), u"CANVAS_blocked1"), 0.0f) << "its picture only lends the row its look";
    EXPECT_EQ(alpha(layout(), u"CANVAS_ThrophyBlocked2"), 0.0f);
    EXPECT_EQ(alpha(layout(), u"CANVAS_Mission2Complete"), 1.0f);
    EXPECT_EQ(alpha(layout(), u"CANVAS_TrophySilver2"), 1.0f);
    EXPECT_EQ(alpha(layout(), u"CANVAS_TrophyGold2"), 0.0f);
    EXPECT_EQ(alpha(layout(), u"CANVAS_TrophyBronze2"), 0.0f);
    EXPECT_EQ(labelText(layout(), u"LABEL_Score1"), u"8.33") << "10 of 120 points";
    (void)earned;
}

TEST_F(AchievementsScreen, SharesOfLargePointsDoNotWrap) {
    const struct {
        int definitions, points;
        const char16_t* share;
    } cases[] = {{1, 30000000, u"100.00"}, {3, 1000000000, u"33.33"}, {2, 2147483647, u"50.00"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.points);
        setData(rankFile({0, 50}), achievementFile(c.definitions, c.points));
        open();
        screen().placeList();
        EXPECT_EQ(labelText(layout(), u"LABEL_Score1"), c.share);
    }
}

TEST_F(AchievementsScreen, ShortOrPointlessDefinitionListsStayInsideTheirRows) {
    // Five definitions worth nothing: no counter past the list, rows 6 to 9 empty, no
    // division by zero.
    setData(rankFile({0, 50}), achievementFile(5, 0));
    guiFocusMode(kGuiFocusMode);
    open();
    EXPECT_EQ(screen().hintCounters, std::vector<int>(5, -1));
    EXPECT_EQ(screen().firstRow, 0);
    screen().placeList();
    EXPECT_EQ(labelText(layout(), u"LABEL_Score1"), u"0.00");
    for (int n = 6; n <= 9; ++n) {
        EXPECT_EQ(alpha(layout(), numbered(u"BTN_Mission", n)), 0.0f) << n;
        EXPECT_EQ(alpha(layout(), numbered(u"LABEL_Score", n)), 0.0f) << n;
        EXPECT_EQ(alpha(layout(), numbered(u"CANVAS_ThrophyBlocked", n)), 0.0f) << n;
    }
    // A flag list shorter than the definitions reads as not earned.
    player().profile.achievements.resize(2);
    screen().placeList();
    EXPECT_EQ(alpha(layout(), u"CANVAS_ThrophyBlocked4"), 1.0f);
}

TEST_F(AchievementsScreen, HintFormatTakesOnlyItsFirstCounterAndIsCut) {
    struct Case {
        const char16_t* format;
        int counter;
        const char16_t* text;
    };
    const Case cases[] = {
        {u"progress: %d", 7, u"progress: 7"},
        {u"%d of %d %s", 3, u"3 of %d %s"},
        {u"%s %n %x", 3, u"%s %n %x"},
        {u"no counter", 3, u"no counter"},
        {u"-%d-", -1, u"--1-"},
    };
    for (const Case& c : cases) EXPECT_EQ(newAchievements::formatHint(c.format, c.counter), c.text) << c.counter;
    const Tolm::WString longFormat = Tolm::WString(70, u'x') + u"%d";
    EXPECT_EQ(newAchievements::formatHint(longFormat, 5), Tolm::WString(63, u'x'));
    EXPECT_EQ(newAchievements::pointsShare(10, 0), u"0.00");
    EXPECT_EQ(newAchievements::pointsShare(1, 3), u"33.33");
    EXPECT_EQ(newAchievements::pointsShare(30, 30), u"100.00");
}

// The hint text is a printf format: a translation may write its percent sign as "%%" and give
// the counter a width, a precision or flags, and reads as printf would write it with the counter.
TEST_F(AchievementsScreen, HintFormatWritesWhatPrintfWouldWithTheCounter) {
    struct Case {
        const char16_t* format;
        int counter;
        const char16_t* text;
    };
    const Case cases[] = {
        {u"%d%% done", 42, u"42% done"},
        {u"100%% (%d)", 7, u"100% (7)"},
        {u"%%d %d", 7, u"%d 7"},
        {u"%i of 50", 12, u"12 of 50"},
        {u"[%3d]", 5, u"[  5]"},
        {u"[%-3d]", 5, u"[5  ]"},
        {u"[%03d]", 5, u"[005]"},
        {u"[%+d]", 5, u"[+5]"},
        {u"[%.2d]", 5, u"[05]"},
        {u"[%ld]", 5, u"[5]"},
        {u"%x/%d", 255, u"ff/%d"},
        // The counter goes to the first conversion; one that is no integer is written as it stands.
        {u"%s: %d", 5, u"%s: %d"},
        {u"%*d", 5, u"%*d"},
        {u"50%", 5, u"50%"},
    };
    for (const Case& c : cases) EXPECT_EQ(newAchievements::formatHint(c.format, c.counter), c.text) << c.counter;
    // A field wider than the room is cut with the rest.
    EXPECT_EQ(newAchievements::formatHint(u"%1000000000d", 5), Tolm::WString(63, u' '));
    EXPECT_EQ(newAchievements::formatHint(u"%-1000000000d|", 5), u"5" + Tolm::WString(62, u' '));
}

// A letter beyond 16 bits across the 63rd place goes whole rather than leaving its first half.
TEST_F(AchievementsScreen, TheHintIsNotCutBetweenTheHalvesOfAPair) {
    const Tolm::WString pair = u"\U0001D400";
    EXPECT_EQ(newAchievements::formatHint(Tolm::WString(62, u'x') + pair + u"%d", 5), Tolm::WString(62, u'x'));
    EXPECT_EQ(newAchievements::formatHint(Tolm::WString(61, u'x') + pair + u"%d", 5), Tolm::WString(61, u'x') + pair);
}

TEST_F(AchievementsScreen, BackAnswersFromEitherModeButNotWhileTheFrameMoves) {
    guiFocusMode(kGuiFocusMode);
    open();
    moveFrame();
    tick(screen(), {kButtonBack});
    EXPECT_FALSE(screen().finished);
    ticksUntilShown(screen());
    tick(screen(), {kButtonBack});
    EXPECT_EQ(screen().result, kResultBack);

    guiFocusMode(kGuiPointerMode);
    open();
    GameState::instance()->mainPlayerChanged = 1;
    tick(screen());
    EXPECT_EQ(screen().result, kResultBack) << "without a press";
}

}  // namespace
}  // namespace ProfileScreensTest
