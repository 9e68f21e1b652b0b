// The weapon's update, its poses in the player's view and its drawing.
#include <cmath>
#include <string>

#include "engine/math/Matrix34.h"
#include "engine/math/Screen.h"
#include "frame/EngineCamera.h"
#include "game/combat/weapons/Weapon.h"
#include "game/combat/weapons/WeaponDef.h"
#include "game/combat/weapons/WeaponParts.h"
#include "game/level/Level.h"
#include "game/shell/Fonts.h"
#include "game/shell/PlayerControls.h"
#include "scene/object/Object.h"

namespace {

constexpr float kPi = 3.141592653589793f;
constexpr float kBobHeight = 0.005f;
constexpr float kKickDepth = 0.025f;
constexpr float kFootstepAt = 0.5f;

// The bob of the previous tick, as the main player's weapon saw it.
float& previousBob() {
    static float s = 0.0f;
    return s;
}

Tolm::Matrix34 translation(float x, float y, float z) {
    Tolm::Matrix34 m;
    m.setTranslation({x, y, z});
    return m;
}

// A weapon's cursor bound is measured on a 16:9 screen, as its scatter is. The rail camera keeps
// its width of view on every screen shape, so a screen unit spans more of the world on a
// narrower screen (4:3 shows the 16:9 view letterboxed) and less on a wider one: scaled by the
// screen's shape, the bound holds the aim on the same part of the world whatever the window.
// The kept edge stays kept: the picture's edge.
float boundOnThisScreen(float edge) {
    return edge == kKeepCursorEdge ? edge : edge * Tolm::screenAspect / Tolm::kUiScale;
}

// a (1 - t) + b t, element by element.
Tolm::Matrix34 blend(const Tolm::Matrix34& a, const Tolm::Matrix34& b, float t) {
    return Tolm::add(a.scaled(1.0f - t), b.scaled(t));
}

}  // namespace

void StdWeaponInstance::update(bool hold, bool bob, const Tolm::Matrix44& camera, float, float) {
    if (!def->nodesBound && host != nullptr) def->bindNodes(host->weaponProjectiles());
    if (recoilSpeed == 0.0f) computeSpeeds();
    PlayerControls::instance()->setCursorBounds(boundOnThisScreen(def->cursorLeft), boundOnThisScreen(def->cursorTop),
                                                boundOnThisScreen(def->cursorRight),
                                                boundOnThisScreen(def->cursorBottom));
    coverBlend = host != nullptr ? host->weaponCoverBlend() : 0.0f;
    readButtons();
    tick(hold);
    fireLogic(hold, camera);
    updatePose(hold, bob, camera);
}

void WeaponInstance::updatePose(bool, bool bob, const Tolm::Matrix44& camera) {
    const Tolm::Vec2 aim = def->tracing ? PlayerControls::instance()->pointerPosition(player) : Tolm::Vec2{0.0f, 0.0f};
    const Tolm::Vec3 eye{camera.m[0][3], camera.m[1][3], camera.m[2][3]};
    Tolm::Vec3 d = Tolm::screenToWorldDirection(aim.x, aim.y, eye);
    d.normalize();
    const Tolm::Vec3 up{camera.m[0][2], camera.m[1][2], camera.m[2][2]};
    Tolm::Vec3 r = Tolm::cross(d, up);
    r.normalize();
    Tolm::Vec3 u = Tolm::cross(r, d);
    u.normalize();
    const Tolm::Matrix34 aimFrame(r.x, d.x, u.x, 0.0f, r.y, d.y, u.y, 0.0f, r.z, d.z, u.z, 0.0f);

    const Tolm::Matrix34 base = cameraMatrix34(camera) * def->cameraNode;
    Tolm::Matrix34 relative = Tolm::inverse(base) * aimFrame;
    relative.setTranslation({0.0f, 0.0f, 0.0f});
    barrelMatrix = base * relative;

    float s = 0.0f;
    if (bob && def->tracing) {
        s = std::sin(host != nullptr ? host->weaponWalkPhase() : 0.0f);
        if (host != nullptr && player == host->weaponMainPlayer()) {
            float& previous = previousBob();
            const float t = s >= 0.0f ? kFootstepAt : -kFootstepAt;
            if (((previous < t && s >= t) || (previous > t && s <= t)) && level != nullptr) level->playFootstep();
            previous = s;
        }
    }
    const Tolm::Matrix34 bobMatrix = translation(0.0f, 0.0f, kBobHeight * s);
    throwMatrix = base * bobMatrix * relative;
    aimMatrix = def->recoilStartFrame != def->recoilEndFrame
                    ? barrelMatrix
                    : base * relative * translation(0.0f, -kKickDepth * std::sin(kPi * cycle), 0.0f);
    const Tolm::Matrix34 hide = base * def->hideNode;
    const Tolm::Matrix34 coverPose = base * def->coverNode;
    poseMatrix = blend(blend(throwMatrix, hide, lowered), coverPose, coverBlend) * bobMatrix;
    bodyMatrix = blend(blend(aimMatrix, hide, lowered), coverPose, coverBlend) * bobMatrix;
}

void StdWeaponInstance::draw() {
    Tolm::Object* model = def->weaponModel;
    if (host == nullptr || player != host->weaponMainPlayer() || !host->isAvatarVisible() || !modelReady(model) ||
        (level != nullptr && level->deathCamActive))
        return;
    if (isThrowState(state)) {
        if (modelReady(def->throwModel))
            def->throwModel->draw(&throwMatrix, throwFrame, nullptr, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, nullptr, 0);
        return;
    }
    model->draw(&bodyMatrix, frame, partMask.c_str(), 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, nullptr, 0);
    model->draw(&poseMatrix, frame, "0000001000000", 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, nullptr, 0);
    for (const MuzzleFlash& flash : muzzleFlashes) {
        std::string mask(31, '0');
        if (flash.layer >= 0 && flash.layer < 31) mask[static_cast<size_t>(flash.layer)] = '1';
        model->draw(&aimMatrix, flash.frame, mask.c_str(), 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, nullptr, 0);
    }
}

bool StdWeaponInstance::shouldAutoReload() const {
    const PlayerInfo& info = weaponPlayerInfo(player);
    return def->name != "_pistol" && state != kWeaponShotCycle && !def->projectilesFire && clip == 0 &&
           info.reserveAmmoUsed == info.profile.ammoCapacity() && !def->sniperMag && def->logic == 0;
}

StdWeaponInstance::StdWeaponInstance(int player_, Level::Level* level_, WeaponDef* def_, WeaponHost* host_)
    : WeaponInstance(player_, level_, def_, host_) {}
