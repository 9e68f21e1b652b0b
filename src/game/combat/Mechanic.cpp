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
#include "game/level/Level.h"
#include "game/shell/Tweaks.h"

const char* const kAutoSpawnName = "__AUTO_GENERATED__";

namespace {

constexpr const char* kCollisionParticles = "data/assets/decals/CollisionParticles.dat";

}  // namespace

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

bool Mechanic::load(const std::string& path, Level::Level& level) {
    ScreenAssets assets(level);
    load(level.archive(), level.usedEnemies, assets, path);
    return true;
}

void Mechanic::unload() {
    combatLists().clearAiScripts();
    collisionWorld().clear();
}

void Mechanic::holdEnemyShots(int ms) { enemyHoldMs = std::max(enemyHoldMs, ms); }

void Mechanic::setWeaponCover(bool lower, float seconds) {
    if (seconds != 0.0f) {
        coverStep = 1.0f / (seconds * 100.0f);
        if (!lower) coverStep = -coverStep;
        return;
    }
    coverBlend = lower ? 1.0f : 0.0f;
}

// The players' weapons come with their own subsystem; until then the level sees players
// without weapons.
void Mechanic::changeWeapon(int, const std::string&) {}
void Mechanic::setWeaponLight(bool) {}
bool Mechanic::deathCameraAllowed(int) const { return false; }
void Mechanic::coverAll(bool, float) {}
void Mechanic::holdWeapons(bool) {}
void Mechanic::setWeaponBob(bool) {}
int Mechanic::ammoInClip(int) const { return 0; }
int Mechanic::ammoLeft(int) const { return 0; }
bool Mechanic::isFiring(int) const { return false; }
int Mechanic::weaponState(int) const { return 0; }
int Mechanic::projectileIconId(int) const { return -1; }
Level::CombatWeaponStatus Mechanic::weaponStatus(int) const { return {}; }
void Mechanic::reloadFrames(int, float& length, float& played) const { length = played = 0.0f; }
Level::CombatWeaponLook Mechanic::currentWeaponLook(int) const { return {}; }
float Mechanic::weaponSpread(int) const { return 0.0f; }
std::string Mechanic::currentWeaponName(int) const { return {}; }
int Mechanic::hitConfirmMs(int) const { return 0; }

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
    decals.place(combatLists().collisionMaterials, Tolm::tuning(), hit, size, material, a, b, c);
}

void Mechanic::playHitSound(int material, const Tolm::Vec3& position) {
    hitSounds.play(combatLists().collisionMaterials, Tolm::tuning(), material, position, *SoundManager::instance());
}

void Mechanic::clearCollisionWorld() { collisionWorld().clear(); }
void Mechanic::animateCollisionWorld(float frame) { collisionWorld().animate(frame); }
