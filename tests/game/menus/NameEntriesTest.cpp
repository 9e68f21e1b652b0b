#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "PythonScript.h"
#include "engine/files/TempFolder.h"
#include "engine/strings/WideNarrow.h"
#include "game/menus/NameEntries.h"

namespace {

using Tolm::Vec2;

Tolm::WString noTexts(const Tolm::WString&) { return u"NULL"; }

const std::string kLetters = "ABCA_Z";  // "A" twice: the lookup takes the last

constexpr Vec2 kRest{0.0f, 0.0f};
constexpr Vec2 kUp{0.0f, 1.0f};
constexpr Vec2 kDown{0.0f, -1.0f};
constexpr Vec2 kLeft{-1.0f, 0.0f};
constexpr Vec2 kRight{1.0f, 0.0f};

struct Pad {
    NameEntry entry;
    ScoreTable::Row row;
    Vec2 last = kRest;
    Pad() { std::copy_n("     ", 6, row.name.data()); }
    // The stick held at `now` for one tick.
    void tick(Vec2 now) {
        tickNameEntry(entry, row, kLetters, {now, last});
        last = now;
    }
    // A push and a release.
    void flick(Vec2 direction) {
        tick(direction);
        tick(kRest);
    }
};

}  // namespace

TEST(NameEntry, SticksCrossTheEdgeOnlyPastNinePointNine) {
    const struct {
        Vec2 before, now;
        int letter;
    } cases[] = {
        {{0.0f, 0.5f}, {0.0f, 0.91f}, 5},   // up: one back, wrapping from 0 to the last
        {{0.0f, 0.9f}, {0.0f, 1.0f}, 0},    // was already at the edge
        {{0.0f, 0.0f}, {0.0f, 0.9f}, 0},    // reaches it but does not pass it
        {{0.0f, 0.0f}, {0.0f, -0.95f}, 1},  // down: one forward
        {{0.0f, -0.95f}, {0.0f, -1.0f}, 0}, // held
    };
    for (const auto& c : cases) {
        Pad pad;
        pad.last = c.before;
        pad.tick(c.now);
        EXPECT_EQ(pad.entry.letter, c.letter) << c.before.y << " to " << c.now.y;
    }
}

TEST(NameEntry, LettersWrapAndTheCursorWritesAndLooksUp) {
    Pad pad;
    for (int i = 0; i < 6; ++i) pad.flick(kDown);
    EXPECT_EQ(pad.entry.letter, 0) << "six forward in six letters";
    pad.flick(kUp);
    EXPECT_EQ(pad.entry.letter, 5);
    pad.flick(kRight);  // writes "Z" at 0
    EXPECT_EQ(pad.entry.cursor, 1);
    EXPECT_EQ(pad.entry.letter, 5) << "a blank is not a letter: the index stays";
    pad.flick(kUp);     // "_"
    pad.flick(kLeft);   // writes "_" at 1, back onto "Z"
    EXPECT_EQ(pad.entry.cursor, 0);
    EXPECT_EQ(pad.entry.letter, 5) << "found at the last place holding Z";
    pad.flick(kLeft);   // writes "Z" at 0, wraps to place 4
    EXPECT_EQ(pad.entry.cursor, 4);
    pad.row.name[3] = 'A';
    pad.flick(kLeft);
    EXPECT_EQ(pad.entry.cursor, 3);
    EXPECT_EQ(pad.entry.letter, 3) << "the last of the two A";
    pad.flick(kRight);
    pad.flick(kRight);
    EXPECT_EQ(pad.entry.cursor, 0) << "right wraps from 4 to 0";
    EXPECT_EQ(std::string(pad.row.name.data()).substr(1), "_ AZ") << "each move wrote the letter it left";
}

TEST(NameEntry, TheCursorBlinksEveryHalfSecond) {
    Pad pad;
    pad.entry.letter = 2;
    std::string seen;
    for (int tick = 1; tick <= 200; ++tick) {
        pad.tick(kRest);
        if (tick % 50 == 49 || tick % 50 == 0) seen += pad.row.name[0];
    }
    // Ticks 49 and 50, 99 and 100, ...: the underscore from 500 ms to 990 ms and from 1500 ms to 1990 ms.
    EXPECT_EQ(seen, "C__CC__C");
}

// An entry left open for weeks (a demo's hall of fame in a shop) counts its blink past the
// int range: it blinks on as in its first seconds.
TEST(NameEntry, TheCursorStillBlinksAfterTheBlinkTimePassesTheIntRange) {
    Pad pad;
    pad.entry.letter = 2;
    pad.entry.blinkMs = 2147483000;  // a whole number of blink periods
    std::string seen;
    for (int tick = 1; tick <= 200; ++tick) {
        pad.tick(kRest);
        if (tick % 50 == 49 || tick % 50 == 0) seen += pad.row.name[0];
    }
    EXPECT_EQ(seen, "C__CC__C");
}

TEST(NameEntry, EachAxisTakesTheStrongerStick) {
    const Vec2 stronger = strongerAxes({0.5f, -0.95f}, {-0.7f, 0.2f});
    EXPECT_FLOAT_EQ(stronger.x, -0.7f);
    EXPECT_FLOAT_EQ(stronger.y, -0.95f);
    EXPECT_FLOAT_EQ(strongerAxes({0.5f, 0.0f}, {-0.5f, 0.0f}).x, -0.5f) << "the second on a tie";
}

TEST(NameEntry, AnEmptyLetterListLeavesTheNameAlone) {
    NameEntry entry;
    ScoreTable::Row row;
    row.name = {'a', 'b', 0};
    tickNameEntry(entry, row, "", {kRight, kRest});
    EXPECT_STREQ(row.name.data(), "ab");
}

TEST(NameEntries, LettersATableNameCannotHoldAreLeftOutOfTheList) {
    const struct {
        Tolm::WString letters;
        std::string offered;
    } cases[] = {
        {u"AB\u00E9\u00FF", "AB\xE9\xFF"},                 // Latin-1 letters, each its byte
        {u"A\u0141B\u017B", "AB"},                           // Ł and Ż would narrow to A and {
        {u"\u0418\u0433", ""},                               // nothing to offer
        {u"A\U0001D400B", "AB"},                              // a letter beyond 16 bits, whole
        {Tolm::WString(u"A\0B\xD835", 4), "AB"},             // a zero and a stray surrogate half
    };
    for (const auto& c : cases) EXPECT_EQ(scoreNameLetters(c.letters), c.offered) << Tolm::narrow(c.letters);

    // The entry cycles through what is offered: down from "A" gives "B", not the Ł between.
    Pad pad;
    const std::string offered = scoreNameLetters(u"A\u0141B");
    tickNameEntry(pad.entry, pad.row, offered, {kDown, kRest});
    tickNameEntry(pad.entry, pad.row, offered, {kRight, kDown});
    EXPECT_EQ(pad.row.name[0], 'B');
}

TEST(NameEntries, TheLastCloseSavesTheTableAndPythonReadsIt) {
    TempFolder dir;
    ScoreTable table(dir.file("hs_save"), dir.file("shipped"), noTexts);
    table.resetScores();
    ASSERT_EQ(table.placeScore(30), 0);
    ASSERT_EQ(table.placeScore(20), 1);
    NameEntries entries(kLetters);
    entries.open(0, 2);
    entries.open(1, 0);
    auto sticks = [](int player) { return EntrySticks{player == 2 ? kDown : kRest, kRest}; };
    entries.tick(table, sticks);  // player 2 moves to "B"
    EXPECT_FALSE(entries.close(3, table)) << "a player without an entry";
    EXPECT_FALSE(entries.close(2, table));
    EXPECT_FALSE(std::filesystem::exists(dir.file("hs_save"))) << "one entry is still open";
    EXPECT_TRUE(entries.close(0, table));
    EXPECT_TRUE(entries.isEmpty());
    ASSERT_TRUE(std::filesystem::exists(dir.file("hs_save")));

    if (!havePython()) GTEST_SKIP() << "no python3";
    const std::string script = R"(import sys
data = open(sys.argv[1], 'rb').read()
assert data[:3] == b'\xef\xbb\xbf', 'signature'
assert not data.endswith(b'\n'), 'no line feed after the last line'
lines = data[3:].decode('utf-8').split('\n')
assert len(lines) == 20, len(lines)
print(repr(lines[0]), lines[1], repr(lines[2]), lines[3], repr(lines[4]), lines[5])
)";
    int status = 0;
    EXPECT_EQ(runPython(script, dir.file("hs_save"), &status), "'B    ' 30 'A    ' 20 'NULL ' 0\n");
    EXPECT_EQ(status, 0);
}

TEST(NameEntries, TheDefaultsCanBeWrittenWhileNamesAreTyped) {
    TempFolder dir;
    ScoreTable table(dir.file("hs_save"), dir.file("shipped"), noTexts);
    table.resetScores();
    table.row(9).score = -10;
    ASSERT_EQ(table.placeScore(0), 9);
    NameEntries entries(kLetters);
    entries.open(9, 0);
    entries.tick(table, [](int) { return EntrySticks{kRight, kRest}; });
    table.resetScores();
    ASSERT_TRUE(table.saveScores());
    ScoreTable read(dir.file("hs_save"), dir.file("shipped"), noTexts);
    read.loadScores();
    for (int r = 0; r < ScoreTable::kRows; ++r) {
        EXPECT_STREQ(read.row(r).name.data(), "NULL ") << r;
        EXPECT_EQ(read.row(r).score, 0) << r;
    }
    entries.tick(table, [](int) { return EntrySticks{kRest, kRight}; });
    EXPECT_FALSE(entries.isEmpty()) << "the entry goes on over the default row";
}
