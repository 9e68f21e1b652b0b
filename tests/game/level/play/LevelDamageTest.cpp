/*
 * Checks how the level hurts players and what follows from it: who is hit, when a player is out,
 * how a run ends, and how bonuses, hidden objects and footsteps are settled. The tests activate
 * player slots, start the level, call it directly and then read the shared GameState together with
 * the calls the fakes recorded. Player data lives in that singleton, so the order matters: slots
 * are activated before start, and damage or scores are set after it. Sounds are made-up pointers
 * that serve as identities.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "LevelFakes.h"
#include "audio/manager/SoundCategory.h"
#include "engine/math/Random.h"
#include "game/shell/ScreenResults.h"
#include "game/shell/Tweaks.h"
#include "game/shell/ShellFiles.h"
#include "game/state/GameState.h"

namespace LevelTest {
namespace {

// Returns a reference into the GameState singleton, so writes through it are seen by the level at
// once.
PlayerInfo& player(int p) { return GameState::instance()->players[p]; }

// Gives the player a maximum health of 23 through the last upgrade slot; without it the tests
// below see a maximum of 20.
void setMaxHealth23(int p) { player(p).profile.upgrades[PlayerProfile::kUpgrades - 1] = {4, 2}; }

TEST_F(LevelFixture, HeroHitLandsOnTheLeastHurtPlayer) {
    activatePlayers({0, 1, 2});
    level_->start();
    std::set<int> hit;
    // The choice between equally hurt players is random, so twenty seeds are tried. Damage is
    // reset each time: with 5, 5 and 9, one of the first two gets the single point (5 + 5 + 1 =
    // 11) and the third stays at 9.
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        Tolm::seedRandom(seed);
        player(0).damage = 5;
        player(1).damage = 5;
        player(2).damage = 9;
        level_->heroHit(0.0f, 0.0f, 0, 1, false, 1, false, false);
        for (int p = 0; p < 3; ++p)
            if (player(p).damage != (p == 2 ? 9 : 5)) hit.insert(p);
        EXPECT_EQ(player(0).damage + player(1).damage, 11) << seed;
        EXPECT_EQ(player(2).damage, 9);
    }
    EXPECT_EQ(hit, (std::set<int>{0, 1}));  // both candidates come up
}

// The level's number is the 0-based mission index: mission 23 (index 22) holds the enemies'
// fire for the hold time of id 202 + 22, not that of the mission before it.
TEST_F(LevelFixture, HeroHitHoldsEnemyFireForTheCurrentMissionsTime) {
    ShellFolder folder;
    // The two neighbouring ids carry different times, so being off by one mission shows up as 100
    // in place of 700.
    folder.folder.write("data/game.twk", "header\n223:100\n224:700\n");
    Tolm::loadTweaks();
    activatePlayers({0});
    level_->setLevel("data/levels/level23/", 22);
    level_->start();
    level_->heroHit(0.0f, 0.0f, 0, 1, true, 1, false, false);
    EXPECT_EQ(combat->enemyHoldMs, 700);
    // Loads a file without entries at the end, so the values 223 and 224 are not left for tests
    // that run later in the same process.
    folder.folder.write("data/game.twk", "header\n");
    Tolm::loadTweaks();
}

TEST_F(LevelFixture, HeroHitIsNotCappedAndPutsThePlayerOut) {
    activatePlayers({0, 1});
    level_->start();
    // Player 0 is the less hurt one and so the certain target, whatever the random state. 15 + 10
    // = 25 stays above the maximum of 20, unlike in playerHurt, which caps.
    player(0).damage = 15;
    player(1).damage = 19;
    level_->heroHit(0.0f, 0.0f, 0, 1, false, 10, false, false);
    EXPECT_EQ(player(0).damage, 25);
    EXPECT_TRUE(level_->isPlayerOut(0));
    EXPECT_EQ(player(0).unhurt, 0);
    EXPECT_EQ(hud.hidden, (std::vector<Tolm::WString>{u"CANVAS_P1"}));
    EXPECT_TRUE(level_->hitCamActive);
    EXPECT_FALSE(level_->fadeActive || level_->deathCamActive);  // player 1 still plays
}

// The splat count is one for a single hit and otherwise one for each point of damage. The
// indicator side is 0 for a hit in the middle, 1 for the left (negative x) and 2 for the right. A
// variant range of zero or less must give the base itself, as there is nothing to draw a random
// number from.
TEST_F(LevelFixture, HeroHitSplatsAndIndicators) {
    struct Case {
        const char* name;
        bool single;
        int damage;
        float x;
        int variantBase, variantRange;
        size_t splats;
        int side;
    } cases[] = {
        {"single", true, 4, 0.0f, 2, 3, 1, 0},
        {"one per damage", false, 3, 5.0f, 2, 3, 3, 2},
        {"left", true, 1, -5.0f, 2, 3, 1, 1},
        {"no variant range", true, 1, 0.0f, 6, 0, 1, 0},
        {"negative range", true, 1, 0.0f, 6, -2, 1, 0},
    };
    activatePlayers({0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting again for each case clears the damage and the splats of the case before, so the
        // exact counts below hold.
        level_->start();
        level_->heroHit(c.x, 0.0f, c.variantBase, c.variantRange, false, static_cast<int16_t>(c.damage), true,
                        c.single);
        EXPECT_EQ(player(0).damage, c.damage);
        ASSERT_EQ(level_->bloodSplats.size(), c.splats);
        EXPECT_EQ(level_->bloodSplatTimes.size(), c.splats);
        ASSERT_EQ(level_->damageIndicators.size(), c.splats);
        for (size_t i = 0; i < c.splats; ++i) {
            const Level::BloodSplat& s = level_->bloodSplats[i];
            EXPECT_EQ(level_->damageIndicators[i].side, c.side);
            EXPECT_EQ(s.size, 2.0f);
            // Splats are scattered by up to 0.2 around the hit; the extra 0.0001 allows for float
            // rounding.
            EXPECT_LE(std::fabs(s.x - c.x), 0.2001f);
            if (c.variantRange > 0) {
                // The range excludes its upper end: base 2 with range 3 gives 2, 3 or 4.
                EXPECT_GE(s.variant, c.variantBase);
                EXPECT_LT(s.variant, c.variantBase + c.variantRange);
            } else {
                EXPECT_EQ(s.variant, c.variantBase);
            }
        }
    }
}

TEST_F(LevelFixture, PlayerHurtKillsCapsAndPlaysOneVoicePerCooldown) {
    activatePlayers({0, 1});
    setMaxHealth23(0);
    level_->start();
    // These addresses point at nothing. The recording audio stores and compares them without
    // reading through them, and a real buffer would need a loaded file.
    Tolm::Sound_Buffer* harm = reinterpret_cast<Tolm::Sound_Buffer*>(0x20);
    Level::harmSets()["std"] = {harm};
    level_->sounds.getDown = level_->sounds.needMedic = reinterpret_cast<Tolm::Sound_Buffer*>(0x30);

    level_->playerHurt(1, 30, false);
    EXPECT_EQ(player(1).damage, 20);  // capped
    EXPECT_TRUE(level_->isPlayerOut(1));
    // An amount of -1 takes the player's whole health, here 23 because of the upgrade.
    level_->playerHurt(0, -1, false);
    EXPECT_EQ(player(0).damage, 23);
    EXPECT_TRUE(level_->isPlayerOut(0));
    // Both hits play the harm sound, but the first voice starts a cooldown of 5000 ms and the
    // second hit falls within it.
    EXPECT_EQ(audio.count(kSoundEffect), 2);
    EXPECT_EQ(audio.count(kSoundVoice), 1);
    EXPECT_EQ(level_->voiceCooldownMs, 5000);
    // The hit camera node is drawn at random from hit_001 to hit_005, so the digit is checked as a
    // range.
    ASSERT_EQ(level_->hitCamNode.size(), 7u);
    EXPECT_EQ(level_->hitCamNode.substr(0, 6), "hit_00");
    EXPECT_GE(level_->hitCamNode[6], '1');
    EXPECT_LE(level_->hitCamNode[6], '5');

    // Out of play, good mode and invulnerability all stop it.
    activatePlayers({0, 1, 2});
    level_->start();
    level_->invulnerable = true;
    level_->playerHurt(0, 5, false);
    EXPECT_EQ(player(0).damage, 0);
    // The last argument lets the damage through invulnerability. Good mode, set below, still
    // blocks it.
    level_->playerHurt(0, 5, true);
    EXPECT_EQ(player(0).damage, 5);
    level_->goodMode = true;
    level_->playerHurt(0, 5, true);
    EXPECT_EQ(player(0).damage, 5);
}

TEST_F(LevelFixture, AllOutEndsWithTheDeathCameraOrAFade) {
    for (bool deathCamera : {true, false}) {
        SCOPED_TRACE(deathCamera);
        activatePlayers({0, 2});
        level_->start();
        // The fake's answer decides the ending: with a death camera the level switches to it,
        // without one it fades out and ends after the fade.
        combat->deathCamera = deathCamera;
        level_->playerHurt(0, -1, false);
        // Slot 2 is still playing, so neither ending may begin yet. Slot 1 was not activated and
        // does not count.
        EXPECT_FALSE(level_->deathCamActive || level_->fadeActive);
        level_->playerHurt(2, -1, false);
        EXPECT_EQ(level_->deathCamActive, deathCamera);
        EXPECT_EQ(level_->fadeActive, !deathCamera);
        EXPECT_EQ(level_->endAfterFade, !deathCamera);
        EXPECT_EQ(level_->fadeStep, 0.02f);
        EXPECT_GE(combat->count("coverAll"), 1);
    }
}

// One victory among the turns is enough for an overall victory, in either order. END breaks off
// the sequence, so the next slot gets no turn.
TEST_F(LevelFixture, HotSeatTurnsCombineTheirResults) {
    struct Case {
        const char* name;
        std::vector<Tolm::WString> results;  // per turn, in slot order
        Tolm::WString overall;
        int turns;
    } cases[] = {
        {"slot 0 wins, slot 2 loses", {kResultVictory, kResultDefeat}, kResultVictory, 2},
        {"slot 0 loses, slot 2 wins", {kResultDefeat, kResultVictory}, kResultVictory, 2},
        {"both lose", {kResultDefeat, kResultDefeat}, kResultDefeat, 2},
        {"END skips slot 2", {kResultEnd, kResultVictory}, kResultEnd, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        activatePlayers({0, 2});
        // A leftover score for slot 2. When END skips its turn, the score must still come out as 0
        // and not as the old 40.
        player(2).mission.score = 40;
        level_->map.sequenced = true;
        std::vector<int> turns;
        size_t turn = 0;
        // Finishes each turn on its first update and notes whose turn it was, so the list holds
        // one entry per turn. The captured index moves through the case's results in step.
        level_->onUpdate = [&] {
            turns.push_back(level_->turnPlayer);
            level_->finish(c.results[turn++]);
        };
        EXPECT_EQ(level_->play(false, nullptr), c.overall);
        EXPECT_EQ(static_cast<int>(turns.size()), c.turns);
        EXPECT_EQ(turns[0], 0);
        if (c.turns == 1) {
            EXPECT_EQ(player(2).mission.score, 0);
        } else {
            EXPECT_EQ(turns[1], 2);
        }
    }
    // No active slot: one plain run, and the map is no longer sequenced.
    activatePlayers({});
    level_->onUpdate = [&] { level_->finish(kResultDefeat); };
    EXPECT_EQ(level_->play(false, nullptr), kResultDefeat);
    EXPECT_FALSE(level_->map.sequenced);
}

TEST_F(LevelFixture, AHotSeatTurnKeepsTheOtherSlotsOut) {
    activatePlayers({0, 2});
    level_->map.sequenced = true;
    // The turn is chosen before start, because start is what marks the other slots as out.
    level_->turnPlayer = 2;
    level_->start();
    EXPECT_TRUE(level_->isPlayerOut(0));
    EXPECT_FALSE(level_->isPlayerOut(2));
}

TEST_F(LevelFixture, BonusesFindTheirDefinitionIgnoringCaseAndTheScoreFloorsAtZero) {
    activatePlayers({0, 1});
    level_->start();
    Level::bonusDefs().resize(2);
    Level::bonusDefs()[0].name = "HEAD";
    Level::bonusDefs()[0].points = 50;
    Level::bonusDefs()[1].name = "PENALTY";
    Level::bonusDefs()[1].points = -80;
    // Names match in any case. An unknown name still adds an entry, with definition -1 and no
    // points, while player -1 adds none.
    level_->awardBonus("head", 0, u"x");
    level_->awardBonus("nothing", 0, u"y");
    level_->awardBonus("penalty", 1, u"");
    level_->awardBonus("head", -1, u"");
    ASSERT_EQ(level_->bonusEntries[0].size(), 2u);
    EXPECT_EQ(level_->bonusEntries[0][0].definition, 0);
    EXPECT_EQ(level_->bonusEntries[0][0].points, 50);
    EXPECT_EQ(level_->bonusEntries[0][0].text, u"x");
    EXPECT_EQ(level_->bonusEntries[0][1].definition, -1);
    EXPECT_EQ(level_->bonusEntries[0][1].points, 0);

    // The score is set after the bonuses were awarded, which shows that their points are booked in
    // endLevel: 30 - 80 = -50 becomes 0, and player 0 gets 50 + 0 = 50.
    player(1).mission.score = 30;
    level_->endLevel(true, false);
    EXPECT_EQ(player(0).mission.score, 50);
    EXPECT_EQ(player(1).mission.score, 0);
    EXPECT_EQ(level_->result, kResultVictory);
    EXPECT_EQ(level_->state, Level::RunState::Ended);

    // The cannot-kill flag matters for a defeat and is ignored for a victory.
    struct End {
        bool victory, cannotKill;
        Tolm::WString result;
    } ends[] = {{false, true, kResultCannotKillDefeat}, {false, false, kResultDefeat}, {true, true, kResultVictory}};
    for (const End& e : ends) {
        level_->endLevel(e.victory, e.cannotKill);
        EXPECT_EQ(level_->result, e.result);
    }

    // With the sniper bonus off the award is dropped, so player 1 keeps just the earlier penalty
    // entry. CANNOT_KILL adds no entry either, but starts its own fade and makes the players
    // invulnerable meanwhile.
    level_->sniperBonusOff = true;
    level_->awardBonus("SNIPER", 1, u"");
    EXPECT_TRUE(level_->bonusEntries[1].size() == 1u);
    level_->awardBonus("CANNOT_KILL", 1, u"");
    EXPECT_EQ(level_->state, Level::RunState::CannotKillFade);
    EXPECT_TRUE(level_->invulnerable);
    EXPECT_EQ(level_->bonusEntries[1].size(), 1u);
}

TEST_F(LevelFixture, HiddenObjectsPlayOneSoundForTwoPlayers) {
    activatePlayers({0, 1});
    level_->setLevel("data/levels/level23", 23);
    level_->start();
    level_->sounds.hiddenObject = reinterpret_cast<Tolm::Sound_Buffer*>(0x40);
    // Twelve objects count as found beforehand. The check finds the one for level 23, giving 13,
    // for both players in one call, and yet the sound plays once.
    for (int p : {0, 1})
        for (size_t i = 0; i < PlayerProfile::kHiddenObjects; ++i) {
            player(p).profile.hiddenObjects[i] = {PlayerProfile::kHiddenObjectLevels[i], i < 12};  // 23 is the last
        }
    level_->checkHiddenObjects();
    EXPECT_EQ(audio.count(kSoundGui), 1);
    // 13 of 16 found: the first two awards for each player.
    EXPECT_EQ(hud.awards.size(), 4u);
    level_->checkHiddenObjects();
    EXPECT_EQ(audio.count(kSoundGui), 1);  // nothing newly found

    level_->setLevel("data/levels/x/", 3);  // no entry for level 3: no sound at all
    // Leaves an object unfound, so the silence comes from level 3 having no object of its own.
    player(0).profile.hiddenObjects[2].found = 0;
    level_->checkHiddenObjects();
    EXPECT_EQ(audio.count(kSoundGui), 1);
}

TEST_F(LevelFixture, FootstepsFollowTheGroundAndTheRail) {
    activatePlayers({0});
    level_->start();
    Tolm::Sound_Buffer* step = reinterpret_cast<Tolm::Sound_Buffer*>(0x50);
    Level::footstepSets()["ground"] = {step};
    level_->playFootstep();
    level_->state = Level::RunState::Stage;
    level_->playFootstep();
    level_->state = Level::RunState::Rail;
    level_->ground = "null";
    level_->playFootstep();
    level_->ground = "sand";  // no such set
    level_->playFootstep();
    // Four calls, one sound: a ground named "null" or one without a step set stays silent, even on
    // the rail.
    ASSERT_EQ(audio.played.size(), 1u);
    EXPECT_EQ(audio.played[0].sound, step);
}

TEST_F(LevelFixture, AFatalHitLeavesTheFirstActivePlayerOnePointShort) {
    activatePlayers({1, 3});
    level_->start();
    level_->setUpFatalHit();
    EXPECT_TRUE(level_->isPlayerOut(0));
    EXPECT_FALSE(level_->isPlayerOut(1));
    // Slot 1 is the first active one and is left at 19 of 20, so the next hit puts it out. The
    // other active slot is taken out completely, and slot 0 is out because it is not active.
    EXPECT_EQ(player(1).damage, 19);
    EXPECT_TRUE(level_->isPlayerOut(3));
    EXPECT_EQ(player(3).damage, 20);
}

}  // namespace
}  // namespace LevelTest
