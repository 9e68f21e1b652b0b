// The combat manager's tick and its drawing.
#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/Log.h"
#include "engine/math/SaturatingInt.h"
#include "game/combat/CollisionWorld.h"
#include "game/combat/CombatLists.h"
#include "game/combat/EnemyType.h"
#include "game/combat/Mechanic.h"
#include "game/level/Level.h"
#include "game/level/map/MapSettings.h"
#include "game/state/GameState.h"

namespace {

constexpr float kPi = 3.141592653589793f;
constexpr float kTwoPi = 6.283185307179586f;

}  // namespace

// Advances combat by one tick of 10 ms. The camera and stage values are gathered first because the
// spawn points read them from the tick; the level is stored early because isStageBusy and
// resetAccuracyOutsideCover use it.
void Mechanic::update(Level::Level& lvl, const Tolm::Matrix44& camera, float frame) {
    // Cleared on each tick because updateSpawnPoints only sets these flags.
    offScreenLeft = offScreenRight = 0;
    // The last 10 ms or less go straight to 0, so a timer does not turn negative.
    for (int32_t& timer : playerTimers) timer = timer > 10 ? timer - 10 : 0;
    mainPlayer = GameState::instance()->mainPlayerIndex;
    if (enemyHoldMs > 0) enemyHoldMs -= 10;
    else enemyHoldMs = 0;
    // The clamp lets coverStep stay set after the blend has reached either end.
    coverBlend = std::clamp(coverBlend + coverStep, 0.0f, 1.0f);
    level = &lvl;

    SpawnTick tick = cameraTick(camera, lvl);
    trackCamera(tick.eye);
    decals.age();
    tick.holding = enemyHoldMs > 0;
    tick.stageFactor = stageFactor;
    tick.stageKey = stageKey;
    tick.lastStageKey = lastStageKey;
    tick.godMode = godMode != 0;
    tick.levelIdle = lvl.state == Level::RunState::Stage;
    updateSpawnPoints(tick, lvl);
    // Follows the update of the points, so the colliders take this tick's positions and animation
    // times.
    if (collidersStale) refreshSpawnColliders(lvl.map);
    recycleDead();
    cameraFrame = frame;
    cameraMatrix = camera;
    updateKillChains(lvl);
    updateProjectile();
    // Requests queued by the point updates above become enemies in this same tick, but get their
    // own first update in the next one.
    runSpawnQueue(lvl);
    playerWeapons.update(camera, lvl.cameraFov, cameraFrame);
    for (ShotQueue& queue : shotQueues) queue.update();
    shotEffects.tick();
}

// Adds the camera's path to a phase that wraps at a full turn. At 0.2 units a tick it wraps about
// every 32 ticks. A jump of 50 units adds nothing, yet the new position is stored, so the next
// tick measures from there.
void Mechanic::trackCamera(const Tolm::Vec3& eye) {
    float d = (eye - lastCameraPos).length();
    if (std::isnan(d)) d = 0.0f;
    // A cut to another camera is no walk.
    if (std::isfinite(d) && d < kPi) walkPhase += d;
    while (walkPhase > kTwoPi) walkPhase -= kTwoPi;
    lastCameraPos = eye;
}

// Live points are updated; idle points of the running stage count down to their activation. Idle
// points of other stages keep their delay unchanged.
void Mechanic::updateSpawnPoints(const SpawnTick& tick, Level::Level& lvl) {
    for (size_t i = 0; i < spawnPoints.size(); ++i) {
        SpawnPoint& s = spawnPoints[i];
        if (s.live()) {
            // An enemy standing for weeks stops counting at the int's end.
            s.liveMs = s.liveMs < std::numeric_limits<int32_t>::max() - 10 ? s.liveMs + 10
                                                                            : std::numeric_limits<int32_t>::max();
            SpawnFlags flags;
            s.update(tick, lvl, flags);
            if (flags.left) offScreenLeft = 1;
            if (flags.right) offScreenRight = 1;
        } else if (stageKey != kNoStage && s.stageKey == stageKey) {
            s.startDelayMs = Tolm::oneTickLess(s.startDelayMs);
            // A delay of exactly 0 still waits; the count has to fall below it.
            if (s.startDelayMs < 0) activate(static_cast<int>(i), lvl, -1, -1, 1.0f);
        }
    }
}

void Mechanic::refreshSpawnColliders(Level::ZqMap& map) {
    collidersStale = 0;
    for (SpawnPoint& s : spawnPoints) {
        if (!s.live() || s.collider == nullptr) continue;
        collisionWorld().updateEnemyCollider(s.typeIndex, s.worldMatrix(map), s.animationTime(), s.collider);
    }
}

// A chain lasts while its timer is at 0 or above. Once it runs out, or the player is no longer in,
// timer and count go to 0, and the count stays there until the timer is set again.
void Mechanic::updateKillChains(Level::Level& lvl) {
    GameState& game = *GameState::instance();
    for (int p = 0; p < Level::kPlayers; ++p) {
        PlayerInfo& player = game.players[p];
        if (lvl.isPlayerIn(p)) {
            player.killChainTimerMs = Tolm::oneTickLess(player.killChainTimerMs);
            if (player.killChainTimerMs >= 0) continue;
        }
        player.killChainTimerMs = 0;
        player.killChainCount = 0;
    }
}

void Mechanic::runSpawnQueue(Level::Level& lvl) {
    // An activation's _START may queue spawns of its own (SPOWN_NEW): they wait in the emptied
    // queue for the next tick, like every request made after this point of the tick.
    std::vector<SpawnRequest> requests;
    requests.swap(spawnQueue);
    if (requests.empty()) return;
    int spawned = 0;
    // Counts points by name, whether their enemy is alive or not. recycleDead resets such points
    // without removing them, so the limit is on points made, not on enemies standing.
    for (const SpawnPoint& s : spawnPoints) spawned += s.spawnName == kAutoSpawnName ? 1 : 0;
    for (const SpawnRequest& request : requests) {
        if (spawned >= kMaxScriptSpawns) {
            if (!scriptSpawnLimitLogged)
                Tolm::logWarning(Tolm::engineLog, "AI script %s: the level already holds %d spawned enemies; "
                                 "SPOWN_NEW of %s (script %s) makes no more in this run\n", request.origin.c_str(),
                                 kMaxScriptSpawns, request.typeList.c_str(), request.aiScript.c_str());
            scriptSpawnLimitLogged = true;
            // The remaining requests are dropped, since the queue was already emptied into the
            // local list.
            break;
        }
        ++spawned;
        SpawnPoint s;
        s.initFromNode(request.node, lvl.map, 1.0f, kStageNever, {request.typeList, request.aiScript, kAutoSpawnName},
                       true);
        s.pathEnd = request.endFrame;
        s.pathStart = request.startFrame;
        s.reset();
        // Set before activate, which hands it to makeController. As activate resets the point once
        // more, reset must leave placement and pathStart alone.
        s.placement = request.offset * s.localMatrix();
        spawnPoints.push_back(std::move(s));
        activate(static_cast<int>(spawnPoints.size()) - 1, lvl, -1, -1, 1.0f);
    }
}

void Mechanic::render(Level::Level& lvl) {
    const Tolm::Vec3 eye{lvl.camera.m[0][3], lvl.camera.m[1][3], lvl.camera.m[2][3]};
    playerWeapons.draw(avatarVisible == 0);
    if (shotEffects.draw() > 0) lvl.tally(Level::HudItem::ShotTrail);
    drawSpawnPoints(lvl, eye);
    drawProjectiles();
    decals.draw(combatLists().collisionMaterials);
}

int Mechanic::detailLevel(const EnemyType& type, const Tolm::Vec3& position, const Level::Level& lvl,
                          const Tolm::Vec3& eye) const {
    // The scale multiplies the squared distance: a scale of 4 has the effect of doubling the
    // distance.
    const float distance2 = (position - eye).lengthSquared() * Level::MapSettings::fromShell().lodDistanceScale();
    return type.lodLevel(distance2, lvl.distances.lodDistanceFactor);
}

void Mechanic::drawSpawnPoints(Level::Level& lvl, const Tolm::Vec3& eye) {
    for (const SpawnPoint& s : spawnPoints) {
        const EnemyType* type = s.type();
        if (type == nullptr) continue;
        const Tolm::Matrix34 world = s.worldMatrix(lvl.map);
        s.draw(lvl, world, detailLevel(*type, world.translation(), lvl, eye));
    }
}
