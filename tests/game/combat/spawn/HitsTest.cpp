#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>

#include "AiFixture.h"
#include "game/combat/CombatLists.h"
#include "game/combat/weapons/WeaponDef.h"
#include "game/level/Level.h"
#include "game/profiles/AchievementTable.h"
#include "game/state/CommonAssets.h"
#include "engine/strings/WideNarrow.h"
#include "game/state/GameState.h"

namespace SpawnTest {
namespace {

PlayerInfo& player(int p) { return GameState::instance()->players[p]; }

class HitsTest : public AiFixture {
protected:
    void SetUp() override {
        AiFixture::SetUp();
        writeTuning("22:1\n23:5\n24:9\n25:0.3005\n26:1000\n");
    }
    void TearDown() override {
        clearAchievementDefinitions();
        CommonAssets::instance(true);
        AiFixture::TearDown();
    }
    // A grunt with 100 hit points and the zones head (factor 2) and body (two records, 1 and
    // 0.5), worth 40 points, on the still node at (10, 0, 0).
    int grunt(const std::string& script = "A(STA)[]\n") {
        const int index = startScript(script, "still");
        EnemyType& t = combatLists().enemyTypes.back();
        HitZone head, body, arm;
        head.damageFactor = 2.0f;
        arm.damageFactor = 0.5f;
        t.hitZones = {{"head", {head}}, {"body", {body, arm}}};
        t.hitPoints = 100.0f;
        t.points = 40;
        spawn(index).hitPoints = 100.0f;
        return index;
    }
    bool shoot(SpawnPoint& s, const std::string& zone, float damage, int who = 0, int record = 0) {
        bool head = false;
        s.takeHit(shot, who, zone, record, level(), damage, head, true);
        return head;
    }
    // Achievement definitions with these names, and player 0's profile able to earn them; the
    // common layout gives the place of the notice an earned achievement shows.
    void defineAchievements(const std::vector<std::string>& names) {
        std::filesystem::create_directories(CommonAssets::kFolder);
        std::ofstream(std::string(CommonAssets::kFolder) + "layers_JX.txt")
            << "1920, 1080, 0\nlayer info.png HELPER_GameAditionalInfo 0 0 960 540\n";
        CommonAssets::instance()->layout.load(CommonAssets::kFolder);
        for (const std::string& n : names) AchievementTable::instance().definitions.push_back({Tolm::widen(n), {}, 1});
        player(0).profile.achievements.assign(names.size(), false);
        player(0).profile.earnsAchievements = 1;
    }
    Tolm::Matrix44 shot;
};

TEST_F(HitsTest, HeadShotCountsOnceAndDamageFollowsTheZone) {
    SpawnPoint& s = spawn(grunt());
    EXPECT_TRUE(shoot(s, "head", 10.0f));
    EXPECT_EQ(s.hitPoints, 80.0f);
    EXPECT_EQ(s.hitFlash, 3.0f);
    EXPECT_FALSE(shoot(s, "head", 10.0f));
    EXPECT_EQ(s.headShotTaken, 1);
    shoot(s, "body", 10.0f, 0, 1);
    EXPECT_EQ(s.hitPoints, 55.0f);
    EXPECT_EQ(player(0).mission.hits, 3);
    // Zones the type does not have add nothing, but the level's damage counter counts them.
    const float demolition = level().demolitionDamage;
    shoot(s, "legs", 10.0f);
    shoot(s, "body", 10.0f, 0, 2);
    EXPECT_EQ(s.hitPoints, 55.0f);
    EXPECT_EQ(level().demolitionDamage, demolition + 20.0f);
}

// The events an unkillable enemy is offered, recorded as points: 0/10 1, 7/10 10, 8/10 100,
// 9/10 1000, OBJ_HITED 10000.
std::string hpScript(const std::vector<int>& tenths) {
    std::string text = "A(STA)[]\nOBJ_HITED(STA)[]\n_INSTANT|1->__NULL__|[0,0]|AWARD_POINTS:\"10000\"\n";
    for (int u : tenths) {
        const int points = u == 0 ? 1 : (u == 7 ? 10 : (u == 8 ? 100 : 1000));
        text += std::to_string(u) + "/10_HP(STA)[]\n_INSTANT|1->__NULL__|[0,0]|AWARD_POINTS:\"" +
                std::to_string(points) + "\"\n";
    }
    return text;
}

struct UnkillableCase {
    const char* name;
    std::vector<int> handled;
    float damage;
    int score;
};

class UnkillableTest : public HitsTest, public testing::WithParamInterface<UnkillableCase> {};

TEST_P(UnkillableTest, OffersTheTenthsPassedThenObjHited) {
    const UnkillableCase& c = GetParam();
    SpawnPoint& s = spawn(grunt(hpScript(c.handled)));
    s.unkillable = 1;
    s.aiParam = "p";
    s.shooting = 1;
    shoot(s, "body", c.damage);
    EXPECT_EQ(player(0).mission.score, c.score);
    EXPECT_EQ(s.deaths, 0);
    EXPECT_EQ(s.shooting, 0);
    EXPECT_EQ(s.aiParam, "p");
}

INSTANTIATE_TEST_SUITE_P(Hits, UnkillableTest,
                         testing::Values(UnkillableCase{"SevenFirst", {7, 8, 9}, 35.0f, 10010},
                                         UnkillableCase{"EightWithoutSeven", {8, 9}, 35.0f, 10100},
                                         UnkillableCase{"NoTenthTaken", {}, 35.0f, 10000},
                                         UnkillableCase{"NoTenthPassed", {7, 8, 9}, 5.0f, 10000},
                                         UnkillableCase{"ZeroFirstAtDeath", {0, 7}, 120.0f, 10001}),
                         [](const testing::TestParamInfo<UnkillableCase>& info) { return std::string(info.param.name); });

TEST_F(HitsTest, KillCountsOncePlaysItsZoneDeathAndScores) {
    SpawnPoint& s = spawn(grunt());
    EnemyType& t = combatLists().enemyTypes.back();
    t.deathClips = {{"DEATH_ZONE(body)", 4}, {"DEATH_ZONE(head)_B", 5}};
    s.shooting = 1;
    EXPECT_TRUE(shoot(s, "head", 60.0f));
    EXPECT_EQ(s.deaths, 1);
    EXPECT_EQ(s.anim.currentClip(), 5);
    EXPECT_EQ(s.moveMode, 0);
    EXPECT_EQ(s.killer, 0);
    EXPECT_EQ(s.shooting, 0);
    EXPECT_EQ(s.releasesStage, 1);
    EXPECT_EQ(player(0).mission.kills, 1);
    EXPECT_EQ(player(0).mission.headshots, 1);
    EXPECT_EQ(player(0).mission.score, 80);
    EXPECT_EQ(bonuses(0), std::vector<std::string>{"CHAIN1 x1"});
    EXPECT_EQ(player(0).killChainCount, 1);
    shoot(s, "head", 60.0f);
    EXPECT_EQ(s.deaths, 1);
    EXPECT_EQ(player(0).mission.kills, 1);
    EXPECT_EQ(player(0).mission.score, 80);
    EXPECT_FALSE(s.enterState("A", level(), 0));
}

// The weapon a kill statistics case puts in player 0's hand ("" for none).
struct WeaponCase {
    const char* weapon;
    int pistolKills, specialKills, sniperHits;
};
const WeaponCase kWeaponCases[] = {{"_pistol", 1, 0, 0}, {"snipe", 0, 1, 1}, {"_std2", 0, 0, 0}, {"", 0, 0, 0}};

// Puts a weapon of the name in player 0's hand for as long as it lives.
class WeaponInHand {
public:
    WeaponInHand(Mechanic& mechanic, Level::Level& level, const char* name)
        : slot_(mechanic.playerWeapons.slots[0]),
          archive_(CombatTest::makeArchive({{"assets/guns/x.gun", "Damage: 1\n"}})),
          def_(assets_, nullptr, name, *archive_) {
        slot_.weapons.clear();
        slot_.current = nullptr;
        if (*name == 0) return;
        slot_.weapons[name] = createWeaponInstance(def_, 0, &level, &mechanic);
        slot_.current = slot_.weapons[name].get();
    }
    ~WeaponInHand() {
        slot_.weapons.clear();
        slot_.current = nullptr;
    }

private:
    PlayerWeaponSlot& slot_;
    NullAssets assets_;
    std::unique_ptr<Blob> archive_;
    WeaponDef def_;
};

// Pistol, special-weapon and sniper statistics follow the name of the killer's weapon in hand.
TEST_F(HitsTest, KillStatisticsFollowTheWeaponInHand) {
    for (const WeaponCase& c : kWeaponCases) {
        SCOPED_TRACE(c.weapon);
        player(0).mission = MissionRecord();
        const WeaponInHand hand(*mechanic, level(), c.weapon);
        SpawnPoint& s = spawn(grunt());
        shoot(s, "body", 200.0f);
        EXPECT_EQ(player(0).mission.kills, 1);
        EXPECT_EQ(player(0).mission.pistolKills, c.pistolKills);
        EXPECT_EQ(player(0).mission.specialKills, c.specialKills);
        EXPECT_EQ(player(0).mission.sniperHits, c.sniperHits);
    }
}

// A kill the script declares counts by the weapon in hand as a shot kill does, and feeds the
// pistol and special kill achievements.
TEST_F(HitsTest, ScriptedKillsFollowTheWeaponInHand) {
    defineAchievements({"Achievement pistol kills", "Achievement special kills"});
    for (const WeaponCase& c : kWeaponCases) {
        SCOPED_TRACE(c.weapon);
        player(0).mission = MissionRecord();
        const WeaponInHand hand(*mechanic, level(), c.weapon);
        SpawnPoint& s = spawn(grunt("EVT(STA)[]\n_INSTANT|1->__NULL__|[0,0]|KILL_SIDE_LOGIC:\n"));
        ASSERT_TRUE(s.enterState("EVT", level(), 0));
        EXPECT_EQ(player(0).mission.kills, 1);
        EXPECT_EQ(player(0).mission.pistolKills, c.pistolKills);
        EXPECT_EQ(player(0).mission.specialKills, c.specialKills);
        EXPECT_EQ(player(0).mission.sniperHits, 0);
    }
    // The 250th pistol kill earns its achievement.
    player(0).mission = MissionRecord();
    player(0).mission.pistolKills = 249;
    const WeaponInHand pistol(*mechanic, level(), "_pistol");
    SpawnPoint& s = spawn(grunt("EVT(STA)[]\n_INSTANT|1->__NULL__|[0,0]|KILL_SIDE_LOGIC:\n"));
    ASSERT_TRUE(s.enterState("EVT", level(), 0));
    EXPECT_TRUE(player(0).profile.achievements[0]) << "pistol kills";
    EXPECT_FALSE(player(0).profile.achievements[1]) << "special kills";
}

// A script that declares the same enemy killed twice (two events reaching its killing state)
// and a shot that kills it afterwards book one kill: its points, its chain step and its kill
// achievements once.
TEST_F(HitsTest, AnEnemyKilledByItsScriptCountsOnce) {
    defineAchievements({"Achievement kills 1"});
    player(0).mission.kills = 248;
    SpawnPoint& s = spawn(grunt("EVT(STA)[]\n_INSTANT|1->__NULL__|[0,0]|KILL_SIDE_LOGIC:\n"));
    ASSERT_TRUE(s.enterState("EVT", level(), 0));
    ASSERT_TRUE(s.enterState("EVT", level(), 0));
    shoot(s, "body", 200.0f);
    EXPECT_EQ(player(0).mission.kills, 249);
    EXPECT_EQ(player(0).mission.score, 40);
    EXPECT_EQ(player(0).killChainCount, 1);
    EXPECT_EQ(bonuses(0), std::vector<std::string>{"CHAIN1 x1"});
    EXPECT_FALSE(player(0).profile.achievements[0]) << "the 249th kill is no 250th";
    EXPECT_EQ(s.killer, 0);
}

TEST_F(HitsTest, EveryHitFeedsTheLevelsDamageCounters) {
    SpawnPoint& s = spawn(grunt());
    level().damageToGo = 15.0f;
    shoot(s, "body", 10.0f);
    shoot(s, "body", 10.0f);
    EXPECT_EQ(level().demolitionDamage, 20.0f);
    EXPECT_EQ(level().damageDealt, 20.0f);
    EXPECT_EQ(level().damageToGo, 0.0f) << "it falls to 0 and stays there";
}

TEST_F(HitsTest, TwoKillsInOneTickMakeASplashChain) {
    defineAchievements({"Achievement splash chain 1", "Achievement chain 1"});
    player(0).killChainCount = 2;
    const int a = grunt();
    const int b = grunt();
    shoot(spawn(a), "body", 200.0f);
    EXPECT_EQ(bonuses(0), std::vector<std::string>{"CHAIN1 x3"});
    EXPECT_EQ(player(0).killChainTimerMs, 300);
    shoot(spawn(b), "body", 200.0f);
    EXPECT_EQ(player(0).killChainCount, 4);
    EXPECT_EQ(bonuses(0).size(), 1u);
    EXPECT_TRUE(player(0).profile.achievements[0]);
    EXPECT_FALSE(player(0).profile.achievements[1]);
}

// The chain time comes from the tuning file. One of minus millions of seconds was converted
// out of the int's range, and its first tick wrapped it to the highest: the chain never broke.
// It is the lowest int, and the chain breaks on the next tick.
TEST_F(HitsTest, ChainTimeFarBelowZeroBreaksTheChainAtOnce) {
    writeTuning("25:-3000000\n");
    const int a = grunt();
    shoot(spawn(a), "body", 200.0f);
    EXPECT_EQ(player(0).killChainCount, 1);
    EXPECT_EQ(player(0).killChainTimerMs, std::numeric_limits<int32_t>::min());
    tick();
    EXPECT_EQ(player(0).killChainCount, 0);
}

TEST_F(HitsTest, TypeBonusReplacesTheChainAndSniperComesBeside) {
    writeTuning("22:1\n23:5\n24:9\n25:0.3\n26:5\n");
    const int s = grunt();
    combatLists().enemyTypes.back().bonus = "BOOM";
    shoot(spawn(s), "body", 200.0f);
    EXPECT_EQ(bonuses(0), (std::vector<std::string>{"BOOM", "SNIPER"}));
    EXPECT_EQ(player(0).killChainCount, 0);
    EXPECT_EQ(player(0).mission.sniperBonuses, 1);

    activatePlayers({0, 1});
    const int other = grunt();
    shoot(spawn(other), "body", 200.0f, 1);
    EXPECT_EQ(bonuses(1), (std::vector<std::string>{"CHAIN1 x1", "SNIPER"}));

    // Switched off by the script: no bonus, and none counted.
    level().sniperBonusOff = true;
    const int far = grunt();
    shoot(spawn(far), "body", 200.0f);
    EXPECT_EQ(bonuses(0), (std::vector<std::string>{"BOOM", "SNIPER", "CHAIN1 x1"}));
    EXPECT_EQ(player(0).mission.sniperBonuses, 1);
}

TEST_F(HitsTest, KillAchievementsAtTheirThresholds) {
    defineAchievements({"Achievement kills 1", "Achievement kills 2"});
    player(0).mission.kills = 248;
    const int first = grunt();
    shoot(spawn(first), "body", 200.0f);
    EXPECT_FALSE(player(0).profile.achievements[0]);
    const int second = grunt();
    shoot(spawn(second), "body", 200.0f);
    EXPECT_TRUE(player(0).profile.achievements[0]);
    EXPECT_FALSE(player(0).profile.achievements[1]);
}

// A profile whose saved totals stand at the int's top (numbers of its file) has passed every
// threshold: the kill of this level adds to them without wrapping below 0, and each achievement
// is earned.
TEST_F(HitsTest, KillAchievementsOverSavedTotalsAtTheIntsTop) {
    defineAchievements({"Achievement kills 1", "Achievement pistol kills", "Achievement special kills",
                        "Achievement headshots 1"});
    ASSERT_FALSE(player(0).profile.missions.empty());
    MissionRecord& saved = player(0).profile.missions[0];
    saved.kills = saved.pistolKills = saved.specialKills = saved.headshots = std::numeric_limits<int32_t>::max();
    for (const char* weapon : {"_pistol", "snipe"}) {
        SCOPED_TRACE(weapon);
        const WeaponInHand hand(*mechanic, level(), weapon);
        shoot(spawn(grunt()), "head", 200.0f);
    }
    EXPECT_EQ(player(0).profile.achievements, std::vector<bool>(4, true));
}

TEST_F(HitsTest, ScoreWithTwoPlayersIsScaledAndNoPlayerScoresNothing) {
    writeTuning("1:0.5\n");
    activatePlayers({0, 1});
    const int first = grunt();
    shoot(spawn(first), "body", 200.0f);
    EXPECT_EQ(player(0).mission.score, 20);
    const int second = grunt();
    SpawnPoint& s = spawn(second);
    shoot(s, "body", 200.0f, -1);
    EXPECT_EQ(s.deaths, 1);
    EXPECT_EQ(s.killer, -1);
    EXPECT_EQ(player(0).mission.kills, 1);
    EXPECT_EQ(player(0).mission.score, 20);
}

// A kill or an award worth more than the score has room for leaves the score at its largest
// value: a type's points and a script's awards come from data files.
struct ScoreCase {
    const char* name;
    const char* script;
    const char* zone;  // shot there with 200 damage; null: the script's event EVT instead
};
const ScoreCase kScoreCases[] = {
    {"shot kill", "A(STA)[]\n", "body"},
    {"head shot kill, double points", "A(STA)[]\n", "head"},
    {"scripted kill", "EVT(STA)[]\n_INSTANT|1->__NULL__|[0,0]|KILL_SIDE_LOGIC:\n", nullptr},
    {"award", "EVT(STA)[]\n_INSTANT|1->__NULL__|[0,0]|AWARD_POINTS:\"2000000000\"\n", nullptr},
};

TEST_F(HitsTest, ScoreStopsAtItsLargestValue) {
    for (const ScoreCase& c : kScoreCases) {
        SCOPED_TRACE(c.name);
        player(0).mission = MissionRecord();
        player(0).mission.score = 2000000000;
        SpawnPoint& s = spawn(grunt(c.script));
        combatLists().enemyTypes.back().points = 2000000000;
        if (c.zone != nullptr)
            shoot(s, c.zone, 200.0f);
        else
            ASSERT_TRUE(s.enterState("EVT", level(), 0));
        EXPECT_EQ(player(0).mission.score, std::numeric_limits<int32_t>::max());
    }
}

// A kill adds its points exactly to a score of any size, up to the score's limit.
TEST_F(HitsTest, LargeScoresKeepEveryPointOfAKill) {
    const struct {
        const char* zone;
        int32_t before, after;
    } cases[] = {{"body", 100000001, 100000041},
                 {"head", 16777217, 16777297},
                 {"body", std::numeric_limits<int32_t>::max() - 100, std::numeric_limits<int32_t>::max() - 60},
                 {"head", std::numeric_limits<int32_t>::max() - 79, std::numeric_limits<int32_t>::max()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        player(0).mission = MissionRecord();
        player(0).mission.score = c.before;
        shoot(spawn(grunt()), c.zone, 200.0f);
        EXPECT_EQ(player(0).mission.score, c.after);
    }
}

TEST_F(HitsTest, SplashFallsOffWithDistanceAndOnlyTheFirstCounts) {
    const int first = grunt();
    const int second = grunt();
    SpawnPoint& a = spawn(first);
    SpawnPoint& b = spawn(second);
    // Every record of every zone: head 2, body 1 and 0.5; the average is 7/6.
    mechanic->splashDamage({15, 0, 0}, 10.0f, 0, shot, level(), 12.0f, true);
    EXPECT_FLOAT_EQ(a.hitPoints, 100.0f - 12.0f * 0.75f * 3.5f / 3.0f);
    EXPECT_FLOAT_EQ(b.hitPoints, a.hitPoints);
    EXPECT_EQ(player(0).mission.hits, 1);
    mechanic->splashDamage({20, 0, 0}, 10.0f, 0, shot, level(), 12.0f, true);
    EXPECT_FLOAT_EQ(b.hitPoints, 100.0f - 12.0f * 0.75f * 3.5f / 3.0f);
}

// A splash's radius and damage come from level scripts and model events. A radius of NaN
// reached every enemy of the map, and a damage of NaN (as any hit's) killed at once and left
// NaN in the level's damage counters for good. Such a splash, and such a hit, harm nobody.
TEST_F(HitsTest, SplashAndHitsOfNaNHarmNobody) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    SpawnPoint& a = spawn(grunt());
    level().damageToGo = 15.0f;
    mechanic->splashDamage({10, 0, 0}, nan, 0, shot, level(), 12.0f, true);
    mechanic->splashDamage({10, 0, 0}, 10.0f, 0, shot, level(), nan, true);
    shoot(a, "body", nan);
    EXPECT_EQ(a.hitPoints, 100.0f);
    EXPECT_EQ(a.deaths, 0);
    EXPECT_EQ(player(0).mission.kills, 0);
    EXPECT_EQ(level().demolitionDamage, 0.0f);
    EXPECT_EQ(level().damageDealt, 0.0f);
    EXPECT_EQ(level().damageToGo, 15.0f);
    // An ordinary hit after them counts as ever.
    shoot(a, "body", 10.0f);
    EXPECT_EQ(a.hitPoints, 90.0f);
    EXPECT_EQ(level().damageDealt, 10.0f);
}

TEST_F(HitsTest, AlertsReachScriptsThatAdmitTheirQualifier) {
    SpawnPoint& s = spawn(grunt("A(STA)[]\nALERT(STA)[{{{GUN]\n_INSTANT|1->__NULL__|[0,0]|SET_HIT_COUNTER:\"7\"\n"));
    s.aiParam = "p";
    level().alert({10, 0, 0}, 5.0f, "GUN", 0.0f);
    EXPECT_NE(s.stateName, "ALERT(STA)") << "the qualified parameter is p{{{GUN";
    s.aiParam.clear();
    level().alert({30, 0, 0}, 5.0f, "GUN", 0.0f);
    EXPECT_NE(s.stateName, "ALERT(STA)") << "out of range";
    level().alert({12, 0, 0}, std::numeric_limits<float>::quiet_NaN(), "GUN", 0.0f);
    EXPECT_NE(s.stateName, "ALERT(STA)") << "a radius of NaN reaches nobody";
    level().alert({12, 0, 0}, 5.0f, "BANG", 0.0f);
    EXPECT_NE(s.stateName, "ALERT(STA)");
    EXPECT_EQ(s.aiParam, "");
    level().alert({12, 0, 0}, 5.0f, "GUN", 0.0f);
    EXPECT_EQ(s.stateName, "ALERT(STA)");
    EXPECT_EQ(s.aimBudget, 7.0f);
    EXPECT_EQ(s.aiParam, "");
}

TEST_F(HitsTest, SplashAlertsInTheNameOfItsPlayer) {
    const int s = grunt("A(STA)[]\nALERT(STA)[{{{SPLASH]\n_INSTANT|1->__NULL__|[0,0]|BONUS:\"X\"\n");
    mechanic->splashDamage({12, 0, 0}, 5.0f, 1, shot, level(), 1.0f, true);
    EXPECT_EQ(spawn(s).stateName, "ALERT(STA)");
    EXPECT_EQ(bonuses(1), std::vector<std::string>{"X"});
    EXPECT_TRUE(bonuses(0).empty());
}

TEST_F(HitsTest, EnterStateFallsBackWhenNoTransitionAdmitsTheParameter) {
    SpawnPoint& s = spawn(grunt("X(STA)[other]\n_INSTANT|1->__NULL__|[0,0]|SET_HIT_COUNTER:\"1\"\n"
                                "X(STA)(DYN)[]\n_INSTANT|1->__NULL__|[0,0]|SET_HIT_COUNTER:\"2\"\n"));
    EXPECT_TRUE(s.enterState("X(STA)", level(), -1));
    EXPECT_EQ(s.stateName, "X(STA)(DYN)");
    EXPECT_EQ(s.moveMode, 1);
    EXPECT_EQ(s.aimBudget, 2.0f);
    EXPECT_FALSE(s.enterState("Y", level(), -1));
}

}  // namespace
}  // namespace SpawnTest
