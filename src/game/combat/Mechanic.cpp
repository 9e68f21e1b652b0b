/*
 * Fills the shared combat lists when a level loads and forwards the level's weapon, decal,
 * hit-sound and quick-time calls to the objects that do the work. The two-argument load runs the
 * archive load first and loadWeapons second, because the weapon names are read through the
 * levelPath that the first one stores. Queries about a player's weapon go through its current
 * WeaponDef, and each has a fallback result for a player without one. The combat lists, collision
 * world and quick-time event are reached through global accessors, so they are not tied to one
 * Mechanic.
 */
#include "game/combat/Mechanic.h"

#include <algorithm>

#include "audio/manager/SoundManager.h"
#include "engine/core/Log.h"
#include "engine/files/Blob.h"
#include "engine/strings/WideNarrow.h"
#include "game/combat/CollisionWorld.h"
#include "game/combat/CombatAssets.h"
#include "game/combat/CombatLists.h"
#include "game/combat/CombatLoad.h"
#include "game/combat/QuickTimeEvent.h"
#include "game/combat/weapons/LevelWeapons.h"
#include "game/level/Level.h"
#include "game/shell/Tweaks.h"

// The header's extern declaration gives this const external linkage; without that include it would
// be private to this source file.
const char* const kAutoSpawnName = "__AUTO_GENERATED__";

namespace {

constexpr const char* kCollisionParticles = "data/assets/decals/CollisionParticles.dat";

}  // namespace

// Each queue gets its player index, this object as the resolver of its delayed shots, and its
// length of 1000 ms. The queues keep that pointer, so restoreCheckpoint sets it again after
// copying saved queues in.
Mechanic::Mechanic() : shotQueues{{0, this, 1000}, {1, this, 1000}, {2, this, 1000}, {3, this, 1000}} {}

Mechanic::~Mechanic() = default;

void Mechanic::load(const Blob& archive, const std::vector<Tolm::WString>& enemyNames, CombatAssets& assets,
                    const std::string& path) {
    CombatLists& lists = combatLists();
    assets.keepAlive();
    Tolm::printLine("\n Mechanic::load - 1");
    loadProjectileDefs(archive, assets, projectileDefs);
    Tolm::printLine("\n Mechanic::load - 2");
    Tolm::printLine("\n Mechanic::load - 3");
    // Must be set before loadWeapons runs, which finds the level's weapon names through it.
    levelPath = path;
    beginCombatLoad(lists);
    std::vector<std::string> names;
    names.reserve(enemyNames.size());
    for (const Tolm::WString& name : enemyNames) names.push_back(Tolm::narrow(name));
    loadEnemyTypes(names, archive, assets, lists);
    loadCollisionMaterials(kCollisionParticles, assets, lists);
    assets.keepAlive();
    Tolm::printLine("\n Mechanic::load - 5");
}

// One ScreenAssets serves both stages and ends with this call. The result is true whatever the
// stages find, so it tells the caller nothing about missing data.
bool Mechanic::load(const std::string& path, Level::Level& level) {
    ScreenAssets assets(level);
    load(level.archive(), level.usedEnemies, assets, path);
    loadWeapons(level.archive(), assets, &level);
    return true;
}

void Mechanic::loadWeapons(const Blob& archive, CombatAssets& assets, Level::Level* lvl) {
    assets.keepAlive();
    for (const std::string& name : readLevelWeaponNames(levelPath)) playerWeapons.addWeapon(name, assets, archive, lvl);
    assets.keepAlive();
}

void Mechanic::unload() {
    combatLists().clearAiScripts();
    collisionWorld().clear();
    playerWeapons.clear();
    // The checkpoint records are static and outlast the level, so their weapon slots are emptied
    // here too; otherwise they would keep pointers to definitions that go with the level.
    clearWeaponCheckpoint();
}

// Holds overlap instead of adding up, and a shorter one never cuts a longer one: with 800 ms left,
// a call with 300 keeps 800 and a call with 1200 raises it to 1200.
void Mechanic::holdEnemyShots(int ms) { enemyHoldMs = std::max(enemyHoldMs, ms); }

void Mechanic::setWeaponCover(bool lower, float seconds) {
    // A timed change only sets the step per 10 ms tick: 0.5 seconds gives 1 / 50 = 0.02, positive
    // to lower and negative to raise. Zero seconds would divide by zero, so it jumps straight to
    // the end value.
    if (seconds != 0.0f) {
        coverStep = 1.0f / (seconds * 100.0f);
        if (!lower) coverStep = -coverStep;
        return;
    }
    coverBlend = lower ? 1.0f : 0.0f;
}

void Mechanic::changeWeapon(int player, const std::string& weapon) {
    // Only the exact spelling "STD" is mapped; any other name is passed on as written.
    playerWeapons.changeWeapon(weapon == "STD" ? "std" : weapon, player, 0.5f, false);
}
void Mechanic::setWeaponLight(bool on) { playerWeapons.weaponLight = on; }
// The definition's flag is a veto, hence the negation. A player without a weapon gets false as
// well.
bool Mechanic::deathCameraAllowed(int player) const {
    const WeaponDef* def = playerWeapons.currentWeaponDef(player);
    return def != nullptr && !def->noDeathCamera;
}
void Mechanic::coverAll(bool covered, float seconds) { playerWeapons.coverAll(covered, seconds); }
void Mechanic::holdWeapons(bool held) { playerWeapons.holdFire = held; }
void Mechanic::setWeaponBob(bool on) { playerWeapons.weaponBob = on; }
int Mechanic::ammoInClip(int player) const { return playerWeapons.ammoInClip(player); }
int Mechanic::ammoLeft(int player) const { return playerWeapons.ammoLeft(player); }
bool Mechanic::isFiring(int player) const { return playerWeapons.isFiring(player); }
int Mechanic::weaponState(int player) const { return playerWeapons.weaponState(player); }
int Mechanic::projectileIconId(int player) const {
    const WeaponDef* def = playerWeapons.currentWeaponDef(player);
    if (def == nullptr) return -1;
    // The weapon refers to its projectile by name, and the first definition of that name wins. No
    // weapon and no match both give -1.
    for (const ProjectileDef& p : projectileDefs)
        if (p.name == def->projectileName) return p.iconId;
    return -1;
}
Level::CombatWeaponStatus Mechanic::weaponStatus(int player) const { return playerWeapons.weaponStatus(player); }
void Mechanic::reloadFrames(int player, float& length, float& played) const {
    playerWeapons.reloadFrames(player, length, played);
}
bool Mechanic::infiniteClips(int player) const {
    const WeaponDef* def = playerWeapons.currentWeaponDef(player);
    return def != nullptr && def->infiniteClips;
}
Level::CombatWeaponLook Mechanic::currentWeaponLook(int player) const {
    const WeaponDef* def = playerWeapons.currentWeaponDef(player);
    if (def == nullptr) return {};
    // The values fill the struct by position, so their order must follow its fields. The leading
    // true marks that a weapon exists.
    return {true, def->muzzle2D, def->muzzleSize, def->noReloadInfo, def->projectilesFire, def->projectileName};
}
float Mechanic::weaponSpread(int player) const { return playerWeapons.weaponSpread(player); }
std::string Mechanic::currentWeaponName(int player) const {
    const WeaponDef* def = playerWeapons.currentWeaponDef(player);
    return def != nullptr ? def->name : std::string();
}
// An index outside 0 to 3 reads as 0, the same as a timer that has run out.
int Mechanic::hitConfirmMs(int player) const {
    // The player's timer that every shot hitting an enemy sets.
    return player >= 0 && player < 4 ? playerTimers[player] : 0;
}

void Mechanic::resetQuickTimeEvent() { quickTimeEvent().reset(); }
void Mechanic::startQuickTimeEvent(int direction, Level::Level& lvl, float levelClock, int limitMs, int failMode,
                                   int failValue) {
    quickTimeEvent().start(direction, lvl, levelClock, limitMs, failMode, failValue);
}
void Mechanic::updateQuickTimeEvent(float levelClock) { quickTimeEvent().update(levelClock); }
void Mechanic::drawQuickTimeEvent() { quickTimeEvent().draw(); }
void Mechanic::quickTimeFailure(int& failMode, int& failValue) const {
    failMode = quickTimeEvent().failMode;
    failValue = quickTimeEvent().failValue;
}

void Mechanic::placeDecal(const Tolm::Matrix34& hit, float size, int material, const Tolm::Vec3& a,
                          const Tolm::Vec3& b, const Tolm::Vec3& c) {
    // The material is an index into the shared collision material list, so it has to come from the
    // level now loaded. playHitSound uses the same index.
    decals.place(combatLists().collisionMaterials, Tolm::tuning(), hit, size, material, a, b, c);
}

void Mechanic::playHitSound(int material, const Tolm::Vec3& position) {
    hitSounds.play(combatLists().collisionMaterials, Tolm::tuning(), material, position, *SoundManager::instance());
}

void Mechanic::clearCollisionWorld() { collisionWorld().clear(); }
void Mechanic::animateCollisionWorld(float frame) { collisionWorld().animate(frame); }
