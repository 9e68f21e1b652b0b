#pragma once
// The combat manager's load steps for the enemy types and the collision materials.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "game/combat/DataError.h"

class Blob;
class CombatAssets;
class CombatLists;

struct EnemyListEntry {
    std::string typeName;
    bool muted = false;
};

// One name of the level's enemy list: "MUTED" and one separator before a type name loads
// that type without its sounds. A bare "MUTED" names no type: nothing.
std::optional<EnemyListEntry> enemyListEntry(const std::string& name);
// enemyListEntry as the load reads it: a bare "MUTED" is logged.
std::optional<EnemyListEntry> readEnemyListEntry(const std::string& name);

// Empties what a level load refills here: the collision materials, the model event registry
// and the enemy types.
void beginCombatLoad(CombatLists& lists);

// The first entry of the enemy list whose type the game cannot take, and the fatal data error
// of its type file or AI scripts.
struct EnemyListFailure {
    size_t entry = 0;
    DataError error;
};

// Appends one type per entry of the list, each read from "data/assets/enemies/<name>.enm" of
// the archive, with a keep-alive and the progress lines around each. A fatal data error in a
// type or its AI scripts ends the reading there and comes back.
std::optional<EnemyListFailure> readEnemyTypes(const std::vector<std::string>& names, const Blob& archive,
                                               CombatAssets& assets, CombatLists& lists);
// readEnemyTypes for the level load: a fatal data error stops the program with its message.
void loadEnemyTypes(const std::vector<std::string>& names, const Blob& archive, CombatAssets& assets,
                    CombatLists& lists);

// Reads "data/assets/decals/CollisionParticles.dat" (any path for tests) into the
// collision materials; a missing file gives none.
void loadCollisionMaterials(const std::string& path, CombatAssets& assets, CombatLists& lists);
