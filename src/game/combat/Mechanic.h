#pragma once
// The level's combat manager. The level holds one (as its LevelCombat), loads it with the
// level, advances it once per 10 ms tick and draws it once per displayed frame. It owns the
// level's spawn points (stable indices for the level's life), the decals, hit sounds, the
// shot-effect ring and the spawn queue, and fills the process-wide combat lists on load.
//
// Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/WideString.h"
#include "engine/math/Matrix34.h"
#include "engine/math/Matrix44.h"
#include "engine/math/Vector.h"
#include "game/combat/Decals.h"
#include "game/combat/HitSounds.h"
#include "game/combat/ShotEffects.h"
#include "game/combat/SpawnPoint.h"
#include "game/combat/weapons/PlayerWeapons.h"
#include "game/combat/weapons/Projectile.h"
#include "game/combat/weapons/ProjectileDef.h"
#include "game/combat/weapons/ShotQueue.h"
#include "game/combat/weapons/Weapon.h"
#include "game/level/LevelCombat.h"
#include "game/level/map/ZqMap.h"

class Blob;
class CombatAssets;
class WeaponDef;

// A spawn point asked for at run time (the AI's SPAWN_NEW); live on the next tick.
struct SpawnRequest {
    Level::ZqMapNodeRef node;
    Tolm::Matrix34 offset;
    std::string typeList;  // comma separated
    std::string aiScript;
    float startFrame = 0.0f;
    float endFrame = 0.0f;
    std::string origin;  // the asking script and line, for messages
};

// The spawn point name the spawn queue gives its spawn points.
extern const char* const kAutoSpawnName;

// What a checkpoint keeps of the combat: everything a run changes, by value.
struct MechanicState {
    int32_t mainPlayer = 0;
    std::vector<SpawnRequest> spawnQueue;
    uint8_t godMode = 0;
    uint8_t avatarVisible = 1;
    float coverBlend = 0.0f;
    float coverStep = 0.0f;
    int32_t playerTimers[4] = {};
    // A live spawn point of the current (or last) stage lies off screen to the left / right.
    uint8_t offScreenLeft = 0, offScreenRight = 0;
    float walkPhase = 0.0f;
    Tolm::Matrix44 cameraMatrix;
    int32_t enemyHoldMs = 0;
    int32_t stageKey = kNoStage;
    float stageFactor = 1.0f;
    std::vector<SpawnPoint> spawnPoints;
    Decals decals;
    Tolm::Vec3 lastCameraPos;
    float cameraFrame = 0.0f;
    // The next tick moves every live spawn point's collider to its pose.
    uint8_t collidersStale = 0;
    int32_t lastStageKey = kNoStage;
};

class Mechanic : public Level::LevelCombat, public MechanicState, public WeaponHost, public ShotResolver {
public:
    Mechanic();
    ~Mechanic() override;
    Mechanic(const Mechanic&) = delete;
    Mechanic& operator=(const Mechanic&) = delete;

    // --- Loading. enemyNames: the map's enemy type names ("MUTED <name>" loads muted).
    void load(const Blob& archive, const std::vector<Tolm::WString>& enemyNames, CombatAssets& assets,
              const std::string& path);

    // --- Spawn points.
    void activate(int index, Level::Level& level, int burstDelayMs, int burstPeriodMs, float hitPointFactor);
    void startStage(int key, float factor);
    // The current stage key, which becomes the last ended one; -1 for none.
    int endStage();
    bool isStageBusy(int key) const;
    void markCoveredFrom(bool side0, bool side1, bool side2);
    void resetAccuracyOutsideCover(bool side0, bool side1, bool side2);
    void recycleDead();
    // Spawn points made by scripts stay in the list for the whole run. A script that spawns
    // itself (at its start or every pass of a clip) would double them until memory runs out,
    // so the queue makes no more once a run holds this many; the first refusal is logged.
    static constexpr int kMaxScriptSpawns = 1024;
    void queueSpawn(const SpawnRequest& request);
    // One node of a spawn point's model in the world at its current pose.
    Tolm::Vec3 nodeWorldPosition(int spawn, int node);
    // The level of detail an enemy of the type at the position is drawn with, seen from eye:
    // the start-up detail setting scales the distance, the level's LOD distance factor
    // (LOD_MAX_DIST_MUL) stretches the farthest level.
    int detailLevel(const EnemyType& type, const Tolm::Vec3& position, const Level::Level& level,
                    const Tolm::Vec3& eye) const;
    void holdEnemyShots(int ms);
    // A decal where a shot hit static geometry: hit's third column is the surface normal,
    // a, b and c the triangle hit.
    void placeDecal(const Tolm::Matrix34& hit, float size, int material, const Tolm::Vec3& a, const Tolm::Vec3& b,
                    const Tolm::Vec3& c);
    // A collider node of the map: nameId becomes the index of its layer's name in
    // colliderNames (appended when new), materialIndex the last collision material of that
    // name (left as the caller set it when none has it).
    void registerColliderNode(Level::ZqMapNodeRef ref, const std::string& material, const Level::ZqMapNodeInfo& info,
                              int& nameId, int& materialIndex);

    // --- LevelCombat.
    bool load(const std::string& levelPath, Level::Level& level) override;
    void unload() override;
    void initLayers(const Tolm::Vec3& position, Level::ZqMap& map, const std::string& layerMask,
                    Level::Level& level) override;
    void update(Level::Level& level, const Tolm::Matrix44& camera, float cameraFrame) override;
    void render(Level::Level& level) override;
    void refreshColliders() override { collidersStale = 1; }
    void startStage(int stageKey, float timeScale, Level::Level& level) override;
    void endStage(int stageKey) override;
    bool isStageBusy() const override;
    void resetStageSpawns(int stageKey) override;
    void resetSpawnsByName(const std::string& name) override;
    void activateByName(const std::string& name, Level::Level& level, int burstDelayMs, int burstPeriodMs,
                        float hitPointFactor) override;
    void removeSpawnColliders() override;
    void createSpawnColliders() override;
    void markCoveredFrom(int side) override;
    void clearCovered() override;
    void resetAccuracyOutsideCover() override;
    void setManualWarning(const std::string& spawnName, bool on, float aimBudget) override;
    bool holdsStage(const std::string& spawnName) const override;
    void holdEnemyFire(int ms) override { holdEnemyShots(ms); }

    // The level's weapons: the five standard ones and those of its "_usedavatars" list.
    void loadWeapons(const Blob& archive, CombatAssets& assets, Level::Level* level);

    void setWeaponCover(bool lower, float seconds) override;
    void changeWeapon(int player, const std::string& weapon) override;
    void setWeaponLight(bool on) override;
    void hideAvatar(bool hidden) override { avatarVisible = hidden ? 0 : 1; }
    bool isAvatarVisible() const override;
    bool deathCameraAllowed(int player) const override;
    void coverAll(bool covered, float seconds) override;
    void holdWeapons(bool held) override;
    void setWeaponBob(bool on) override;
    void setGodMode(bool on) override { godMode = on ? 1 : 0; }
    int ammoInClip(int player) const override;
    int ammoLeft(int player) const override;
    bool isFiring(int player) const override;
    int weaponState(int player) const override;
    int projectileIconId(int player) const override;
    Level::CombatWeaponStatus weaponStatus(int player) const override;
    void reloadFrames(int player, float& length, float& played) const override;
    bool infiniteClips(int player) const override;
    Level::CombatWeaponLook currentWeaponLook(int player) const override;
    float weaponSpread(int player) const override;
    std::string currentWeaponName(int player) const override;
    int pickMuzzleVariant(int player, int previous) override;
    void collectLifeBars(std::vector<Level::CombatLifeBar>& bars) override;
    void collectWarnings(std::vector<Level::PointsPopup>& popups) override;
    int hitConfirmMs(int player) const override;
    bool enemiesLeft() const override { return offScreenLeft != 0; }
    bool enemiesRight() const override { return offScreenRight != 0; }

    Level::CombatRayHit traceShot(const Tolm::Vec3& origin, const Tolm::Vec3& direction) override;
    void splashDamage(const Tolm::Vec3& position, float radius, int player, const Tolm::Matrix44& shot,
                      Level::Level& level, float damage, bool counts) override;
    void alert(const Tolm::Vec3& position, Level::Level& level, float radius, const std::string& event,
               float parameter) override;
    void playHitSound(int material, const Tolm::Vec3& position) override;

    void resetQuickTimeEvent() override;
    void startQuickTimeEvent(int direction, Level::Level& level, float levelClock, int limitMs, int failMode,
                             int failValue) override;
    void updateQuickTimeEvent(float levelClock) override;
    void drawQuickTimeEvent() override;
    void quickTimeFailure(int& failMode, int& failValue) const override;
    void clearCollisionWorld() override;
    void animateCollisionWorld(float frame) override;

    void saveCheckpoint(int record) override;
    void restoreCheckpoint(int record) override;

    // --- WeaponHost.
    float weaponCoverBlend() const override { return coverBlend; }
    float weaponWalkPhase() const override { return walkPhase; }
    int weaponMainPlayer() const override { return mainPlayer; }
    void addShotEffect(const Tolm::Matrix34& matrix, Tolm::Object* object) override { shotEffects.add(matrix, object); }
    const std::vector<ProjectileDef>& weaponProjectiles() const override { return projectileDefs; }

    // --- Projectiles and shots (weapons call these).
    // Launches one projectile of the definition index type for the player along its pointer;
    // fuseMs -1 takes the definition's detonation time. A type without definition launches
    // nothing.
    void spawnProjectile(int player, int type, int fuseMs) override;
    // The index of the first definition of the name, -1 when none.
    int projectileIndex(const std::string& name) const;
    // One tick of every live projectile: flight, bounces and explosions.
    void updateProjectile();
    // The live projectiles' models, and their trails moved to the models' nodes.
    void drawProjectiles();
    // Removes every live projectile and stops its trail.
    void clearProjectiles();
    // A player's hit-scan shot through the pointer: one ray, or six with sixRays; the weapon's
    // DELAYED_FIRE sends the rays through the player's shot queue.
    void playerShot(const Tolm::Matrix44& camera, int player, Level::Level& level, float damage, bool sixRays) override;
    // One round fired by the player, a bullet's or a projectile's: counted in the mission and
    // towards the rounds-fired achievement. An explosion counts a hit as a bullet does, so its
    // projectile must count a round, or the hits would outnumber the rounds.
    void countRound(int player);
    // Resolves one ray; without effects it only asks the collision world. distance is -1 when
    // nothing is hit, row the material hit; a, b and c the triangle hit. Returns the hit point.
    // The rays of one round (a shotgun's pellets) share its number: the player's statistics
    // count one hit per round at most, so that accuracy stays within the rounds fired. Round 0
    // belongs to no round and counts every hit.
    Tolm::Vec3 traceShot(const Tolm::Vec3& start, const Tolm::Vec3& direction, float& distance, int& row,
                         Level::Level* level, int player, bool effects, const Tolm::Matrix44& camera, float damage,
                         Tolm::Vec3& a, Tolm::Vec3& b, Tolm::Vec3& c, bool extraPellet, uint32_t round = 0);
    // A delayed shot whose time is up, resolved as traceShot resolves it.
    void resolveDelayedShot(int player, DelayedShot& shot) override;
    // Every player's waiting rays are forgotten (a level start).
    void clearShotQueues();
    // Splash damage, sound and particles where the projectile is; its trail stops.
    void explodeProjectile(const Projectile& projectile);
    // The player's current weapon, null without one.
    virtual const WeaponDef* currentWeaponDef(int player) const;
    // The world matrix of the node on the first active player's current weapon; false when
    // there is none.
    virtual bool mainWeaponNodeMatrix(const std::string& node, Tolm::Matrix34& out) const;

    // One delayed-shot queue per player, 1000 ms.
    ShotQueue shotQueues[4];
    // Per player: the number of the last round fired, and of the last round whose hit counted.
    uint32_t lastRound[4] = {};
    uint32_t lastRoundHit[4] = {};
    std::vector<Projectile> projectiles;

    PlayerWeapons playerWeapons{this};
    ShotEffectRing shotEffects;
    HitSounds hitSounds;
    std::vector<ProjectileDef> projectileDefs;
    std::string levelPath;
    std::vector<std::string> colliderNames;
    // The owning level, refreshed every tick.
    Level::Level* level = nullptr;
    // This run has refused a spawn at kMaxScriptSpawns and said so.
    bool scriptSpawnLimitLogged = false;

private:
    // The per-level state a level start begins from: no spawn points, colliders, decals or shot
    // effects.
    void resetForLevel(Level::Level& level);
    // Update steps 8 and 10: camera travel for the weapon bob, and the spawn points' tick.
    void trackCamera(const Tolm::Vec3& eye);
    void updateSpawnPoints(const SpawnTick& tick, Level::Level& level);
    void refreshSpawnColliders(Level::ZqMap& map);
    void updateKillChains(Level::Level& level);
    void runSpawnQueue(Level::Level& level);
    void drawSpawnPoints(Level::Level& level, const Tolm::Vec3& eye);
};

// A muzzle-flash variant other than the previous one: an entry of the weapon's muzzle list, or
// one of eight when the list is empty.
int pickMuzzleVariant(const std::vector<int32_t>& ids, int previous);

// A checkpoint record's copy of the combat state (tests look inside).
const MechanicState& mechanicCheckpoint(int record = 0);
const PlayerWeapons& weaponCheckpoint(int record = 0);
// Drops every checkpoint record's weapons (their definitions go with the level).
void clearWeaponCheckpoint();
