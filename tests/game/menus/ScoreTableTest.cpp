#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "PythonScript.h"
#include "engine/core/HangGuard.h"
#include "engine/files/KilledSave.h"
#include "engine/files/TempFolder.h"
#include "engine/strings/WideNarrow.h"
#include "game/menus/NameEntries.h"
#include "game/menus/ScoreTable.h"

namespace {

// Default names as the localisation gives them: "NULL" for a key without a text.
Tolm::WString defaultNames(const Tolm::WString& key) {
    if (key == u"HS Default Name 1") return u"Ace";
    if (key == u"HS Default Name 2") return u"Longname";
    if (key == u"HS Default Name 3") return u"Mia";
    return u"NULL";
}

std::string lines(const std::vector<std::string>& list, bool lastLineFeed = false) {
    std::string text;
    for (size_t i = 0; i < list.size(); ++i) text += list[i] + (i + 1 < list.size() || lastLineFeed ? "\n" : "");
    return text;
}

// Twenty lines: names "P1" to "P10", scores 100, 90, ..., 10.
std::vector<std::string> fullFile() {
    std::vector<std::string> list;
    for (int r = 1; r <= 10; ++r) {
        list.push_back("P" + std::to_string(r));
        list.push_back(std::to_string(110 - 10 * r));
    }
    return list;
}

// Exit codes of the child that reads a table it may not read.
constexpr int kNotTheDefaults = 1;
constexpr int kNameStaysOpen = 2;
constexpr int kSaved = 3;
constexpr int kCannotDropRoot = 4;

class ScoreTableFile : public testing::Test {
protected:
    ScoreTable shippedOnly() { return ScoreTable("", dir.file("data/hs_save"), defaultNames); }
    ScoreTable withSavedCopy() { return ScoreTable(dir.file("saved/hs_save"), dir.file("data/hs_save"), defaultNames); }
    std::string name(const ScoreTable& table, int row) { return table.row(row).name.data(); }

    TempFolder dir;
};

}  // namespace

TEST_F(ScoreTableFile, ShortOrMissingFilesGiveTheDefaults) {
    ScoreTable table = shippedOnly();
    table.loadScores();
    EXPECT_EQ(name(table, 0), "Ace  ") << "padded to 5";
    EXPECT_EQ(name(table, 1), "Longn") << "cut to 5";
    EXPECT_EQ(name(table, 3), "NULL ") << "a missing key";
    EXPECT_EQ(table.row(9).score, 0);

    std::vector<std::string> nineteen = fullFile();
    nineteen.pop_back();
    dir.write("data/hs_save", lines(nineteen));
    table.loadScores();
    EXPECT_EQ(name(table, 0), "Ace  ") << "19 lines are ignored as a whole";
    EXPECT_EQ(table.row(0).score, 0);
}

TEST_F(ScoreTableFile, LinesAreReadAsNamesAndScores) {
    std::vector<std::string> list = fullFile();
    list[0] = "Maximus";  // cut after 5
    list[1] = "-5";
    list[2] = "";         // an empty name
    list[3] = "  +42abc"; // blanks and a sign, up to the first other character
    list[5] = "abc";      // no digit
    list[7] = "99999999999";
    list.push_back("EXTRA");
    list.push_back("1000");
    dir.write("data/hs_save", "\xEF\xBB\xBF" + lines(list, true));
    ScoreTable table = shippedOnly();
    table.row(4).medal = 3;
    table.loadScores();
    EXPECT_EQ(name(table, 0), "Maxim");
    EXPECT_EQ(table.row(0).score, -5);
    EXPECT_EQ(name(table, 1), "");
    EXPECT_EQ(table.row(1).score, 42);
    EXPECT_EQ(table.row(2).score, 0);
    EXPECT_EQ(table.row(3).score, 2147483647);
    EXPECT_EQ(name(table, 9), "P10") << "lines after the 20th are ignored";
    EXPECT_EQ(table.row(9).score, 10);
    EXPECT_EQ(table.row(4).medal, 0);
}

TEST_F(ScoreTableFile, LatinOneNamesAndNegativeScoresComeBackByteForByte) {
    std::vector<std::string> list = fullFile();
    list[0] = "J\xC3\xB6rg";                                // Jörg
    list[1] = "-5";
    list[2] = "\xC3\x86\xC3\x98\xC3\x85\xC3\xA9\xC3\xBC";  // ÆØÅéü: five characters
    list[4] = "\xC3\xBF\xC2\xA0\xC2\x80";                  // ÿ, a no-break space, U+0080
    list[6] = "\xC3\x91" "and\xC3\xBA";                        // Ñandú
    const std::string file = "\xEF\xBB\xBF" + lines(list);
    dir.write("data/hs_save", file);
    ScoreTable table = shippedOnly();
    table.loadScores();
    EXPECT_EQ(table.name(0), u"J\u00F6rg");
    EXPECT_EQ(table.name(1), u"\u00C6\u00D8\u00C5\u00E9\u00FC");
    EXPECT_EQ(table.name(2), u"\u00FF\u00A0\u0080");
    ASSERT_TRUE(table.saveScores());
    EXPECT_EQ(dir.read("data/hs_save"), file);
    ScoreTable again = shippedOnly();
    again.loadScores();
    ASSERT_TRUE(again.saveScores());
    EXPECT_EQ(dir.read("data/hs_save"), file) << "and again";
}

TEST_F(ScoreTableFile, TheSavedCopyWinsAndTakesEveryWrite) {
    dir.write("data/hs_save", lines(fullFile()));
    ScoreTable table = withSavedCopy();
    table.loadScores();
    EXPECT_EQ(name(table, 0), "P1") << "no saved copy yet: the shipped file";
    table.row(0).score = 555;
    dir.write("saved/.keep", "");
    ASSERT_TRUE(table.saveScores());
    EXPECT_EQ(dir.read("data/hs_save"), lines(fullFile())) << "the shipped file is never written";
    ScoreTable again = withSavedCopy();
    again.loadScores();
    EXPECT_EQ(again.row(0).score, 555);
}

// A save writes the copy whose name differs only in case: that copy is the one read, too.
TEST_F(ScoreTableFile, ASavedCopyNamedInOtherCaseIsTheOneRead) {
    dir.write("data/hs_save", lines(fullFile()));
    std::vector<std::string> players = fullFile();
    players[1] = "777";
    dir.write("saved/HS_SAVE", lines(players));
    ScoreTable table = withSavedCopy();
    table.loadScores();
    EXPECT_EQ(table.row(0).score, 777);
    ASSERT_TRUE(table.saveScores());
    EXPECT_EQ(dir.read("saved/HS_SAVE"), "\xEF\xBB\xBF" + lines(players));
}

TEST_F(ScoreTableFile, AFileThatCannotBeWrittenKeepsTheTableInMemory) {
    ScoreTable table(dir.file("missing/folder/hs_save"), dir.file("data/hs_save"), defaultNames);
    table.resetScores();
    table.row(0).score = 7;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(table.saveScores());
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Could not open "), std::string::npos);
    EXPECT_EQ(table.row(0).score, 7);
}

// A pipe put in the player's copy's place after the table was read is no table: the save
// writes nothing into it and says so (nor would it wait for good for a reader it lacks).
TEST_F(ScoreTableFile, APipeInTheTablesPlaceIsNotWrittenInto) {
    dir.write("saved/hs_save", lines(fullFile()));
    ScoreTable table = withSavedCopy();
    table.loadScores();
    const std::string path = dir.file("saved/hs_save");
    ASSERT_EQ(std::remove(path.c_str()), 0);
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    // Something reads the pipe, so that a write into it returns at once.
    const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    testing::internal::CaptureStdout();
    const bool saved = table.saveScores();
    const std::string printed = testing::internal::GetCapturedStdout();
    char poured[64];
    const ssize_t pouredBytes = read(reader, poured, sizeof poured);
    close(reader);
    EXPECT_FALSE(saved) << "a save into a pipe said it wrote";
    EXPECT_LT(pouredBytes, 1) << "the table was written into the pipe";
    EXPECT_NE(printed.find("Could not open " + path), std::string::npos) << printed;
    EXPECT_TRUE(std::filesystem::is_fifo(path));
}

// A pipe in the player's copy's place is a table that cannot be read: nothing writes into it,
// so a read that opened it would wait for good. The defaults come at once, and no save
// replaces it.
TEST_F(ScoreTableFile, APipeInTheTablesPlaceIsReadAsUnreadableWithoutWaiting) {
    dir.write("data/hs_save", lines(fullFile()));
    dir.write("saved/.keep", "");
    const std::string path = dir.file("saved/hs_save");
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    ScoreTable table = withSavedCopy();
    bool saved = true;
    {
        Tolm::Test::HangGuard guard("a score table read of a pipe nobody writes");
        table.loadScores();
        saved = table.saveScores();
    }
    EXPECT_EQ(name(table, 0), "Ace  ") << "not the defaults";
    EXPECT_FALSE(saved) << "the defaults were saved over the player's copy";
    EXPECT_TRUE(std::filesystem::is_fifo(path));
}

// The player's copy opens but fails every read, as a file on a failing disk does.
TEST_F(ScoreTableFile, ATableWhoseReadsFailIsNeverWrittenOver) {
    const char* const failing = "/proc/self/mem";
    const int handle = open(failing, O_RDONLY);
    char byte = 0;
    const bool fails = handle >= 0 && read(handle, &byte, 1) < 0;
    if (handle >= 0) close(handle);
    if (!fails) GTEST_SKIP() << "no file here whose reads fail";
    dir.write("data/hs_save", lines(fullFile()));
    dir.write("saved/.keep", "");
    const std::string path = dir.file("saved/hs_save");
    std::filesystem::create_symlink(failing, path);
    ScoreTable table = withSavedCopy();
    table.loadScores();
    EXPECT_FALSE(table.saveScores());
    EXPECT_TRUE(std::filesystem::is_symlink(path)) << "the defaults were written over it";
}

// A table the player cannot read: as an unprivileged user, since permissions do not stop root.
// The child loads it, places and closes a name, and puts the defaults back and saves, as the
// screen would; what it logged comes back through a pipe.
TEST_F(ScoreTableFile, ATableThatCannotBeReadIsNeverWrittenOver) {
    const std::string original = lines(fullFile());
    const std::string path = dir.write("saved/hs_save", original);
    dir.write("data/hs_save", original);
    // The folders open to the unprivileged user, so that a save could replace the file.
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(dir.file("saved").c_str(), 0777), 0);
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    int output[2];
    ASSERT_EQ(pipe(output), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(output[1], STDOUT_FILENO);
        close(output[0]);
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(kCannotDropRoot);
        if (std::FILE* readable = std::fopen(path.c_str(), "rb")) {
            std::fclose(readable);
            _exit(kCannotDropRoot);
        }
        ScoreTable table = withSavedCopy();
        table.loadScores();
        if (name(table, 0) != "Ace  " || table.row(0).score != 0) _exit(kNotTheDefaults);
        NameEntries entries("ABC");
        entries.open(table.placeScore(50), 0);
        if (!entries.close(0, table)) _exit(kNameStaysOpen);
        table.resetScores();
        if (table.saveScores()) _exit(kSaved);
        std::fflush(stdout);
        _exit(0);
    }
    close(output[1]);
    std::string logged;
    char buffer[256];
    for (ssize_t got; (got = read(output[0], buffer, sizeof buffer)) > 0;) logged.append(buffer, static_cast<size_t>(got));
    close(output[0]);
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    chmod(path.c_str(), 0644);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kCannotDropRoot) GTEST_SKIP() << "no user here for whom the file's mode stops a read";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1 not the defaults, 2 the name stayed open, 3 a save said it wrote";
    EXPECT_EQ(dir.read("saved/hs_save"), original) << "the player's table is left as it was";
    EXPECT_NE(logged.find("Could not read the score table " + path), std::string::npos) << logged;
}

TEST_F(ScoreTableFile, LineBreaksInANameCannotSplitItsLine) {
    // U+010A narrows to a line feed; written back it would shift every later line.
    std::vector<std::string> list = fullFile();
    list[0] = "A\xC4\x8A" "B";
    dir.write("data/hs_save", lines(list));
    ScoreTable table = shippedOnly();
    table.loadScores();
    EXPECT_EQ(name(table, 0), "A B");
    ASSERT_TRUE(table.saveScores());
    ScoreTable again = shippedOnly();
    again.loadScores();
    EXPECT_EQ(again.row(9).score, 10);
}

TEST_F(ScoreTableFile, CharactersBeyondLatinOneBecomeBlanksNotOtherLetters) {
    // Cut to their low bytes these would read as "A", "L", "5" and a zero that ends the name.
    std::vector<std::string> list = fullFile();
    list[0] = "\xC5\x81ucja";                  // Łucja
    list[2] = "J\xC5\x8Dr\xC3\xB6";             // Jōrö: ō goes, ö stays
    list[4] = "\xF0\x9D\x90\x80" "bcdef";       // a letter beyond 16 bits is one character
    list[6] = "abcd\xF0\x9D\x90\x80";           // and is not split at the fifth place
    dir.write("data/hs_save", lines(list));
    ScoreTable table = shippedOnly();
    table.loadScores();
    EXPECT_EQ(name(table, 0), " ucja");
    EXPECT_EQ(table.name(1), u"J r\u00F6");
    EXPECT_EQ(name(table, 2), " bcde");
    EXPECT_EQ(name(table, 3), "abcd ");
    ASSERT_TRUE(table.saveScores());
    ScoreTable again = shippedOnly();
    again.loadScores();
    EXPECT_EQ(name(again, 0), " ucja");
    EXPECT_EQ(again.row(9).score, 10);

    // The default names of a language beyond Latin-1 alike, padded to five characters, not units.
    ScoreTable cyrillic("", dir.file("none"), [](const Tolm::WString& key) {
        if (key == u"HS Default Name 1") return Tolm::WString(u"\u0418\u0433\u0440a");
        if (key == u"HS Default Name 2") return Tolm::WString(u"\U0001D400b");
        if (key == u"HS Default Name 3") return Tolm::WString(u"abcd\U0001D400x");
        return Tolm::WString(u"NULL");
    });
    cyrillic.resetScores();
    EXPECT_EQ(name(cyrillic, 0), "   a ");
    EXPECT_EQ(name(cyrillic, 1), " b   ");
    EXPECT_EQ(name(cyrillic, 2), "abcd ");
}

TEST_F(ScoreTableFile, ScoresAreReadFromDigitsNotFromCharactersWhoseLowByteIsOne) {
    // U+0131, U+0135, U+012D and U+0120 have the low bytes of "1", "5", "-" and a blank.
    const struct {
        const char* line;
        int score;
    } cases[] = {
        {"1\xC4\xB1", 1}, {"\xC4\xB5", 0}, {"\xC4\xAD" "5", 0}, {"\xC4\xA0" "7", 0}, {"42\xC4\xB5" "0", 42},
    };
    std::vector<std::string> list = fullFile();
    for (size_t i = 0; i < std::size(cases); ++i) list[2 * i + 1] = cases[i].line;
    dir.write("data/hs_save", lines(list));
    ScoreTable table = shippedOnly();
    table.loadScores();
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(table.row(static_cast<int>(i)).score, cases[i].score) << cases[i].line;
}

TEST_F(ScoreTableFile, LeftoversOfKilledSavesGoWhenTheTableIsNextRead) {
    dir.write("data/hs_save", lines(fullFile()));
    dir.write("saved/.keep", "");
    ScoreTable table = withSavedCopy();
    table.loadScores();
    // The first save never finished: the player's copy does not exist yet and the shipped file is read.
    for (int kill = 0; kill < 3; ++kill)
        ASSERT_TRUE(KilledSave::killDuring([&] { (void)table.saveScores(); })) << kill;
    const std::set<std::string> notOurs{".keep", ".hs_save.bak", "hs_save.Ab12Cd", ".hs_save.Ab12C"};
    for (const std::string& name : notOurs) dir.write("saved/" + name, "x");
    const auto savedNames = [&] {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.file("saved")))
            names.insert(entry.path().filename().string());
        return names;
    };
    ASSERT_EQ(savedNames().size(), notOurs.size() + 3);
    testing::internal::CaptureStdout();
    ScoreTable again = withSavedCopy();
    again.loadScores();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(savedNames(), notOurs);
    EXPECT_EQ(name(again, 0), "P1") << "still the shipped table";
}

struct PlaceCase {
    const char* name;
    std::vector<int> scores;  // the ten rows, best first
    int entry;
    int row;                  // -1: not placed
};

class ScoreTablePlacement : public testing::TestWithParam<PlaceCase> {};

TEST_P(ScoreTablePlacement, PlacesBelowEqualScoresAndDropsTheLastRow) {
    const PlaceCase& c = GetParam();
    ScoreTable table("", "/nonexistent/hs_save", defaultNames);
    table.resetScores();
    for (int r = 0; r < ScoreTable::kRows; ++r) {
        table.row(r).score = c.scores[static_cast<size_t>(r)];
        table.row(r).name = {static_cast<char>('a' + r), 0};
        table.row(r).medal = r % 5;
    }
    EXPECT_EQ(table.placeScore(c.entry), c.row);
    for (int r = 0; r < ScoreTable::kRows; ++r) {
        SCOPED_TRACE(r);
        if (c.row < 0 || r < c.row) {
            EXPECT_EQ(table.row(r).score, c.scores[static_cast<size_t>(r)]);
            EXPECT_EQ(table.row(r).name[0], 'a' + r);
        } else if (r == c.row) {
            EXPECT_EQ(table.row(r).score, c.entry);
            EXPECT_STREQ(table.row(r).name.data(), "     ");
            EXPECT_EQ(table.row(r).medal, r % 5) << "the row's medal number stays";
            EXPECT_GE(table.code(r).size(), 8u);
        } else {
            EXPECT_EQ(table.row(r).score, c.scores[static_cast<size_t>(r - 1)]);
            EXPECT_EQ(table.row(r).name[0], 'a' + r - 1);
            EXPECT_EQ(table.row(r).medal, (r - 1) % 5);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    ScoreTable, ScoreTablePlacement,
    testing::Values(PlaceCase{"Top", {90, 80, 70, 60, 50, 40, 30, 20, 10, 0}, 100, 0},
                    PlaceCase{"TieGoesBelow", {90, 80, 70, 60, 50, 40, 30, 20, 10, 0}, 70, 3},
                    PlaceCase{"AllTiedIsNotPlaced", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, -1},
                    PlaceCase{"LastRowAboveIsNotPlaced", {90, 80, 70, 60, 50, 40, 30, 20, 10, 5}, 4, -1},
                    PlaceCase{"JustAboveTheLastRow", {90, 80, 70, 60, 50, 40, 30, 20, 10, 5}, 6, 9},
                    PlaceCase{"Negative", {0, 0, 0, 0, 0, 0, 0, 0, -5, -9}, -6, 9}),
    [](const testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });
