// The fire state machines of the three weapon logics.
#include <algorithm>
#include <cmath>
#include <limits>

#include "audio/manager/SoundCategory.h"
#include "audio/manager/SoundManager.h"
#include "engine/math/Random.h"
#include "engine/math/SaturatingInt.h"
#include "game/combat/weapons/ProjectileDef.h"
#include "game/combat/weapons/Weapon.h"
#include "game/combat/weapons/WeaponDef.h"
#include "game/combat/weapons/WeaponParts.h"
#include "game/level/Level.h"
#include "game/shell/PlayerControls.h"
#include "game/state/GameState.h"
#include "scene/object/Object.h"

namespace {

// A cooked grenade always gets this much fuse after leaving the hand.
constexpr int32_t kMinimumCookedFuseMs = 300;

bool hasRecoilAnimation(const WeaponDef& def) { return def.recoilStartFrame != def.recoilEndFrame; }

// A tick's step of a recoil played at the weapon model's rate. A model that is not there to play
// (its file missing, or not loaded yet) gives no frames (0), and the recoil would hold the gun
// in its shot for good: it ends at once instead.
float recoilStep(float pace) { return pace != 0.0f ? pace : std::numeric_limits<float>::infinity(); }

// A pace from a time of the definition, for frames from..to (from below to). A time below 0, or
// one so long that the pace rounds to 0 or no longer moves a frame of the range, would hold the
// animation for good (the gun stuck in its shot or its reload): it takes one tick instead, as a
// time of 0 does.
float reachingPace(float pace, float from, float to) {
    const float far = std::max(std::fabs(from), std::fabs(to));
    if (pace > 0.0f && far + pace > far) return pace;
    return std::numeric_limits<float>::infinity();
}

// The shotgun's shells go in at its model's pace. A model that is missing or not loaded has no
// pace: the reload time's (timedStep) takes its place, and without that each phase takes a
// tick, so that the gun never stands open for good, unable to fire.
float shotgunReloadStep(const WeaponDef& def, float timedStep) {
    const float step = modelStep(def.weaponModel);
    if (step > 0.0f) return step;
    return timedStep > 0.0f ? timedStep : std::numeric_limits<float>::max();
}

}  // namespace

bool WeaponInstance::firePressed() const { return fireDown || (def->alternativeFire && altDown); }

void WeaponInstance::computeSpeeds() {
    Tolm::Object* model = def->weaponModel;
    if (model != nullptr && hasRecoilAnimation(*def)) {
        const float from = def->recoilStartFrame;
        const float to = def->recoilEndFrame;
        recoilSpeed = def->recoilTime > 0.0f ? (to - from) / (def->recoilTime * 100.0f) : modelStep(model);
        if (def->recoilTime > 0.0f && to > from) recoilSpeed = reachingPace(recoilSpeed, from, to);
    } else {
        recoilSpeed = reachingPace(10.0f / (std::fabs(def->autoShootTime) * 1000.0f), 0.0f, 1.0f);
    }
    // The reload speed does not need the model's frame rate, so a weapon whose model is missing
    // or still loading reloads at the same pace instead of never finishing its reload.
    if (def->reloadEndFrame != def->reloadStartFrame) {
        reloadSpeed = (def->reloadEndFrame - def->reloadStartFrame) / (def->reloadTime * 100.0f);
        if (def->reloadEndFrame > def->reloadStartFrame)
            reloadSpeed = reachingPace(reloadSpeed, def->reloadStartFrame, def->reloadEndFrame);
        for (const Upgrade& u : weaponPlayerInfo(player).profile.upgrades)
            if (u.type == 4 && u.level == 1) {
                reloadSpeed *= 2.0f;
                break;
            }
    }
}

bool WeaponInstance::hasGrenade() const {
    return projectilesLeft > 0 || (projectilesLeft == -1 && weaponPlayerInfo(player).grenadesUsed < projectilesMax);
}

void WeaponInstance::takeGrenade() {
    PlayerInfo& info = weaponPlayerInfo(player);
    ++info.mission.grenadesThrown;
    if (projectilesLeft == -1) {
        ++info.grenadesUsed;
        return;
    }
    --projectilesLeft;
    if (def->projectileRecoveryTime > 0.0f)
        recoveryTimer = Tolm::saturatingInt(def->projectileRecoveryTime * 1000.0f);
}

void WeaponInstance::launch() {
    // A weapon whose projectile name has no definition launches nothing (its binding logged it).
    if (host != nullptr && weaponProjectile(*this) != nullptr) host->spawnProjectile(player, def->projectileType, cookTimer);
    cookTimer = -1;
}

void WeaponInstance::release(bool rumble) {
    state = kWeaponThrowRecovery;
    takeGrenade();
    if (rumble && def->projectilesFireRumble) PlayerControls::instance()->rumble(player);
    // A grenade that was never cooked keeps -1, its full detonation time; a cooked one leaves
    // the hand with at least the minimum fuse.
    if (cookTimer != -1) cookTimer = std::max(cookTimer, kMinimumCookedFuseMs);
    launch();
}

void WeaponInstance::playShotSound() {
    shotSoundHandle = SoundManager::instance()->play(def->shootSound, kSoundEffect, def->shootVolume, false, 1.0f);
}

void WeaponInstance::playReloadSound() {
    reloadSoundHandle =
        SoundManager::instance()->play(def->reloadSound, kSoundEffect, def->reloadVolume, false, 1.0f);
}

void WeaponInstance::recoilParticles() {
    if (level == nullptr) return;
    const GameState& game = *GameState::instance();
    float n = 1.0f;
    for (int p = 1; p < 4; ++p) n += game.players[p].active ? 1.0f : 0.0f;
    const float power[2] = {def->recoilParticlePower, def->recoilParticlePower};
    const float intensity[2] = {def->recoilParticleIntens / n, def->recoilParticleIntens / n};
    const float size[2] = {def->recoilParticleSize, def->recoilParticleSize};
    const float colour[3] = {1.0f, 1.0f, 1.0f};
    const float zone[3] = {0.0f, 0.0f, 0.0f};
    if (level->spawnParticleEffect(def->recoilParticleName, poseMatrix * def->smokeNode, power, intensity, size,
                                   colour, "", zone) != -1)
        level->tally(Level::HudItem::RecoilParticle);
}

void WeaponInstance::addHeat() {
    PlayerInfo& info = weaponPlayerInfo(player);
    info.weaponHeat += def->heatBuildUp;
    // A build-up below 0 stops at cold: the heat runs from 0 to 1, and heat below 0 would be
    // cool-down banked for the player's next weapon.
    if (info.weaponHeat < 0.0f) info.weaponHeat = 0.0f;
    if (info.weaponHeat >= 1.0f) {
        info.weaponHeat = 1.0f;
        info.overheated = 1;
    }
}

bool WeaponInstance::blocked(bool hold) {
    if (!hold && lowered == 0.0f && !weaponPlayerInfo(player).overheated && coverBlend == 0.0f) return false;
    if (firePressed() || throwDown) triggerBlocked = true;
    return true;
}

// A semi-automatic weapon held past its shot cannot shoot again until its trigger is let go (a
// press begun before the weapon came up included): the HUD shows its blocked-trigger sign, as
// for the weapon's other reasons, rather than a crosshair that does nothing.
void WeaponInstance::markHeldPastItsShot() {
    if (firePressed() && !canFire) triggerBlocked = true;
}

bool WeaponInstance::canShoot() const {
    return firePressed() && shotCooldown <= 0.0f && canFire && (clip > 0 || def->clipSize == -1);
}

bool WeaponInstance::reloadWanted() const {
    const PlayerInfo& info = weaponPlayerInfo(player);
    return !firePressed() && !throwDown && reloadDown && !def->projectilesFire && def->clipSize > 0 &&
           clip != def->clipSize && (info.reserveAmmoUsed < info.profile.ammoCapacity() || def->infiniteClips);
}

void WeaponInstance::beginShot(bool particles) {
    shotCooldown = std::fabs(def->autoShootTime) * 1000.0f;
    playShotSound();
    if (particles && !def->recoilParticleName.empty()) recoilParticles();
    if (def->clipSize != -1) --clip;
}

void WeaponInstance::hitScan(const Tolm::Matrix44& camera, bool sixRays) {
    if (host != nullptr && level != nullptr) host->playerShot(camera, player, *level, def->damage, sixRays);
    // A flash plays on the weapon model to its end frame; without a model there are no frames to
    // end it, and it would stay for good.
    if (modelReady(def->weaponModel)) muzzleFlashes.push_back({9 + Tolm::randomInt() % 3, def->muzzleStartFrame});
    state = kWeaponShotCycle;
    frame = def->recoilStartFrame;
}

void WeaponInstance::startThrow(bool cooldown) {
    if (!throwDown || throwWasDown || def->projectilesFire || !hasGrenade()) return;
    if (cooldown && throwCooldown != 0) return;
    // A throw model that is not there to play (its file missing, or never loaded) has no frames
    // to reach the throw frame by, and would hold the weapon lowered for good: the grenade then
    // leaves at once, as without a throw model.
    if (modelReady(def->throwModel)) {
        state = kWeaponThrowWindUp;
        lowerSpeed = 0.5f;
    } else {
        release(true);
    }
    if (cooldown) throwCooldown = 500;
}

void WeaponInstance::windUp() {
    if (lowered < 1.0f) return;
    throwFrame += modelStep(def->throwModel);
    const float cookFrame = def->projectileCookFrame;
    if (cookFrame != -1.0f && throwFrame >= cookFrame) {
        if (throwDown) {
            const ProjectileDef* projectile = weaponProjectile(*this);
            if (cookTimer == -1 && projectile != nullptr)
                cookTimer = Tolm::saturatingInt(projectile->detonationTime * 1000.0f);
            throwFrame = cookFrame;
        } else {
            release(false);
        }
        return;
    }
    const float throwAt = def->projectileThrowFrame != -1.0f
                              ? def->projectileThrowFrame
                              : (modelReady(def->throwModel) ? def->throwModel->frameCount() : 0.0f);
    if (throwFrame >= throwAt) release(true);
}

void WeaponInstance::recover() {
    Tolm::Object* model = def->throwModel;
    if (modelReady(model) && throwFrame < model->frameCount()) {
        throwFrame += modelStep(model);
        return;
    }
    state = kWeaponReady;
    lowerSpeed = -0.5f;
    throwFrame = 0.0f;
}

void WeaponInstance::runReloadPass() {
    frame += reloadSpeed;
    if (firePressed()) triggerBlocked = true;
    if (frame < def->reloadEndFrame) return;
    finishReload();
    state = kWeaponReady;
    frame = def->recoilStartFrame;
}

void WeaponInstance::fireLogic(bool hold, const Tolm::Matrix44& camera) {
    switch (state) {
    case kWeaponShotCycle:
        if (hasRecoilAnimation(*def)) {
            frame += recoilStep(recoilSpeed);
            if (frame >= def->recoilEndFrame) {
                state = kWeaponReady;
                frame = def->recoilStartFrame;
            }
        } else {
            cycle += recoilSpeed;
            if (cycle >= 1.0f) {
                state = kWeaponReady;
                cycle = 0.0f;
            }
        }
        return;
    case kWeaponReload: runReloadPass(); return;
    case kWeaponThrowWindUp: windUp(); return;
    case kWeaponThrowRecovery: recover(); return;
    case kWeaponReady: break;
    default: return;
    }

    if (!def->sniperMag && reloadWanted()) {
        state = kWeaponReload;
        playReloadSound();
        frame = def->reloadStartFrame;
        return;
    }
    if (def->projectilesFire && def->clipSize != -1) clip = 1;
    if (blocked(hold)) return;
    markHeldPastItsShot();
    if (canShoot()) {
        beginShot(true);
        if (def->trail && host != nullptr) host->addShotEffect(barrelMatrix, def->weaponModel);
        if (def->projectilesFire) {
            state = kWeaponShotCycle;
            if (def->forceMuzzle && level != nullptr) level->startMuzzleFlash(player, 50);
            if (def->projectilesFireRumble) PlayerControls::instance()->rumble(player);
            launch();
        } else {
            hitScan(camera, def->shotgunFire);
        }
        addHeat();
        return;
    }
    startThrow(true);
}

void ShotgunInstance::fireLogic(bool hold, const Tolm::Matrix44& camera) {
    const bool anyTrigger = firePressed() || throwDown;
    switch (state) {
    case kWeaponShotCycle:
        frame += recoilStep(recoilSpeed);
        if (frame >= def->recoilEndFrame) {
            state = kWeaponReady;
            frame = def->recoilStartFrame;
        }
        return;
    case kWeaponShotgunOpen:
        coverBlend = std::max(coverBlend - reloadBlend, 0.0f);
        if (coverBlend > 0.0f) {
            reloadBlend = std::min(reloadBlend + 0.05f, 1.0f);
            return;
        }
        frame += reloadSpeed;
        if (anyTrigger) triggerBlocked = true;
        if (frame >= def->preReloadEndFrame) {
            frame = def->reloadStartFrame;
            playReloadSound();
            state = kWeaponReload;
        }
        return;
    case kWeaponReload:
        coverBlend = std::max(coverBlend - reloadBlend, 0.0f);
        frame += reloadSpeed;
        if (anyTrigger) stopReload = true;
        if (frame >= def->reloadEndFrame) {
            ++clip;
            // A pick-up may have refilled the clip past its size while the gun was put away
            // during a reload; the shells stop there too instead of going in for good.
            if (clip >= def->clipSize || stopReload) {
                state = kWeaponShotgunClose;
                frame = def->postReloadStartFrame;
            } else {
                frame = def->reloadStartFrame;
                playReloadSound();
            }
        }
        return;
    case kWeaponShotgunClose:
        if (coverBlend > 0.0f) coverBlend = std::max(coverBlend - reloadBlend, 0.0f);
        frame += reloadSpeed;
        if (anyTrigger) triggerBlocked = true;
        if (frame >= def->postReloadEndFrame) {
            frame = def->postReloadEndFrame;
            reloadBlend = std::max(reloadBlend - 0.05f, 0.0f);
            if (reloadBlend <= 0.0f) {
                state = kWeaponReady;
                frame = def->recoilStartFrame;
            }
        }
        return;
    case kWeaponThrowWindUp: windUp(); return;
    case kWeaponThrowRecovery: recover(); return;
    case kWeaponReady: break;
    default: return;
    }

    // A clip refilled past its size on top of the rounds it held is not reloaded shell by shell.
    if (reloadWanted() && clip < def->clipSize) {
        state = kWeaponShotgunOpen;
        reloadSpeed = shotgunReloadStep(*def, reloadSpeed);
        stopReload = false;
        frame = def->preReloadStartFrame;
        return;
    }
    if (def->projectilesFire && def->clipSize != -1) clip = 1;
    if (blocked(hold)) return;
    markHeldPastItsShot();
    if (canShoot()) {
        beginShot(true);
        hitScan(camera, true);
        return;
    }
    // One grenade per throw, taken at the release as in the standard logic.
    startThrow(false);
}

void TankInstance::fireLogic(bool hold, const Tolm::Matrix44& camera) {
    if (cannonRecoil) {
        if (frame < def->recoilEndFrame) frame += recoilStep(modelStep(def->weaponModel));
        if (frame >= def->recoilEndFrame) {
            cannonRecoil = false;
            frame = def->recoilStartFrame;
        }
    }
    if (state != kWeaponReady || blocked(hold)) return;
    markHeldPastItsShot();
    if (canShoot()) {
        beginShot(false);
        if (host != nullptr && level != nullptr) host->playerShot(camera, player, *level, def->damage, false);
        addHeat();
        return;
    }
    if (!throwDown || cannonRecoil || throwCooldown != 0 || def->projectilesFire || throwWasDown || !hasGrenade())
        return;
    cannonRecoil = true;
    takeGrenade();
    PlayerControls::instance()->rumble(player);
    launch();
    recoilParticles();
    throwCooldown = 500;
    frame = def->recoilStartFrame;
}
