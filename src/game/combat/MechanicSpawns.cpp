// The combat manager's spawn points: activation, stages, cover, recycling the dead and their
// colliders.
#include <cmath>
#include <set>

#include "engine/core/Log.h"
#include "game/combat/CollisionWorld.h"
#include "game/combat/CombatLists.h"
#include "game/combat/EnemyType.h"
#include "game/combat/ai/AiScript.h"
#include "game/combat/Mechanic.h"
#include "game/level/Level.h"
#include "game/shell/Modul.h"

namespace {

// The last type of the list with that name: a later type of the same name replaces an
// earlier one.
int lastEnemyType(const std::vector<EnemyType>& types, const std::string& name) {
    // The test comes before the decrement, so the unsigned index stops at 0 and an empty list goes
    // straight to -1.
    for (size_t i = types.size(); i-- > 0;)
        if (equalsIgnoringCase(types[i].name, name)) return static_cast<int>(i);
    return -1;
}

// A script name that no script of the type has is reported once per type and name.
void reportMissingScript(const EnemyType& type, const std::string& script) {
    static std::set<std::string> reported;
    // The set is static and keeps its entries across levels, so a pair already in it returns here
    // without logging.
    if (!reported.insert(type.name + "/" + script).second) return;
    Tolm::logWarning(Tolm::engineLog, "enemy type \"%s\" has no AI script \"%s\"; its spawn points run none\n",
                     type.name.c_str(), script.c_str());
}

}  // namespace

// Turns an idle spawn point into an enemy: reset, choice of type, the type's values, collider,
// script, then the script's first transitions. An index out of range and a point that is already
// live are ignored, so a repeated call does not restart an enemy.
void Mechanic::activate(int index, Level::Level& lvl, int burstDelayMs, int burstPeriodMs, float hitPointFactor) {
    if (index < 0 || index >= static_cast<int>(spawnPoints.size())) return;
    SpawnPoint& s = spawnPoints[static_cast<size_t>(index)];
    if (s.live()) return;
    s.reset();
    if (s.typeNames.empty()) return;
    std::vector<EnemyType>& types = combatLists().enemyTypes;
    // The counter is not the point's own, so activations of other points move the choice on too.
    // With three names and a counter of 7 the name is number 7 % 3 = 1, the second.
    const int32_t counter = ++spawnCounter();
    const std::string& name = s.typeNames[static_cast<size_t>(counter) % s.typeNames.size()];
    const int typeIndex = lastEnemyType(types, name);
    // A name that no type carries ends the activation before the point gets a type, a collider or
    // a script.
    if (typeIndex < 0) return;
    s.typeIndex = typeIndex;
    EnemyType& type = types[static_cast<size_t>(typeIndex)];
    s.manager = this;
    for (const auto& zone : type.hitZones) s.zoneNames.push_back(zone.first);
    s.pathPos = s.pathStart;
    s.walked = 0.0f;
    s.anim = AnimController();
    type.makeController(s.anim, s.placement);
    // A factor of NaN from the script would make the hit points NaN: no life bar, and the first
    // hit, however slight, would kill.
    s.hitPoints = type.hitPoints * (std::isnan(hitPointFactor) ? 1.0f : hitPointFactor);
    s.moveFpm = type.moveFpm;
    s.moveMode = 0;
    s.burstDelay = burstDelayMs;
    s.burstPeriod = burstPeriodMs;
    s.collider = collisionWorld().addEnemyCollider(typeIndex);
    // 0 means the enemy holds its stage: isStageBusy and holdsStage both look for it.
    s.releasesStage = type.stageStopper ? 0 : 1;
    s.justReset = 0;
    const std::vector<std::vector<AiScript>>& groups = combatLists().aiGroups;
    // A group outside the list gives -1, just like a name that is not found. The miss is reported
    // and the activation still runs to its end.
    s.scriptIndex = type.aiGroup >= 0 && type.aiGroup < static_cast<int>(groups.size())
                        ? findAiScript(groups[static_cast<size_t>(type.aiGroup)], s.aiScriptName)
                        : -1;
    if (s.scriptIndex < 0) reportMissingScript(type, s.aiScriptName);
    s.resetAccuracy();
    // Comes last because the transitions act on the finished enemy, with its hit points, collider
    // and script in place.
    if (const AiScript* script = s.script()) s.evaluateTransitions(script->transitions, true, false, lvl, {0, 0, 1, 0});
}

void Mechanic::activateByName(const std::string& name, Level::Level& lvl, int burstDelayMs, int burstPeriodMs,
                              float hitPointFactor) {
    // The loop does not stop at the first match: points may share a name, and all of them are
    // activated.
    for (size_t i = 0; i < spawnPoints.size(); ++i)
        if (spawnPoints[i].spawnName == name)
            activate(static_cast<int>(i), lvl, burstDelayMs, burstPeriodMs, hitPointFactor);
}

// Activates nothing itself. Each point of the stage draws a delay, which updateSpawnPoints counts
// down before it activates the point.
void Mechanic::startStage(int key, float factor) {
    stageFactor = factor;
    stageKey = key;
    lastStageKey = kNoStage;
    for (SpawnPoint& s : spawnPoints)
        if (s.stageKey == key) s.startDelayMs = drawStartDelay();
}

void Mechanic::startStage(int key, float timeScale, Level::Level&) { startStage(key, timeScale); }

// Returns the key of the stage that was running. A second call returns kNoStage and leaves
// lastStageKey as the first call set it.
int Mechanic::endStage() {
    const int32_t key = stageKey;
    stageKey = kNoStage;
    if (key != kNoStage) lastStageKey = key;
    return key;
}

void Mechanic::endStage(int) { endStage(); }

// While a stage runs, the answer is true whatever key is asked for. After endStage, only points of
// that key that came from a node and have not released the stage keep it busy.
bool Mechanic::isStageBusy(int key) const {
    if (stageKey >= 0) return true;
    for (const SpawnPoint& s : spawnPoints)
        if (s.stageKey == key && s.fromNode && !s.releasesStage) return true;
    return false;
}

// The level is known from the first update on; until then the manager's own key stands in.
bool Mechanic::isStageBusy() const { return isStageBusy(level != nullptr ? level->stageKey : stageKey); }

void Mechanic::resetStageSpawns(int key) {
    for (SpawnPoint& s : spawnPoints)
        if (s.stageKey == key) s.reset();
}

void Mechanic::resetSpawnsByName(const std::string& name) {
    for (SpawnPoint& s : spawnPoints)
        if (s.spawnName == name) s.reset();
}

// One blind side among those asked for is enough. Asked for sides 0 and 1, a point that sees left
// but not centre is marked. Marks are only added here, so those of an earlier call stay until
// clearCovered.
void Mechanic::markCoveredFrom(bool side0, bool side1, bool side2) {
    for (SpawnPoint& s : spawnPoints)
        if (s.live() && ((side0 && !s.seesLeft) || (side2 && !s.seesRight) || (side1 && !s.seesCentre)))
            s.covered = 1;
}

void Mechanic::markCoveredFrom(int side) { markCoveredFrom(side == 0, side == 1, side == 2); }

void Mechanic::clearCovered() {
    for (SpawnPoint& s : spawnPoints)
        if (s.live()) s.covered = 0;
}

void Mechanic::resetAccuracyOutsideCover(bool side0, bool side1, bool side2) {
    for (SpawnPoint& s : spawnPoints) {
        if (!s.live()) continue;
        if (side0 && !s.seesLeft) s.resetAccuracy();
        if (side2 && !s.seesRight) s.resetAccuracy();
        if (side1 && !s.seesCentre) s.resetAccuracy();
    }
}

// Without a level, or with a cover side outside 0 to 2, all three flags are false and no point
// changes.
void Mechanic::resetAccuracyOutsideCover() {
    const int side = level != nullptr ? level->coverSide : -1;
    resetAccuracyOutsideCover(side == 0, side == 1, side == 2);
}

// Only the first point of that name is changed, live or not. Switching on fills the current budget
// and its starting value alike, so the warning begins with the whole budget.
void Mechanic::setManualWarning(const std::string& spawnName, bool on, float budget) {
    for (SpawnPoint& s : spawnPoints) {
        if (s.spawnName != spawnName) continue;
        s.manualShot = on ? 1 : 0;
        if (on) {
            s.aimBudget = s.aimBudgetStart = budget;
            s.shooting = 1;
        } else {
            s.resetAccuracy();
            s.shooting = 0;
        }
        return;
    }
}

// The first point of that name decides, even if a later one with the same name holds the stage.
bool Mechanic::holdsStage(const std::string& spawnName) const {
    for (const SpawnPoint& s : spawnPoints)
        if (s.spawnName == spawnName) return s.live() && !s.releasesStage;
    return false;
}

// Counts the time spent in a death clip and resets the point when the clip has ended. The fresh
// delay lets updateSpawnPoints bring the point back if its stage is still running.
void Mechanic::recycleDead() {
    for (SpawnPoint& s : spawnPoints) {
        const EnemyType* type = s.type();
        if (type == nullptr) continue;
        bool finished = false;
        for (const auto& clip : type->deathClips) {
            if (s.anim.currentClip() == clip.second) s.dyingMs += 10;
            if (s.anim.endedIn(clip.second)) finished = true;
        }
        if (finished) {
            s.reset();
            s.startDelayMs = drawStartDelay();
        }
    }
}

// The counterpart of removeSpawnColliders, which has to run first if colliders exist, since the
// pointer is overwritten here. The new collider is built from the type alone, so zones the enemy
// has already lost must be taken out again.
void Mechanic::createSpawnColliders() {
    for (SpawnPoint& s : spawnPoints) {
        if (!s.live()) continue;
        loadingKeepAlive(2);
        s.collider = collisionWorld().addEnemyCollider(s.typeIndex);
        if (s.collider != nullptr)
            for (const std::string& zone : s.zonesOff) s.collider->removeZone(zone);
    }
}

void Mechanic::removeSpawnColliders() {
    for (SpawnPoint& s : spawnPoints)
        if (s.live() && s.collider != nullptr) collisionWorld().removeEnemyCollider(s.typeIndex, s.collider);
}

// Only stores the request. runSpawnQueue makes the point once updateSpawnPoints has finished its
// loop, so the list does not grow while a reference into it is in use.
void Mechanic::queueSpawn(const SpawnRequest& request) { spawnQueue.push_back(request); }

Tolm::Vec3 Mechanic::nodeWorldPosition(int spawn, int node) {
    if (level == nullptr || spawn < 0 || spawn >= static_cast<int>(spawnPoints.size())) return {};
    return spawnPoints[static_cast<size_t>(spawn)].nodeWorldPosition(level->map, node);
}
