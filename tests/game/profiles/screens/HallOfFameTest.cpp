// The hall of fame: the leaderboard written and read on the first frame, paging in both
// navigation modes, the rows' looks, the status line, and the label fonts of its layout.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ScreensFixture.h"
#include "game/shell/GuiState.h"
#include "game/shell/LogicalButtons.h"
#include "game/shell/ScreenResults.h"

namespace ProfileScreensTest {
namespace {

using ProfileScreens::numbered;

// Drives the hall of fame through a leaderboard file on disk and reads the outcome back from the
// screen's fields and its layout. The tests write the file first, then call open(), whose first
// frame adds the main player and reads the board, so names, scores and files must be set before
// it. Clicks and held buttons take effect on the next tick. Labels and row canvases are read after
// placeTable(), which fills them from the current firstRow. The screen is one shared instance, so
// a test that opens it twice calls resetLeaderboard() in between.
class HallOfFame : public ScreenTest<newHallOfFame> {
protected:
    // The leaderboard file with these "name,score,rank" lines (in name order, as the game
    // writes it).
    void writeLeaderboard(const std::vector<std::string>& lines) {
        std::string folder;
        // ASSERT_TRUE leaves only this helper when it fails; the calling test goes on without a
        // file.
        ASSERT_TRUE(savedFolder(folder));
        std::string bytes = "\xEF\xBB\xBF";
        // The newline goes before each line but the first, so the file has no trailing newline
        // after its last entry.
        for (size_t i = 0; i < lines.size(); ++i) bytes += (i != 0 ? "\n" : "") + lines[i];
        // An ofstream creates no directories and fails silently, so the data home is touched
        // before the leaderboard is opened in it.
        folder_.write("home/unused", "");
        std::ofstream(folder + "/leaderboards.bin", std::ios::binary) << bytes;
    }
    // "Pnn,score,0" lines, their scores falling with the number.
    void writeOthers(int count) {
        std::vector<std::string> lines;
        for (int i = 0; i < count; ++i) {
            // The padding keeps name order equal to number order up to P99: without it P10 would
            // sort before P2.
            const std::string n = (i < 10 ? "P0" : "P") + std::to_string(i);
            // P00 gets 10000, P01 9900 and P59 4100, so a player without a score ranks behind the
            // others.
            lines.push_back(n + "," + std::to_string(10000 - i * 100) + ",0");
        }
        writeLeaderboard(lines);
    }
    // Entered, its first frame run, and ticked until the panel is fully shown.
    void open() {
        enter(screen());
        // The board is written and read here and not in enter(); without this call the ticks would
        // run on a screen that has no entries.
        screen().frameUpdate();
        ticksUntilShown(screen());
    }
    enum class Look { Over, Normal, Blocked, Empty };
    // A row has three stacked canvases and exactly one, or none, may be opaque. The comparisons
    // are exact, so a half-faded canvas or a missing element (alpha -1) counts as mixed and fails
    // the test.
    Look lookOf(int row) {
        const float over = alpha(layout(), numbered(u"CANVAS_Lp", row, u"Over"));
        const float normal = alpha(layout(), numbered(u"CANVAS_Lp", row, u"Normal"));
        const float blocked = alpha(layout(), numbered(u"CANVAS_Lp", row, u"Blocked"));
        if (over == 1.0f && normal == 0.0f && blocked == 0.0f) return Look::Over;
        if (over == 0.0f && normal == 1.0f && blocked == 0.0f) return Look::Normal;
        if (over == 0.0f && normal == 0.0f && blocked == 1.0f) return Look::Blocked;
        if (over == 0.0f && normal == 0.0f && blocked == 0.0f) return Look::Empty;
        ADD_FAILURE() << "row " << row << " mixes looks";
        return Look::Normal;
    }
};

TEST_F(HallOfFame, FirstFrameWritesTheMainPlayersScoreAndReadsTheBoardBack) {
    player().profile.missions.resize(24);
    player().profile.missions[3].score = 4321;
    writeOthers(3);
    open();
    ASSERT_TRUE(isLeaderboardReady());
    // The others hold 10000, 9900 and 9800, so 4321 comes fourth: index 3 in entries, while place
    // counts from 1.
    ASSERT_EQ(screen().entries.size(), 4u);
    EXPECT_EQ(screen().entries[3].name, u"Test");
    EXPECT_EQ(screen().entries[3].score, 4321);
    EXPECT_EQ(screen().place, 4);
    std::string folder;
    ASSERT_TRUE(savedFolder(folder));
    // The leading newline shows that Test was added as a line of its own after P02, where name
    // order puts it.
    EXPECT_NE(bytesOf(folder + "/leaderboards.bin").find("\nTest,4321,0"), std::string::npos);
    screen().frameUpdate();
    EXPECT_EQ(screen().entries.size(), 4u) << "once per entry";
}

TEST_F(HallOfFame, PointerPagingKeepsTheLastPageFull) {
    struct Case {
        int others, afterOneDown, afterTwoDown;
    };
    // The player is added to the others and nine rows are shown, so the last first row is others +
    // 1 - 9, at least 0. With 11 others that is 3, and a step of 5 stops there; with 30 it is 22,
    // and two steps reach 10.
    for (const Case& c : {Case{11, 3, 3}, Case{4, 0, 0}, Case{30, 5, 10}}) {
        SCOPED_TRACE(c.others);
        // Makes the next open() read the newly written file instead of keeping the board of the
        // case before.
        resetLeaderboard();
        writeOthers(c.others);
        open();
        EXPECT_EQ(screen().firstRow, 0);
        click(layout(), u"BTN_MISSIONDOWN");
        tick(screen());
        EXPECT_EQ(screen().firstRow, c.afterOneDown);
        click(layout(), u"BTN_MISSIONDOWN");
        tick(screen());
        EXPECT_EQ(screen().firstRow, c.afterTwoDown);
        click(layout(), u"BTN_MISSIONUP");
        tick(screen());
        // Paging up takes 5 off from wherever the list stopped and ends at 0: 3 gives 0, 10 gives
        // 5.
        EXPECT_EQ(screen().firstRow, std::max(0, c.afterTwoDown - 5));
    }
    // Twelve entries: one page down shows places 4 to 12.
    resetLeaderboard();
    writeOthers(11);
    open();
    click(layout(), u"BTN_MISSIONDOWN");
    tick(screen());
    screen().placeTable();
    // Places count on from the scroll: firstRow 3 plus row 1 is place 4, plus row 9 is place 12.
    EXPECT_EQ(labelText(layout(), u"LABEL_NotePlace1"), u"4");
    EXPECT_EQ(labelText(layout(), u"LABEL_NotePlace9"), u"12");
}

TEST_F(HallOfFame, HeldPadDirectionPagesAtOnceAfterThirtyTicksThenEveryTen) {
    writeOthers(60);
    guiFocusMode(kGuiFocusMode);
    open();
    std::map<int, int> pages;  // tick -> first row after it
    // 55 ticks take in the repeat at tick 50 and end before the one at 60. The 61 entries allow a
    // first row up to 52, so the list's end does not cut a step short.
    for (int t = 0; t < 55; ++t) {
        const int before = screen().firstRow;
        tick(screen(), {kButtonDown});
        if (screen().firstRow != before) pages[t] = screen().firstRow;
    }
    EXPECT_EQ(pages, (std::map<int, int>{{0, 5}, {30, 10}, {40, 15}, {50, 20}}));
    // A tick without buttons ends the hold; Up then starts a new press and goes from 20 to 15 at
    // once.
    tick(screen());
    tick(screen(), {kButtonUp});
    EXPECT_EQ(screen().firstRow, 15) << "released: the next press pages at once";

    // The back button waits for the shared frame.
    tick(screen());
    moveFrame();
    tick(screen(), {kButtonBack});
    EXPECT_FALSE(screen().finished);
    // These ticks hold no button, so the Back that follows is a fresh press made after the frame
    // has arrived.
    ticksUntilShown(screen());
    tick(screen(), {kButtonBack});
    EXPECT_EQ(screen().result, kResultBack);
}

TEST_F(HallOfFame, RowsTakeTheLookOfTheirPlaceOrOfTheFilesFirstLine) {
    // "Aaron" is the file's first line (name order) and comes fifth by score; ranks past
    // the list name nothing.
    writeLeaderboard({"Aaron,500,1", "Beth,900,0", "Carl,800,0", "Dora,700,99", "Emil,600,-3"});
    // Set before open(), because the first frame writes the player under this name. Zed sorts last
    // and so leaves Aaron on the file's first line.
    player().profile.name = u"Zed";
    open();
    screen().placeTable();
    // By score the order is Beth, Carl, Dora, Emil, Aaron, Zed. The podium rows 1 to 3 are
    // Blocked, lower entries Normal, and the first line's row Over; the player's own row gets no
    // look of its own.
    const std::vector<Look> looks = {Look::Blocked, Look::Blocked, Look::Blocked, Look::Normal, Look::Over,
                                     Look::Normal,  Look::Empty,   Look::Empty,   Look::Empty};
    for (int row = 1; row <= 9; ++row) EXPECT_EQ(lookOf(row), looks[static_cast<size_t>(row - 1)]) << "row " << row;
    EXPECT_EQ(labelText(layout(), u"LABEL_NoteNick5"), u"Aaron");
    // Rank numbers in the file count from 0 and insignia from 1, so Aaron's rank 1 shows Insignia
    // 2.
    EXPECT_EQ(labelText(layout(), u"LABEL_NoteRank5"), u"Insignia 2");
    EXPECT_EQ(labelText(layout(), u"LABEL_NoteRank1"), u"Insignia 1");
    EXPECT_EQ(labelText(layout(), u"LABEL_NoteRank3"), u"") << "rank 99 is past the list";
    EXPECT_EQ(labelText(layout(), u"LABEL_NoteRank4"), u"") << "so is -3";
    EXPECT_EQ(labelText(layout(), u"LABEL_NoteScore2"), u"800");
    EXPECT_EQ(labelText(layout(), u"LABEL_NotePlace7"), u"") << "Zed scored nothing and is sixth";
    EXPECT_EQ(labelText(layout(), u"LABEL_NoteNick6"), u"Zed");
}

// Rows past the last entry draw no background, on the podium or below it.
TEST_F(HallOfFame, RowsWithoutAnEntryAreDrawnEmpty) {
    writeLeaderboard({"Beth,900,0"});
    player().profile.name = u"Zed";
    open();
    screen().placeTable();
    // Beth is both on the podium and on the file's first line, and Over wins over Blocked. Zed's
    // second place is Blocked, while row 3 stays Empty although it is a podium row.
    const std::vector<Look> looks = {Look::Over,  Look::Blocked, Look::Empty, Look::Empty, Look::Empty,
                                     Look::Empty, Look::Empty,   Look::Empty, Look::Empty};
    for (int row = 1; row <= 9; ++row) EXPECT_EQ(lookOf(row), looks[static_cast<size_t>(row - 1)]) << "row " << row;
    EXPECT_EQ(labelText(layout(), u"LABEL_NoteNick2"), u"Zed");
    EXPECT_EQ(labelText(layout(), u"LABEL_NoteNick3"), u"");
    EXPECT_EQ(labelText(layout(), u"LABEL_NotePlace3"), u"");
}

TEST_F(HallOfFame, StatusLineGivesThePlaceOrWhyNot) {
    writeOthers(6);
    player().profile.missions.resize(24);
    player().profile.missions[0].score = 1;
    EXPECT_FALSE(isLeaderboardReady());
    // Two and a half seconds on this clock, in microseconds, give the two dots of two whole
    // seconds.
    MenusTest::now = 2'500'000;
    EXPECT_EQ(screen().statusText(), u"Loading..") << "one dot a second, four in a cycle";
    open();
    EXPECT_EQ(screen().statusText(), u"Your place | 7");
    screen().place = newHallOfFame::kNoPlace;
    EXPECT_EQ(screen().statusText(), u"");
    // The place is still kNoPlace here, so the message for an empty list comes before the blank
    // text for a missing place.
    screen().entries.clear();
    EXPECT_EQ(screen().statusText(), u"No scores yet");
}

TEST_F(HallOfFame, LabelFontsComeFromTheJapaneseMenuPages) {
    const std::vector<Tolm::WString> lines = {
        u"\"WhiteStd\" 0.1 1 \"fonts/WhiteStd.png\" \"fonts/WhiteStd.png\"",
        u"\"Short\" 0.1 1 \"fonts/Short.png\"",
        u"\"Escape\" 0.1 1 \"fonts/a.png\" \"../../../etc/passwd\"",
        u"\"Wide\" 0.2 1.5 \"x.png\" \"fonts/Wide.png\" extra",
        u"",
    };
    // A line needs five tokens, and the fifth is the path used. Short has four and Escape points
    // outside the page folder, so both are dropped along with the empty line; Wide's sixth token
    // is ignored.
    const std::vector<LabelFontLine> fonts = parseLabelFontLines(lines, 2.0f);
    ASSERT_EQ(fonts.size(), 2u);
    EXPECT_EQ(fonts[0].name, u"WhiteStd");
    EXPECT_EQ(fonts[0].path, "data/localisation/jp/menu/fonts/WhiteStd.png");
    // The size is divided by the scale, 0.1 / 2 = 0.05, while the width factor is taken over
    // unscaled.
    EXPECT_FLOAT_EQ(fonts[0].size, 0.05f);
    EXPECT_EQ(fonts[1].name, u"Wide");
    EXPECT_FLOAT_EQ(fonts[1].widthFactor, 1.5f);
    EXPECT_EQ(fonts[1].path, "data/localisation/jp/menu/fonts/Wide.png");

    // Fills the global table with the current language's fonts, so the last check can tell them
    // from the screen's own.
    Tolm::loadFonts(Tolm::kUiScale);
    open();
    const guiLabel* header = Elements::label(layout(), u"LABEL_Header");
    ASSERT_NE(header, nullptr);
    ASSERT_NE(header->fontRecord(), nullptr) << "built with the screen's own fonts";
    EXPECT_NE(header->fontRecord()->font, nullptr);
    EXPECT_EQ(header->fontRecord()->font, screen().labelFonts[u"WhiteStd"].font);
    EXPECT_NE(screen().labelFonts[u"WhiteStd"].font, Tolm::fontTable[u"WhiteStd"].font)
        << "not the current language's page";
}

TEST_F(HallOfFame, AFontWithoutAJapanesePageLeavesItsLabelsBlank) {
    // The button font's line lacks its fifth token: the layout still loads.
    std::filesystem::remove(folder_.file("data/fonts.dat"));
    folder_.write("data/fonts.dat",
                  "\"WhiteStd\" 0.1 1 \"fonts/WhiteStd.png\" \"fonts/WhiteStd.png\"\n"
                  "\"WhiteButton\" 0.08 1 \"fonts/WhiteButton.png\"\n");
    Tolm::loadFonts(Tolm::kUiScale);
    open();
    const guiLabel* nick = Elements::label(layout(), u"LABEL_HeaderNick");
    ASSERT_NE(nick, nullptr);
    ASSERT_NE(nick->fontRecord(), nullptr);
    // The label keeps a font record whose font is null, so code that draws labels has to check
    // both pointers.
    EXPECT_EQ(nick->fontRecord()->font, nullptr);
    EXPECT_NE(Elements::label(layout(), u"LABEL_Header")->fontRecord()->font, nullptr);
}

}  // namespace
}  // namespace ProfileScreensTest
