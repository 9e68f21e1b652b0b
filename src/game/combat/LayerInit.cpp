// The combat state of a level start, read from the map's layer and node names: stage layers
// hold enemy and construct nodes that become spawn points, "Colid(" nodes on other layers
// become colliders of the collision world.
#include <algorithm>
#include <cstdlib>
#include <set>

#include "engine/core/Log.h"
#include "engine/files/MatchPattern.h"
#include "engine/strings/TextTokens.h"
#include "game/combat/CollisionWorld.h"
#include "game/combat/CombatLists.h"
#include "game/combat/EnemyType.h"
#include "game/combat/Mechanic.h"
#include "game/level/Level.h"
#include "game/shell/Modul.h"
#include "game/shell/RunMode.h"

namespace {

constexpr const char* kStagePattern = "STAGE(*)";
// Tried from top to bottom, and the first match wins. The form with FLAGS stands ahead of the
// plain one, so a flagged name is split into four captures before the looser pattern gets a chance
// at it.
constexpr const char* kNodePatterns[] = {"ENEMY(*)_AI(*)_FLAGS(*)_NAME_*", "ENEMY(*)_AI(*)_NAME_*",
                                         "CONSTRUCT(*)_AI(*)_FLAGS(*)_NAME_*", "CONSTRUCT(*)_AI(*)_NAME_*"};
// Index of the first construct pattern above: 0 and 1 make one enemy, 2 and 3 a whole construct.
// Reordering the patterns means changing this too.
constexpr int kFirstConstructPattern = 2;

void keepAlive() { loadingKeepAlive(2); }

// Leaves capture untouched when the layer is no stage layer, so callers must go by the return
// value and not by the text.
bool stageCapture(const std::string& layerName, std::string& capture) {
    std::vector<std::string> captures;
    if (!Tolm::matchPattern(layerName, kStagePattern, captures) || captures.empty()) return false;
    capture = captures[0];
    return true;
}

// The stage numbers of model 0's stage layers, sorted; a number's key is the position of its
// last occurrence, so a number that stands on several layers leaves keys unused.
std::vector<float> stageNumbers(const Level::ZqMap& map) {
    // Layers STAGE(3), STAGE(1), STAGE(3) give 1, 3, 3: stage 1 has key 0, stage 3 has key 2, and
    // key 1 is never handed out.
    std::vector<float> numbers;
    if (map.modelCount() < 1) return numbers;
    for (int layer = 0; layer < map.layerCount(0); ++layer) {
        std::string capture;
        if (stageCapture(map.layerName(0, layer), capture) && capture != "ALL" && capture != "NULL")
            numbers.push_back(static_cast<float>(std::atof(capture.c_str())));
    }
    keepAlive();
    std::sort(numbers.begin(), numbers.end());
    keepAlive();
    keepAlive();
    return numbers;
}

// Turns a layer's capture into the key its spawn points carry. The exact float comparison works
// because both sides come from the same atof and cast. A number that model 0 does not have gets
// key 0.
int32_t stageKeyOf(const std::string& capture, const std::vector<float>& numbers) {
    if (capture == "ALL") return kStageAll;
    if (capture == "NULL") return kStageNever;
    const float number = static_cast<float>(std::atof(capture.c_str()));
    int32_t key = 0;
    // There is no break, so among equal numbers the last position wins.
    for (size_t i = 0; i < numbers.size(); ++i)
        if (numbers[i] == number) key = static_cast<int32_t>(i);
    return key;
}

bool layerUsed(const std::string& mask, int layer) {
    // A layer outside the mask counts as used. With "101" layer 1 is skipped, while layers 0, 2
    // and everything from 3 up are read.
    return layer < 0 || layer >= static_cast<int>(mask.size()) || mask[static_cast<size_t>(layer)] == '1';
}

// A construct whose AI list for a key is missing or too short: its parts without an element run
// no script (they stand, can be shot and die). Said once per construct and key.
void reportShortAiList(const ConstructDef& construct, const std::string& key) {
    static std::set<std::string> reported;
    // The set lasts as long as the process, so restarting the level does not repeat the warning.
    if (!reported.insert(construct.name + "/" + key).second) return;
    Tolm::logWarning(Tolm::engineLog, "construct \"%s\" has no AI script for every part under \"%s\"\n",
                     construct.name.c_str(), key.c_str());
}

}  // namespace

// Gives a collider its two indices: nameId is the place of its layer's name in colliderNames,
// shared by all colliders of equally named layers. materialIndex is written only on a match, so
// the caller must preset it; of materials with the same name the last one counts.
void Mechanic::registerColliderNode(Level::ZqMapNodeRef ref, const std::string& material,
                                    const Level::ZqMapNodeInfo& info, int& nameId, int& materialIndex) {
    const std::string layer = level != nullptr ? level->map.layerName(ref.model, info.layer) : std::string();
    const auto found = std::find(colliderNames.begin(), colliderNames.end(), layer);
    // Taken before the push_back, which may invalidate the iterator. For a new name the distance
    // is the old size, exactly the index the name is about to get.
    nameId = static_cast<int>(found - colliderNames.begin());
    if (found == colliderNames.end()) colliderNames.push_back(layer);
    const std::vector<CollisionMaterial>& materials = combatLists().collisionMaterials;
    for (size_t i = 0; i < materials.size(); ++i)
        if (materials[i].name == material) materialIndex = static_cast<int>(i);
}

void Mechanic::resetForLevel(Level::Level& lvl) {
    hitSounds.reset();
    walkPhase = 0.0f;
    collidersStale = 1;
    keepAlive();
    playerWeapons.resetAll();
    keepAlive();
    avatarVisible = 1;
    godMode = 0;
    offScreenLeft = offScreenRight = 0;
    std::fill(std::begin(playerTimers), std::end(playerTimers), 0);
    coverBlend = coverStep = 0.0f;
    keepAlive();
    colliderNames.clear();
    // registerColliderNode reads layer names through this pointer, so it must be set before any
    // node is registered.
    level = &lvl;
    enemyHoldMs = 0;
    decals.clear();
    // The last shots' smoke of a lost run stays where the weapon was then.
    shotEffects = ShotEffectRing();
    clearProjectiles();
    // Rays of a run the player lost must not land in the new one, nor spawns its last tick
    // asked for (their nodes belong to the map before).
    clearShotQueues();
    spawnQueue.clear();
    scriptSpawnLimitLogged = false;
    keepAlive();
    spawnPoints.clear();
    // The collision world is not a member of this object: without the clear, the colliders and hit
    // zones registered for the level before would remain beside the new ones.
    collisionWorld().clear();
    cameraFrame = 0.0f;
    stageKey = lastStageKey = kNoStage;
    keepAlive();
}

// Runs in a fixed order: reset, stage numbers, one pass over every model's nodes, hit zones of the
// enemy types, and last the reset and first activation of the spawn points.
void Mechanic::initLayers(const Tolm::Vec3&, Level::ZqMap& map, const std::string& layerMask, Level::Level& lvl) {
    resetForLevel(lvl);
    const float frameCount = map.maxFrameCount();
    Tolm::debugConsole << ("INIT LOAYESR: " + layerMask + "\n\r").c_str();
    const std::vector<float> numbers = stageNumbers(map);
    CombatLists& lists = combatLists();

    for (int k = 0; k < map.modelCount(); ++k) {
        // The max keeps a negative layer count from becoming a huge size_t. Layer numbers belong
        // to one model, so both tables are built again for each.
        std::vector<std::string> stageOf(static_cast<size_t>(std::max(map.layerCount(k), 0)));
        std::vector<bool> isStage(stageOf.size(), false);
        for (size_t layer = 0; layer < stageOf.size(); ++layer)
            isStage[layer] = stageCapture(map.layerName(k, static_cast<int>(layer)), stageOf[layer]);
        int hint = -1;
        for (int n = 0; n < map.nodeCount(k); ++n) {
            keepAlive();
            Level::ZqMapNodeInfo info;
            int localIndex = 0;
            Tolm::Object* object = map.nodeInfoWithLod(k, n, info, localIndex, hint);
            const bool onStage =
                info.layer >= 0 && info.layer < static_cast<int>(isStage.size()) && isStage[static_cast<size_t>(info.layer)];
            const std::string name = Tolm::removeSpacesNarrow(info.name);
            // A stage layer takes precedence: a "Colid(" node lying on one goes through the stage
            // branch and never becomes a collider.
            if (!onStage && name.find("Colid(") == std::string::npos) continue;
            if (!layerUsed(layerMask, info.layer)) continue;
            const Level::ZqMapNodeRef ref{k, n};

            if (onStage) {
                const int32_t key = stageKeyOf(stageOf[static_cast<size_t>(info.layer)], numbers);
                int pattern = 0;
                std::vector<std::string> parts;
                for (; pattern < 4; ++pattern)
                    if (Tolm::matchPattern(name, kNodePatterns[pattern], parts)) break;
                if (pattern == 4) continue;
                // With FLAGS the captures are type, AI, flags, name; the swap puts the name at
                // index 2, as in the plain form, and the flags at 3.
                // ENEMY(a)_AI(b)_FLAGS(c)_NAME_d becomes a, b, d, c.
                if (parts.size() > 3) std::swap(parts[2], parts[3]);
                if (pattern < kFirstConstructPattern) {
                    SpawnPoint& s = spawnPoints.emplace_back();
                    s.initFromNode(ref, map, frameCount, key, parts, false);
                    continue;
                }
                const ConstructDef* construct = findConstruct(lists.constructs, parts[0]);
                if (construct == nullptr) continue;
                const std::string aiKey = parts[1];
                const auto list = construct->aiLists.find(aiKey);
                // Every part becomes a spawn point of its own on the same node, with the part's
                // type and AI script in place of the construct's. With three parts and a list of
                // two scripts, the third part gets an empty script name and the shortage is
                // reported.
                for (size_t i = 0; i < construct->parts.size(); ++i) {
                    std::vector<std::string> partParts = parts;
                    partParts[0] = construct->parts[i];
                    if (list != construct->aiLists.end() && i < list->second.size()) {
                        partParts[1] = list->second[i];
                    } else {
                        partParts[1].clear();
                        reportShortAiList(*construct, aiKey);
                    }
                    SpawnPoint& s = spawnPoints.emplace_back();
                    s.initFromNode(ref, map, frameCount, key, partParts, false);
                }
                continue;
            }

            // "Colid(" is looked for in the name without blanks, the name the material is cut
            // from, so a blank before it cannot shift the cut.
            const size_t open = name.find("Colid(") + 6;
            // For "mColid(stone)" open is 7 and close is 12, which cuts out "stone". Without a
            // closing parenthesis the rest of the name is the material.
            const size_t close = name.find(')', open);
            const std::string material = name.substr(open, close == std::string::npos ? std::string::npos : close - open);
            int nameId = 0;
            int materialIndex = -1;
            registerColliderNode(ref, material, info, nameId, materialIndex);
            // Nodes of the map's own models are added by node index; those of models past that
            // list need a placement matrix and are left out if the object or the matrix is
            // missing.
            if (k < static_cast<int>(map.models.size())) {
                collisionWorld().addLevelGroup(object, n, nameId, materialIndex,
                                               name.find("mColid(") != std::string::npos);
            } else {
                Tolm::Matrix34 placement;
                if (object != nullptr && map.lodNodeMatrix(ref, placement))
                    collisionWorld().addLodCollider(object, localIndex, placement, nameId, materialIndex);
            }
            keepAlive();
        }
    }

    keepAlive();
    Tolm::printLine("\nprzed optymalizacja enemy_types");
    // Copying and swapping drops spare capacity but moves every type to a new address. Indices
    // stay valid, pointers and references into the list do not.
    std::vector<EnemyType>(lists.enemyTypes).swap(lists.enemyTypes);
    Tolm::printLine("\npo optymalizacji enemy_types");
    for (size_t j = 0; j < lists.enemyTypes.size(); ++j) {
        keepAlive();
        // j is the index under which the world knows these zones, so the list must keep its order
        // afterwards.
        lists.enemyTypes[j].setupHitZones(lists.collisionMaterials, static_cast<int>(j), collisionWorld(),
                                          lists.modelEvents);
    }

    keepAlive();
    Tolm::printLine("\nprzed optymalizacja spawn_pointow");
    std::vector<SpawnPoint>(spawnPoints).swap(spawnPoints);
    Tolm::printLine("\npo optymalizacja spawn_pointow");

    keepAlive();
    for (size_t k = 0; k < spawnPoints.size(); ++k) {
        keepAlive();
        spawnPoints[k].reset();
        // Only points of the ALL stage are activated here, each right after its own reset, while
        // later points in the list are still waiting for theirs.
        if (spawnPoints[k].stageKey == kStageAll) activate(static_cast<int>(k), lvl, -1, -1, 1.0f);
    }
    keepAlive();
}
