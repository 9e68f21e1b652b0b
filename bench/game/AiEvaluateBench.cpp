// The AI of a busy stage at a clip end: 128 live spawn points each evaluate the clip
// transitions of a 40-transition script in 6 states with parameter lists; the one drawn
// enters another state by GoTo, whose instant transition sets the parameter again. One
// iteration is the 128 evaluations of one tick.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "game/BenchGame.h"
#include "CombatFixtures.h"
#include "game/combat/CombatLists.h"
#include "game/combat/EnemyType.h"
#include "game/combat/SpawnPoint.h"
#include "game/combat/ai/AiScript.h"
#include "game/level/Level.h"

namespace {

constexpr int kSpawns = 128;
constexpr int kStates = 6;

// Six states; each has one instant transition (SET_PARAM) and clip transitions from IDLE to
// the other states, 34 in all, so the script holds 40 transitions.
std::string scriptText() {
    std::string text;
    int clipTransitions = 0;
    for (int s = 0; s < kStates; ++s) {
        text += BenchGame::numbered("S", s) + "(STA)[a,b,c]\n";
        text += "_INSTANT|1->__NULL__|[0,0]|SET_PARAM:\"b\"\n";
        const int count = s < 4 ? 6 : 5;
        for (int t = 0; t < count; ++t, ++clipTransitions) {
            const int target = (s + 1 + t % (kStates - 1)) % kStates;
            text += "IDLE|" + std::to_string(1 + t % 3) + "->IDLE(2)|[1,3]|GoTo:\"S" + std::to_string(target) +
                    "(STA)\" ShootBeg:\n";
        }
    }
    return text;
}

void BM_AiEvaluate(benchmark::State& state) {
    CombatTest::LoadedModel enemy(CombatTest::enemyModel());
    BenchGame::IdleLevel level;
    combatLists().clear();
    EnemyType type;
    type.name = "grunt";
    type.model = &enemy.object;
    type.layers = {"body"};
    type.clips = {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 30}};
    type.clipIndex = {{"_START", 0}, {"_INSTANT", 1}, {"", 2}, {"__NULL__", 3}, {"IDLE", 4}};
    auto archive = CombatTest::makeArchive({{"assets/ai/grunt/bench.ai", scriptText()}});
    AiScript script;
    ClipIndex clips = type.clipIndex;
    if (script.load("assets/ai/grunt/bench.ai", clips, *archive)) state.SkipWithError("the script does not load");
    if (script.transitions.size() + script.instantTransitions.size() != 40) state.SkipWithError("not 40 transitions");
    combatLists().aiGroups.push_back({script});
    type.aiGroup = 0;
    combatLists().enemyTypes.push_back(type);

    std::vector<SpawnPoint> spawns(kSpawns);
    for (SpawnPoint& s : spawns) {
        s.typeIndex = 0;
        s.scriptIndex = 0;
        combatLists().enemyTypes[0].makeController(s.anim, s.placement);
        s.anim.switchClip(4, 0);
        s.aiParam = s.aiParamAtEntry = "b";
        s.stateName = "S0(STA)";
    }
    const std::vector<AiTransition>& transitions = combatLists().aiGroups[0][0].transitions;
    const AnimSnapshot start{0.0f, 0.0f, 1.0f, 0.0f};
    long entered = 0;
    for (auto _ : state) {
        for (SpawnPoint& s : spawns) {
            const std::string before = s.stateName;
            s.evaluateTransitions(transitions, true, false, level, start);
            entered += s.stateName != before ? 1 : 0;
        }
    }
    // Every evaluation drew a transition that moved its spawn point to another state.
    state.counters["entered"] = static_cast<double>(entered) / static_cast<double>(state.iterations() * kSpawns);
    combatLists().clear();
}
BENCHMARK(BM_AiEvaluate);

}  // namespace
