/*
 * Fills the combat lists for a level: beginCombatLoad() empties them, then the enemy names become
 * loaded types and the collision file becomes materials. Reading and stopping are kept apart, so
 * readEnemyTypes() hands a data error back and loadEnemyTypes() makes it fatal.
 */
#include "game/combat/CombatLoad.h"

#include <string>

#include "engine/core/FatalAssert.h"
#include "engine/core/Log.h"
#include "engine/files/LineFiles.h"
#include "engine/strings/WideNarrow.h"
#include "game/combat/CombatAssets.h"
#include "game/combat/CombatLists.h"

std::optional<EnemyListEntry> enemyListEntry(const std::string& name) {
    if (name.compare(0, 5, "MUTED") != 0) return EnemyListEntry{name, false};
    // Six characters or fewer leave nothing after the prefix and its separator, so "MUTED_" is
    // refused like "MUTED". "MUTED_guard" gives "guard", whatever the sixth character is.
    if (name.size() <= 6) return std::nullopt;
    return EnemyListEntry{name.substr(6), true};
}

std::optional<EnemyListEntry> readEnemyListEntry(const std::string& name) {
    std::optional<EnemyListEntry> entry = enemyListEntry(name);
    if (!entry) Tolm::logWarning(Tolm::engineLog, "enemy list: \"%s\" names no enemy type, skipped\n", name.c_str());
    return entry;
}

// Types hold indices into the event registry, so both are emptied together. AI script groups stay
// until clearAiScripts().
void beginCombatLoad(CombatLists& lists) {
    lists.collisionMaterials.clear();
    lists.modelEvents.clear();
    lists.enemyTypes.clear();
}

std::optional<EnemyListFailure> readEnemyTypes(const std::vector<std::string>& names, const Blob& archive,
                                               CombatAssets& assets, CombatLists& lists) {
    assets.keepAlive();
    for (size_t i = 0; i < names.size(); ++i) {
        assets.keepAlive();
        Tolm::printLine(("\nenemy: " + std::to_string(i) + " - before").c_str());
        if (const auto entry = readEnemyListEntry(names[i])) {
            EnemyType type;
            if (auto error = type.load(archive, "data/assets/enemies/" + entry->typeName + ".enm", assets,
                                       entry->muted, lists))
                return EnemyListFailure{i, std::move(*error)};
            // A skipped name leaves no gap: for "a", "MUTED", "b" the type b gets index 1, though
            // its list entry is 2.
            lists.enemyTypes.push_back(std::move(type));
        }
        Tolm::printLine(("\nenemy: " + std::to_string(i) + " - after").c_str());
    }
    return std::nullopt;
}

void loadEnemyTypes(const std::vector<std::string>& names, const Blob& archive, CombatAssets& assets,
                    CombatLists& lists) {
    const auto failure = readEnemyTypes(names, archive, assets, lists);
    // The message argument is built even on success, so the empty optional must be tested before
    // it is read.
    Tolm::fatalAssert(!failure, failure ? failure->error.message : std::string());
}

void loadCollisionMaterials(const std::string& path, CombatAssets& assets, CombatLists& lists) {
    Tolm::printLine("\n Mechanic::load - 4");
    assets.keepAlive();
    std::vector<Tolm::WString> wide;
    Tolm::readLines(wide, path);
    std::vector<std::string> lines;
    for (const Tolm::WString& line : wide) lines.push_back(Tolm::narrow(line));
    buildCollisionMaterials(lines, lists.collisionMaterials, assets);
}
