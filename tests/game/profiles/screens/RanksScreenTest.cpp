// The ranks screen: the rows' looks for passed, current and locked ranks, the starting scroll,
// scrolling in both navigation modes, its answers, and Escape ending the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ScreensFixture.h"
#include "game/shell/GuiState.h"
#include "game/shell/LogicalButtons.h"
#include "game/shell/ScreenResults.h"
#include "input/InputEvents.h"

namespace ProfileScreensTest {
namespace {

// Checks the ranks screen by giving the profile a rank list and a number of earned achievements,
// then reading the scroll and the nine rows. The earned share in percent picks the current rank,
// which decides the starting scroll and the looks. Row r shows rank scroll + 9 - r, so the highest
// rank is on top and a larger scroll moves towards higher ranks. Call setData() before open() when
// the starting scroll matters, and placeRankTable() before reading rows. The screen instance is
// shared by the openings within a test.
class RanksScreen : public ScreenTest<newRanks> {
protected:
    // Entered, and ticked until the panel is fully shown.
    void open() {
        enter(screen());
        ticksUntilShown(screen());
    }
    enum class Look { Passed, Current, Locked, Empty };
    // One opaque canvas names the look and none means an empty row. Any other mix, including the
    // -1 that alpha() gives for a missing element, adds a failure and then returns Empty so that
    // the caller can go on.
    Look lookOf(int row) {
        const LayoutGUI& layout = screen().layout;
        const float act = alpha(layout, ProfileScreens::numbered(u"CANVAS_Rank", row, u"Act"));
        const float normal = alpha(layout, ProfileScreens::numbered(u"CANVAS_Rank", row, u"Normal"));
        const float blocked = alpha(layout, ProfileScreens::numbered(u"CANVAS_Rank", row, u"Blocked"));
        if (act == 1.0f && normal == 0.0f && blocked == 0.0f) return Look::Passed;
        if (act == 0.0f && normal == 1.0f && blocked == 0.0f) return Look::Current;
        if (act == 0.0f && normal == 0.0f && blocked == 1.0f) return Look::Locked;
        if (act == 0.0f && normal == 0.0f && blocked == 0.0f) return Look::Empty;
        ADD_FAILURE() << "row " << row << " mixes looks";
        return Look::Empty;
    }
    Tolm::WString rankName(int row) { return labelText(screen().layout, ProfileScreens::numbered(u"LABEL_Rank", row)); }
};

TEST_F(RanksScreen, RowsShowPassedCurrentAndLockedRanksAndAShortListLeavesRowsEmpty) {
    // Thresholds 0, 10, 25, 45 and a player at 30 %: the 25 rank is current.
    setData(rankFile({0, 10, 25, 45}), achievementFile(10), 3);
    ASSERT_EQ(player().achievementPercent(), 30);
    ASSERT_EQ(player().rankIndex(), 2);
    open();
    EXPECT_EQ(screen().scroll, 0) << "four ranks leave nothing to scroll";
    screen().placeRankTable();
    // The highest rank is at the top: rows 6 to 9 show ranks 3 to 0, rows 1 to 5 nothing.
    const std::vector<Look> looks = {Look::Empty,  Look::Empty,  Look::Empty,   Look::Empty, Look::Empty,
                                     Look::Locked, Look::Current, Look::Passed, Look::Passed};
    for (int row = 1; row <= 9; ++row) EXPECT_EQ(lookOf(row), looks[static_cast<size_t>(row - 1)]) << "row " << row;
    for (int row = 1; row <= 5; ++row) EXPECT_EQ(rankName(row), u"") << "row " << row;
    EXPECT_EQ(rankName(7), u"Private First Class");
    EXPECT_EQ(labelText(screen().layout, u"LABEL_Progress6"), u"45");
    EXPECT_EQ(labelText(screen().layout, u"LABEL_Order9"), u"Insignia 1");
    EXPECT_FLOAT_EQ(alpha(screen().layout, u"LABEL_Rank6"), 0.4f) << "a locked rank's name is dimmed";
    EXPECT_FLOAT_EQ(alpha(screen().layout, u"LABEL_Progress6"), 0.4f);
    EXPECT_FLOAT_EQ(alpha(screen().layout, u"LABEL_Rank7"), 1.0f);

    // Exactly at a threshold the rank is reached.
    setData(rankFile({0, 10, 25, 45}), achievementFile(20), 5);
    ASSERT_EQ(player().achievementPercent(), 25);
    screen().placeRankTable();
    EXPECT_EQ(lookOf(7), Look::Current);
}

TEST_F(RanksScreen, StartingScrollKeepsTheRankNearTheMiddleInsideTheList) {
    struct Case {
        int rankIndex, rankCount, scroll;
    };
    // The result is rankIndex - 4, which puts the rank on the fifth of nine rows, held between 0
    // and rankCount - 9. Rank 10 of 20 gives 6; 18 of 20 would give 14 and stops at 11; 8 of 12
    // would give 4 and stops at 3. Lists of nine or fewer, and an empty one, give 0.
    const Case cases[] = {{18, 20, 11}, {10, 20, 6}, {0, 20, 0}, {3, 9, 0}, {2, 4, 0}, {0, 0, 0}, {8, 12, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(newRanks::scrollFor(c.rankIndex, c.rankCount), c.scroll) << c.rankIndex << " of " << c.rankCount;

    // Twenty ranks (0, 5, ... 95) and a player at 90 %: rank 18, the bottom row rank 11.
    std::vector<int> thresholds;
    for (int i = 0; i < 20; ++i) thresholds.push_back(i * 5);
    // Nine of ten earned is 90 %, and with thresholds 5 apart that is index 90 / 5 = 18.
    setData(rankFile(thresholds), achievementFile(10), 9);
    ASSERT_EQ(player().rankIndex(), 18);
    open();
    EXPECT_EQ(screen().scroll, 11);
    screen().placeRankTable();
    EXPECT_EQ(rankName(9), u"NULL") << "rank 11 has no text in the sample texts";
    // The threshold tells which rank a row holds: 55 is 11 * 5 on the bottom row, and 95 is 19 * 5
    // on the top row.
    EXPECT_EQ(labelText(screen().layout, u"LABEL_Progress9"), u"55");
    EXPECT_EQ(labelText(screen().layout, u"LABEL_Progress1"), u"95") << "the top row shows the last rank";
}

TEST_F(RanksScreen, HeldFocusButtonsScrollByThreeAtOnceAfterThirtyTicksThenEveryTen) {
    std::vector<int> thresholds;
    for (int i = 0; i < 20; ++i) thresholds.push_back(i * 5);
    // Nothing is earned, so the player has rank 0 and the scroll starts at 0, with room for steps
    // up to 11.
    setData(rankFile(thresholds), achievementFile(10));
    guiFocusMode(kGuiFocusMode);
    open();
    ASSERT_EQ(screen().scroll, 0);
    std::map<int, int> steps;  // tick -> scroll after it
    // Stops after the repeat at tick 40 and before the next one, due at 50.
    for (int t = 0; t < 45; ++t) {
        const int before = screen().scroll;
        tick(screen(), {kButtonUp});
        if (screen().scroll != before) steps[t] = screen().scroll;
    }
    EXPECT_EQ(steps, (std::map<int, int>{{0, 3}, {30, 6}, {40, 9}}));
    // Letting go for one tick resets the repeat, so Down acts at once: 9 becomes 6.
    tick(screen());
    tick(screen(), {kButtonDown});
    EXPECT_EQ(screen().scroll, 6) << "a new press steps at once";
    // The press above was tick 0 of this hold, so the repeats at 30 and 40 fall within these ticks
    // and lead from 6 over 3 to 0.
    ticks(screen(), 40, {kButtonDown});
    EXPECT_EQ(screen().scroll, 0) << "never below 0";
    // From 0 the steps give 3, 6 and 9; the next would be 12 and is cut to 20 - 9 = 11.
    ticks(screen(), 200, {kButtonUp});
    EXPECT_EQ(screen().scroll, 11) << "never past the last nine";

    // The pointer's buttons step by one.
    guiFocusMode(kGuiPointerMode);
    click(screen().layout, u"BTN_MISSIONDOWN");
    tick(screen());
    EXPECT_EQ(screen().scroll, 10);
}

TEST_F(RanksScreen, AnswersFromEitherNavigationMode) {
    struct Case {
        const char* name;
        int mode;
        std::function<void(newRanks&)> act;
        // The list's backing array lives as long as the cases because Case is an aggregate
        // initialised with braces. Giving Case a constructor would end that and leave the list
        // dangling.
        std::initializer_list<int> held;
        // An empty text stands for no answer; the loop then expects finished to be false as well.
        const char16_t* result;
    };
    const Case cases[] = {
        {"back clicked", kGuiPointerMode, [](newRanks& s) { click(s.layout, u"BTN_BACK"); }, {}, kResultBack},
        {"achievements clicked", kGuiPointerMode, [](newRanks& s) { click(s.layout, u"BTN_ACHIEVEMENTS"); }, {},
         kResultAchievements},
        {"achievements hint flag", kGuiPointerMode, [](newRanks&) { guiAchievementsClicked() = true; }, {},
         kResultAchievements},
        {"main player changed", kGuiPointerMode, [](newRanks&) { GameState::instance()->mainPlayerChanged = 1; }, {},
         kResultBack},
        {"pad back", kGuiFocusMode, [](newRanks&) {}, {7}, kResultBack},
        {"pad toggle", kGuiFocusMode, [](newRanks&) {}, {2}, kResultAchievements},
        {"pad back while the frame moves", kGuiFocusMode, [](newRanks&) { moveFrame(); }, {7}, u""},
        {"main player changed, pad", kGuiFocusMode,
         [](newRanks&) {
             // A moving frame holds back the pad's Back in the case above, but a changed main
             // player must close the screen even then.
             moveFrame();
             GameState::instance()->mainPlayerChanged = 1;
         },
         {}, kResultBack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        guiFocusMode(c.mode);
        // The case before may have left the screen finished or the frame moving. Opening again has
        // to clear both, or the case that expects no answer would fail.
        open();
        c.act(screen());
        tick(screen(), c.held);
        EXPECT_EQ(screen().result, c.result);
        EXPECT_EQ(screen().finished, *c.result != u'\0');
        EXPECT_FALSE(guiAchievementsClicked()) << "the hint flag is taken";
        // These flags are global and outlive the opening; left set, they would answer the next
        // case before its own action does.
        GameState::instance()->mainPlayerChanged = 0;
        guiAchievementsClicked() = false;
        screen().result.clear();
    }
}

// The whole program ends (status 0, through the normal exit) while Escape is held; no file of
// the data home is written on the way.
TEST_F(RanksScreen, EscapeEndsTheProgramWithStatusZeroAndWritesNothing) {
    // The threadsafe style starts the test binary anew for the child. A plain fork would copy only
    // the calling thread into it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string profiles;
    ASSERT_TRUE(profileFolder(profiles));
    // Gives the home folder at least one file, so the directory iterator has a folder to open and
    // the comparison has contents to compare.
    folder_.write("home/marker", "kept");
    const auto listing = [&] {
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_.file("home")))
            if (entry.is_regular_file()) files.push_back(entry.path().string() + ":" + bytesOf(entry.path().string()));
        return files;
    };
    const std::vector<std::string> before = listing();
    open();
    // The block runs in a child process and must end it with exit code 0; a return from tick() or
    // death by a signal fails the check. The key has to be queued and drained before the tick for
    // the screen to find it held.
    EXPECT_EXIT(
        {
            InputTest::queueKey(27, true);
            InputTest::drain();
            tick(screen());
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(listing(), before);
    // The child's exit does not touch this process's memory, so the screen here is still open.
    EXPECT_FALSE(screen().finished) << "the parent goes on";
}

}  // namespace
}  // namespace ProfileScreensTest
