// The combat manager's hit-scan shots: the rays of a player's shot and their resolution
// against the collision world.
#include <algorithm>
#include <cstdio>

#include "engine/math/Random.h"
#include "engine/math/Screen.h"
#include "game/combat/CollisionWorld.h"
#include "game/combat/CombatLists.h"
#include "game/combat/Mechanic.h"
#include "game/combat/weapons/WeaponDef.h"
#include "game/level/Level.h"
#include "game/shell/Fonts.h"
#include "game/shell/PlayerControls.h"
#include "game/shell/TuningIds.h"
#include "game/shell/Tweaks.h"
#include "game/state/GameState.h"

namespace {

constexpr int kAchievementRounds = 25000;
constexpr int kMuzzleFlashMs = 50;

// +1 or -1 by a fresh draw's parity, then a distance of up to s: one axis of a scattered aim.
float scatter(float s) {
    const float sign = Tolm::randomInt() % 2 == 0 ? 1.0f : -1.0f;
    return sign * Tolm::randomRange(0.0f, s);
}

// The scatter is measured on a 16:9 screen. The rail camera keeps its width of view on every
// screen shape, so a screen unit spans more of the world on a narrower screen (4:3 shows the
// 16:9 view letterboxed) and less on a wider one: scaled by the screen's shape, the pellets
// spread over the same part of the world whatever the window.
float scatterOnThisScreen(float s) { return s * Tolm::screenAspect / Tolm::kUiScale; }

Tolm::Vec3 normalised(Tolm::Vec3 v) {
    v.normalize();
    return v;
}

bool hasMaterial(int row) { return row >= 0 && row < static_cast<int>(combatLists().collisionMaterials.size()); }

// Players 1 to 3 who take part; the particles of a shot are shared between them.
int otherActivePlayers() {
    int n = 0;
    for (int p = 1; p < 4; ++p)
        if (GameState::instance()->players[p].active != 0) ++n;
    return n;
}

void hitParticles(Level::Level& level, int row, const Tolm::Matrix34& at, float power, float intensity, float size) {
    if (!hasMaterial(row)) return;
    const std::string& system = combatLists().collisionMaterials[static_cast<size_t>(row)].particleEffect;
    const float powers[2] = {power, power};
    const float intensities[2] = {intensity, intensity};
    const float sizes[2] = {size, size};
    const float colour[3] = {1.0f, 1.0f, 1.0f};
    const float zone[3] = {0.0f, 0.0f, 0.0f};
    level.spawnParticleEffect(system, at, powers, intensities, sizes, colour, "", zone);
}

}  // namespace

void Mechanic::countRound(int player) {
    if (player < 0 || player >= 4) return;
    GameState& game = *GameState::instance();
    PlayerInfo& info = game.players[player];
    ++info.mission.roundsShot;
    if (static_cast<int64_t>(info.totalRounds()) + info.mission.roundsShot >= kAchievementRounds)
        game.awardAchievement(u"Achievement bullets", player);
}

void Mechanic::playerShot(const Tolm::Matrix44& camera, int player, Level::Level& lvl, float damage, bool sixRays) {
    if (player < 0 || player >= 4) return;
    PlayerInfo& info = GameState::instance()->players[player];
    const WeaponDef* weapon = currentWeaponDef(player);
    countRound(player);
    // Never 0: that number belongs to rays outside any round.
    if (++lastRound[player] == 0) lastRound[player] = 1;
    const uint32_t round = lastRound[player];
    if (weapon != nullptr && weapon->name == "snipe") ++info.mission.sniperShots;
    PlayerControls::instance()->rumble(player);
    lvl.startMuzzleFlash(player, kMuzzleFlashMs);

    const Tolm::Vec3 start{camera.m[0][3], camera.m[1][3], camera.m[2][3]};
    const Tolm::Vec2 aim = PlayerControls::instance()->pointerPosition(player);
    Tolm::Vec2 points[6];
    const int count = sixRays ? 6 : 1;
    for (int i = 0; i < count; ++i) {
        const float s =
            scatterOnThisScreen(i == 0 ? weaponSpread(player) : Tolm::tuningFloat(Tolm::kTuningPelletScatter));
        points[i].x = aim.x + scatter(s);
        points[i].y = aim.y + scatter(s);
    }

    const SpawnTick view = cameraTick(camera, lvl);
    const bool delayed = weapon != nullptr && weapon->delayedFire;
    for (int i = 0; i < count; ++i) {
        const Tolm::Vec3 direction =
            normalised(Tolm::screenToWorldDirection(points[i].x, points[i].y, start, view.view, view.projection));
        if (delayed) {
            shotQueues[player].push(start, direction, -1.0f, 0, &lvl, true, camera, damage, round);
            continue;
        }
        float distance = -1.0f;
        int row = 0;
        Tolm::Vec3 a, b, c;
        traceShot(start, direction, distance, row, &lvl, player, true, camera, damage, a, b, c, i > 0, round);
    }
}

Tolm::Vec3 Mechanic::traceShot(const Tolm::Vec3& start, const Tolm::Vec3& direction, float& distance, int& row,
                               Level::Level* lvl, int player, bool effects, const Tolm::Matrix44& camera,
                               float damage, Tolm::Vec3& a, Tolm::Vec3& b, Tolm::Vec3& c, bool extraPellet,
                               uint32_t round) {
    distance = -1.0f;
    RayResult ray;
    ray.material = row;
    ray.corner0 = a, ray.corner1 = b, ray.corner2 = c;
    const Tolm::Vec3 point = collisionWorld().rayQuery(start, direction, ray);
    distance = ray.distance;
    if (distance <= -1.0f) return point;
    row = ray.material;
    a = ray.corner0, b = ray.corner1, c = ray.corner2;
    if (!effects || lvl == nullptr) return point;

    // The surface frame of the hit: x along the surface, y along one edge, z the normal.
    const Tolm::Vec3 u = a - b;
    const Tolm::Vec3 v = c - b;
    const Tolm::Vec3 n = Tolm::cross(v, u);
    const Tolm::Vec3 axes[3] = {normalised(Tolm::cross(n, v)), normalised(v), normalised(n)};
    Tolm::Matrix34 frame;
    for (int col = 0; col < 3; ++col) {
        frame.m[0][col] = axes[col].x;
        frame.m[1][col] = axes[col].y;
        frame.m[2][col] = axes[col].z;
    }
    frame.m[0][3] = point.x, frame.m[1][3] = point.y, frame.m[2][3] = point.z;

    // Geometry without a material has no sound, particles or decal.
    if (!extraPellet && hasMaterial(row)) playHitSound(row, point);

    const WeaponDef* weapon = currentWeaponDef(player);
    const float shared = static_cast<float>(1 + otherActivePlayers());
    const float size = weapon != nullptr ? weapon->hitParticleSize : 0.0f;
    const float power = weapon != nullptr ? weapon->hitParticlePower : 0.0f;
    const float intensity = weapon != nullptr ? weapon->hitParticleIntens / shared : 0.0f;
    const float decalSize = weapon != nullptr ? weapon->decalsSize : 1.0f;

    const CollisionZone* zone = ray.owner.zone;
    const int kind = zone != nullptr ? zone->hitKind : -1;
    if (kind < 0 || kind > 2) std::printf("\n\n\n ### COS SIE OSTRO Z...EPSULO ###\n\n\n\n");
    if (kind == kHitStatic || kind == kHitMoving) {
        const Tolm::Matrix34 at(1, 0, 0, point.x, 0, 1, 0, point.y, 0, 0, 1, point.z);
        hitParticles(*lvl, row, at, power, intensity, size);
        if (kind == kHitStatic && hasMaterial(row)) placeDecal(frame, decalSize, row, a, b, c);
    } else if (kind == kHitEnemy && distance <= lvl->distances.aiDistance) {
        if (player >= 0 && player < 4) playerTimers[player] = Tolm::tuningInt(Tolm::kTuningHitConfirmMs);
        // The particles face back along the shot.
        Tolm::Vec3 back = direction * -1.0f;
        Tolm::Vec3 p, q;
        Tolm::perpendicularBasis(back, p, q);
        const Tolm::Matrix34 facing(p.x, q.x, back.x, point.x, p.y, q.y, back.y, point.y, p.z, q.z, back.z, point.z);
        hitParticles(*lvl, zone->material == kNoMaterial ? -1 : zone->material, facing, power, intensity, size);
        for (SpawnPoint& s : spawnPoints) {
            if (s.collider == nullptr || s.collider != ray.owner.enemyCollider) continue;
            bool headShot = false;
            const bool ownRound = round != 0 && player >= 0 && player < 4;
            const bool counts = !ownRound || lastRoundHit[player] != round;
            s.takeHit(camera, player, zone->name, zone->colliderNameId, *lvl, damage, headShot, counts);
            const EnemyType* type = s.type();
            if (ownRound && counts && type != nullptr && type->countsBody) lastRoundHit[player] = round;
            if (headShot) lvl->awardBonus("HEAD", player, {});
            break;
        }
    }
    return point;
}

Level::CombatRayHit Mechanic::traceShot(const Tolm::Vec3& origin, const Tolm::Vec3& direction) {
    float distance = -1.0f;
    int row = 0;
    Tolm::Vec3 a, b, c;
    traceShot(origin, direction, distance, row, level, 0, false, cameraMatrix, 0.0f, a, b, c, false);
    // A hit on geometry without a material is still a hit.
    return {distance < 0.0f ? -1 : std::max(row, 0), distance};
}

void Mechanic::resolveDelayedShot(int player, DelayedShot& shot) {
    Tolm::Vec3 a, b, c;
    traceShot(shot.start, shot.direction, shot.distance, shot.row, shot.level, player, shot.effects, shot.camera,
              shot.damage, a, b, c, false, shot.round);
}

void Mechanic::clearShotQueues() {
    for (ShotQueue& queue : shotQueues) queue.clear();
}

const WeaponDef* Mechanic::currentWeaponDef(int player) const { return playerWeapons.currentWeaponDef(player); }

bool Mechanic::mainWeaponNodeMatrix(const std::string& node, Tolm::Matrix34& out) const {
    return playerWeapons.mainWeaponNodeMatrix(node, out);
}
