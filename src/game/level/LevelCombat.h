#pragma once
// Everything the level asks of the fighting: the combat manager's stages, spawn points,
// layers, weapons, shots and alerts, the players' weapons, the quick-time event and the
// collision world. The combat subsystem implements it; the level holds one and never knows
// more of combat than this.
#include <string>
#include <vector>

#include "engine/math/Matrix44.h"
#include "engine/math/Vector.h"

namespace Level {

class Level;
class ZqMap;

// The checkpoint keeps one record per hot-seat turn (a run of one player keeps its record in
// the first); each is saved and restored on its own.
inline constexpr int kCheckpointRecords = 4;

// What a traced ray met: the index of the thing hit (-1 for nothing) and the distance.
struct CombatRayHit {
    int index = -1;
    float distance = 0.0f;
};

// A life bar over an enemy, as the HUD draws it.
struct CombatLifeBar {
    float x = 0.0f, y = 0.0f;
    float scale = 1.0f;
    float fraction = 1.0f;  // of life left
    float alpha = 1.0f;
    Tolm::Vec3 position;
};

// Points shown where an enemy died.
struct PointsPopup {
    float rect[4] = {};
    int spawn = -1;
    int player = 0;
    int points = 0;
    float alpha = 1.0f;
    int lingerMs = 1500;
};

// What the HUD shows of a player's weapon; without a weapon names are empty, the icon id is -1
// and everything else 0.
struct CombatWeaponStatus {
    std::string name;
    int clip = 0;
    int reserve = 0;
    int targeterId = 0;
    int iconId = -1;
    float heat = 0.0f;  // heat build-up of the weapon
    bool projectilesFire = false;
    bool infiniteClips = false;
    int grenades = 0;
    std::string projectileName;
    int reloadSeconds = 0;
};

// What the HUD reads of the definition of a player's current weapon.
struct CombatWeaponLook {
    bool exists = false;  // false without a current weapon; the rest is then the default
    bool muzzle2D = false;
    float muzzleSize = 1.0f;
    bool noReloadInfo = false;
    bool projectilesFire = false;
    std::string projectileName;
};

class LevelCombat {
public:
    virtual ~LevelCombat() = default;

    // --- The level's life.
    virtual bool load(const std::string& levelPath, Level& level) = 0;
    virtual void unload() = 0;
    virtual void initLayers(const Tolm::Vec3& position, ZqMap& map, const std::string& layerMask, Level& level) = 0;
    virtual void update(Level& level, const Tolm::Matrix44& camera, float cameraFrame) = 0;
    virtual void render(Level& level) = 0;
    // The next update moves the enemy colliders to the poses about to be drawn.
    virtual void refreshColliders() = 0;

    // --- Stages, spawn points and cover.
    // timeScale: the stage's pace, 1 / (speed x the tuning's stage factor); always positive
    // and finite (the level reads a speed or factor that is not positive and finite as 1).
    virtual void startStage(int stageKey, float timeScale, Level& level) = 0;
    virtual void endStage(int stageKey) = 0;
    virtual bool isStageBusy() const = 0;
    virtual void resetStageSpawns(int stageKey) = 0;
    virtual void resetSpawnsByName(const std::string& name) = 0;
    // Burst delay and period in ms (-1 none); the hit points scaled by the factor (NaN counts
    // as 1).
    virtual void activateByName(const std::string& name, Level& level, int burstDelayMs, int burstPeriodMs,
                                float hitPointFactor) = 0;
    virtual void removeSpawnColliders() = 0;
    virtual void createSpawnColliders() = 0;
    virtual void markCoveredFrom(int side) = 0;
    virtual void clearCovered() = 0;
    virtual void resetAccuracyOutsideCover() = 0;
    // The first spawn point of the name shoots the hero when its aim budget runs out (on), or
    // aims as usual again (off); nothing without such a spawn point.
    virtual void setManualWarning(const std::string& spawnName, bool on, float aimBudget) = 0;
    // Whether the first spawn point of the name holds its stage (it is active and its enemy
    // type stops the stage); false without such a spawn point.
    virtual bool holdsStage(const std::string& spawnName) const = 0;
    // Raises the time no enemy shoots at the hero to at least ms.
    virtual void holdEnemyFire(int ms) = 0;

    // --- Weapons.
    virtual void setWeaponCover(bool covered, float seconds) = 0;
    virtual void changeWeapon(int player, const std::string& weapon) = 0;
    virtual void setWeaponLight(bool on) = 0;
    virtual void hideAvatar(bool hidden) = 0;
    virtual bool isAvatarVisible() const = 0;
    // The player's current weapon exists and its definition allows the death camera.
    virtual bool deathCameraAllowed(int player) const = 0;
    // Every player's weapons go into cover (or come out of it) over the time.
    virtual void coverAll(bool covered, float seconds) = 0;
    // The players' weapons cannot shoot while held.
    virtual void holdWeapons(bool held) = 0;
    virtual void setWeaponBob(bool on) = 0;
    virtual void setGodMode(bool on) = 0;
    virtual int ammoInClip(int player) const = 0;
    virtual int ammoLeft(int player) const = 0;
    virtual bool isFiring(int player) const = 0;
    virtual int weaponState(int player) const = 0;
    virtual int projectileIconId(int player) const = 0;
    virtual CombatWeaponStatus weaponStatus(int player) const = 0;
    // The reload's length and the frames of it played.
    virtual void reloadFrames(int player, float& length, float& played) const = 0;
    // The player's "show avatar" option, from the game state.
    virtual bool showsAvatar(int player) const;
    // The player's current weapon never runs out of clips (no out-of-ammo voice).
    virtual bool infiniteClips(int player) const {
        (void)player;
        return false;
    }
    virtual CombatWeaponLook currentWeaponLook(int player) const = 0;
    // Extra spread of the player's shots and crosshair.
    virtual float weaponSpread(int player) const = 0;
    // The current weapon's name; empty without one.
    virtual std::string currentWeaponName(int player) const = 0;
    // A muzzle-flash variant for the player other than previous.
    virtual int pickMuzzleVariant(int player, int previous) = 0;
    // The HUD's per-frame look at the enemies.
    virtual void collectLifeBars(std::vector<CombatLifeBar>& bars) = 0;
    virtual void collectWarnings(std::vector<PointsPopup>& popups) = 0;
    // The player's hit-confirmation time in ms (set on every hit of an enemy).
    virtual int hitConfirmMs(int player) const = 0;
    // Live enemies the players cannot see, off the left or the right of the screen.
    virtual bool enemiesLeft() const = 0;
    virtual bool enemiesRight() const = 0;

    // --- Shots, explosions and alerts.
    // One ray without effects.
    virtual CombatRayHit traceShot(const Tolm::Vec3& origin, const Tolm::Vec3& direction) = 0;
    virtual void splashDamage(const Tolm::Vec3& position, float radius, int player, const Tolm::Matrix44& shot,
                              Level& level, float damage, bool counts) = 0;
    virtual void alert(const Tolm::Vec3& position, Level& level, float radius, const std::string& event,
                       float parameter) = 0;

    virtual void playHitSound(int material, const Tolm::Vec3& position) = 0;

    // --- The quick-time event and the collision world.
    virtual void resetQuickTimeEvent() = 0;
    // direction: the gesture; limitMs 0 for none; failMode 0 plain, 1 damage, 2 kill.
    virtual void startQuickTimeEvent(int direction, Level& level, float levelClock, int limitMs, int failMode,
                                     int failValue) = 0;
    virtual void updateQuickTimeEvent(float levelClock) = 0;
    // What a missed gesture costs: the last quick-time event's fail mode (0 plain, 1 damage,
    // 2 kill) and value.
    virtual void quickTimeFailure(int& failMode, int& failValue) const {
        failMode = 0;
        failValue = 0;
    }
    virtual void drawQuickTimeEvent() = 0;
    virtual void clearCollisionWorld() = 0;
    virtual void animateCollisionWorld(float frame) = 0;

    // --- The checkpoint: the combat state of the moment kept aside in the record (0 to
    // kCheckpointRecords - 1), and brought back from it.
    virtual void saveCheckpoint(int record) = 0;
    virtual void restoreCheckpoint(int record) = 0;
};

}  // namespace Level
