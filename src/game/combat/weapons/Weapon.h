#pragma once
// One player's copy of one weapon: ammunition, the fire state machine, timers and the pose of
// the first-person model. The shared WeaponDef holds the data. Three fire logics: the standard
// one (rifles, pistols, grenades, launchers), the shotgun's shell-by-shell reloading and the
// mounted tank gun (machine gun on the trigger, cannon on the throw button).
//
// Logical buttons: 0 fires, 1 fires too on alternative-fire weapons, 2 throws (on a fresh
// press), 3 reloads. Ammunition and heat live in the player's record of the game state, so
// they outlive weapon switches and are shared by all of a player's weapons.
//
// Main thread only: the fixed tick runs update, the render pass draw and drawLight.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/mixer/SoundHandle.h"
#include "engine/math/Matrix34.h"
#include "engine/math/Matrix44.h"
#include "game/level/LevelCombat.h"

class WeaponDef;
struct ProjectileDef;

namespace Tolm {
class Object;
}

// What a weapon asks of the combat manager that owns it (the Mechanic; tests give their own).
class WeaponHost {
public:
    virtual ~WeaponHost() = default;
    // A hit-scan shot from the camera (six rays with sixRays).
    virtual void playerShot(const Tolm::Matrix44& camera, int player, Level::Level& level, float damage,
                            bool sixRays) = 0;
    // Launches one projectile of the type; fuseMs -1 is the definition's detonation time.
    virtual void spawnProjectile(int player, int type, int fuseMs) = 0;
    virtual bool isAvatarVisible() const = 0;
    // 0..1: how far the weapons are lowered into cover.
    virtual float weaponCoverBlend() const = 0;
    // Camera travel for the weapon bob, 0..2 pi.
    virtual float weaponWalkPhase() const = 0;
    virtual int weaponMainPlayer() const = 0;
    // A short-lived effect at the weapon (the trail of a shot).
    virtual void addShotEffect(const Tolm::Matrix34& matrix, Tolm::Object* object) = 0;
    virtual const std::vector<ProjectileDef>& weaponProjectiles() const = 0;
};

// Fire states.
constexpr int kWeaponShotCycle = 2;
constexpr int kWeaponThrowWindUp = 4;
constexpr int kWeaponThrowRecovery = 5;
constexpr int kWeaponThrowOther = 6;
constexpr int kWeaponShotgunOpen = 7;
constexpr int kWeaponReload = 8;
constexpr int kWeaponShotgunClose = 9;
constexpr int kWeaponReady = 10;

inline bool isThrowState(int state) { return state >= kWeaponThrowWindUp && state <= kWeaponThrowOther; }

// The body's layer mask for the level's muzzle-flash variant (-1 none): the gun (layer 0) and
// one sprite of each flash group (layers 1-3 and 4-5).
const char* muzzleFlashMask(int variant);

// What the HUD shows of a weapon; an empty one has empty names, icon id -1 and zeros.
using WeaponStatus = Level::CombatWeaponStatus;

// An animated muzzle flash on the weapon model.
struct MuzzleFlash {
    int32_t layer = 0;
    float frame = 0.0f;
};

class WeaponInstance {
public:
    WeaponInstance(int player, Level::Level* level, WeaponDef* def, WeaponHost* host);
    virtual ~WeaponInstance() = default;
    // The checkpoint copy: every field, the definition, level and host included
    // (copyWeaponInstance copies a subclass's fields too).
    WeaponInstance& operator=(const WeaponInstance& other) = default;

    // One tick: binds the definition's nodes when due, reads the buttons, then the timers,
    // fire logic and pose. hold blocks firing; bob enables the walking bob and footsteps.
    virtual void update(bool hold, bool bob, const Tolm::Matrix44& camera, float fieldOfView, float cameraFrame) = 0;
    // The main player's weapon in the player's view.
    virtual void draw() = 0;
    // The light layer (12) alone.
    virtual void drawLight();
    // A level's start: ready with a full clip, lowered, no grenade in the hand and the weapon's
    // own projectiles all there.
    virtual void reset();
    // Lowers (or raises) the weapon over seconds; 0 jumps and ends any running action.
    virtual void cover(bool lower, float seconds);
    // The clip and the reserve are empty: the player goes to the pistol.
    virtual bool shouldAutoReload() const = 0;

    void readButtons();
    WeaponStatus getStatus() const;
    int ammoInClip() const;
    int ammoLeft() const;
    void reloadFrames(float& length, float& played) const;
    // poseMatrix times the named node of the weapon model at frame; false without either.
    bool nodeMatrix(const std::string& node, Tolm::Matrix34& out) const;
    // Adds a clip's rounds (or the rest of the reserve, or as many as the clip can still count)
    // to the clip, taken from the reserve.
    void refillClip();
    // Ends any running action at once (a running reload completes).
    void abortAction();

    SoundHandle reloadSoundHandle = -1;
    SoundHandle shotSoundHandle = -1;
    bool fireDown = false, altDown = false, throwDown = false;
    bool fireWasDown = false, altWasDown = false, throwWasDown = false;
    bool reloadDown = false;
    int32_t player = 0;
    int32_t clip = -1;
    int32_t projectilesLeft = -1;  // -1: the player's grenade supply is used
    int32_t throwCooldown = 0;     // ms
    int32_t projectilesMax = 0;
    WeaponDef* def = nullptr;
    Level::Level* level = nullptr;
    WeaponHost* host = nullptr;
    float recoilSpeed = 0.0f;  // 0: not computed yet
    float reloadSpeed = 0.0f;
    float lowerSpeed = 0.0f;
    float frame = 0.0f;
    float throwFrame = 0.0f;
    float cycle = 0.0f;
    float lowered = 1.0f;
    float coverBlend = 0.0f;
    float shotCooldown = 0.0f;    // ms
    int32_t recoveryTimer = -1;   // ms, -1 off
    int32_t cookTimer = -1;       // ms, -1 off
    Tolm::Matrix34 poseMatrix;    // from throwMatrix: light layer, nodes, barrel smoke
    Tolm::Matrix34 bodyMatrix;    // the model body, from aimMatrix
    Tolm::Matrix34 barrelMatrix;  // aimed, without bob or kick: tracers start here
    Tolm::Matrix34 aimMatrix;     // aimed with the kick of a weapon without recoil animation
    Tolm::Matrix34 throwMatrix;   // aimed with bob: the throw model
    int32_t state = kWeaponReady;
    bool triggerBlocked = false;
    bool canFire = true;
    std::string partMask;
    bool suppressThrow = false;
    std::vector<MuzzleFlash> muzzleFlashes;

protected:
    WeaponInstance(const WeaponInstance&) = default;

public:
    // The steps of one update, in this order.
    virtual void tick(bool hold);
    virtual void fireLogic(bool hold, const Tolm::Matrix44& camera);
    virtual void updatePose(bool hold, bool bob, const Tolm::Matrix44& camera);

protected:
    // Fire or (on alternative-fire weapons) alternative down.
    bool firePressed() const;
    void computeSpeeds();
    void explodeInHand();
    void finishReload();
    bool hasGrenade() const;
    // One grenade (or the weapon's own projectile) used, counted in the mission.
    void takeGrenade();
    // The throw leaves the hand: state 5, the grenade taken and launched.
    void release(bool rumble);
    void launch();
    void playShotSound();
    void playReloadSound();
    void recoilParticles();
    void addHeat();
    // Ready state's test of hold, lowering, overheating and cover; sets triggerBlocked.
    bool blocked(bool hold);
    void markHeldPastItsShot();
    bool canShoot() const;
    // The ready state's reload button with rounds missing and a reserve (or infinite clips).
    bool reloadWanted() const;
    // Cool-down, shot sound, the recoil particles (when asked) and the round.
    void beginShot(bool particles);
    // The shot itself, its muzzle flash and the shot cycle.
    void hitScan(const Tolm::Matrix44& camera, bool sixRays);
    // The ready state's throw start and the standard fire states.
    void startThrow(bool cooldown);
    void windUp();
    void recover();
    void runReloadPass();
};

class StdWeaponInstance : public WeaponInstance {
public:
    StdWeaponInstance(int player, Level::Level* level, WeaponDef* def, WeaponHost* host);
    void update(bool hold, bool bob, const Tolm::Matrix44& camera, float fieldOfView, float cameraFrame) override;
    void draw() override;
    bool shouldAutoReload() const override;
};

class ShotgunInstance : public StdWeaponInstance {
public:
    using StdWeaponInstance::StdWeaponInstance;

    void fireLogic(bool hold, const Tolm::Matrix44& camera) override;

    bool stopReload = false;
    float reloadBlend = 0.0f;
};

class TankInstance : public StdWeaponInstance {
public:
    using StdWeaponInstance::StdWeaponInstance;

    void fireLogic(bool hold, const Tolm::Matrix44& camera) override;

    bool cannonRecoil = false;
};

// The instance class of the definition's logic (0 standard, 1 shotgun, 2 tank).
std::unique_ptr<WeaponInstance> createWeaponInstance(WeaponDef& def, int player, Level::Level* level,
                                                     WeaponHost* host);
// Copies every field of from into to, of the same class (the checkpoint copy).
void copyWeaponInstance(WeaponInstance& to, const WeaponInstance& from);
