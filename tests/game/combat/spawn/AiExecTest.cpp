/*
 * Runs small AI scripts, written inline as text, on spawn points and checks the state they leave
 * behind. A test starts a script with startScript, fetches the spawn point by index, and then
 * drives it in one of three ways: evaluateTransitions for a single evaluation, enterState for an
 * event with its causing player, or tick for the whole level step. The first tests cover how
 * transitions are chosen, counted, chained and stopped; the table near the end runs one script
 * command per row through a shared test body. The tests work on shared state (the random
 * generator, the players in GameState, the combat lists, the cover flag), so those that depend on
 * a particular value set it first.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>

#include "AiFixture.h"
#include "AudioTestFiles.h"
#include "audio/manager/SoundCategory.h"
#include "audio/manager/SoundManager.h"
#include "engine/core/Log.h"
#include "engine/math/Random.h"
#include "game/combat/CollisionWorld.h"
#include "game/combat/CombatLists.h"
#include "game/combat/ai/AiScript.h"
#include "game/level/Level.h"
#include "game/state/GameState.h"

namespace SpawnTest {
namespace {

using AiExecTest = AiFixture;

// Returns a reference into the shared game state, so the tests use it both to prepare a player and
// to read the result.
PlayerInfo& player(int p) { return GameState::instance()->players[p]; }

// Evaluates the spawn point's clip transitions again from clip 0, as a fresh activation does.
void restart(SpawnPoint& s, Level::Level& level) {
    // Clip 0 has to come back first: _START transitions apply only there, and the previous round
    // has usually left the spawn point in IDLE, clip 5.
    s.anim.switchClip(0, 0);
    // The first flag asks for the start and clip transitions, the second for the percentage ones;
    // a restart leaves the percentage ones out.
    s.evaluateTransitions(s.script()->transitions, true, false, level, {0, 0, 1, 0});
}

// The weights 1, 1 and 2 add up to 4, so the shares are 1/4, 1/4 and 2/4. With weights that add up
// to 0 there is nothing to draw from, and the first transition listed is taken.
TEST_F(AiExecTest, WeightedDrawSharesAndAllZeroTakesTheFirst) {
    SpawnPoint& s = spawn(startScript("A(STA)[]\n"
                                      "_START|1->IDLE|[0,0]|SET_PARAM:\"a\"\n"
                                      "_START|1->IDLE|[0,0]|SET_PARAM:\"b\"\n"
                                      "_START|2->IDLE|[0,0]|SET_PARAM:\"c\"\n"));
    // A fixed seed makes the counts the same on each run, so the tolerance below cannot fail now
    // and then.
    Tolm::seedRandom(12345);
    std::map<std::string, int> counts;
    // With 40,000 draws the standard deviation of a share is about 0.0022 for 1/4 and 0.0025 for
    // 1/2, so the allowed 0.01 is at least four deviations wide and still tells wrong weights from
    // right ones.
    constexpr int kDraws = 40000;
    for (int i = 0; i < kDraws; ++i) {
        restart(s, level());
        ++counts[s.aiParam];
    }
    EXPECT_NEAR(counts["a"] / double(kDraws), 0.25, 0.01);
    EXPECT_NEAR(counts["b"] / double(kDraws), 0.25, 0.01);
    EXPECT_NEAR(counts["c"] / double(kDraws), 0.50, 0.01);

    SpawnPoint& z = spawn(startScript("A(STA)[]\n"
                                      "_START|0->IDLE|[0,0]|SET_PARAM:\"first\"\n"
                                      "_START|0->IDLE|[0,0]|SET_PARAM:\"second\"\n"));
    // Twenty rounds, since a draw between the two would pick "first" once in two by luck alone.
    for (int i = 0; i < 20; ++i) {
        restart(z, level());
        EXPECT_EQ(z.aiParam, "first");
    }
}

// Activation itself runs the start transition, which sets the parameter and moves the spawn point
// to IDLE, clip 5 in the fixture's model.
TEST_F(AiExecTest, StartTransitionsApplyOnlyInClipZero) {
    SpawnPoint& s = spawn(startScript("A(STA)[]\n_START|1->IDLE|[0,0]|SET_PARAM:\"started\"\n"));
    EXPECT_EQ(s.aiParam, "started");
    EXPECT_EQ(s.anim.currentClip(), 5);
    // The parameter is cleared and the same evaluation made again without going back to clip 0;
    // had _START applied in clip 5, "started" would be back.
    s.aiParam.clear();
    s.evaluateTransitions(s.script()->transitions, true, false, level(), {0, 0, 1, 0});
    EXPECT_EQ(s.aiParam, "");
}

// One transition target with its repeat bounds, and what it must leave: the clip, and the
// inclusive range for repeatCountdown. Equal bounds leave one less than the number written, since
// the countdown holds the plays still to come: [3,3] leaves 2 and [0,0] leaves -1. The range [2,5]
// leaves 2, 3 or 4.
struct RepeatCase {
    const char* name;
    const char* target;
    int expectedClip;
    int low, high;
};

// AiExecTest is only another name for AiFixture; a suite with parameters needs a class of its own
// that also carries the parameter interface.
class RepeatTest : public AiFixture, public testing::WithParamInterface<RepeatCase> {};

// Checks that no draw leaves the bounds. That each value inside them does come up is the matter of
// RangeDrawReachesEveryCount.
TEST_P(RepeatTest, TargetAndRepeatCount) {
    const RepeatCase& c = GetParam();
    SpawnPoint& s = spawn(startScript(std::string("A(STA)[]\n_START|1->") + c.target + "\n"));
    Tolm::seedRandom(3);
    for (int i = 0; i < 200; ++i) {
        restart(s, level());
        EXPECT_EQ(s.anim.currentClip(), c.expectedClip);
        EXPECT_GE(s.repeatCountdown, c.low);
        EXPECT_LE(s.repeatCountdown, c.high);
    }
}

// The last argument names each test after its row, so a failure reads
// TargetAndRepeatCount/ZeroPlaysOnce instead of an index. GoogleTest needs these names to be
// unique and free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(AiExec, RepeatTest,
                         testing::Values(RepeatCase{"NullKeepsTheClip", "__NULL__|[3,3]", 0, 2, 2},
                                         RepeatCase{"SameBoundsPlayThatMany", "IDLE|[3,3]", 5, 2, 2},
                                         RepeatCase{"RangeDrawsBelowItsTop", "IDLE|[2,5]", 5, 2, 4},
                                         RepeatCase{"ZeroPlaysOnce", "IDLE|[0,0]", 5, -1, -1},
                                         // The count one below the lowest int32 stays there
                                         // rather than wrapping to the highest.
                                         RepeatCase{"LowestPlaysOnce", "IDLE|[-2147483648,-2147483648]", 5,
                                                    INT32_MIN, INT32_MIN}),
                         [](const testing::TestParamInfo<RepeatCase>& info) { return std::string(info.param.name); });

// Three different counts must turn up for [2,5]. With three equally likely values the chance of
// missing one in 300 draws is about 3 x (2/3)^300, far too small to need a seed.
TEST_F(AiExecTest, RangeDrawReachesEveryCount) {
    SpawnPoint& s = spawn(startScript("A(STA)[]\n_START|1->IDLE|[2,5]\n"));
    std::map<int, int> seen;
    for (int i = 0; i < 300; ++i) {
        restart(s, level());
        ++seen[s.repeatCountdown];
    }
    EXPECT_EQ(seen.size(), 3u);
}

// A blend written below 0 switches the clip at once; it would otherwise push the weights
// past 0 and 1 further on every update.
TEST_F(AiExecTest, NegativeBlendSwitchesAtOnce) {
    // The number in brackets after the target clip is the blend. The bounds [5,5] keep IDLE
    // repeating, so no other transition touches the weights while they are watched.
    SpawnPoint& s = spawn(startScript("A(STA)[]\n_START|1->IDLE(-4)|[5,5]\n"));
    ASSERT_EQ(s.anim.currentClip(), 5);
    // The weights are read before each tick, so the first reading is the state right after the
    // switch and the later ones show that nothing drifts.
    for (int i = 0; i < 8; ++i) {
        const AnimSnapshot weights = s.anim.snapshot();
        EXPECT_EQ(weights.currentWeight, 1.0f) << "tick " << i;
        EXPECT_EQ(weights.previousWeight, 0.0f) << "tick " << i;
        tick();
    }
}

TEST_F(AiExecTest, GoToFromAHitEventDropsTheCausingPlayer) {
    // GoTo stands before BONUS in the same command list: entering B sets the causing player to -1,
    // and the bonus that follows has no player to go to.
    const std::string withGoTo = "EVT(STA)[]\n_INSTANT|1->__NULL__|[0,0]|GoTo:\"B(STA)\" BONUS:\"X\"\n"
                                 "B(STA)[]\n_INSTANT|1->__NULL__|[0,0]|SET_PARAM:\"inB\"\n";
    SpawnPoint& s = spawn(startScript(withGoTo));
    // The last argument of enterState is the player who caused the event, here player 0.
    EXPECT_TRUE(s.enterState("EVT", level(), 0));
    EXPECT_EQ(s.stateName, "B(STA)");
    EXPECT_EQ(s.aiParam, "inB");
    EXPECT_EQ(s.anim.causingPlayer(), -1);
    EXPECT_TRUE(bonuses(0).empty());

    // The same event without the GoTo does give player 0 the bonus, which shows that the empty
    // list above comes from the GoTo. The exact match also relies on that list having stayed
    // empty.
    SpawnPoint& plain = spawn(startScript("EVT(STA)[]\n_INSTANT|1->__NULL__|[0,0]|BONUS:\"X\"\n"));
    EXPECT_TRUE(plain.enterState("EVT", level(), 0));
    EXPECT_EQ(bonuses(0), std::vector<std::string>{"X"});
}

// An instant transition that goes back to its own state, two states whose instant
// transitions go to each other, or a state whose alert wakes the spawn point into it again,
// would enter states without end within one step. The chain stops, and the spawn point still
// enters other states afterwards.
TEST_F(AiExecTest, InstantStateLoopsStopAndLeaveTheAiRunning) {
    // A script that loops, the state by which it is entered, and the states it may be in when the
    // chain stops. The pair A and B lists both, because the depth at which the chain ends decides
    // which of them is last.
    struct Case {
        const char* script;
        const char* entered;
        std::vector<std::string> endStates;
    };
    const Case loops[] = {
        {"A(STA)[]\n_INSTANT|1->__NULL__|[0,0]|GoTo:\"A\" TransMtx:\"1,0,0\"\n", "A", {"A(STA)"}},
        {"A(STA)[]\n_INSTANT|1->__NULL__|[0,0]|GoTo:\"B\" TransMtx:\"1,0,0\"\n"
         "B(DYN)[]\n_INSTANT|1->__NULL__|[0,0]|GoTo:\"A(STA)\"\n",
         "A", {"A(STA)", "B(DYN)"}},
        {"A(STA)[]\n_INSTANT|1->__NULL__|[0,0]|SET_PARAM:\"x\" GoTo:\"A\" TransMtx:\"1,0,0\"\n", "A", {"A(STA)"}},
        {"ALERT(STA)[]\n_INSTANT|1->__NULL__|[0,0]|Alert:\"head,1000,X\" TransMtx:\"1,0,0\"\n", "ALERT",
         {"ALERT(STA)"}},
    };
    // Added to each loop script as a state outside the loop; its hit counter of 7 shows up in
    // aimBudget.
    const std::string other = "C(STA)[]\n_INSTANT|1->__NULL__|[0,0]|SET_HIT_COUNTER:\"7\"\n";
    for (const Case& loop : loops) {
        SCOPED_TRACE(loop.script);
        SpawnPoint& s = spawn(startScript(loop.script + other));
        const float x = s.placement.translation().x;
        EXPECT_TRUE(s.enterState(loop.entered, level(), 0));
        // Each TransMtx that runs moves the placement by 1, so the distance along x counts the
        // passes. More than 1 shows that the loop did run, less than 1000 that it was cut off.
        const float steps = s.placement.translation().x - x;
        EXPECT_GT(steps, 1.0f);
        EXPECT_LT(steps, 1000.0f);
        EXPECT_NE(std::find(loop.endStates.begin(), loop.endStates.end(), s.stateName), loop.endStates.end())
            << s.stateName;
        // A chain that stopped must not leave the spawn point blocked: a new event still enters C
        // and runs its instant transition.
        EXPECT_TRUE(s.enterState("C", level(), 0));
        EXPECT_EQ(s.stateName, "C(STA)");
        EXPECT_EQ(s.aimBudget, 7.0f);
    }
}

// Two spawn points whose alert state alerts again wake each other and themselves: every entry
// enters both once more, so the chain branches at each depth. It still ends within the step,
// with a warning naming the script, and both spawn points go on to other states. Each entry
// queues a spawn, which counts the entries without moving anyone out of the alert's reach.
TEST_F(AiExecTest, AlertsThatWakeOneAnotherStopWithinTheStep) {
    // The alert reaches 1000 around the head node, enough for both spawn points to hear it.
    // SPOWN_NEW only adds a request to the queue, so the queue's length counts the entries.
    const std::string script =
        "ALERT(STA)[]\n_INSTANT|1->__NULL__|[0,0]|Alert:\"head,1000,X\" SPOWN_NEW:\"grunt,test,head\"\n"
        "C(STA)[]\n_INSTANT|1->__NULL__|[0,0]|SET_HIT_COUNTER:\"7\"\n";
    const int first = startScript(script);
    // The second spawn point runs the same script "test". Both are kept as indices and looked up
    // again at each use.
    const int second = addSpawn("walk", {"grunt", "test", "s2"}, 0);
    mechanic->activate(second, level(), -1, -1, 1.0f);
    ASSERT_TRUE(spawn(second).live());
    // Emptied so that the count below holds only what the chain adds.
    mechanic->spawnQueue.clear();

    // Debugger output has to be on while stderr is captured, so that the warning can be read back
    // as text; it is turned off again so that later tests do not print.
    Tolm::setDebuggerOutput(true);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(spawn(first).enterState("ALERT", level(), 0));
    const std::string log = testing::internal::GetCapturedStderr();
    Tolm::setDebuggerOutput(false);

    const size_t entries = mechanic->spawnQueue.size();
    // More than 2 means that the spawn points really woke each other again. The upper bound checks
    // the total as well as the depth: with two wakes per entry the count doubles at each level,
    // and 2^14 is already 16,384.
    EXPECT_GT(entries, 2u);
    EXPECT_LT(entries, 10000u);
    EXPECT_NE(log.find("test.ai:2:"), std::string::npos) << log.substr(0, 2000);
    EXPECT_LT(log.size(), 2000u) << "one warning for the chain";
    mechanic->spawnQueue.clear();
    for (const int index : {first, second}) {
        EXPECT_TRUE(spawn(index).enterState("C", level(), 0));
        EXPECT_EQ(spawn(index).stateName, "C(STA)");
        EXPECT_EQ(spawn(index).aimBudget, 7.0f);
    }
}

// The point lies at 50% of the path length of 10, brought forward by the 2 in brackets: 5 - 2 = 3.
// The transition is taken in the step where walkedBefore is still below 3 and walked has reached
// it.
TEST_F(AiExecTest, PercentageTransitionTakenOnceUntilTheWalkIsReset) {
    SpawnPoint& s = spawn(startScript("W(DYN)[]\n50%(2)|1->__NULL__|[0,0]|TransMtx:\"1,0,0\"\n"));
    s.stateName = "W(DYN)";
    s.pathLength = 10.0f;
    // Makes one step from one walked distance to the next, evaluates only the percentage
    // transitions, and tells by the shift in x whether TransMtx ran.
    const auto step = [&](float from, float to) {
        s.walkedBefore = from;
        s.walked = to;
        const float before = s.placement.m[0][3];
        s.evaluateTransitions(s.script()->transitions, false, true, level(), s.anim.snapshot());
        return s.placement.m[0][3] != before;
    };
    EXPECT_FALSE(step(0.0f, 2.9f));
    // Reaching the point exactly counts as crossing it; the next step starts at 3.0 and so no
    // longer does.
    EXPECT_TRUE(step(2.9f, 3.0f));
    EXPECT_FALSE(step(3.0f, 5.0f));
    EXPECT_FALSE(step(5.0f, 10.0f));
    // RESET_POZ puts walked back to 0: the point is crossed again.
    EXPECT_TRUE(step(0.0f, 3.5f));
}

// Both transitions are due in the same evaluation: the spawn point plays IDLE, and the step from 4
// to 6 crosses 50% of 10. The GoTo comes first and moves on to B, so the percentage transition of
// the state left behind must not run.
TEST_F(AiExecTest, GoToDropsThePercentageCandidatesOfItsEvaluation) {
    SpawnPoint& s = spawn(startScript("W(DYN)[]\n"
                                      "IDLE|1->IDLE|[0,0]|GoTo:\"B(STA)\"\n"
                                      "50%|1->__NULL__|[0,0]|SET_PARAM:\"percent\"\n"
                                      "B(STA)[]\n_INSTANT|1->__NULL__|[0,0]|SET_HIT_COUNTER:\"5\"\n"));
    // Clip 5 is IDLE. The state name is written directly instead of going through enterState, so
    // that nothing of the script runs before the evaluation under test.
    s.anim.switchClip(5, 0);
    s.stateName = "W(DYN)";
    s.pathLength = 10.0f;
    s.walkedBefore = 4.0f;
    s.walked = 6.0f;
    s.evaluateTransitions(s.script()->transitions, true, true, level(), {0, 0, 1, 0});
    EXPECT_EQ(s.stateName, "B(STA)");
    EXPECT_EQ(s.aimBudget, 5.0f);
    // Still empty, so SET_PARAM of the percentage transition did not run.
    EXPECT_EQ(s.aiParam, "");
}

// Activation has already run the command once, so the first placement holds one multiplication. A
// second run leaves it alone while nodeMatrixSet is set; clearing the flag by hand stands in for
// the next tick and lets the matrix be multiplied in again.
TEST_F(AiExecTest, SetNodeMatrixMultipliesOncePerTick) {
    SpawnPoint& s = spawn(startScript("A(STA)[]\n_START|1->IDLE|[0,0]|SET_NODE_MTX:\"head\"\n"));
    const Tolm::Matrix34 once = s.placement;
    restart(s, level());
    EXPECT_TRUE(Tolm::nearlyEqual(s.placement, once));
    s.nodeMatrixSet = 0;
    restart(s, level());
    EXPECT_FALSE(Tolm::nearlyEqual(s.placement, once));
}

// RESET_SP comes first and makes the spawn point inactive, while the rest of the list still
// follows. Each later command would leave a trace if it ran: a queued spawn, damage to the hero, a
// kill for player 0, or a running dyingMs.
TEST_F(AiExecTest, ResetBeforeCommandsThatNeedTheTypeLeavesThemOut) {
    SpawnPoint& s = spawn(startScript("EVT(STA)[]\n_INSTANT|1->__NULL__|[0,0]|RESET_SP: MUL_NODE_MTX:\"head\" "
                                      "BURST_PARTICLE:\"sparks,head,1,1,1\" COLID_ZONE_OFF:\"head\" "
                                      "SPOWN_NEW:\"grunt,test,head\" FORCE_HIT:\"5,1\" KILL_SIDE_LOGIC:\n"));
    ASSERT_TRUE(s.live());
    // Entering the state still counts as a success, although the spawn point is inactive
    // afterwards.
    EXPECT_TRUE(s.enterState("EVT", level(), 0));
    EXPECT_FALSE(s.live());
    EXPECT_TRUE(mechanic->spawnQueue.empty());
    EXPECT_EQ(heroDamage(), 0);
    EXPECT_EQ(player(0).mission.kills, 0);
    EXPECT_EQ(s.dyingMs, 0);
}

// A retry from the checkpoint gives the spawn point a new collider: the zones its script took
// out before the checkpoint stay out of it, so a part shot away cannot be hit again.
TEST_F(AiExecTest, ZonesTakenOutOfTheColliderStayOutAfterARetryFromTheCheckpoint) {
    const int index = startScript("OFF(STA)[]\n_INSTANT|1->__NULL__|[0,0]|COLID_ZONE_OFF:\"Arm\"\n");
    SpawnPoint& s = spawn(index);
    Tolm::Object* model = s.type()->model;
    // A collider takes its zones from the type when it is made, so the old one is removed, the
    // type gets its two zones, and a new collider is built. Its owners follow the order of adding:
    // 0 is "Arm", 1 is "head".
    collisionWorld().removeEnemyCollider(s.typeIndex, s.collider);
    collisionWorld().addHitZone(s.typeIndex, model, model->findNode("body"), 0, -1, "Arm");
    collisionWorld().addHitZone(s.typeIndex, model, model->findNode("head"), 0, -1, "head");
    s.collider = collisionWorld().addEnemyCollider(s.typeIndex);
    ASSERT_TRUE(s.enterState("OFF", level(), 0));
    // A zone taken out keeps its slot with a null owner, so the indices of the other zones do not
    // shift.
    ASSERT_EQ(s.collider->owners[0], nullptr);

    level().saveCheckpoint();
    // With this flag set, start() goes back to the saved checkpoint instead of the beginning of
    // the level.
    level().continueFromCheckpoint = true;
    level().start();
    // Looked up again after the restart, since the spawn point has a new collider by then.
    const SpawnPoint& back = spawn(index);
    ASSERT_NE(back.collider, nullptr);
    ASSERT_EQ(back.collider->owners.size(), 2u);
    EXPECT_EQ(back.collider->owners[0], nullptr) << "the zone shot away is back";
    ASSERT_NE(back.collider->owners[1], nullptr);
    EXPECT_EQ(back.collider->owners[1]->zone->name, "head");
    // A new activation starts whole.
    spawn(index).reset();
    // Unlike the retry, an activation after reset() forgets the zones shot away: zonesOff is empty
    // and slot 0 has its owner again.
    mechanic->activate(index, level(), -1, -1, 1.0f);
    EXPECT_TRUE(spawn(index).zonesOff.empty());
    EXPECT_NE(spawn(index).collider->owners[0], nullptr);
}

// Each event that a spawn point's own tick raises may run RESET_SP: the tick ends there, the
// spawn point inactive and out of the collision world, and later ticks leave it so.
TEST_F(AiExecTest, ResetByAnEventOfTheTickEndsTheTickInactive) {
    // An event, the script that answers it with RESET_SP, what must be set on the live spawn point
    // for the event to come, and the number of ticks within which it has to.
    struct Case {
        const char* name;
        const char* script;
        std::function<void(SpawnPoint&, AiFixture&)> arm;
        int ticks;  // by which the event has come
    };
    const Case cases[] = {
        {"proximity", "PROXIMITY(STA)[]\n_INSTANT|1->__NULL__|[0,0]|RESET_SP:\n",
         [](SpawnPoint& s, AiFixture&) { s.type()->proximitySupported = 1; }, 1},
        {"a burst hit on the hero", "HIT_SUCCEEDED(STA)[]\n_INSTANT|1->__NULL__|[0,0]|RESET_SP:\n",
         [](SpawnPoint& s, AiFixture&) {
             // A delay of 0 makes the burst due in the first tick, the only one this case allows.
             s.shooting = 1;
             s.burstDelay = 0;
             s.burstPeriod = 10;
         },
         1},
        // The fixture's IDLE clip: 30 frames at 30 fps.
        {"the end of its clip", "A(STA)[]\n_START|1->IDLE|[0,0]\nIDLE|1->IDLE|[0,0]|RESET_SP:\n",
         [](SpawnPoint& s, AiFixture&) { s.stateName = "A(STA)"; }, 102},
    };
    writeTuning("39:50\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpawnPoint& s = spawn(startScript(c.script, "still"));
        // Arming comes after the start of the script, as activation sets up the spawn point's own
        // values.
        c.arm(s, *this);
        int ticks = 0;
        // Stops at the first tick that leaves the spawn point inactive, so ticks holds the moment
        // of the event. The clip of 30 frames at 30 fps lasts one second, 100 ticks of 10 ms, and
        // the limit of 102 leaves a little room for the end to be noticed.
        while (s.live() && ticks < c.ticks) {
            tick();
            ++ticks;
        }
        EXPECT_FALSE(s.live()) << "after " << ticks << " ticks";
        // Half the limit, rounded down: at least 1 tick for the cases of one tick, and more than
        // 51 for the end of the clip, so a reset right at the start does not pass.
        EXPECT_GT(ticks, c.ticks / 2) << "not before its event";
        EXPECT_EQ(s.collider, nullptr);
        EXPECT_EQ(s.warningLevel, -1);
        EXPECT_FALSE(mechanic->enemiesLeft() || mechanic->enemiesRight());
        // Further ticks must not bring the spawn point back or trip over its missing collider.
        tick(5);
        EXPECT_FALSE(s.live());
    }
}

// A spawn asked for by the start of a queued spawn waits for the next tick; none is lost.
TEST_F(AiExecTest, SpawnsAskedForByQueuedSpawnsAllGoLive) {
    startScript("A(STA)[]\n_START|1->IDLE|[0,0]|SPOWN_NEW:\"grunt,child,head\"\n");
    AiScript child;
    // A copy of the clip index of the fixture's enemy type, against which the child script's clip
    // names are resolved.
    ClipIndex clips = combatLists().enemyTypes.back().clipIndex;
    auto archive = CombatTest::makeArchive({{"assets/ai/grunt/child.ai", "C(STA)[]\n"}});
    // load returns something that tests as false when it has succeeded.
    ASSERT_FALSE(child.load("assets/ai/grunt/child.ai", clips, *archive));
    // The child joins the group that holds the fixture's script, where a spawn request for "grunt"
    // with the script "child" can find it.
    combatLists().aiGroups.back().push_back(child);
    mechanic->spawnQueue.clear();  // the first spawn point's own request

    SpawnRequest request;
    request.node = nodeRef("still");
    request.typeList = "grunt";
    request.aiScript = "test";
    // Two equal requests, so that the second one is still waiting in the queue while the first
    // one's start adds to it.
    mechanic->queueSpawn(request);
    mechanic->queueSpawn(request);
    // Full: the first activation's request moves the queue's storage.
    mechanic->spawnQueue.shrink_to_fit();
    // Counts the live spawn points that came from the queue and run the given script. The one
    // begun by startScript has another spawn name and is left out.
    const auto liveRunning = [&](const std::string& script) {
        int n = 0;
        for (const SpawnPoint& s : mechanic->spawnPoints)
            n += s.live() && s.spawnName == kAutoSpawnName && s.aiScriptName == script ? 1 : 0;
        return n;
    };
    tick();
    // The first tick brings both requests to life. Each start asks for a child, and these two wait
    // in the queue; the second tick then starts them, and as their script has no transitions the
    // queue ends up empty.
    EXPECT_EQ(liveRunning("test"), 2);
    EXPECT_EQ(liveRunning("child"), 0);
    EXPECT_EQ(mechanic->spawnQueue.size(), 2u);
    tick();
    EXPECT_EQ(liveRunning("test"), 2);
    EXPECT_EQ(liveRunning("child"), 2);
    EXPECT_TRUE(mechanic->spawnQueue.empty());
}

// A script whose start and whose clip end each spawn one more of itself doubles its spawn points
// with every pass of the clip. The level takes spawns up to its limit, says so once with the
// script's file, and goes on.
TEST_F(AiExecTest, ScriptThatSpawnsItselfStopsAtTheSpawnLimit) {
    startScript("A(STA)[]\n_START|1->IDLE|[0,0]|GoTo:\"A\" SPOWN_NEW:\"grunt,test,head\"\n"
                "IDLE|1->IDLE|[0,0]|SPOWN_NEW:\"grunt,test,head\"\n");
    // Counts the spawn points made by scripts, live or not, which is the number the limit applies
    // to.
    const auto spawned = [&] {
        return static_cast<int>(std::count_if(mechanic->spawnPoints.begin(), mechanic->spawnPoints.end(),
                                               [](const SpawnPoint& s) { return s.spawnName == kAutoSpawnName; }));
    };
    Tolm::setDebuggerOutput(true);
    testing::internal::CaptureStderr();
    // Up to three more passes of the clip once the limit is reached; past it, no further tick.
    int ticksAtLimit = 0;
    // Ends after 300 ticks at the limit, three passes of the one-second clip, in which further
    // requests must be turned down. It also ends as soon as the limit is passed, so a failure does
    // not go on doubling, and after 3000 ticks if the limit is not reached.
    for (int ticks = 0; ticks < 3000 && ticksAtLimit < 300 && spawned() <= Mechanic::kMaxScriptSpawns; ++ticks) {
        tick();
        if (spawned() == Mechanic::kMaxScriptSpawns) ++ticksAtLimit;
    }
    const std::string log = testing::internal::GetCapturedStderr();
    Tolm::setDebuggerOutput(false);

    EXPECT_EQ(spawned(), Mechanic::kMaxScriptSpawns);
    // Requests must not pile up behind the limit either: the queue stays no longer than the list
    // of spawn points.
    EXPECT_LE(mechanic->spawnQueue.size(), mechanic->spawnPoints.size());
    // Finds the first warning and then searches on from just behind its start, so a second one
    // anywhere later in the log fails the test.
    const size_t warning = log.find("AI script test.ai:");
    ASSERT_NE(warning, std::string::npos) << log.substr(0, 2000);
    EXPECT_EQ(log.find("AI script", warning + 1), std::string::npos) << "warned once";
}

// The counterpart of the KillSideLogic row below, entered with -1 for no player: no kill, score or
// chain is counted. The shot schedule is cleared all the same, and dyingMs is set to 250.
TEST_F(AiExecTest, KillSideLogicWithoutAPlayerOnlyClearsTheShotSchedule) {
    SpawnPoint& s = spawn(startScript("EVT(STA)[]\n_INSTANT|1->__NULL__|[0,0]|KILL_SIDE_LOGIC:\n"));
    // The type is worth points, so a score of 0 shows that none were awarded and not that there
    // were none to give.
    combatLists().enemyTypes.back().points = 40;
    s.shooting = 1;
    s.burstDelay = s.burstPeriod = 100;
    EXPECT_TRUE(s.enterState("EVT", level(), -1));
    EXPECT_EQ(player(0).mission.kills, 0);
    EXPECT_EQ(player(0).mission.score, 0);
    EXPECT_EQ(player(0).killChainCount, 0);
    EXPECT_EQ(s.shooting, 0);
    EXPECT_EQ(s.burstDelay, -1);
    EXPECT_EQ(s.burstPeriod, -1);
    EXPECT_EQ(s.aimBudget, -1.0f);
    EXPECT_EQ(s.dyingMs, 250);
    EXPECT_EQ(s.killer, -1);
    EXPECT_EQ(s.deaths, 0);
}

// One row per command: what the spawn point, the players and the level look like after the
// command ran in an instant transition entered by an event of player 0.
struct CommandCase {
    // The name becomes part of the test's name. The commands are put behind the instant transition
    // as they stand, so a row may go on with further script lines, as Alert does. before may be
    // null; check is called without a test and must be set.
    const char* name;
    const char* commands;
    std::function<void(SpawnPoint&, Level::Level&)> before;
    std::function<void(SpawnPoint&, Level::Level&, AiFixture&)> check;
};

// The check functions in the table are not members of the fixture, so what they need from it is
// made public here.
class CommandTest : public AiFixture, public testing::WithParamInterface<CommandCase> {
public:
    using AiFixture::bonuses;
    Mechanic* manager() { return mechanic; }
};

TEST_P(CommandTest, ChangesWhatItNames) {
    const CommandCase& c = GetParam();
    // Two active players, so that a command for the causing player can be told from one for all
    // players.
    activatePlayers({0, 1});
    // This flag belongs to the Level class and not to one level, so an earlier test could have
    // left it set.
    Level::coverBroken() = false;
    SpawnPoint& s = spawn(startScript(std::string("EVT(STA)[]\n_INSTANT|1->__NULL__|[0,0]|") + c.commands + "\n"));
    // Runs on the live spawn point just before the event. An ASSERT that fails in there leaves
    // only that function; the test itself goes on.
    if (c.before) c.before(s, level());
    ASSERT_TRUE(s.enterState("EVT", level(), 0));
    c.check(s, level(), *this);
}

// Turns counterclockwise about z, with the translation in the last column: at 90 degrees the x
// axis goes to the y axis.
Tolm::Matrix34 rotationZ(float degrees) {
    const float a = degrees * 3.141592653589793f / 180.0f;
    return Tolm::Matrix34(std::cos(a), -std::sin(a), 0, 0, std::sin(a), std::cos(a), 0, 0, 0, 0, 1, 0);
}

// A quarter turn about z at (1, 2, 3), chosen so that the order of multiplication shows. TransMtx
// by (1, 2, 3) on the right is turned first to (-2, 1, 3) and ends at (-1, 3, 6); on the left it
// would end at (2, 4, 6).
const Tolm::Matrix34 kStartPlacement(0, -1, 0, 1, 1, 0, 0, 2, 0, 0, 1, 3);

void place(SpawnPoint& s, Level::Level&) { s.placement = kStartPlacement; }

// The cast holds only because CommandTest's own test body passes itself to the check functions.
CommandTest* test(AiFixture& f) { return static_cast<CommandTest*>(&f); }

// The looping model-event sound of the STOP_ALL_SOUNDS row.
SoundHandle g_hum = 0;

// Values set in before differ from the expected result, so a command that does nothing fails its
// row. Where a command acts differently when there is nothing to restore, a second row covers
// that.
const CommandCase kCommands[] = {
    {"RotMtxZ", "RotMtxZ:\"90\"", place,
     [](SpawnPoint& s, Level::Level&, AiFixture&) {
         // The turn is about the spawn point's own axis: multiplied on the right, it leaves the
         // translation where it was.
         EXPECT_TRUE(Tolm::nearlyEqual(s.placement, kStartPlacement * rotationZ(90.0f)));
     }},
    {"TransMtx", "TransMtx:\"1,2,3\"", place,
     [](SpawnPoint& s, Level::Level&, AiFixture&) {
         EXPECT_TRUE(Tolm::nearlyEqual(s.placement, kStartPlacement * Tolm::Matrix34(1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3)));
     }},
    {"CountAsDead", "COUNT_AS_DEAD:", [](SpawnPoint& s, Level::Level&) { s.releasesStage = 0; },
     [](SpawnPoint& s, Level::Level&, AiFixture&) { EXPECT_EQ(s.releasesStage, 1); }},
    {"ShootBeg", "ShootBeg:", nullptr, [](SpawnPoint& s, Level::Level&, AiFixture&) { EXPECT_EQ(s.shooting, 1); }},
    {"ShootEnd", "ShootEnd:", [](SpawnPoint& s, Level::Level&) { s.shooting = 1; },
     [](SpawnPoint& s, Level::Level&, AiFixture&) { EXPECT_EQ(s.shooting, 0); }},
    // The alert reaches every spawn point in range, this one too: its script takes the
    // qualified ALERT.
    {"Alert", "ShootBeg: Alert:\"head,50,GUN\"\nALERT(STA)[{{{GUN]\n_INSTANT|1->__NULL__|[0,0]|SET_HIT_COUNTER:\"7\"",
     nullptr,
     [](SpawnPoint& s, Level::Level&, AiFixture&) {
         EXPECT_EQ(s.stateName, "ALERT(STA)");
         EXPECT_EQ(s.aimBudget, 7.0f);
         EXPECT_EQ(s.aiParam, "");
         // ShootBeg ran just before the alert, so a 0 here shows that entering the alert state
         // ended the shooting.
         EXPECT_EQ(s.shooting, 0);
     }},
    {"Bonus", "BONUS:\"X\"", nullptr,
     [](SpawnPoint&, Level::Level&, AiFixture& f) {
         EXPECT_EQ(test(f)->bonuses(0), std::vector<std::string>{"X"});
         EXPECT_TRUE(test(f)->bonuses(1).empty());
     }},
    {"BonusTotal", "BONUS_TOTAL:\"X\"", nullptr,
     [](SpawnPoint&, Level::Level&, AiFixture& f) {
         EXPECT_EQ(test(f)->bonuses(0), std::vector<std::string>{"X"});
         EXPECT_EQ(test(f)->bonuses(1), std::vector<std::string>{"X"});
     }},
    {"NewFpm", "NEW_FPM:\"2.5\"", nullptr, [](SpawnPoint& s, Level::Level&, AiFixture&) { EXPECT_EQ(s.moveFpm, 2.5f); }},
    {"SetParam", "SET_PARAM:\"x y\"", nullptr,
     [](SpawnPoint& s, Level::Level&, AiFixture&) { EXPECT_EQ(s.param(), "xy"); }},
    {"ResetSp", "RESET_SP:", nullptr, [](SpawnPoint& s, Level::Level&, AiFixture&) { EXPECT_FALSE(s.live()); }},
    {"HealHurt", "HEAL:", [](SpawnPoint&, Level::Level&) { player(0).damage = 3; },
     [](SpawnPoint&, Level::Level&, AiFixture& f) {
         // Damage was there to heal, so no bonus is given; the next row has none and gives
         // UNTOUCHABLE instead.
         EXPECT_EQ(player(0).damage, 0);
         EXPECT_TRUE(test(f)->bonuses(0).empty());
     }},
    {"HealUnhurt", "HEAL:", nullptr,
     [](SpawnPoint&, Level::Level&, AiFixture& f) {
         EXPECT_EQ(test(f)->bonuses(0), std::vector<std::string>{"UNTOUCHABLE"});
     }},
    {"Ammo", "AMMO:\"5\"",
     [](SpawnPoint&, Level::Level&) {
         player(0).reserveAmmoUsed = 7;
         player(1).reserveAmmoUsed = 3;
     },
     [](SpawnPoint&, Level::Level&, AiFixture& f) {
         // Five rounds go back to each player: 7 - 5 leaves 2, and 3 - 5 stops at 0 instead of
         // going below it.
         EXPECT_EQ(player(0).reserveAmmoUsed, 2);
         EXPECT_EQ(player(1).reserveAmmoUsed, 0);
         EXPECT_TRUE(test(f)->bonuses(0).empty());
     }},
    {"AmmoBringsTheLastWeaponBack", "AMMO:\"5\"",
     [](SpawnPoint& s, Level::Level& level) {
         s.anim.setCausingPlayer(0);
         // The whole reserve is used up and, further down, the rifle's clip is emptied, so the
         // change to the rifle fails and the pistol stays in hand. Only then can the ammo command
         // bring the rifle back.
         player(0).reserveAmmoUsed = player(0).profile.ammoCapacity();
         PlayerWeapons& weapons = dynamic_cast<Mechanic&>(*level.combat).playerWeapons;
         auto archive = CombatTest::makeArchive(
             {{"assets/guns/_pistol.gun", "INFINITE_CLIPS\n"}, {"assets/guns/rifle.gun", "Clip Size: 30\n"}});
         NullAssets assets;
         weapons.addWeapon("_pistol", assets, *archive, &level);
         weapons.addWeapon("rifle", assets, *archive, &level);
         weapons.slots[0].find("rifle")->clip = 0;
         weapons.changeWeapon("rifle", 0, 0.0f, false);
         ASSERT_EQ(weapons.slots[0].currentName(), "_pistol") << "nothing left for the rifle";
     },
     [](SpawnPoint&, Level::Level& level, AiFixture&) {
         PlayerWeapons& weapons = dynamic_cast<Mechanic&>(*level.combat).playerWeapons;
         // The rifle is pending, not yet current: the switch has been asked for and is still to be
         // played.
         ASSERT_NE(weapons.slots[0].pending, nullptr);
         EXPECT_EQ(weapons.slots[0].pending->def->name, "rifle");
         EXPECT_EQ(weapons.slots[0].switchSpeed, 0.5f);
         EXPECT_EQ(weapons.slots[0].pending->clip, 5) << "refilled from the five rounds picked up";
     }},
    // A negative ammo capacity from the tuning file leaves the reserve used below 0; what the
    // command gives back is counted without wrapping past the int's lowest value.
    {"AmmoFromFarBelowZeroStopsAtZero", "AMMO:\"5\"",
     [](SpawnPoint&, Level::Level&) { player(0).reserveAmmoUsed = std::numeric_limits<int32_t>::min() + 2; },
     [](SpawnPoint&, Level::Level&, AiFixture&) { EXPECT_EQ(player(0).reserveAmmoUsed, 0); }},
    {"AmmoFull", "AMMO:\"5\"", nullptr,
     [](SpawnPoint&, Level::Level&, AiFixture& f) {
         // Nobody had used any ammo, so both players get the bonus in place of rounds.
         EXPECT_EQ(test(f)->bonuses(0), std::vector<std::string>{"ARMED"});
         EXPECT_EQ(test(f)->bonuses(1), std::vector<std::string>{"ARMED"});
     }},
    {"Explosives", "EXPLOSIVS:", [](SpawnPoint&, Level::Level&) { player(0).grenadesUsed = 2; },
     [](SpawnPoint&, Level::Level&, AiFixture& f) {
         EXPECT_EQ(player(0).grenadesUsed, 0);
         EXPECT_TRUE(test(f)->bonuses(0).empty());
     }},
    {"ExplosivesFull", "EXPLOSIVS:", nullptr,
     [](SpawnPoint&, Level::Level&, AiFixture& f) {
         EXPECT_EQ(test(f)->bonuses(0), std::vector<std::string>{"ARMED"});
     }},
    {"MulNodeMtx", "MUL_NODE_MTX:\"nothing\"", place,
     [](SpawnPoint& s, Level::Level&, AiFixture&) { EXPECT_TRUE(Tolm::nearlyEqual(s.placement, kStartPlacement)); }},
    {"SetHitCounter", "SET_HIT_COUNTER:\"40\"", nullptr,
     [](SpawnPoint& s, Level::Level&, AiFixture&) { EXPECT_EQ(s.aimBudget, 40.0f); }},
    {"SetNullCounter", "SET_NULL_COUNTER:\"30\"", nullptr,
     [](SpawnPoint& s, Level::Level&, AiFixture&) { EXPECT_EQ(s.burstClock, 30); }},
    {"LayersOff", "LAYERS_OFF:\"head\"", nullptr,
     [](SpawnPoint& s, Level::Level&, AiFixture&) {
         EXPECT_EQ(s.anim.layers(), std::vector<std::string>{"body"});
     }},
    // The collider is asked for the names as written, blank included: of its zones "Arm",
    // " Leg" and "Leg" only the first two go.
    {"ColidZoneOff", "COLID_ZONE_OFF:\"Arm, Leg\"",
     [](SpawnPoint& s, Level::Level&) {
         // These names and the collider's zones are matched differently. In this list the blank
         // before "Leg" does not matter and both names go, while the collider looks for " Leg"
         // exactly.
         s.zoneNames = {"Arm", "head", "Leg", "body"};
         Tolm::Object* model = s.type()->model;
         collisionWorld().removeEnemyCollider(s.typeIndex, s.collider);
         collisionWorld().addHitZone(s.typeIndex, model, model->findNode("body"), 0, -1, "Arm");
         collisionWorld().addHitZone(s.typeIndex, model, model->findNode("head"), 0, -1, " Leg");
         collisionWorld().addHitZone(s.typeIndex, model, model->findNode("ALL"), 0, -1, "Leg");
         s.collider = collisionWorld().addEnemyCollider(s.typeIndex);
     },
     [](SpawnPoint& s, Level::Level&, AiFixture&) {
         // The order comes from filling each gap with the last name: without "Arm" the list is
         // body, head, Leg, and without "Leg" it is body, head.
         EXPECT_EQ(s.zoneNames, (std::vector<std::string>{"body", "head"}));
         ASSERT_EQ(s.collider->owners.size(), 3u);
         EXPECT_EQ(s.collider->owners[0], nullptr);
         EXPECT_EQ(s.collider->owners[1], nullptr);
         ASSERT_NE(s.collider->owners[2], nullptr);
         EXPECT_EQ(s.collider->owners[2]->zone->name, "Leg");
         // The collision instance goes along with the owner, in the same slot.
         EXPECT_EQ(s.collider->instances[1], nullptr);
     }},
    // Power, intensity and size in that order, at the named node of the enemy's model.
    {"BurstParticle", "BURST_PARTICLE:\"sparks,head,1,2,3\"", nullptr,
     [](SpawnPoint& s, Level::Level& level, AiFixture&) {
         ASSERT_EQ(level.timedEffects.size(), 1u);
         const Level::TimedEffect& e = level.timedEffects[0];
         // Three different numbers, so that two values swapped would be noticed.
         EXPECT_EQ(e.power[0], 1.0f);
         EXPECT_EQ(e.intensity[0], 2.0f);
         EXPECT_EQ(e.size[0], 3.0f);
         ASSERT_EQ(level.particles.instances().size(), 1u);
         const Tolm::Vec3 head = s.nodeWorldPosition(level.map, s.type()->model->findNode("head"));
         const Tolm::Vec3 at = level.particles.instances()[0].transform.translation();
         EXPECT_NEAR(at.x, head.x, 1e-4f);
         EXPECT_NEAR(at.y, head.y, 1e-4f);
         EXPECT_NEAR(at.z, head.z, 1e-4f);
     }},
    {"ResetPoz", "RESET_POZ:",
     [](SpawnPoint& s, Level::Level&) {
         // Both are moved off their starting values first; the command sets the position to the
         // start of the path, which need not be 0, and the walked distance to 0.
         s.pathPos = 5.0f;
         s.walked = 4.0f;
     },
     [](SpawnPoint& s, Level::Level&, AiFixture&) {
         EXPECT_EQ(s.pathPos, s.pathStart);
         EXPECT_EQ(s.walked, 0.0f);
     }},
    {"AwardPoints", "AWARD_POINTS:\"25\"", nullptr,
     [](SpawnPoint&, Level::Level&, AiFixture&) {
         EXPECT_EQ(player(0).mission.score, 25);
         EXPECT_EQ(player(1).mission.score, 0);
     }},
    {"SpawnNew", "SPOWN_NEW:\"grunt, other,head\"", nullptr,
     [](SpawnPoint& s, Level::Level&, AiFixture& f) {
         const auto& queue = test(f)->manager()->spawnQueue;
         // The request is only queued during the event. Its script name has lost the blank written
         // before it, and its path frames are those of the spawn point that asked.
         ASSERT_EQ(queue.size(), 1u);
         EXPECT_EQ(queue[0].typeList, "grunt");
         EXPECT_EQ(queue[0].aiScript, "other");
         EXPECT_EQ(queue[0].startFrame, s.pathStart);
         EXPECT_EQ(queue[0].endFrame, s.pathEnd);
     }},
    {"ForceHit", "FORCE_HIT:\"5,1,1\"", [](SpawnPoint&, Level::Level& level) { level.state = Level::RunState::Stage; },
     [](SpawnPoint&, Level::Level&, AiFixture&) { EXPECT_EQ(player(0).damage + player(1).damage, 5); }},
    {"Homing", "HOMING:\"1,2,3\"", nullptr,
     [](SpawnPoint& s, Level::Level&, AiFixture&) {
         EXPECT_EQ(s.homingSpeed, 1.0f);
         EXPECT_EQ(s.homingYawLimit, 2.0f);
         EXPECT_EQ(s.homingPitchLimit, 3.0f);
     }},
    {"SetProgress", "SET_PROGRESS:\"0.5\"", nullptr,
     [](SpawnPoint& s, Level::Level&, AiFixture&) {
         // The number is a fraction of the path between its start and end frames, so 0.5 is the
         // middle.
         EXPECT_EQ(s.pathPos, s.pathStart + (s.pathEnd - s.pathStart) * 0.5f);
     }},
    {"SetUnkillable", "SET_UNKILLABLE:\"ON\"", nullptr,
     [](SpawnPoint& s, Level::Level&, AiFixture&) { EXPECT_EQ(s.unkillable, 1); }},
    {"KillSideLogic", "KILL_SIDE_LOGIC:", [](SpawnPoint&, Level::Level&) { combatLists().enemyTypes.back().points = 40; },
     [](SpawnPoint& s, Level::Level&, AiFixture&) {
         // The kill is credited in full to player 0, the cause of the event: count, points and
         // chain. deaths stays 0, as the command only does the bookkeeping of a kill.
         EXPECT_EQ(player(0).mission.kills, 1);
         EXPECT_EQ(player(0).mission.score, 40);
         EXPECT_EQ(player(0).killChainCount, 1);
         EXPECT_EQ(s.killer, 0);
         EXPECT_EQ(s.deaths, 0);
     }},
    {"HiddenObj", "HIDDEN_OBJ:",
     [](SpawnPoint&, Level::Level& level) {
         // The level is number 5. The first entry belongs to level 6 and the second to level 5, so
         // only the second may be marked as found, and for both players.
         level.levelNumber = 5;
         for (int p : {0, 1}) {
             player(p).profile.hiddenObjects = {};
             player(p).profile.hiddenObjects[0] = {6, 0};
             player(p).profile.hiddenObjects[1] = {5, 0};
         }
     },
     [](SpawnPoint&, Level::Level&, AiFixture&) {
         for (int p : {0, 1}) {
             EXPECT_EQ(player(p).profile.hiddenObjects[0].found, 0);
             EXPECT_EQ(player(p).profile.hiddenObjects[1].found, 1);
         }
     }},
    // A looping sound of the enemy's model events plays until the command stops it.
    {"StopAllSounds", "STOP_ALL_SOUNDS:",
     [](SpawnPoint& s, Level::Level& level) {
         ASSERT_TRUE(TolmTest::startAudio());
         TolmTest::writeFile("data/sounds/hum.wav", TolmTest::sineWav(220.0f, 0.3f, 1.0f));
         EventVariant hum;
         hum.weight = 1.0f;
         // The sound loops, so it cannot end by itself before the command runs; only then does its
         // absence prove that it was stopped.
         hum.sound = SoundManager::instance()->getSound({"hum.wav", kSoundEffect, 0, false});
         hum.sound2D = true;
         hum.loop = true;
         ASSERT_NE(hum.sound, nullptr);
         EnemyType& type = *s.type();
         type.modelEventIndex = combatLists().modelEvents.add("hum.ss", type.clips, {{0.005f, {hum}}});
         // Starting IDLE afresh puts the clip before the event at 0.005 s, and the updates below
         // carry it past that time.
         s.anim.switchClip(type.clipIndex.at("IDLE"), 0);
         for (int i = 0; i < 5; ++i) level.combat->update(level, level.camera, 0.0f);
         ASSERT_EQ(s.anim.sounds().size(), 1u);
         // The handle is kept outside the spawn point because the command empties the spawn
         // point's own list; the check needs it to ask the sound manager whether the sound itself
         // is gone.
         g_hum = s.anim.sounds()[0];
         ASSERT_NE(SoundManager::instance()->instance(g_hum), nullptr);
     },
     [](SpawnPoint& s, Level::Level&, AiFixture&) {
         // Both sides must agree: the spawn point no longer lists the sound, and the manager no
         // longer has an instance for it.
         EXPECT_TRUE(s.anim.sounds().empty());
         EXPECT_EQ(SoundManager::instance()->instance(g_hum), nullptr);
     }},
    {"CoverBreaker", "COVER_BREAKER:", nullptr,
     [](SpawnPoint&, Level::Level&, AiFixture&) { EXPECT_TRUE(Level::coverBroken()); }},
};

// Makes one test of each row, named after it; a new command needs only a new row with a name not
// yet used.
INSTANTIATE_TEST_SUITE_P(AiExec, CommandTest, testing::ValuesIn(kCommands),
                         [](const testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace SpawnTest
