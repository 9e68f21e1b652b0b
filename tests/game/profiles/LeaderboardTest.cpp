// The local leaderboard file: entries by name, rows by score.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "ProfileFixture.h"
#include "engine/core/HangGuard.h"
#include "engine/files/KilledSave.h"
#include "engine/strings/NumberText.h"
#include "engine/strings/WideNarrow.h"
#include "game/state/GameState.h"
#include "game/state/PlayerInfo.h"

namespace ProfileTest {
namespace {

// Each helper works through the one main player of GameState: whoever was opened last is the
// player whose position readLeaderboard reports.
class Leaderboard : public ProfileFixture {
protected:
    // Opens the hall of fame as the main player of that name, whose rank the achievements give.
    static void openAs(const Tolm::WString& name, int score, const std::vector<bool>& achievements = {}) {
        // Only the fields the update needs are set; no profile file is created. The ASSERT below
        // leaves this helper alone, not the calling test, which runs on with a recorded failure.
        PlayerInfo& player = GameState::instance()->mainPlayer();
        player.profile.name = name;
        player.profile.achievements = achievements;
        ASSERT_TRUE(updateLocalLeaderboard(score));
    }
    static std::string file() {
        std::string folder;
        // EXPECT rather than ASSERT, because ASSERT can only be used in a function returning void.
        EXPECT_TRUE(savedFolder(folder));
        return bytesOf(folder + "/leaderboards.bin");
    }
    static std::vector<Tolm::WString> rowNames(const std::vector<LeaderboardEntry>& rows) {
        std::vector<Tolm::WString> names;
        for (const LeaderboardEntry& row : rows) names.push_back(row.name);
        return names;
    }
};

TEST_F(Leaderboard, FileKeepsNameOrderAndRowsComeByScore) {
    // Reading is what makes the leaderboard ready, even when there is no file to read; the
    // position is then -1.
    EXPECT_FALSE(isLeaderboardReady());
    std::vector<LeaderboardEntry> rows;
    int position = 0;
    EXPECT_EQ(readLeaderboard(rows, position), 0) << "no file yet";
    EXPECT_EQ(position, -1);
    EXPECT_TRUE(isLeaderboardReady());

    // The rank table has to be in place before the first update, since the rank lookups read it
    // once and keep it.
    shell_.folder.write("data/ranks.txt", "\"a\" \"b\" \"c\" \"10\"\n\"a\" \"b\" \"c\" \"50\"\n");
    openAs(u"Beta", 900, {true, true});
    const int betaRank = GameState::instance()->mainPlayer().rankIndex();
    openAs(u"Alpha", 500);
    // Beta was stored first and scores higher, yet Alpha's line comes first: the file is ordered
    // by name. Alpha has rank 0, being opened without achievements. The literal is split after the
    // byte order mark because a hex escape swallows every hex digit that follows, and the A of
    // Alpha is one.
    EXPECT_EQ(file(), "\xEF\xBB\xBF" "Alpha,500,0\nBeta,900," + std::to_string(betaRank));
    ASSERT_EQ(readLeaderboard(rows, position), 2);
    EXPECT_EQ(rowNames(rows), (std::vector<Tolm::WString>{u"Beta", u"Alpha"}));
    // The line index counts from 0 in the file, not in the rows: Beta is the first row but stands
    // on the second line.
    EXPECT_EQ(rows[0].lineIndex, 1);
    EXPECT_EQ(rows[0].rank, betaRank);
    EXPECT_GT(betaRank, 0) << "every achievement earned";
    // Positions count from 1 in score order, unlike line indices.
    EXPECT_EQ(position, 2) << "Alpha is the main player";

    openAs(u"Beta", 100);
    readLeaderboard(rows, position);
    EXPECT_EQ(rowNames(rows), (std::vector<Tolm::WString>{u"Alpha", u"Beta"})) << "a lower score replaces a higher";
}

TEST_F(Leaderboard, EqualScoresKeepNameOrderAtAnySize) {
    // Names go in from P39 down to P00, the reverse of the order expected, so insertion order
    // cannot pass for name order. The leading zero makes P09 sort before P10. Forty equal scores
    // are more than common std::sort implementations leave to a plain insertion sort, so an
    // unstable sort by score would show.
    for (int i = 39; i >= 0; --i) {
        Tolm::WString name = i < 10 ? u"P0" : u"P";
        name += Tolm::toWString(i);
        openAs(name, 700);
    }
    openAs(u"Top", 800);
    std::vector<LeaderboardEntry> rows;
    int position = 0;
    ASSERT_EQ(readLeaderboard(rows, position), 41);
    EXPECT_EQ(rows[0].name, u"Top");
    // Row 0 is Top with its higher score, so the first pair of equal scores is rows 1 and 2.
    for (size_t i = 2; i < rows.size(); ++i) EXPECT_LT(rows[i - 1].lineIndex, rows[i].lineIndex) << i;
    EXPECT_EQ(position, 1);
}

TEST_F(Leaderboard, LinesAreSplitAtTheirLastTwoCommas) {
    struct Case {
        const char16_t* line;
        bool parsed;
        const char16_t* name;
        int score;
        int rank;
    };
    // Cutting at the last two commas leaves earlier ones to the name: "Smith, J.,12,1" gives
    // "Smith, J.", 12 and 1. An empty name is accepted, an empty score or rank is not.
    const Case cases[] = {
        {u"Ann,500,2", true, u"Ann", 500, 2},
        {u"Smith, J.,12,1", true, u"Smith, J.", 12, 1},
        {u",5,0", true, u"", 5, 0},
        {u"Neg,-40,0", true, u"Neg", -40, 0},
        {u"", false, u"", 0, 0},
        {u"Ann,500", false, u"", 0, 0},
        {u"Ann,,2", false, u"", 0, 0},
        {u"Ann,500,", false, u"", 0, 0},
        {u",,", false, u"", 0, 0},
    };
    for (const Case& c : cases) {
        LeaderboardLine entry;
        ASSERT_EQ(parseLeaderboardLine(c.line, entry), c.parsed) << Tolm::narrow(c.line);
        if (!c.parsed) continue;
        EXPECT_EQ(entry.name, c.name);
        EXPECT_EQ(entry.score, c.score);
        EXPECT_EQ(entry.rank, c.rank);
    }
}

TEST_F(Leaderboard, BrokenLinesAreSkippedAndKeptOutOfTheRewrite) {
    std::string folder;
    ASSERT_TRUE(savedFolder(folder));
    writeBytes(folder + "/leaderboards.bin", "\xEF\xBB\xBF" "Zed,10,1\n\nhalf,3\nA, B,20,2");
    std::vector<LeaderboardEntry> rows;
    int position = 0;
    ASSERT_EQ(readLeaderboard(rows, position), 2);
    EXPECT_EQ(rowNames(rows), (std::vector<Tolm::WString>{u"A, B", u"Zed"}));
    EXPECT_EQ(rows[0].lineIndex, 3);
    openAs(u"Cat", 15);
    EXPECT_EQ(file(), "\xEF\xBB\xBF" "A, B,20,2\nCat,15,0\nZed,10,1");
}

TEST_F(Leaderboard, AFileThatCannotBeReadIsNeverRewritten) {
    std::string folder;
    ASSERT_TRUE(savedFolder(folder));
    const std::string path = folder + "/leaderboards.bin";
    const std::string before = "\xEF\xBB\xBF" "Alpha,300,1\nBeta,200,0\nGamma,100,0";
    writeBytes(path, before);
    // Only reads of this one path fail; the write fault stays unset, so a rewrite would go through
    // and show in the bytes.
    setProfileFileFaults({[&](const std::string& p) { return p == path; }, {}});
    GameState::instance()->mainPlayer().profile.name = u"Zed";
    // The second visit catches a first one that failed but left a map holding Zed alone, which
    // would then be written over the three names.
    for (int visit = 0; visit < 2; ++visit) {
        EXPECT_FALSE(updateLocalLeaderboard(100)) << visit;
        EXPECT_EQ(bytesOf(path), before) << visit;
    }
    std::vector<LeaderboardEntry> rows;
    int position = 0;
    EXPECT_EQ(readLeaderboard(rows, position), 0);
    EXPECT_EQ(leaderboardMap().count(u"Zed"), 0u) << "nothing of the failed visit is kept for a later write";

    // With reads working again, the same call adds Zed to the names on disk. Clearing the faults
    // also drops the lambda, which refers to the local path and must not outlive it.
    setProfileFileFaults({});
    EXPECT_TRUE(updateLocalLeaderboard(100));
    EXPECT_EQ(bytesOf(path), "\xEF\xBB\xBF" "Alpha,300,1\nBeta,200,0\nGamma,100,0\nZed,100,0");
}

// A pipe at the file's path is a leaderboard that cannot be read: nothing writes into it, so a
// read that opened it would wait for good. It is refused at once, and never replaced.
TEST_F(Leaderboard, APipeAtItsPathIsRefusedWithoutWaiting) {
    std::string folder;
    ASSERT_TRUE(savedFolder(folder));
    const std::string path = folder + "/leaderboards.bin";
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    GameState::instance()->mainPlayer().profile.name = u"Zed";
    // Both results start at values the checks below reject, so neither check can pass unless the
    // calls set them.
    bool updated = true;
    std::vector<LeaderboardEntry> rows;
    int position = 0;
    int read = -1;
    {
        Tolm::Test::HangGuard guard("a leaderboard read of a pipe nobody writes");
        updated = updateLocalLeaderboard(100);
        read = readLeaderboard(rows, position);
    }
    EXPECT_FALSE(updated) << "the pipe was taken for an empty leaderboard";
    EXPECT_EQ(read, 0);
    EXPECT_TRUE(std::filesystem::is_fifo(path)) << "the pipe was replaced by a leaderboard of one name";
}

TEST_F(Leaderboard, AFileLargerThanAnyTheGameWritesIsNeverRewritten) {
    std::string folder;
    ASSERT_TRUE(savedFolder(folder));
    const std::string path = folder + "/leaderboards.bin";
    const std::string head = "\xEF\xBB\xBF" "Alpha,300,1";
    // Newlines fill the file to exactly one byte over the limit. They are blank lines, which a
    // read skips, so only the size can be the ground for refusal.
    const std::string before = head + std::string(kMostTextFileBytes + 1 - head.size(), '\n');
    writeBytes(path, before);
    GameState::instance()->mainPlayer().profile.name = u"Zed";
    EXPECT_FALSE(updateLocalLeaderboard(100));
    EXPECT_EQ(bytesOf(path), before);
}

// The update replaces a file named in other case, so it reads that file first and keeps its names.
TEST_F(Leaderboard, AFileNamedInOtherCaseKeepsItsNames) {
    std::string folder;
    ASSERT_TRUE(savedFolder(folder));
    // Where file names are case sensitive, a lookup of the exact lower-case name would miss this
    // file and take the leaderboard for empty, losing Alpha.
    writeBytes(folder + "/LEADERBOARDS.BIN", "\xEF\xBB\xBF" "Alpha,300,1");
    openAs(u"Zed", 100);
    EXPECT_EQ(bytesOf(folder + "/LEADERBOARDS.BIN"), "\xEF\xBB\xBF" "Alpha,300,1\nZed,100,0");
}

TEST_F(Leaderboard, AFileWhoseReadsFailIsNeverRewritten) {
    const std::string failing = failingReads();
    if (failing.empty()) GTEST_SKIP() << "no file here whose reads fail";
    std::string folder;
    ASSERT_TRUE(savedFolder(folder));
    const std::string path = folder + "/leaderboards.bin";
    // The link puts the unreadable file at the leaderboard's path. A save that replaced the path
    // would leave a regular file there, which is_symlink below tells apart, as it does not follow
    // the link.
    std::filesystem::create_symlink(failing, path);
    GameState::instance()->mainPlayer().profile.name = u"Zed";
    EXPECT_FALSE(updateLocalLeaderboard(100));
    EXPECT_TRUE(std::filesystem::is_symlink(path)) << "the file was rewritten with one name";
}

TEST_F(Leaderboard, LeftoversOfKilledSavesGoWhenTheFileIsNextRead) {
    openAs(u"Alpha", 300);
    // Each killed update leaves a temporary file. The second update reads before it writes and so
    // clears the first one's, which leaves one file instead of two.
    for (int kill = 0; kill < 2; ++kill)
        ASSERT_TRUE(KilledSave::killDuring([] { (void)updateLocalLeaderboard(500); })) << kill;
    std::string folder;
    ASSERT_TRUE(savedFolder(folder));
    const auto leftovers = [&] {
        int count = 0;
        // The leading dot keeps leaderboards.bin itself out of the count.
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            count += entry.path().filename().string().rfind(".leaderboards.bin.", 0) == 0 ? 1 : 0;
        return count;
    };
    ASSERT_EQ(leftovers(), 1) << "the second visit's read removed what the first left";
    std::vector<LeaderboardEntry> rows;
    int position = 0;
    EXPECT_EQ(readLeaderboard(rows, position), 1);
    EXPECT_EQ(leftovers(), 0);
    EXPECT_EQ(rows[0].score, 300) << "the killed saves changed nothing";
}

}  // namespace
}  // namespace ProfileTest
