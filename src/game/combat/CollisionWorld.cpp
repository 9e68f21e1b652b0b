/*
 * Holds the colliders of level nodes, LOD placements and enemies in one octree and answers rays
 * against them. A NodeCollider writes the material byte into a node's geometry ids, and its
 * instances carry a CollisionOwner as user data; rayQuery reads both back from the entry it hits.
 * Enemy zones are registered per type first, then each enemy gets its own instances of them, moved
 * by updateEnemyCollider. Instances point to models and owners kept beside them, so the order of
 * destruction matters.
 */
#include "game/combat/CollisionWorld.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/combat/CollisionMaterial.h"

namespace {

const Tolm::Vec3 kRootMin{-1000.0f, -1000.0f, -100.0f};
const Tolm::Vec3 kRootMax{1000.0f, 1000.0f, 100.0f};
constexpr float kMaxRayDistance = 1000000.0f;

// Anything outside 0 to 254 becomes kNoMaterial: -1 and 300 both give 255, where a bare cast would
// turn 300 into 44.
uint8_t materialByte(int material) {
    return material >= 0 && material < static_cast<int>(kNoMaterial) ? static_cast<uint8_t>(material) : kNoMaterial;
}

// The collider of one model node with every geometry id set to the material.
struct NodeCollider {
    NodeCollider(Tolm::OctreeNode* root, Tolm::Object* object, int node, uint8_t material)
        : source(std::make_unique<Tolm::ObjectCollisionSource>(*object)),
          model(std::make_unique<Tolm::CollisionModel>(root, source.get(), node)) {
        for (auto& item : model->colliders) item.geometry->id = material;
    }
    // Declared before model, so it is ready for the model's constructor and is destroyed after the
    // model.
    std::unique_ptr<Tolm::ObjectCollisionSource> source;
    std::unique_ptr<Tolm::CollisionModel> model;
};

// The entries keep the bare owner pointer, so the owner must stay at its address while the
// instance lives.
std::unique_ptr<Tolm::CollisionInstance> placeInstance(Tolm::OctreeNode* root, Tolm::CollisionModel* model,
                                                       CollisionOwner* owner, const Tolm::Matrix34& world) {
    auto instance = std::make_unique<Tolm::CollisionInstance>(root, model);
    for (auto& item : instance->entries) item.entry->userData = owner;
    instance->world = world;
    instance->time = 0.0f;
    instance->update();
    return instance;
}

}  // namespace

// Members are destroyed in reverse order, so the instance goes before the collider it was built
// from and before the zone and owner its entries lead to.
struct CollisionWorld::LevelGroup {
    CollisionOwner owner;
    CollisionZone zone;
    std::unique_ptr<NodeCollider> collider;
    std::unique_ptr<Tolm::CollisionInstance> instance;
};

struct CollisionWorld::LodGroup {
    CollisionOwner owner;
    CollisionZone zone;
    std::unique_ptr<NodeCollider> collider;
    std::vector<std::unique_ptr<Tolm::CollisionInstance>> instances;
};

// zones[i] and zoneModels[i] belong to the same node and must grow together. The colliders come
// last so that their instances are destroyed before the models and zones they use.
struct CollisionWorld::ZoneGroup {
    std::vector<std::unique_ptr<CollisionZone>> zones;
    std::vector<std::unique_ptr<NodeCollider>> zoneModels;
    std::vector<std::unique_ptr<EnemyCollider>> colliders;
};

// Emptied slots stay in both lists, so index i still pairs an instance with its owner. The zone
// itself stays, as the type's other enemies share it.
void EnemyCollider::removeZone(const std::string& name) {
    for (size_t i = 0; i < owners.size(); ++i) {
        if (!owners[i] || owners[i]->zone->name != name) continue;
        instances[i].reset();
        owners[i].reset();
    }
}

CollisionWorld::CollisionWorld() : root_(std::make_unique<Tolm::OctreeNode>(kRootMin, kRootMax)) {}

CollisionWorld::~CollisionWorld() {
    // Entries must leave the tree before it goes.
    zoneGroups_.clear();
    lodGroups_.clear();
    levelGroups_.clear();
}

// The instance starts at time 0, and animate later changes only its time. colliderNameId is kept
// in 16 bits, so it must lie between 0 and 65535.
void CollisionWorld::addLevelGroup(Tolm::Object* model, int node, int colliderNameId, int material, bool moving) {
    if (model == nullptr) return;
    auto group = std::make_unique<LevelGroup>();
    group->collider = std::make_unique<NodeCollider>(root_.get(), model, node, materialByte(material));
    group->zone = {node, model, static_cast<uint16_t>(colliderNameId), materialByte(material),
                   static_cast<uint8_t>(moving ? kHitMoving : kHitStatic), 1.0f, {}};
    group->owner = {nullptr, &group->zone};
    group->instance = placeInstance(root_.get(), group->collider->model.get(), &group->owner, Tolm::Matrix34());
    levelGroups_.push_back(std::move(group));
}

// The first placement fixes the group's name index and material: if it came with material 3 and a
// later one of the same model and node passes 7, hits on both report 3.
void CollisionWorld::addLodCollider(Tolm::Object* lodModel, int node, const Tolm::Matrix34& placement,
                                    int colliderNameId, int material) {
    if (lodModel == nullptr) return;
    LodGroup* group = nullptr;
    for (auto& existing : lodGroups_)
        if (existing->zone.model == lodModel && existing->zone.node == node) group = existing.get();
    if (group == nullptr) {
        auto made = std::make_unique<LodGroup>();
        made->collider = std::make_unique<NodeCollider>(root_.get(), lodModel, node, materialByte(material));
        made->zone = {node, lodModel, static_cast<uint16_t>(colliderNameId), materialByte(material), kHitStatic, 1.0f,
                      {}};
        made->owner = {nullptr, &made->zone};
        group = made.get();
        lodGroups_.push_back(std::move(made));
    }
    group->instances.push_back(placeInstance(root_.get(), group->collider->model.get(), &group->owner, placement));
}

// An existing zone for the node is returned unchanged, whatever material or name is passed now.
// The pointer stays valid until the world is cleared. Register a type's zones before its first
// addEnemyCollider, because colliders already made get no instance for a later zone.
CollisionZone* CollisionWorld::addHitZone(int typeIndex, Tolm::Object* model, int node, int colliderNameId,
                                          int material, const std::string& name) {
    if (typeIndex < 0 || model == nullptr) return nullptr;
    while (zoneGroups_.size() <= static_cast<size_t>(typeIndex)) zoneGroups_.push_back(std::make_unique<ZoneGroup>());
    ZoneGroup& group = *zoneGroups_[static_cast<size_t>(typeIndex)];
    for (auto& zone : group.zones)
        if (zone->node == node) return zone.get();
    auto zone = std::make_unique<CollisionZone>(CollisionZone{node, model, static_cast<uint16_t>(colliderNameId),
                                                              materialByte(material), kHitEnemy, 1.0f, name});
    group.zoneModels.push_back(std::make_unique<NodeCollider>(root_.get(), model, node, materialByte(material)));
    group.zones.push_back(std::move(zone));
    return group.zones.back().get();
}

// Live enemies of the type are affected at once, as their owners point to this shared zone. An
// unknown type or node changes nothing.
void CollisionWorld::setZoneMultiplier(int typeIndex, int node, float value) {
    if (typeIndex < 0 || static_cast<size_t>(typeIndex) >= zoneGroups_.size()) return;
    for (auto& zone : zoneGroups_[static_cast<size_t>(typeIndex)]->zones)
        if (zone->node == node) zone->damageMultiplier = value;
}

// The instances are not placed yet. The collider's frame starts at -1, so the first
// updateEnemyCollider with a frame of 0 or more sees a change and places them.
EnemyCollider* CollisionWorld::addEnemyCollider(int typeIndex) {
    if (typeIndex < 0) return nullptr;
    while (zoneGroups_.size() <= static_cast<size_t>(typeIndex)) zoneGroups_.push_back(std::make_unique<ZoneGroup>());
    ZoneGroup& group = *zoneGroups_[static_cast<size_t>(typeIndex)];
    auto collider = std::make_unique<EnemyCollider>();
    for (size_t i = 0; i < group.zones.size(); ++i) {
        auto owner = std::make_unique<CollisionOwner>(CollisionOwner{collider.get(), group.zones[i].get()});
        auto instance = std::make_unique<Tolm::CollisionInstance>(root_.get(), group.zoneModels[i]->model.get());
        for (auto& item : instance->entries) item.entry->userData = owner.get();
        collider->owners.push_back(std::move(owner));
        collider->instances.push_back(std::move(instance));
    }
    group.colliders.push_back(std::move(collider));
    return group.colliders.back().get();
}

// The collider is destroyed, so the caller's pointer is dead after a true result. Order is not
// kept: removing A from A, B, C leaves C, B.
bool CollisionWorld::removeEnemyCollider(int typeIndex, EnemyCollider* collider) {
    if (typeIndex < 0 || static_cast<size_t>(typeIndex) >= zoneGroups_.size()) return false;
    auto& colliders = zoneGroups_[static_cast<size_t>(typeIndex)]->colliders;
    const auto found = std::find_if(colliders.begin(), colliders.end(),
                                    [collider](const auto& held) { return held.get() == collider; });
    if (found == colliders.end()) return false;
    std::swap(*found, colliders.back());
    colliders.pop_back();
    return true;
}

void CollisionWorld::updateEnemyCollider(int, const Tolm::Matrix34& world, float frame, EnemyCollider* collider) {
    if (collider == nullptr || (world == collider->world && frame == collider->frame)) return;
    collider->world = world;
    collider->frame = frame;
    ++collider->moves;
    for (auto& instance : collider->instances) {
        if (!instance) continue;
        instance->world = world;
        instance->time = frame;
        instance->update();
    }
}

void CollisionWorld::animate(float time) {
    for (auto& group : levelGroups_) {
        Tolm::Object* model = group->zone.model;
        float frame = 0.0f;
        // The animation runs once and holds its end: at 30 fps with 45 frames, 1 second gives 30
        // and 2 seconds give 45, not 60. A model that is not ready stays at frame 0.
        if (model != nullptr && model->isReady()) frame = std::min(model->fps() * time, model->frameCount());
        if (frame == group->instance->time) continue;
        group->instance->time = frame;
        group->instance->update();
    }
}

Tolm::Vec3 CollisionWorld::rayQuery(const Tolm::Vec3& origin, const Tolm::Vec3& direction, RayResult& result) {
    result.distance = -1.0f;
    // NaN input counts as a miss: distance is already -1, and octreeQueries_ stays as it was.
    for (float value : {origin.x, origin.y, origin.z, direction.x, direction.y, direction.z})
        if (std::isnan(value)) return {};
    ++octreeQueries_;
    Tolm::Collider::Hit hit;
    if (!root_->raycast(origin, direction, kMaxRayDistance, &hit) || hit.entry == nullptr) return {};
    const Tolm::OctreeEntry& entry = *hit.entry;
    result.distance = hit.distance;
    // Turns the byte back into the signed form the add methods take: 255 gives -1, 254 stays 254.
    result.material = entry.geometry->id == kNoMaterial ? -1 : entry.geometry->id;
    Tolm::Vec3 a, b, c;
    entry.geometry->getTriangle(hit.triangle, a, b, c);
    result.corner0 = entry.transform.transformPoint(a);
    result.corner1 = entry.transform.transformPoint(b);
    result.corner2 = entry.transform.transformPoint(c);
    // Relies on each entry carrying an owner, as placeInstance and addEnemyCollider set it. Only
    // two pointers are copied, so the enemy pointer holds until that collider is removed and the
    // zone pointer until the world is cleared.
    result.owner = *static_cast<const CollisionOwner*>(entry.userData);
    return hit.point;
}

void CollisionWorld::clear() {
    for (size_t type = 0; type < zoneGroups_.size(); ++type) {
        auto& colliders = zoneGroups_[type]->colliders;
        while (!colliders.empty()) removeEnemyCollider(static_cast<int>(type), colliders.front().get());
    }
    lodGroups_.clear();
    levelGroups_.clear();
    zoneGroups_.clear();
    // Replaced only after the groups are gone, since their instances were built on the old tree. A
    // reference taken earlier from root() is dead from here on.
    root_ = std::make_unique<Tolm::OctreeNode>(kRootMin, kRootMax);
    const long released = 0;
    std::printf("\ntyle zajmowaly kolizje: %ld, a tyle zwrocono pamieci po kolizjach: %ld",
                (levelBytes_ + lodBytes_ + zoneBytes_) / 1024, released / 1024);
}

const std::vector<std::unique_ptr<EnemyCollider>>& CollisionWorld::colliders(int typeIndex) const {
    static const std::vector<std::unique_ptr<EnemyCollider>> none;
    if (typeIndex < 0 || static_cast<size_t>(typeIndex) >= zoneGroups_.size()) return none;
    return zoneGroups_[static_cast<size_t>(typeIndex)]->colliders;
}

CollisionWorld& collisionWorld() {
    static CollisionWorld world;
    return world;
}
