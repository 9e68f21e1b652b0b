// The level's camera, on-camera assets, timed particle effects, muzzle flashes, HUD
// highlights, bonus pop-up rectangles, gesture buttons, and explosions and alerts handed to
// the combat.

#include "engine/math/Screen.h"
#include "engine/strings/TextTokens.h"
#include "frame/Engine.h"
#include "game/level/Level.h"
#include "game/shell/PlayerControls.h"
#include "game/state/GameState.h"

namespace Level {

// Turns requests made of the level into camera, particle, HUD and combat state. A spawned effect
// is registered twice under one id, as an instance in the particle system and as an entry in
// timedEffects, while flashes and highlights set per-player times in milliseconds. Player indices
// are range-checked before they touch the per-player arrays here, and combat is called only when
// the level holds one.
void Level::applyCamera(const Tolm::Matrix44& m) {
    if (freeCam && freeCameraAllowed) {
        freeCamera.apply();
        return;
    }
    // The matrix carries its axes in columns: column 3 is the position, column 0 looks forward and
    // column 2 points up. The look-at needs a target point rather than a direction, hence eye +
    // forward below.
    const Tolm::Vec3 eye{m.m[0][3], m.m[1][3], m.m[2][3]};
    const Tolm::Vec3 forward{m.m[0][0], m.m[1][0], m.m[2][0]};
    const Tolm::Vec3 up{m.m[0][2], m.m[1][2], m.m[2][2]};
    const Tolm::Matrix34 view = Tolm::lookAtMatrix34(eye, eye + forward, up);
    const Tolm::Matrix44 projection = Tolm::perspectiveDegrees(cameraFov, Tolm::screenAspect, map.nearClip, map.farClip);
    const float pair[2] = {map.nearClip, map.farClip};
    Tolm::engine.setCamera(projection, view, pair);
    // Inverting the view gives the camera's placement in the world again. The free camera returns
    // above, so this line does not run for it.
    listenerMatrix = Tolm::inverse(view);
}

int Level::findCameraModel() {
    return map.findNode(cameraNode).model;
}

// Hands out an index rather than a pointer, because push_back may move the stored assets. A name
// already in the list gives its existing index and loads nothing.
int Level::loadOnCameraAsset(const std::string& assetName) {
    for (int i = static_cast<int>(onCameraAssets.size()) - 1; i >= 0; --i)
        if (onCameraAssets[static_cast<size_t>(i)].name == assetName) return i;
    OnCameraAsset asset;
    asset.load(Tolm::removeSpacesNarrow(assetName), *this);
    onCameraAssets.push_back(std::move(asset));
    return static_cast<int>(onCameraAssets.size()) - 1;
}

int Level::addTimedEffect(const std::string& system, const Tolm::Matrix34& transform, int durationMs, bool endless,
                          bool countsAlways, const float zone[3], const float power[2], const float intensity[2],
                          const float size[2], const float colourScale[3], const std::string& node) {
    // Systems with this text in their name depend on the main player's showBlood option. Returning
    // here, before effectCounter advances, uses up no id, and the caller gets -1.
    if (system.find("zq3_krew") != std::string::npos && !GameState::instance()->mainPlayer().profile.options.showBlood)
        return -1;
    const int id = effectCounter++;
    ParticleEmitterInstance instance;
    instance.bindSystem(system, particles);
    instance.id = id;
    instance.transform = transform;
    for (int i = 0; i < 3; ++i) {
        // The map's tint and the caller's scale multiply per channel, so 0.5 in the map and 0.5
        // from the caller give 0.25.
        instance.colour[i] = map.particleColour[i] * colourScale[i];
        instance.boxSize[i] = zone[i];
    }
    // The instance starts with the first value of each pair; both values go into the TimedEffect
    // below.
    instance.speedScale = power[0];
    instance.intensity = intensity[0];
    instance.sizeScale = size[0];
    particles.addInstance(instance);

    TimedEffect effect;
    effect.id = id;
    effect.node = map.findNode(node);
    effect.power[0] = power[0], effect.power[1] = power[1];
    effect.intensity[0] = intensity[0], effect.intensity[1] = intensity[1];
    effect.size[0] = size[0], effect.size[1] = size[1];
    effect.durationMs = durationMs;
    effect.remainingMs = durationMs;
    effect.endless = endless;
    effect.countsAlways = countsAlways;
    timedEffects.push_back(effect);
    return id;
}

int Level::spawnParticleEffect(const std::string& system, const Tolm::Matrix34& transform, const float power[2],
                               const float intensity[2], const float size[2], const float colourScale[3],
                               const std::string& node, const float zone[3]) {
    // A system without an entry in the duration table keeps 0 ms and is still spawned as a timed
    // effect, not an endless one. The first matching entry wins.
    int durationMs = 0;
    for (const ParticleDuration& d : particleDurations())
        if (d.name == system) {
            durationMs = d.durationMs;
            break;
        }
    return addTimedEffect(system, transform, durationMs, false, true, zone, power, intensity, size, colourScale, node);
}

int Level::spawnParticleEffectEx(const std::string& system, const Tolm::Matrix34& transform, int durationMs,
                                 const float zone[3], const float power[2], const float intensity[2],
                                 const float size[2], const float colourScale[3], const std::string& node) {
    // A duration of -1 makes the effect endless, and the -1 is also stored as its duration and
    // remaining time. Unlike spawnParticleEffect, this passes countsAlways as false.
    return addTimedEffect(system, transform, durationMs, durationMs == -1, false, zone, power, intensity, size,
                          colourScale, node);
}

ParticleEmitterInstance* Level::findEmitterInstance(int id) { return particles.findInstance(id); }
bool Level::stopEmitterInstance(int id) { return particles.stopInstance(id); }

void Level::startMuzzleFlash(int player, int timeMs) {
    if (player < 0 || player >= kPlayers) return;
    MuzzleFlash& flash = muzzleFlash[player];
    // Clamped to 0 to 65535, so -5 becomes 0 and 70000 becomes 65535. At 0 muzzleFlashVariant
    // reports no flash.
    flash.timeMs = timeMs < 0 ? 0 : (timeMs > 65535 ? 65535 : timeMs);
    flash.variant = combat ? combat->pickMuzzleVariant(player, flash.previousVariant) : 0;
    // Remembered so that the next pick can avoid repeating this variant.
    flash.previousVariant = flash.variant;
}

int Level::muzzleFlashVariant(int player) const {
    if (player < 0 || player >= kPlayers) return -1;
    return muzzleFlash[player].timeMs > 0 ? muzzleFlash[player].variant : -1;
}

// Sets the highlight to a full 500 ms instead of adding to what is left. An index out of range
// changes nothing, but is still returned as it came.
int Level::flashHealth(int player) {
    if (player >= 0 && player < kPlayers) healthHighlightMs[player] = 500;
    return player;
}

int Level::flashAmmo(int player) {
    if (player >= 0 && player < kPlayers) ammoHighlightMs[player] = 500;
    return player;
}

int Level::flashGrenades(int player) {
    if (player >= 0 && player < kPlayers) grenadeHighlightMs[player] = 500;
    return player;
}

void Level::bonusPopupRect(float t, int player, float out[4]) {
    // Cleared first, so a player out of range gets an empty rectangle instead of whatever the
    // caller's array held.
    for (int i = 0; i < 4; ++i) out[i] = 0.0f;
    if (player < 0 || player >= kPlayers) return;
    float from[4], to[4];
    // Layout names count players from 1, so player 0 reads HELPER_BonusP1 and HELPER_BonusEndP1.
    hud->helperRect(u"HELPER_BonusP" + Tolm::WString(1, static_cast<char16_t>(u'1' + player)), from);
    hud->helperRect(u"HELPER_BonusEndP" + Tolm::WString(1, static_cast<char16_t>(u'1' + player)), to);
    // Below 1 the pop-up rests at its start; from 1 to 2 it moves linearly to its end. At t = 1.25
    // each value is a quarter of the end plus three quarters of the start. Nothing clamps t above
    // 2, where the result runs past the end rectangle.
    for (int i = 0; i < 4; ++i) out[i] = t < 1.0f ? from[i] : to[i] * (t - 1.0f) + from[i] * (2.0f - t);
}

bool Level::pathButtonDown(int direction, int player) const {
    if (direction < 0 || direction > 4) return false;
    // Directions 0 to 4 are added to the first gesture button, so the five button codes must stay
    // consecutive and in the order of the directions.
    return PlayerControls::instance()->isDown(player, kButtonGestureLeft + direction);
}

void Level::splashDamage(const Tolm::Vec3& position, float radius, int player, float damage, bool counts) {
    if (combat) combat->splashDamage(position, radius, player, camera, *this, damage, counts);
}

void Level::alert(const Tolm::Vec3& position, float radius, const std::string& event, float parameter) {
    const Tolm::Vec3 eye{camera.m[0][3], camera.m[1][3], camera.m[2][3]};
    // The hit camera reacts within twice the alert's radius: with a radius of 5 it starts when the
    // eye is closer than 10. This does not depend on combat being present.
    if (2.0f * radius > (position - eye).length()) startHitCamera();
    if (combat) combat->alert(position, *this, radius, event, parameter);
}

}  // namespace Level
