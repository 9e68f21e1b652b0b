/*
 * Runs an AI script given as text on a spawn point of the live level. The bonus definitions live
 * in Level rather than in the fixture, so set-up replaces them after the base set-up and tear-down
 * empties them again. Tests start a script, let it act and read the granted bonuses back by name.
 */
#include "AiFixture.h"

#include "engine/strings/WideNarrow.h"
#include "game/combat/CombatLists.h"
#include "game/combat/ai/AiScript.h"
#include "game/level/LevelRecords.h"

namespace SpawnTest {

void AiFixture::SetUp() {
    SpawnFixture::SetUp();
    Level::bonusDefs().clear();
    for (const char* name : {"X", "UNTOUCHABLE", "ARMED", "CHAIN1", "CHAIN2", "CHAIN3", "SNIPER", "BOOM", "HEAD", "QTEBONUS"}) {
        Level::BonusDef def;
        def.name = name;
        Level::bonusDefs().push_back(def);
    }
}

void AiFixture::TearDown() {
    Level::bonusDefs().clear();
    SpawnFixture::TearDown();
}

int AiFixture::startScript(const std::string& text, const std::string& node, int stage) {
    addType("grunt");
    EnemyType& type = combatLists().enemyTypes.back();
    auto archive = CombatTest::makeArchive({{"assets/ai/grunt/test.ai", text}});
    AiScript script;
    ClipIndex clips = type.clipIndex;
    const auto error = script.load("assets/ai/grunt/test.ai", clips, *archive);
    EXPECT_FALSE(error);
    combatLists().aiGroups.push_back({script});
    // The script's group was pushed last, so its index is the new size minus one.
    type.aiGroup = static_cast<int32_t>(combatLists().aiGroups.size()) - 1;
    const int index = addSpawn(node, {"grunt", "test", "s1"}, stage);
    mechanic->activate(index, level(), -1, -1, 1.0f);
    return index;
}

std::vector<std::string> AiFixture::bonuses(int player) {
    std::vector<std::string> names;
    for (const Level::BonusEntry& e : level().bonusEntries[player]) {
        // A negative definition index reads as "?"; otherwise CHAIN1 with the text " x1" gives
        // "CHAIN1 x1".
        std::string name = e.definition >= 0 ? Level::bonusDefs()[static_cast<size_t>(e.definition)].name : "?";
        names.push_back(name + Tolm::narrow(e.text));
    }
    return names;
}

}  // namespace SpawnTest
