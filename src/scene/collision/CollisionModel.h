#pragma once
// The colliders of one model node. Built once; the model owns its colliders and deletes them
// with itself, and its owner deletes it once no instance uses it.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "scene/collision/Collider.h"
#include "scene/collision/CollisionSource.h"

namespace Tolm {

class OctreeNode;

class CollisionModel {
public:
    struct Item {
        int32_t node = 0;
        std::unique_ptr<Collider::Geometry> geometry;
    };

    // Builds the collider of one node; the octree is not used in building.
    CollisionModel(OctreeNode* root, const CollisionSource* object, int node);
    CollisionModel(const CollisionModel&) = delete;
    CollisionModel& operator=(const CollisionModel&) = delete;

    // Adds the collider of a node's triangles (see buildCollider); a node without vertices or
    // without indices adds nothing.
    void addNode(const CollisionSource* object, int node);

    // Instances using the model; only recorded.
    int32_t referenceCount = 0;
    const CollisionSource* object = nullptr;
    std::vector<Item> colliders;
};

// The collider for a node's vertices and indices; null when either is empty. Triangles naming a
// missing vertex are dropped with a warning, then degenerate ones (each replaced by the last
// triangle, so the order changes); with none left the result is a brute-force collider without
// triangles. Under 50 indices left give a brute-force collider, more a split tree; 16-bit
// indices are used only for at most 65,536 indices that all fit in 16 bits.
std::unique_ptr<Collider::Geometry> buildCollider(std::span<const Vec3> vertices, std::vector<int32_t> indices);

}  // namespace Tolm
