// Where the spawn point meets its animation controller: walking or standing animation each
// tick, what the model's events do in the level, and the pose of the model's nodes.
#include <cmath>

#include "game/combat/CombatLists.h"
#include "game/combat/EnemyType.h"
#include "game/combat/Mechanic.h"
#include "game/combat/SpawnPoint.h"
#include "game/level/Level.h"
#include "scene/object/Object.h"

namespace {

// The model events of one spawn point acting on its level.
class SpawnEventHost final : public AnimEventHost {
public:
    // Holds plain references and owns nothing. It is built on the stack for one call, so the
    // controller must not keep it after that call returns.
    SpawnEventHost(SpawnPoint& spawn, Level::Level& level) : spawn_(spawn), level_(level) {}

    void splashDamage(const Tolm::Vec3& position, float radius, int player, float damage, bool counts) override {
        level_.splashDamage(position, radius, player, damage, counts);
    }
    void alert(const Tolm::Vec3& position, float radius, const std::string& event, float parameter) override {
        level_.alert(position, radius, event, parameter);
    }
    int spawnParticleEffect(const std::string& system, const Tolm::Matrix34& transform, const float power[2],
                            const float intensity[2], const float size[2], const float colourScale[3],
                            const std::string& node, const float zone[3]) override {
        return level_.spawnParticleEffect(system, transform, power, intensity, size, colourScale, node, zone);
    }
    int spawnParticleEffectEx(const std::string& system, const Tolm::Matrix34& transform, int durationMs,
                              const float zone[3], const float power[2], const float intensity[2], const float size[2],
                              const float colourScale[3], const std::string& node) override {
        return level_.spawnParticleEffectEx(system, transform, durationMs, zone, power, intensity, size, colourScale,
                                            node);
    }
    // Answers false when the level no longer has an emitter of this id, which tells the caller
    // that its id is stale. The pointer is looked up anew for each move and not stored.
    bool moveEmitter(int id, const Tolm::Matrix34& transform) override {
        ParticleEmitterInstance* emitter = level_.findEmitterInstance(id);
        if (emitter == nullptr) return false;
        emitter->transform = transform;
        return true;
    }
    void stopEmitter(int id) override { level_.stopEmitterInstance(id); }
    void awardBonus(const std::string& name, int player) override { level_.awardBonus(name, player, {}); }
    void countRedBarrel() override { ++level_.destroyedCount; }
    // The cast keeps the bits: 20 stays 20, while -1 arrives as 65535. The spawn point's forceHit
    // may still refuse the hit.
    void forceHit(int16_t value) override { spawn_.forceHit(level_, static_cast<uint16_t>(value), true, true); }

private:
    SpawnPoint& spawn_;
    Level::Level& level_;
};

// Both ways out return a reference that outlives the call, hence the static empty list. A type
// without a valid event index simply plays its clips with no events.
const std::vector<std::vector<EventFrame>>& modelEvents(const EnemyType& type) {
    static const std::vector<std::vector<EventFrame>> none;
    ModelEventRegistry& registry = combatLists().modelEvents;
    if (type.modelEventIndex < 0 || type.modelEventIndex >= static_cast<int32_t>(registry.size())) return none;
    return registry.clipEvents(type.modelEventIndex);
}

}  // namespace

// Needs a live spawn point, as type() is dereferenced unchecked. Mode 1 walks the path, mode 2
// plays the clip on at the pace of the last walking tick, and any other mode plays it at its own
// rate. While walking, the sign of moveFpm decides whether the clip runs by itself or is tied to
// the distance covered.
void SpawnPoint::move(Level::Level& level, const Tolm::Matrix34& world) {
    Level::ZqMap& map = level.map;
    const EnemyType& t = *type();
    SpawnEventHost host(*this, level);
    if (moveMode == 1) {
        walkedBefore = walked;
        Tolm::Matrix34 m;
        // The translation is taken out at once because m is filled again after the step.
        const Tolm::Vec3 before = map.nodeMatrix(m, node, pathPos).translation();
        // A node that never moves has no path to walk.
        if (pathStart >= 0.0f) {
            if (moveFpm <= 0.0f) advanceByMapFrames(map);
            else advanceByDistance(map);
            // Stops the walk exactly at the path's end and sets the walked distance to match, so
            // an overshoot of the last step is not carried on.
            if (pathPos > pathEnd) {
                pathPos = pathEnd;
                walked = pathLength;
            }
        }
        // The straight distance between the node's positions before and after the step. If it is
        // 0.05 and moveFpm is 20, the clip advances by one frame; a node that stood still holds
        // the clip, so the feet do not slide.
        const float moved = (map.nodeMatrix(m, node, pathPos).translation() - before).length();
        // A rate of NaN or an infinity, or one whose frames pass the float range, would move the
        // clip's time to NaN or an infinity: the clip then stands as on a walk without distance.
        const float frames = moved * moveFpm;
        walkFrames = moveFpm <= 0.0f || !std::isfinite(frames) ? 0.0f : frames;
        if (moveFpm <= 0.0f) anim.advance(world, modelEvents(t), host);
        else anim.advanceBy(walkFrames, world, modelEvents(t), host);
    } else if (moveMode == 2 && walkFrames > 0.0f) {
        // The path position is left alone here; only the clip goes on. If the last walk gave no
        // frames, the branch below plays the clip at its own rate instead.
        anim.advanceBy(walkFrames, world, modelEvents(t), host);
    } else {
        // Standing forgets the walking pace, so a later mode 2 without a walk in between does not
        // pick up an old one.
        if (moveMode == 0) walkFrames = 0.0f;
        anim.advance(world, modelEvents(t), host);
    }
}

void SpawnPoint::stopLastingEffects() {
    // The level's emitters are only reached through the manager's level: a spawn point that has
    // never ticked in one has attached nothing.
    if (manager == nullptr || manager->level == nullptr) return;
    // The host needs a level, and reset has none to pass, so it comes from the manager.
    SpawnEventHost host(*this, *manager->level);
    anim.stopLasting(host);
}

float SpawnPoint::animationTime() const { return anim.current().time; }

// An inactive spawn point draws nothing. The eye is the fourth column of the camera's matrix, its
// position in the world.
void SpawnPoint::draw(Level::Level& level, const Tolm::Matrix34& world, int lod) const {
    const EnemyType* t = type();
    if (t == nullptr) return;
    const Tolm::Vec3 eye{level.camera.m[0][3], level.camera.m[1][3], level.camera.m[2][3]};
    // Enemies share the far plane of the destructibles, so a change to that distance reaches them
    // too.
    anim.draw(world, t->partNodes, lod, eye, level.distances.destructibleFarPlane);
}

// The type answers the node's matrix in model space for the controller's current pose; multiplying
// by world on the left places it in the level.
Tolm::Matrix34 SpawnPoint::typeNodeWorld(const Tolm::Matrix34& world, TypeNode which) const {
    EnemyType* t = type();
    if (t == nullptr) return world;
    const AnimSnapshot s = anim.snapshot();
    switch (which) {
    case TypeNode::Hit: return world * t->hitNodeMatrix(s);
    case TypeNode::Warning: return world * t->warningNodeMatrix(s);
    case TypeNode::Bar: return world * t->barNodeMatrix(s);
    case TypeNode::Points: return world * t->pointsNodeMatrix(s);
    }
    // The switch has no default, so a compiler can warn when a new node kind is left out of it.
    return world;
}

// Without a type or a loaded model the answer is the spawn point's own origin, so callers get a
// position in either case.
Tolm::Vec3 SpawnPoint::nodeWorldPosition(Level::ZqMap& map, int modelNode) const {
    const EnemyType* t = type();
    const Tolm::Matrix34 world = worldMatrix(map);
    if (t == nullptr || t->model == nullptr) return world.translation();
    const AnimSnapshot s = anim.snapshot();
    // Blends the node's pose in the current clip with its pose in the previous one, so the
    // position does not jump while clips change. Weights of 0.75 and 0.25 mix three parts of the
    // current pose with one of the previous. The sum is not normalised here, so it relies on the
    // snapshot's weights adding up to 1.
    const Tolm::Matrix34 pose = Tolm::add(t->model->getNodeTransform(modelNode, s.currentTime).scaled(s.currentWeight),
                                          t->model->getNodeTransform(modelNode, s.previousTime).scaled(s.previousWeight));
    return (world * pose).translation();
}
