/*
 * Checks what the combat code reports for drawing: whether the avatar shows, which muzzle variant
 * comes next, and which life bars and points pop-ups appear. The avatar cases force options and
 * controls on shared singletons and put them back afterwards. The bar and pop-up tests share one
 * small enemy type, change a spawn point or the camera, then collect into a list. Life bars follow
 * the enemy's present state, while a kill's pop-up is handed out once.
 */
#include <cmath>
#include <map>

#include "AiFixture.h"
#include "engine/math/Random.h"
#include "game/combat/CombatLists.h"
#include "game/level/Level.h"
#include "game/shell/PlayerControls.h"
#include "game/state/GameState.h"

namespace SpawnTest {
namespace {

// One row of the avatar table: device is forced into the controls' type, hidden is what the script
// asks for, and visible is the expected answer.
struct AvatarCase {
    const char* name;
    int players;
    int device;
    uint8_t moveCrosshair, lightGunCrosshair, showAvatar;
    bool hidden;
    bool visible;
};

class AvatarTest : public AiFixture, public testing::WithParamInterface<AvatarCase> {
protected:
    // The controls and the game state are singletons that outlive the test, so a forced device or
    // option would leak into later ones.
    void TearDown() override {
        PlayerControls::instance()->types[0] = 0;
        GameState::instance()->players[0].profile.options = PlayerOptions();
        AiFixture::TearDown();
    }
};

TEST_P(AvatarTest, ShownForOnePlayerWithItsOptions) {
    const AvatarCase& c = GetParam();
    if (c.players == 2) activatePlayers({0, 1});
    GameState& game = *GameState::instance();
    game.mainPlayerIndex = 0;
    PlayerOptions& options = game.players[0].profile.options;
    options.moveCrosshair = c.moveCrosshair;
    options.lightGunCrosshair = c.lightGunCrosshair;
    options.showAvatar = c.showAvatar;
    // The controls never report these aiming devices here; the type is forced.
    PlayerControls::instance()->types[0] = c.device;
    mechanic->hideAvatar(c.hidden);
    EXPECT_EQ(mechanic->isAvatarVisible(), c.visible);
}

// Devices 2 and 3 follow moveCrosshair and device 12 follows lightGunCrosshair. Each of those rows
// sets the other option to the opposite value, so reading the wrong one fails the row.
INSTANTIATE_TEST_SUITE_P(CombatQueries, AvatarTest,
                         testing::Values(AvatarCase{"OnePlayer", 1, 0, 1, 1, 1, false, true},
                                         AvatarCase{"TwoPlayers", 2, 0, 1, 1, 1, false, false},
                                         AvatarCase{"HiddenByTheScript", 1, 0, 1, 1, 1, true, false},
                                         AvatarCase{"OptionOff", 1, 0, 1, 1, 0, false, false},
                                         AvatarCase{"AimedWithoutMovingCrosshair", 1, 2, 0, 1, 1, false, false},
                                         AvatarCase{"AimedWithMovingCrosshair", 1, 3, 1, 0, 1, false, true},
                                         AvatarCase{"LightGunWithoutItsCrosshair", 1, 12, 1, 0, 1, false, false},
                                         AvatarCase{"LightGunWithItsCrosshair", 1, 12, 0, 1, 1, false, true}),
                         [](const testing::TestParamInfo<AvatarCase>& info) { return std::string(info.param.name); });

TEST(CombatQueries, MuzzleVariantNeverRepeatsThePreviousOne) {
    // A fixed seed keeps the share checked below from varying between runs.
    Tolm::seedRandom(99);
    std::map<int, int> drawn;
    // With no list given, eight equally likely draws leave out the previous variant 7 by turning
    // it into 0. So 0 owns two of the eight shares, 0.25, and seven different variants remain.
    for (int i = 0; i < 4000; ++i) ++drawn[pickMuzzleVariant({}, 7)];
    EXPECT_EQ(drawn.count(7), 0u);
    EXPECT_EQ(drawn.size(), 7u);
    EXPECT_NEAR(drawn[0] / 4000.0, 0.25, 0.03) << "a draw of 7 gives 0";
    // The pick is random, so one right answer could be luck; fifty in a row make a wrong rule
    // show.
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(pickMuzzleVariant({5}, 7), 5);
        EXPECT_EQ(pickMuzzleVariant({5}, 5), 5) << "one entry is always that entry";
        EXPECT_EQ(pickMuzzleVariant({3, 9}, 3), 9) << "entries are the variants, not their places";
    }
}

class QueriesTest : public AiFixture {
protected:
    void SetUp() override {
        AiFixture::SetUp();
        // The collecting calls receive only the list to fill, so the mechanic needs its own
        // pointer to the level whose camera places the entries.
        mechanic->level = &level();
    }
    // Adjusts the type that startScript has just added, which is why back() is the right one.
    // Returns an index, not a reference, because adding another spawn point can move those already
    // in the list.
    int grunt(bool lifeBar) {
        const int index = startScript("A(STA)[]\n", "still");
        EnemyType& t = combatLists().enemyTypes.back();
        t.lifeBar = lifeBar ? 1 : 0;
        t.points = 40;
        t.hitZones = {{"body", {HitZone{}}}};
        t.deathClips = {{"DEATH_ZONE(body)", 4}};
        return index;
    }
};

// Four enemies give two bars, in spawn order: the one at zero hit points and the one whose type
// has no bar drop out. A full enemy has 10 hit points, so 2.5 left is a fraction of 0.25.
TEST_F(QueriesTest, LifeBarsForLiveEnemiesOfBarTypesWithHitPointsLeft) {
    const int fresh = grunt(true);
    const int hurt = grunt(true);
    const int dead = grunt(true);
    grunt(false);
    spawn(hurt).hitPoints = 2.5f;
    spawn(hurt).hitFlash = 1.5f;
    spawn(dead).hitPoints = 0.0f;
    std::vector<Level::CombatLifeBar> bars;
    mechanic->collectLifeBars(bars);
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[0].fraction, 1.0f);
    EXPECT_EQ(bars[0].alpha, 0.0f) << "never hit";
    EXPECT_EQ(bars[1].fraction, 0.25f);
    EXPECT_EQ(bars[1].alpha, 1.0f);
    EXPECT_EQ(bars[1].position, (Tolm::Vec3{10, 0, 0}));
    (void)fresh;
}

// The script may spawn an enemy with more hit points than its type (a factor above 100): its
// bar's fill was drawn that many times as wide as the bar, out past its end.
TEST_F(QueriesTest, ALifeBarIsNeverMoreThanFull) {
    const int tough = grunt(true);
    // Twice the type's hit points would make a fraction of 2; the bar must stop at 1.
    spawn(tough).hitPoints = 2.0f * combatLists().enemyTypes.back().hitPoints;
    std::vector<Level::CombatLifeBar> bars;
    mechanic->collectLifeBars(bars);
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0].fraction, 1.0f);
}

TEST_F(QueriesTest, OnePopupPerKillAndNoneForAScriptKill) {
    const int shot = grunt(false);
    bool head = false;
    // 100 damage against 10 hit points kills at once, credited to player 0, whose number the
    // pop-up must carry.
    spawn(shot).takeHit(Tolm::Matrix44(), 0, "body", 0, level(), 100.0f, head, true);
    mechanic->recycleDead();
    std::vector<Level::PointsPopup> popups;
    mechanic->collectWarnings(popups);
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].spawn, shot);
    EXPECT_EQ(popups[0].player, 0);
    EXPECT_EQ(popups[0].points, 40);
    EXPECT_EQ(popups[0].lingerMs, 1500);
    popups.clear();
    mechanic->collectWarnings(popups);
    EXPECT_TRUE(popups.empty()) << "one pop-up per death";

    const int scripted =
        startScript("EVT(STA)[]\n_INSTANT|1->__NULL__|[0,0]|KILL_SIDE_LOGIC:\n", "still");
    // Player -1 means nobody is credited. The dying time checked next proves that the script's
    // kill took place, so the empty list is not merely an enemy still alive.
    ASSERT_TRUE(spawn(scripted).enterState("EVT", level(), -1));
    EXPECT_EQ(spawn(scripted).dyingMs, 250);
    mechanic->collectWarnings(popups);
    // Asked a second time, so that a pop-up put off to the next call would show too.
    mechanic->collectWarnings(popups);
    EXPECT_TRUE(popups.empty());
}

// A type's points come from its file. Doubled for a head shot, or only carried through a float,
// points near the int range passed it and the pop-up showed a large negative number for a kill
// that raised the score; the pop-up now stops at the range's end as the score does.
TEST_F(QueriesTest, PopupPointsStopAtTheIntRange) {
    struct Case {
        int32_t points;
        bool headShot;
        int32_t shown;
    };
    // Doubling 2000000000 gives 4000000000, past the int's top, and its negative passes the
    // bottom. 2147483647 needs no doubling to overflow: as a float it rounds up to 2147483648. The
    // lowest int is written as a subtraction because 2147483648 does not fit an int literal.
    const Case cases[] = {{40, true, 80},
                          {2147483647, false, 2147483647},
                          {2000000000, true, 2147483647},
                          {-2000000000, true, -2147483647 - 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        const int shot = grunt(false);
        combatLists().enemyTypes.back().points = c.points;
        bool head = false;
        spawn(shot).takeHit(Tolm::Matrix44(), 0, "body", 0, level(), 100.0f, head, true);
        // The type has only a body zone, so the head shot is marked by hand, before the pop-up is
        // collected.
        spawn(shot).headShotTaken = c.headShot ? 1 : 0;
        mechanic->recycleDead();
        std::vector<Level::PointsPopup> popups;
        mechanic->collectWarnings(popups);
        ASSERT_EQ(popups.size(), 1u);
        EXPECT_EQ(popups[0].points, c.shown);
    }
}

// A point on or behind the camera's plane projects through the centre to a mirrored place on
// the screen: the bar or the points of an enemy behind the player floated over the empty picture
// in front. A camera at no number places nothing either.
TEST_F(QueriesTest, NothingIsPlacedForEnemiesBehindTheCameraOrAtNoNumber) {
    struct Case {
        const char* name;
        float eyeX;
        bool listed;
    };
    // The enemy stands at x = 10 and the camera looks along +x, so an eye at 0 has it 10 ahead, at
    // 20 it is 10 behind, and at 10 the depth is 0. Ordered comparisons with NaN are false, so a
    // check that only rejects depths at or below 0 would let that camera through.
    const Case cases[] = {{"in front", 0.0f, true},
                          {"behind", 20.0f, false},
                          {"on the eye's plane", 10.0f, false},
                          {"no number", std::nanf(""), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        level().camera = Tolm::Matrix44();
        level().camera.m[0][3] = c.eyeX;
        const int bar = grunt(true);
        std::vector<Level::CombatLifeBar> bars;
        mechanic->collectLifeBars(bars);
        EXPECT_EQ(bars.size(), c.listed ? 1u : 0u);

        bool head = false;
        spawn(bar).takeHit(Tolm::Matrix44(), 0, "body", 0, level(), 100.0f, head, true);
        mechanic->recycleDead();
        std::vector<Level::PointsPopup> popups;
        mechanic->collectWarnings(popups);
        EXPECT_EQ(popups.size(), c.listed ? 1u : 0u);
        popups.clear();
        // Back at x = 0 the camera would see the enemy, so an empty list now means the pop-up was
        // used up, not just hidden by the view.
        level().camera.m[0][3] = 0.0f;
        mechanic->collectWarnings(popups);
        EXPECT_TRUE(popups.empty()) << "the death that showed none shows none later";
    }
}

}  // namespace
}  // namespace SpawnTest
