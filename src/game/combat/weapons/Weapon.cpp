/*
 * Holds what the fire logics have in common: buttons, timers, ammunition accounting, the fuse of a
 * grenade in the hand and the figures for the HUD. readButtons has to come before tick, which
 * compares the buttons of this tick with those of the last and moves every timer on by a fixed 10
 * ms. The clip belongs to the instance, while the used reserve, the used grenades and the heat sit
 * in the player's record, so a reload here leaves less for the player's other weapons. Definitions
 * are shared and only read here.
 */
#include "game/combat/weapons/Weapon.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "audio/manager/SoundCategory.h"
#include "audio/manager/SoundManager.h"
#include "audio/mixer/SoundInstance.h"
#include "audio/mixer/SoundSystem.h"
#include "engine/math/PositiveFinite.h"
#include "engine/math/SaturatingInt.h"
#include "game/combat/weapons/ProjectileDef.h"
#include "game/combat/weapons/WeaponDef.h"
#include "game/combat/weapons/WeaponParts.h"
#include "game/level/Level.h"
#include "game/shell/PlayerControls.h"
#include "game/state/GameState.h"
#include "scene/object/Object.h"

namespace {

// The body alone; the flash variants add one sprite of each group (layers 1-3 and 4-5).
constexpr const char* kPlainMask = "100000000000000000000000";
constexpr const char* kFlashMasks[6] = {
    "110010000000000000000000", "110001000000000000000000", "101010000000000000000000",
    "101001000000000000000000", "100110000000000000000000", "100101000000000000000000",
};
// At this rate a heat of 1 is gone after 400 ticks, which is four seconds.
constexpr float kCoolPerTick = 0.0025f;

}  // namespace

// Variants wrap around, so 7 shows the same flash as 1. Negative ones are sorted out first because
// % would keep their sign and index before the array.
const char* muzzleFlashMask(int variant) { return variant < 0 ? kPlainMask : kFlashMasks[variant % 6]; }

// An index outside 0 to 3 falls back to the nearest record; -1 reads the first player's.
PlayerInfo& weaponPlayerInfo(int player) { return GameState::instance()->players[std::clamp(player, 0, 3)]; }

bool modelReady(Tolm::Object* model) { return model != nullptr && model->isReady(); }

// Animation frames per tick: 30 fps gives 0.3. A model that is not ready yields 0, so its
// animations wait. A ready one without a usable rate yields infinity, so an animation passes its
// end at once instead of never finishing.
float modelStep(Tolm::Object* model) {
    if (!modelReady(model)) return 0.0f;
    const float fps = model->fps();
    return Tolm::positiveFinite(fps) ? fps * 0.01f : std::numeric_limits<float>::infinity();
}

Tolm::Matrix34 cameraMatrix34(const Tolm::Matrix44& camera) {
    Tolm::Matrix34 out;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) out.m[i][j] = camera.m[i][j];
    return out;
}

// Null without a host or when the type is no index of the host's list, so callers have to test it.
// The result points into that list and must not be kept across a reload of it.
const ProjectileDef* weaponProjectile(const WeaponInstance& weapon) {
    if (weapon.host == nullptr) return nullptr;
    const std::vector<ProjectileDef>& list = weapon.host->weaponProjectiles();
    const int type = weapon.def->projectileType;
    if (type < 0 || static_cast<size_t>(type) >= list.size()) return nullptr;
    return &list[static_cast<size_t>(type)];
}

WeaponInstance::WeaponInstance(int player_, Level::Level* level_, WeaponDef* def_, WeaponHost* host_)
    : player(player_), def(def_), level(level_), host(host_) {
    projectilesLeft = projectilesMax = def->projectilesNum;
    // With -1 the weapon draws on the player's own grenade supply: projectilesLeft stays -1 and
    // the maximum comes from the profile.
    if (def->projectilesNum == -1) projectilesMax = weaponPlayerInfo(player).profile.secondaryCapacity();
    // A weapon that fires its projectiles counts them as its clip, leaving none to throw.
    if (def->projectilesFire) {
        clip = projectilesLeft;
        projectilesLeft = 0;
    } else {
        clip = def->clipSize;
    }
    if (def->sniperMag) clip = 1;
    partMask = kPlainMask;
}

void WeaponInstance::readButtons() {
    const PlayerControls& controls = *PlayerControls::instance();
    fireDown = controls.isDown(player, kButtonFire);
    altDown = controls.isDown(player, kButtonAltFire);
    // suppressThrow hides the button for one read, in both its present and its past state. If it
    // is still held on the next read it counts as held before, so it does not pass for a fresh
    // press.
    throwDown = !suppressThrow && controls.isDown(player, kButtonThrow);
    fireWasDown = controls.wasDown(player, kButtonFire);
    altWasDown = controls.wasDown(player, kButtonAltFire);
    throwWasDown = !suppressThrow && controls.wasDown(player, kButtonThrow);
    reloadDown = controls.isDown(player, kButtonReload);
    suppressThrow = false;
}

void WeaponInstance::tick(bool hold) {
    PlayerInfo& info = weaponPlayerInfo(player);
    triggerBlocked = hold && firePressed();
    // Letting go of the trigger lifts the overheating lock at once, even with heat left. Otherwise
    // the lock lasts until the heat has dropped to zero.
    if ((fireWasDown && !fireDown) || (def->alternativeFire && altWasDown && !altDown)) info.overheated = 0;
    if (info.overheated || hold || !firePressed()) {
        info.weaponHeat -= kCoolPerTick;
        if (info.weaponHeat < 0.0f) {
            info.weaponHeat = 0.0f;
            info.overheated = 0;
        }
    }
    // Projectiles come back one per period: a recovery time of 2.5 s sets 2500 ms, which is 250
    // ticks. The timer starts again until the maximum is reached, then switches itself off with
    // -1.
    if (recoveryTimer != -1) {
        recoveryTimer -= 10;
        if (recoveryTimer <= 0) {
            ++projectilesLeft;
            recoveryTimer = projectilesLeft < projectilesMax
                                ? Tolm::saturatingInt(def->projectileRecoveryTime * 1000.0f)
                                : -1;
        }
    }
    shotCooldown -= 10.0f;
    // The test is for below zero, so a cooldown of 20 ms runs 10, 0, -10 and the single round of a
    // sniper magazine is back on the third tick.
    if (shotCooldown < 0.0f) {
        shotCooldown = 0.0f;
        if (def->sniperMag) clip = 1;
    }
    // 0 is fully raised and 1 fully lowered. Reaching either end clears the speed, which ends the
    // movement.
    lowered += lowerSpeed;
    if (lowered <= 0.0f) {
        lowered = 0.0f;
        lowerSpeed = 0.0f;
    } else if (lowered >= 1.0f) {
        lowered = 1.0f;
        lowerSpeed = 0.0f;
    }
    if (cookTimer > 0) {
        cookTimer -= 10;
        if (cookTimer <= 0) explodeInHand();
    }
    const int variant = level != nullptr ? level->muzzleFlashVariant(player) : -1;
    partMask = muzzleFlashMask(variant);
    const float step = modelStep(def->weaponModel);
    for (size_t i = 0; i < muzzleFlashes.size();) {
        muzzleFlashes[i].frame += step;
        if (muzzleFlashes[i].frame >= def->muzzleEndFrame) {
            // The last flash takes the place of the finished one and i stays put, so the moved
            // flash still gets its step in this tick. The order of the flashes is not kept.
            muzzleFlashes[i] = muzzleFlashes.back();
            muzzleFlashes.pop_back();
        } else {
            ++i;
        }
    }
    // A negative autoShootTime marks a weapon that fires once per press: both fire buttons must
    // have been up on the previous tick.
    canFire = def->autoShootTime >= 0.0f || !(fireWasDown || altWasDown);
    throwCooldown = std::max(throwCooldown - 10, 0);
}

// The fuse ran out in the hand: the grenade goes off at the throw model's emitter and takes
// the player with it.
void WeaponInstance::explodeInHand() {
    // State, fuse and throw frame are put back before the early return, so the weapon is usable
    // again even when there is no projectile or level to explode in.
    state = kWeaponReady;
    lowerSpeed = -0.5f;
    // The next throw starts from the beginning with a fresh fuse.
    cookTimer = -1;
    // Kept because the emitter must be read at the pose the throw had reached, and throwFrame is
    // cleared next.
    const float emitterFrame = throwFrame;
    throwFrame = 0.0f;
    const ProjectileDef* projectile = weaponProjectile(*this);
    if (projectile == nullptr || level == nullptr) return;
    Tolm::Matrix34 at = cameraMatrix34(level->camera);
    Tolm::Object* model = def->throwModel;
    if (modelReady(model)) {
        const int node = model->findNode("ExpEmiter");
        // Without a ready model or the node, the explosion stays at the camera.
        if (node >= 0) at = at * model->getNodeTransform(node, emitterFrame);
    }
    const SoundHandle handle = SoundManager::instance()->play3D(projectile->explosionSound, kSoundEffect, 1.0f,
                                                                false, 1.0f, 2.0f, 0.0f);
    if (Tolm::SoundInstance* voice = SoundManager::instance()->instance(handle)) voice->worldPosition = at.translation();
    const float power[2] = {projectile->particlePower, projectile->particlePower};
    const float intensity[2] = {projectile->particleIntens, projectile->particleIntens};
    const float size[2] = {projectile->particleSize, projectile->particleSize};
    const float colour[3] = {1.0f, 1.0f, 1.0f};
    const float zone[3] = {0.0f, 0.0f, 0.0f};
    if (!projectile->particleType.empty())
        level->spawnParticleEffect(projectile->particleType, at, power, intensity, size, colour, "", zone);
    level->playerHurt(player, -1, false);
}

void WeaponInstance::drawLight() {
    if (!modelReady(def->weaponModel) || (level != nullptr && level->deathCamActive)) return;
    def->weaponModel->draw(&poseMatrix, frame, "0000000000001", 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, nullptr, 0);
}

void WeaponInstance::reset() {
    lowered = 1.0f;
    shotCooldown = 0.0f;
    clip = def->clipSize;
    state = kWeaponReady;
    frame = def->recoilStartFrame;
    // A level started again from its beginning: a grenade cooking in the hand when the last run
    // ended must not go off in the new one, and the weapon carries its own projectiles again as
    // the player's records get their grenades back.
    cookTimer = -1;
    throwFrame = 0.0f;
    if (!def->projectilesFire) projectilesLeft = def->projectilesNum;
    recoveryTimer = -1;
}

void WeaponInstance::cover(bool lower, float seconds) {
    // A grenade being wound up is not interrupted, neither by a slow nor by an instant change of
    // cover.
    if (state == kWeaponThrowWindUp) return;
    if (seconds != 0.0f && host != nullptr && host->isAvatarVisible()) {
        // Half a second gives 1 / 50 = 0.02 per tick, so the full way takes 50 ticks. With the
        // avatar hidden the change is instant whatever the seconds.
        lowerSpeed = 1.0f / (seconds * 100.0f);
        if (!lower) lowerSpeed = -lowerSpeed;
        return;
    }
    lowered = lower ? 1.0f : 0.0f;
    lowerSpeed = 0.0f;
    if (state != kWeaponReady) abortAction();
}

void WeaponInstance::abortAction() {
    // The rounds are credited even when the reload is cut short, so a jump into cover does not
    // cost the player the reload.
    if (state == kWeaponReload) finishReload();
    state = kWeaponReady;
    frame = def->recoilStartFrame;
    muzzleFlashes.clear();
}

// The end of a reload: the clip filled from the reserve (or for nothing with infinite clips).
void WeaponInstance::finishReload() {
    if (def->infiniteClips) {
        clip = def->clipSize;
        return;
    }
    PlayerInfo& info = weaponPlayerInfo(player);
    const int capacity = info.profile.ammoCapacity();
    // With 12 of 30 rounds in the clip, 18 are needed. A reserve of 10 is used up and leaves 22 in
    // the clip; a reserve of 50 fills it to 30 and counts 18 more as used.
    const int need = def->clipSize - clip;
    const int reserve = capacity - info.reserveAmmoUsed;
    if (reserve < need) {
        clip += reserve;
        info.reserveAmmoUsed = capacity;
    } else {
        clip += need;
        info.reserveAmmoUsed += need;
    }
}

// Unlike a reload this adds on top of the clip: 20 rounds with a clip size of 30 and enough
// reserve become 50. A clip size of -1 makes rounds negative and nothing changes.
void WeaponInstance::refillClip() {
    PlayerInfo& info = weaponPlayerInfo(player);
    const int reserve = std::max(info.profile.ammoCapacity() - info.reserveAmmoUsed, 0);
    // A clip size near the int range leaves the clip room for fewer rounds than a clip's worth;
    // the reserve keeps what the clip cannot count.
    const int room = std::numeric_limits<int32_t>::max() - std::max(clip, 0);
    const int rounds = std::min({def->clipSize, reserve, room});
    if (rounds <= 0) return;
    clip += rounds;
    info.reserveAmmoUsed += rounds;
}

WeaponStatus WeaponInstance::getStatus() const {
    const PlayerInfo& info = weaponPlayerInfo(player);
    WeaponStatus s;
    s.name = def->name;
    s.clip = clip;
    s.reserve = info.profile.ammoCapacity() - info.reserveAmmoUsed;
    s.targeterId = def->targeterId;
    s.iconId = def->iconId;
    s.heat = def->heatBuildUp;
    s.projectilesFire = def->projectilesFire;
    s.infiniteClips = def->infiniteClips;
    // Only a grenade weapon on the player's supply is counted from the record: a maximum of 4 with
    // 1 used shows 3. The rest show their own count.
    s.grenades = def->projectilesNum == -1 && def->projectileName == "grenade" ? projectilesMax - info.grenadesUsed
                                                                              : projectilesLeft;
    s.projectileName = def->projectileName;
    s.reloadSeconds = Tolm::saturatingInt(def->reloadTime);
    return s;
}

// -1 tells the caller that the weapon has no counted clip. A sniper magazine is the exception,
// since its clip is kept at 0 or 1 whatever the definition says.
int WeaponInstance::ammoInClip() const { return def->clipSize == -1 && !def->sniperMag ? -1 : clip; }

int WeaponInstance::ammoLeft() const {
    if (def->projectilesFire) return clip;
    if (def->projectilesNum != -1) return projectilesLeft;
    const PlayerInfo& info = weaponPlayerInfo(player);
    return info.profile.secondaryCapacity() - info.grenadesUsed;
}

void WeaponInstance::reloadFrames(float& length, float& played) const {
    length = def->reloadEndFrame - def->reloadStartFrame;
    // Judged by the frame, not by the state: for a reload from 40 to 100, frame 55 gives a length
    // of 60 with 15 played, and a frame outside the range gives 0.
    played = frame >= def->reloadStartFrame && frame <= def->reloadEndFrame ? frame - def->reloadStartFrame : 0.0f;
}

// out is written only on success.
bool WeaponInstance::nodeMatrix(const std::string& node, Tolm::Matrix34& out) const {
    Tolm::Object* model = def->weaponModel;
    if (!modelReady(model)) return false;
    const int index = model->findNode(node.c_str());
    if (index < 0) return false;
    out = poseMatrix * model->getNodeTransform(index, frame);
    return true;
}

std::unique_ptr<WeaponInstance> createWeaponInstance(WeaponDef& def, int player, Level::Level* level,
                                                     WeaponHost* host) {
    switch (def.logic) {
    case 1: return std::make_unique<ShotgunInstance>(player, level, &def, host);
    case 2: return std::make_unique<TankInstance>(player, level, &def, host);
    // Any unknown logic value also gets the standard weapon.
    default: return std::make_unique<StdWeaponInstance>(player, level, &def, host);
    }
}

// Assigning through the base class would copy the base fields alone and lose stopReload,
// reloadBlend or cannonRecoil, hence the casts. The last line serves standard weapons, which add
// no fields; for a pair of different classes it copies just the common part.
void copyWeaponInstance(WeaponInstance& to, const WeaponInstance& from) {
    if (auto* shotgun = dynamic_cast<ShotgunInstance*>(&to)) {
        if (const auto* source = dynamic_cast<const ShotgunInstance*>(&from)) {
            *shotgun = *source;
            return;
        }
    }
    if (auto* tank = dynamic_cast<TankInstance*>(&to)) {
        if (const auto* source = dynamic_cast<const TankInstance*>(&from)) {
            *tank = *source;
            return;
        }
    }
    to = from;
}
