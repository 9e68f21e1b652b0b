// The combat manager's projectiles: launch, flight with bounces off the collision world, and
// the explosion with its splash damage, sound and particles.
#include <algorithm>

#include "audio/manager/SoundManager.h"
#include "engine/math/SaturatingInt.h"
#include "engine/math/Screen.h"
#include "game/combat/Mechanic.h"
#include "game/combat/weapons/WeaponDef.h"
#include "game/level/Level.h"
#include "game/shell/PlayerControls.h"
#include "game/state/GameState.h"
#include "scene/object/Object.h"

namespace {

// The same tick in two units, to be changed together. The divisions by 100 and 10000 further down
// also assume 100 ticks per second.
constexpr int kTickMs = 10;
constexpr float kTickSeconds = 0.01f;
// Rockets of this name are shared between the players who take part.
constexpr const char* kSharedRocket = "bazooka_missile";

// Counts the active players from slot first up to slot 3. Callers add 1 before dividing by it, so
// the divisor cannot be zero. Starting at 1 counts the first player whether active or not: slots
// 0, 1 and 2 in play give 1 + 2 = 3.
int activePlayers(int first) {
    int n = 0;
    for (int p = first; p < 4; ++p)
        if (GameState::instance()->players[p].active != 0) ++n;
    return n;
}

Tolm::Matrix34 placedAt(const Tolm::Vec3& p) { return Tolm::Matrix34(1, 0, 0, p.x, 0, 1, 0, p.y, 0, 0, 1, p.z); }

// A frame whose first axis points along forward, z kept up where it can be.
Tolm::Matrix34 facing(Tolm::Vec3 forward, const Tolm::Vec3& at) {
    // forward must not be zero, since it has no direction to normalize; drawProjectiles uses
    // placedAt for that case.
    forward.normalize();
    Tolm::Vec3 side = Tolm::cross(Tolm::Vec3{0, 0, 1}, forward);
    // When forward runs along z the cross product vanishes and gives no side axis, so any
    // perpendicular pair has to do.
    if (side.normalize() < 1e-6f) {
        Tolm::Vec3 q;
        Tolm::perpendicularBasis(forward, side, q);
    }
    // Forward along x gives side y and up z, a right-handed frame. The axes go into the matrix as
    // columns, with the position as the fourth.
    const Tolm::Vec3 up = Tolm::cross(forward, side);
    return Tolm::Matrix34(forward.x, side.x, up.x, at.x, forward.y, side.y, up.y, at.y, forward.z, side.z, up.z, at.z);
}

// An exact test without tolerance: a very slow projectile still counts as moving.
bool isZero(const Tolm::Vec3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

}  // namespace

void Mechanic::spawnProjectile(int player, int type, int fuseMs) {
    if (type < 0 || type >= static_cast<int>(projectileDefs.size()) || level == nullptr) return;
    if (player < 0 || player >= 4) return;
    ProjectileDef& def = projectileDefs[static_cast<size_t>(type)];
    Level::Level& lvl = *level;
    // Comes after the checks, so a launch that is refused adds no round to the statistics.
    countRound(player);

    const Tolm::Vec3 eye{cameraMatrix.m[0][3], cameraMatrix.m[1][3], cameraMatrix.m[2][3]};
    const Tolm::Vec2 pointer = PlayerControls::instance()->pointerPosition(player);
    const SpawnTick view = cameraTick(cameraMatrix, lvl);
    Tolm::Vec3 direction = Tolm::screenToWorldDirection(pointer.x, pointer.y, eye, view.view, view.projection);
    direction.normalize();

    // The level camera's position is the fallback start, used when the weapon names no node or the
    // node has no matrix. The direction is still the pointer's ray from the eye, so a projectile
    // leaving the node flies parallel to that ray and does not converge on it.
    Tolm::Vec3 start{lvl.camera.m[0][3], lvl.camera.m[1][3], lvl.camera.m[2][3]};
    const WeaponDef* weapon = currentWeaponDef(player);
    Tolm::Matrix34 node;
    if (weapon != nullptr && !weapon->projectileNode.empty() && mainWeaponNodeMatrix(weapon->projectileNode, node))
        start = node.translation();

    Projectile p;
    p.type = type;
    // A fuse below 0 goes off on the first tick as one of 0 does; kept at 0 or above so that the
    // count down never passes the lowest int.
    p.fuse = fuseMs == -1 ? std::max(0, Tolm::saturatingInt(def.detonationTime * 1000.0f)) : fuseMs;
    // The definition's speed is per second and the velocity per tick: a speed of 2000 moves 20
    // units each tick.
    p.velocity = direction * (def.speed / 100.0f);
    p.position = start;
    p.player = player;
    if (!def.trailType.empty()) {
        // The trail's intensity is split among the players: 0.9 with three of them gives 0.3 for
        // each trail.
        const float shared = static_cast<float>(1 + activePlayers(1));
        const float power[2] = {def.trailPower, def.trailPower};
        const float intensity[2] = {def.trailIntens / shared, def.trailIntens / shared};
        const float size[2] = {def.trailSize, def.trailSize};
        const float colour[3] = {1.0f, 1.0f, 1.0f};
        const float zone[3] = {0.0f, 0.0f, 0.0f};
        p.trail = lvl.spawnParticleEffectEx(def.trailType, placedAt(p.position), -1, zone, power, intensity, size,
                                            colour, "");
        // The node is looked up at launch and kept in the shared definition, so later projectiles
        // of the type reuse it. While it is still -1, drawProjectiles leaves the trail where it
        // was spawned.
        if (def.nodeIndex == -1 && def.model != nullptr && !def.node.empty())
            def.nodeIndex = def.model->findNode(def.node.c_str());
    }
    projectiles.push_back(p);
    if (def.launchSound != nullptr)
        SoundManager::instance()->play(def.launchSound, kSoundEffect, def.launchVolume, false, 1.0f);
}

// The leading :: is needed: without it the name would find this one-argument member instead of the
// free function.
int Mechanic::projectileIndex(const std::string& name) const { return ::projectileIndex(projectileDefs, name); }

void Mechanic::updateProjectile() {
    // The index moves on only when a projectile survives its tick; after an erase the next one
    // already stands at i.
    for (size_t i = 0; i < projectiles.size();) {
        Projectile& p = projectiles[i];
        // Guards the lookup below. A projectile without a definition disappears without an
        // explosion.
        if (p.type < 0 || p.type >= static_cast<int>(projectileDefs.size())) {
            projectiles.erase(projectiles.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        const ProjectileDef& def = projectileDefs[static_cast<size_t>(p.type)];
        // Gravity is per second squared, so it is divided by 100 twice: 981 becomes 0.0981 per
        // tick.
        const float g = def.gravity / 10000.0f;
        if (isZero(Tolm::cross(p.previousVelocity, p.velocity))) p.turned = false;
        // Taken before this tick's bounce and gravity, and used by drawProjectiles for the heading
        // when the velocity is zero.
        if (!p.turned) p.previousVelocity = p.velocity;
        // The explosion needs a value below zero, so a fuse of 20 goes 10, 0, -10 and ends on the
        // third tick.
        p.fuse -= kTickMs;

        bool crawled = false;
        if (!isZero(p.velocity)) {
            Tolm::Vec3 along = p.velocity;
            along.normalize();
            float distance = -1.0f;
            int row = 0;
            Tolm::Vec3 a, b, c;
            traceShot(p.position, along, distance, row, level, p.player, false, cameraMatrix, 0.0f, a, b, c, false);
            // Only a hit within this tick's travel counts, compared in squares to save a root. A
            // velocity of (3, 4, 0) has 25: a surface at distance 4 (16) is struck, one at 6 (36)
            // is left for a later tick. The -1 for no hit is ruled out first, as its square would
            // pass.
            if (distance >= 0.0f && p.velocity.lengthSquared() >= distance * distance) {
                Tolm::Vec3 n = Tolm::cross(c - b, a - b);
                n.normalize();
                // Mirrors the velocity at the triangle's plane, then scales it. With (2, 0, -4),
                // normal (0, 0, 1) and bounce 0.5, adding 8 along z gives (2, 0, 4), halved to (1,
                // 0, 2). The normal enters twice, so the triangle's winding does not matter.
                p.velocity = (p.velocity + n * (2.0f * Tolm::dot(p.velocity * -1.0f, n))) * def.bounce;
                // Tested only after a bounce, so a projectile that is slow at the top of its arc
                // does not go off there.
                crawled = def.lowSpeedDetonation && p.velocity.lengthSquared() < kLowSpeedSquared;
            }
        }
        if (p.fuse < 0 || crawled) {
            // p refers into the vector and is not valid for this projectile after the erase, so
            // the explosion works on a copy.
            const Projectile done = p;
            projectiles.erase(projectiles.begin() + static_cast<std::ptrdiff_t>(i));
            explodeProjectile(done);
            continue;
        }
        // Moves with the velocity from before this tick's gravity. After a bounce the reflected
        // velocity starts from the old position, not from the point of contact.
        p.position += p.velocity;
        p.velocity.z -= g;
        ++i;
    }
}

// The type is used as an index unchecked, so callers must pass a projectile whose definition
// exists, as updateProjectile does.
void Mechanic::explodeProjectile(const Projectile& p) {
    const ProjectileDef& def = projectileDefs[static_cast<size_t>(p.type)];
    if (level == nullptr) return;
    Level::Level& lvl = *level;
    float damage = def.damage;
    // A shared rocket of damage 300 with slots 0, 1 and 2 in play deals 100, so three players
    // firing together deal the damage of one.
    if (def.name == kSharedRocket) damage /= static_cast<float>(1 + activePlayers(1));
    lvl.splashDamage(p.position, def.range, p.player, damage, true);

    SoundManager& sounds = *SoundManager::instance();
    const SoundHandle handle = sounds.play3D(def.explosionSound, kSoundEffect, def.explosionVolume, false,
                                             def.explosionPriority, def.explosionSourceSize, 0.0f);
    // The position is set on the voice after the sound has started. A handle of 0 or a null voice
    // means there is nothing to place.
    if (Tolm::SoundInstance* voice = handle != 0 ? sounds.instance(handle) : nullptr) voice->worldPosition = p.position;

    const float shared = static_cast<float>(1 + activePlayers(0));
    const float power[2] = {def.particlePower, def.particlePower};
    const float intensity[2] = {def.particleIntens / shared, def.particleIntens / shared};
    const float size[2] = {def.particleSize, def.particleSize};
    const float colour[3] = {1.0f, 1.0f, 1.0f};
    const float zone[3] = {0.0f, 0.0f, 0.0f};
    lvl.spawnParticleEffect(def.particleType, placedAt(p.position), power, intensity, size, colour, "", zone);
    if (p.trail != -1) lvl.stopEmitterInstance(p.trail);
}

void Mechanic::drawProjectiles() {
    for (Projectile& p : projectiles) {
        if (p.type < 0 || p.type >= static_cast<int>(projectileDefs.size())) continue;
        const ProjectileDef& def = projectileDefs[static_cast<size_t>(p.type)];
        if (def.model == nullptr) continue;
        if (def.model->isReady()) p.frame += def.model->fps() * kTickSeconds;
        const Tolm::Vec3 forward = p.turned || isZero(p.velocity) ? p.previousVelocity : p.velocity;
        // Without any heading the model is drawn unrotated, because facing cannot build a frame
        // from a zero vector.
        const Tolm::Matrix34 world = isZero(forward) ? placedAt(p.position) : facing(forward, p.position);
        def.model->draw(&world, p.frame, nullptr, 1.0f, 1, 1, 1, 1, nullptr, 0);
        if (def.nodeIndex < 0 || p.trail == -1 || level == nullptr) continue;
        // The emitter is looked up by id on each draw and may be gone. The node's transform is
        // applied first and the model's world matrix second, which keeps the trail on the moving
        // node.
        if (ParticleEmitterInstance* trail = level->findEmitterInstance(p.trail))
            trail->transform = world * def.model->getNodeTransform(def.nodeIndex, p.frame);
    }
}

void Mechanic::clearProjectiles() {
    // The trail ids are held by the projectiles, so the emitters must be stopped before the list
    // is emptied.
    for (const Projectile& p : projectiles)
        if (p.trail != -1 && level != nullptr) level->stopEmitterInstance(p.trail);
    projectiles.clear();
}
