#pragma once
// One collider placed in the world octree.
#include <cstdint>

#include "engine/math/Aabb.h"
#include "engine/math/Matrix34.h"
#include "scene/collision/Collider.h"

namespace Tolm {

class OctreeNode;

class OctreeEntry {
public:
    // Takes one reference on the geometry; nothing is filed until the first update.
    OctreeEntry(OctreeNode* root, Collider::Geometry* geometry);
    OctreeEntry(const OctreeEntry&) = delete;
    OctreeEntry& operator=(const OctreeEntry&) = delete;

    // After the transform was set: files the entry the first time, re-files it later.
    void update();
    // Takes the entry out of the tree (with pruning) and drops the geometry reference. Called
    // once, before the entry is deleted.
    void remove();
    // The box around the collider's bounding sphere placed by the transform; a bound that is not
    // a number (a collider with a vertex that is not) is infinite instead, so rays always test it.
    Aabb worldBox() const;

    enum State : int32_t { NeverFiled = 0, TransformChanged = 1, InverseCurrent = 2 };

    OctreeNode* node = nullptr;
    int32_t index = -1;
    int32_t state = NeverFiled;
    OctreeNode* root = nullptr;
    Collider::Geometry* geometry = nullptr;
    Matrix34 transform{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Matrix34 inverse;
    // Length of the transform's first column: a ray query's step between world and local
    // distances (any length would do, the geometry's ray tests being linear in it).
    float scale = 0.0f;
    // How far the placed bounding sphere reaches (stretchBound of the transform), under unequal
    // scales and shear too.
    float reach = 0.0f;
    // The owner's record for the collider, handed back with every hit.
    void* userData = nullptr;
    // False when the inverse could not be computed (a zero scale among others); such an entry
    // is skipped by queries rather than dividing by its scale.
    bool invertible = false;
};

}  // namespace Tolm
