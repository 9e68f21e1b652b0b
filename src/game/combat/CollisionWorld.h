#pragma once
// The one world in which shots are traced: the level's collider nodes, the LOD objects'
// colliders and the hit zones of every live enemy, in one loose octree. The combat manager
// fills it at level start, moves the enemy colliders every tick, the level animates its
// colliders, and shot resolution asks it for the nearest hit of a ray.
//
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Matrix34.h"
#include "engine/math/Vector.h"
#include "scene/collision/CollisionInstance.h"
#include "scene/collision/CollisionModel.h"
#include "scene/collision/OctreeNode.h"
#include "scene/object/Object.h"

class EnemyCollider;

enum HitKind : uint8_t { kHitStatic = 0, kHitMoving = 1, kHitEnemy = 2 };

// What a hit reports about the thing hit.
struct CollisionZone {
    int32_t node = 0;
    Tolm::Object* model = nullptr;
    // Level and LOD colliders: the index of the node's collider name; hit zones: the index of
    // the zone's record in its enemy type's list for that zone name.
    uint16_t colliderNameId = 0;
    // Collision material index, kNoMaterial (255) for none.
    uint8_t material = 255;
    uint8_t hitKind = kHitStatic;
    float damageMultiplier = 1.0f;
    std::string name;
};

struct CollisionOwner {
    EnemyCollider* enemyCollider = nullptr;
    CollisionZone* zone = nullptr;
};

// The zone colliders of one live enemy; entries of a switched-off zone are empty.
class EnemyCollider {
public:
    // Destroys the instance and owner of every zone of that name.
    void removeZone(const std::string& name);

    Tolm::Matrix34 world;
    float frame = -1.0f;
    std::vector<std::unique_ptr<Tolm::CollisionInstance>> instances;
    std::vector<std::unique_ptr<CollisionOwner>> owners;
    // How often the collider was moved in the octree (a move happens only on a change).
    int64_t moves = 0;
};

// The result of a ray query; distance -1 when nothing was hit (the other fields are then as
// the caller left them).
struct RayResult {
    float distance = -1.0f;
    int32_t material = -1;
    Tolm::Vec3 corner0, corner1, corner2;
    CollisionOwner owner;
};

class CollisionWorld {
public:
    CollisionWorld();
    ~CollisionWorld();
    CollisionWorld(const CollisionWorld&) = delete;
    CollisionWorld& operator=(const CollisionWorld&) = delete;

    // A level collider node; moving for "mColid(" nodes (hit kind 1, else 0). material is an
    // index below 255, or -1 for none.
    void addLevelGroup(Tolm::Object* model, int node, int colliderNameId, int material, bool moving);
    // One placement of a LOD object's collider node; placements of one (model, node) share a
    // group and its zone.
    void addLodCollider(Tolm::Object* lodModel, int node, const Tolm::Matrix34& placement, int colliderNameId,
                        int material);
    // The zone of that node in the type's group, made on first use.
    CollisionZone* addHitZone(int typeIndex, Tolm::Object* model, int node, int colliderNameId, int material,
                              const std::string& name);
    void setZoneMultiplier(int typeIndex, int node, float value);
    // A collider with one instance per zone of the type (null for a type index below 0).
    EnemyCollider* addEnemyCollider(int typeIndex);
    // Removes the collider by swapping it with the type's last one; false when the type does
    // not hold it.
    bool removeEnemyCollider(int typeIndex, EnemyCollider* collider);
    // Moves the collider when the matrix or the frame differs from its own.
    void updateEnemyCollider(int typeIndex, const Tolm::Matrix34& world, float frame, EnemyCollider* collider);
    // The level colliders' animation time for a level time in seconds.
    void animate(float time);
    // The nearest hit within 1000000 of origin along direction; returns the hit point in world
    // space, (0, 0, 0) on a miss or when an input is not a number (the octree is not asked).
    Tolm::Vec3 rayQuery(const Tolm::Vec3& origin, const Tolm::Vec3& direction, RayResult& result);
    // Empties the world and prints the memory statistics line.
    void clear();

    Tolm::OctreeNode& root() { return *root_; }
    // The type's colliders, in list order (empty for an unknown type).
    const std::vector<std::unique_ptr<EnemyCollider>>& colliders(int typeIndex) const;
    int64_t octreeQueries() const { return octreeQueries_; }

private:
    struct LevelGroup;
    struct LodGroup;
    struct ZoneGroup;

    std::unique_ptr<Tolm::OctreeNode> root_;
    std::vector<std::unique_ptr<LevelGroup>> levelGroups_;
    std::vector<std::unique_ptr<LodGroup>> lodGroups_;
    std::vector<std::unique_ptr<ZoneGroup>> zoneGroups_;
    // Bytes taken by the three kinds of colliders, for the statistics line. The probe behind
    // them reads nothing on this platform, so they stay 0.
    long levelBytes_ = 0;
    long lodBytes_ = 0;
    long zoneBytes_ = 0;
    int64_t octreeQueries_ = 0;
};

// The game's world.
CollisionWorld& collisionWorld();
