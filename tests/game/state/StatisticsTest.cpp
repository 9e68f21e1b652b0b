// Statistics of a player's profile, the rank table and the award of achievements by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "StateFixture.h"
#include "game/profiles/ProfileList.h"
#include "game/state/CommonAssets.h"
#include "game/state/Ranks.h"

namespace StateTest {
namespace {

// Tests the figures computed from a profile and the award of achievements. A test writes its rank
// or achievement file, loads it and then asks a PlayerInfo, or awards through GameState and looks
// at the flags, popups, pending saves and saved files. The rank table and the pending saves are
// shared by the whole run, so both are cleared before and after each test.
class Statistics : public StateFixture {
protected:
    void SetUp() override {
        StateFixture::SetUp();
        resetRankTableForTests();
        clearSavedSlots();
    }
    void TearDown() override {
        CommonAssets::instance(true);
        clearSavedSlots();
        resetRankTableForTests();
        StateFixture::TearDown();
    }
    // Replaces the fixture's definitions. Call it before awardablePlayer, which sizes the player's
    // flags by the number of definitions.
    void useDefinitions(const std::string& text) {
        shell_.folder.write("data/achievements", text);
        clearAchievementDefinitions();
        loadAchievementDefinitions();
    }
    // The common layout with the info popup's place; the player earns achievements in slot 3.
    PlayerInfo& awardablePlayer() {
        shell_.folder.write(std::string(CommonAssets::kFolder) + "layers_JX.txt",
                            "1920, 1080, 0\nlayer info.png HELPER_GameAditionalInfo 0 0 960 540\n");
        CommonAssets::instance()->layout.load(CommonAssets::kFolder);
        PlayerInfo& player = GameState::instance()->players[1];
        player.profile.achievements.assign(static_cast<size_t>(achievementCount()), false);
        player.profile.earnsAchievements = 1;
        player.profile.slot = 3;
        player.profile.name = u"Ala";
        return player;
    }
    // Counts by consuming, so a second call reports only the saves made since the first.
    static int savesOf(int slot) {
        int saves = 0;
        while (consumeSavedSlot(slot)) ++saves;
        return saves;
    }
};

// The second 10 is kept, because it follows the first threshold, but the second 20 is dropped. The
// blank line, the 0 that comes after higher thresholds and the word without digits add nothing.
TEST_F(Statistics, RankFilesKeepAnEqualThresholdOnlyAfterTheFirst) {
    const std::vector<Tolm::WString> lines = {u"\"R1\" \"N1\" \"T1\" \"10\"", u"\"R2\" \"N2\" \"T2\" \"10\"",
                                              u"\"R3\" \"N3\" \"T3\" \"20\"", u"\"R4\" \"N4\" \"T4\" \"20\"",
                                              u"",                            u"\"R0\" \"N0\" \"T0\" \"0\"",
                                              u"\"Rx\" \"Nx\" \"Tx\" \"rank\""};
    EXPECT_EQ(parseRankThresholds(lines), (std::vector<int>{10, 10, 20}));
}

TEST_F(Statistics, TheRankIsTheNumberOfThresholdsReached) {
    shell_.folder.write("data/ranks.txt", "\"a\" \"b\" \"c\" \"10\"\n\"a\" \"b\" \"c\" \"25\"\n\"a\" \"b\" \"c\" \"50\"\n");
    // The thresholds are 10, 25 and 50, and reaching one exactly counts: 25 gives rank 2, while 9
    // gives 0.
    const std::pair<int, int> cases[] = {{25, 2}, {9, 0}, {100, 3}, {10, 1}};
    for (const auto& [percent, rank] : cases) EXPECT_EQ(rankForPercent(percent), rank) << percent;
    shell_.folder.write("data/ranks.txt", "\"a\" \"b\" \"c\" \"1\"\n");
    // The file now holds a single threshold, which would give rank 1; the answer is still 3, from
    // the table read before.
    EXPECT_EQ(rankForPercent(100), 3) << "the file is read once per run";

    PlayerInfo player;
    player.profile.achievements = {true, false};
    // The fixture's achievements are worth 10 and 5 points: 10 * 100 / 15 is 66, rounded down.
    // That passes all three thresholds, hence rank 3 below.
    EXPECT_EQ(player.achievementPercent(), 66) << "10 of 15 points";
    EXPECT_EQ(player.rankIndex(), 3);
}

// Blank lines (empty, or blanks only) in the rank file are no ranks: the rank list and the
// thresholds both pass them by, so a player's rank index names the same entry wherever they lie.
TEST_F(Statistics, BlankLinesInTheRankFileShiftNoRank) {
    const std::string a = "\"Oa\" \"Na\" \"Ta\" \"0\"", b = "\"Ob\" \"Nb\" \"Tb\" \"10\"",
                      c = "\"Oc\" \"Nc\" \"Tc\" \"25\"", d = "\"Od\" \"Nd\" \"Td\" \"50\"";
    const struct {
        const char* layout;
        std::string text;
    } files[] = {
        {"none", a + "\n" + b + "\n" + c + "\n" + d},
        {"first", "\n" + a + "\n" + b + "\n" + c + "\n" + d},
        {"middle", a + "\n" + b + "\n\n \t\n" + c + "\n" + d},
        {"trailing", a + "\n" + b + "\n" + c + "\n" + d + "\n\n"},
        {"everywhere, with carriage returns", "\r\n" + a + "\r\n\r\n" + b + "\r\n" + c + "\r\n  \r\n" + d + "\r\n"},
    };
    // The leading threshold of 0 adds no rank, so the number of thresholds reached is also the
    // index of the entry: 30 percent passes 10 and 25, which gives index 2 and the title "Tc".
    const std::pair<int, const char16_t*> reached[] = {{0, u"Ta"}, {9, u"Ta"}, {10, u"Tb"}, {30, u"Tc"}, {100, u"Td"}};
    for (const auto& file : files) {
        SCOPED_TRACE(file.layout);
        shell_.folder.write("data/ranks.txt", file.text);
        // Without this the thresholds of the first layout would be used for all the others.
        resetRankTableForTests();
        const std::vector<RankEntry> ranks = readRankEntries();
        ASSERT_EQ(ranks.size(), 4u) << "one row per rank on the ranks screen";
        for (const auto& [percent, title] : reached)
            EXPECT_EQ(rankEntryAt(ranks, rankForPercent(percent)).title, title) << percent << "%";
    }
}

TEST_F(Statistics, TotalsAndAccuracySumEveryMission) {
    PlayerInfo player;
    ASSERT_GE(player.profile.missions.size(), 2u);
    // With no rounds shot there is nothing to divide by, and the result is 0.
    EXPECT_EQ(player.accuracyPercent(), 0) << "no round shot";
    player.profile.missions[0].roundsShot = 2;
    player.profile.missions[0].hits = 1;
    player.profile.missions[1].roundsShot = 1;
    player.profile.missions[1].hits = 1;
    player.profile.missions[0].score = 300;
    player.profile.missions[1].score = 45;
    player.profile.missions[1].kills = 7;
    // Hits and rounds are summed over the missions before dividing: 2 * 100 / 3 is 66. An average
    // of the missions' own 50 and 100 percent would give 75.
    EXPECT_EQ(player.accuracyPercent(), 66);
    EXPECT_EQ(player.totalRounds(), 3);
    EXPECT_EQ(player.totalScore(), 345);
    EXPECT_EQ(player.totalKills(), 7);
    player.profile.hiddenObjects[4].found = 1;
    player.profile.hiddenObjects[9].found = 1;
    EXPECT_EQ(player.hiddenObjectCount(), 2);

    // The other mission still adds 45, so a plain 32-bit sum would overflow; the total stays at
    // the largest int.
    player.profile.missions[0].score = 2147483647;
    EXPECT_EQ(player.totalScore(), 2147483647) << "stored records cannot overflow the sum";

    // Records saved when every pellet of a shotgun round counted a hit hold more hits than rounds.
    player.profile.missions[1].hits = 12;
    EXPECT_EQ(player.accuracyPercent(), 100);
}

TEST_F(Statistics, AchievementShareIsZeroWithoutFlagsOrPoints) {
    PlayerInfo player;
    player.profile.achievements.clear();
    EXPECT_EQ(player.achievementPercent(), 0);
    useDefinitions("\"A\" \"gold\" \"0\"\n\"B\" \"gold\" \"0\"\n");
    // Both are earned, but the points add up to 0, so the share is 0 and not a division by zero.
    player.profile.achievements = {true, true};
    EXPECT_EQ(player.achievementPercent(), 0);
}

// A flag file written while fewer achievements were defined holds fewer flags than there are
// definitions: the ones it lacks are not earned, and can still be.
TEST_F(Statistics, AchievementsPastTheStoredFlagsCountAsNotEarnedAndCanBeEarned) {
    PlayerInfo& player = awardablePlayer();
    // One flag for two definitions; the award below has to lengthen the list before it can set the
    // second.
    player.profile.achievements = {true};
    EXPECT_EQ(player.achievementPercent(), 66) << "10 of 15 points, not of the 10 the flags name";

    GameState::instance()->awardAchievement(u"A two", 1);
    EXPECT_EQ(player.profile.achievements, (std::vector<bool>{true, true}));
    EXPECT_EQ(GameState::instance()->infoPopups.size(), 1u);
    EXPECT_EQ(savesOf(3), 1);
    // The file holds a UTF-8 byte order mark, the number of flags and then one flag a line, with
    // no line break at the end. The literal is split because the digit 2 would otherwise be read
    // as part of the hex escape before it.
    EXPECT_EQ(shell_.folder.read(shell_.savedFile("profiles/03.ach")), "\xEF\xBB\xBF" "2\n1\n1");
    EXPECT_EQ(player.achievementPercent(), 100);

    // Flags beyond the definitions carry no points.
    player.profile.achievements = {true, false, true, true};
    EXPECT_EQ(player.achievementPercent(), 66);
}

TEST_F(Statistics, AnAwardUnlocksOnceWithAPopupAndASave) {
    PlayerInfo& player = awardablePlayer();
    GameState* state = GameState::instance();
    state->awardAchievement(u"A two", 1);
    EXPECT_EQ(player.profile.achievements, (std::vector<bool>{false, true}));
    ASSERT_EQ(state->infoPopups.size(), 1u);
    // The popup joins the player's name with the text found under the achievement's name. The
    // test's texts have no such key, and the lookup answers "NULL".
    EXPECT_EQ(state->infoPopups[0].text, u"Ala: NULL") << "the name is the text key";
    EXPECT_EQ(state->infoPopups[0].age, 0.0f);
    // The screen is 2 high and so 2 * 16 / 9 wide; the layer takes 960 of 1920, half of that
    // width.
    EXPECT_NEAR(state->infoPopups[0].rect.width, 16.0f / 9.0f, 1e-5f);
    EXPECT_EQ(savesOf(3), 1);
    const std::string saved = shell_.folder.read(shell_.savedFile("profiles/03.prof"));
    EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 338) << "the whole profile is saved";
    EXPECT_EQ(shell_.folder.read(shell_.savedFile("profiles/03.ach")), "\xEF\xBB\xBF" "2\n0\n1");

    // The repeated award and the unknown name must leave both the popups and the pending saves as
    // they were.
    state->awardAchievement(u"A two", 1);
    state->awardAchievement(u"A three", 1);
    EXPECT_EQ(state->infoPopups.size(), 1u) << "already unlocked, or not defined";
    EXPECT_EQ(savesOf(3), 0);
}

// The search does not stop at the first match: definitions 0 and 2 share the name, and each one
// unlocked brings its own popup and its own save.
TEST_F(Statistics, OneAwardUnlocksEveryDefinitionOfItsName) {
    useDefinitions("\"Twice\" \"gold\" \"1\"\n\"Other\" \"gold\" \"1\"\n\"Twice\" \"bronze\" \"1\"\n");
    PlayerInfo& player = awardablePlayer();
    GameState::instance()->awardAchievement(u"Twice", 1);
    EXPECT_EQ(player.profile.achievements, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(GameState::instance()->infoPopups.size(), 2u);
    EXPECT_EQ(savesOf(3), 2);
}

// The profile's switch blocks flags, popups and saves alike. What remains is a message in the
// press-start queue, and that only when the player is not the main player.
TEST_F(Statistics, AProfileThatEarnsNothingGetsNothing) {
    PlayerInfo& player = awardablePlayer();
    player.profile.earnsAchievements = 0;
    GameState::instance()->awardAchievement(u"A one", 1);
    EXPECT_EQ(player.profile.achievements, (std::vector<bool>{false, false}));
    EXPECT_TRUE(GameState::instance()->infoPopups.empty());
    EXPECT_EQ(savesOf(3), 0);
    ASSERT_EQ(GameState::instance()->pressStartQueue.size(), 1u) << "player 1 is told";
    EXPECT_EQ(GameState::instance()->pressStartQueue.front(), Tolm::localisation.text(u"AchievementNotEarned"));

    GameState::instance()->mainPlayerIndex = 1;
    GameState::instance()->awardAchievement(u"A one", 1);
    // Nothing has emptied the queue since the first award, so a size of 1 means that the second
    // added no message.
    EXPECT_EQ(GameState::instance()->pressStartQueue.size(), 1u) << "the main player is not";
}

}  // namespace
}  // namespace StateTest
