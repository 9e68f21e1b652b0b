#pragma once
// The process-wide combat lists that outlive a level and are refilled by the next level's
// load: enemy types, AI script groups with their folder names, the model event registry,
// construct definitions and collision materials. This is their one owner, but for the
// construct definitions, which the level reads and keeps; everything else names an entry by
// its index, because a refill replaces the entries.
#include <map>
#include <string>
#include <vector>

#include "game/combat/CollisionMaterial.h"
#include "game/combat/EnemyType.h"
#include "game/combat/ai/AiScript.h"
#include "game/combat/ai/ModelEvents.h"
#include "game/level/ConstructDef.h"

class CombatLists {
public:
    CombatLists();

    // Destroys every AI script group and empties the folder names.
    void clearAiScripts();
    // Empties everything.
    void clear();

    std::vector<EnemyType> enemyTypes;
    std::vector<std::vector<AiScript>> aiGroups;
    std::vector<std::string> aiFolders;
    ModelEventRegistry modelEvents;
    // The level's (levelConstructs()).
    std::vector<ConstructDef>& constructs = levelConstructs();
    std::vector<CollisionMaterial> collisionMaterials;
};

// The game's lists.
CombatLists& combatLists();

// The index of the last script of the group whose name equals name ignoring ASCII case, or -1.
int findAiScript(const std::vector<AiScript>& group, const std::string& name);
// ASCII case-blind equality.
bool equalsIgnoringCase(const std::string& a, const std::string& b);
