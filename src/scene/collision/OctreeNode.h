#pragma once
// The loose octree that places colliders in the world. Each node's box is 1.6 times its regular
// octant, so an entry whose box straddles an octant boundary can still be filed below it, and a
// moving entry stays put until its box leaves the loose box or its centre changes octant.
#include <cstdint>
#include <vector>

#include "engine/math/Aabb.h"
#include "scene/collision/Collider.h"

namespace Tolm {

class OctreeEntry;

class OctreeNode {
public:
    // A root over the corners lo and hi: the stored box is centre +- 1.6 (hi - lo) / 2.
    OctreeNode(const Vec3& lo, const Vec3& hi);
    // Deletes the children; the entries filed here are not deleted.
    ~OctreeNode();
    OctreeNode(const OctreeNode&) = delete;
    OctreeNode& operator=(const OctreeNode&) = delete;

    // On the root: the nearest hit with 0 <= t < maxDistance among all filed entries. The hit,
    // when given, receives the distance, the world point, the unit world normal, the entry and
    // the triangle within the entry's collider; on a miss entry null and triangle -1. Entries
    // whose transform cannot be inverted (a node scaled to zero) are never hit. Computes the
    // inverse transforms that updates left stale; allocates nothing.
    bool raycast(const Vec3& origin, const Vec3& direction, float maxDistance, Collider::Hit* hit);

    // Files the entry with its world box from this node down; this node itself is never
    // tested, so an entry outside the root's box stays at the root.
    void insert(OctreeEntry* entry, const Aabb& box);
    // Takes the entry out of this node, its node, then deletes families of eight empty leaves
    // upward; returns the last node whose children were deleted, or null.
    OctreeNode* removeEntry(OctreeEntry* entry);
    // On the root: re-files an entry whose transform changed.
    void move(OctreeEntry* entry);

    // The child a box belongs to (upper half where the box centre lies strictly beyond this
    // node's centre), or null in a leaf.
    OctreeNode* childFor(const Aabb& box) const;
    bool isLeaf() const { return children[0] == nullptr; }
    Aabb looseBox() const { return {min, max}; }

    Vec3 min;
    Vec3 max;
    std::vector<OctreeEntry*> entries;
    OctreeNode* parent = nullptr;
    // Child k covers the upper half along x for bit 0, y for bit 1, z for bit 2.
    OctreeNode* children[8] = {};

private:
    struct RayQuery;

    OctreeNode() = default;
    // A leaf with more than 8 entries becomes an inner node and hands down what fits below;
    // nodes under 0.5 in loose half-extent on every axis stay leaves.
    void split();
    void deleteChildren();
    bool fits(const Aabb& box) const;
    void raycastNode(RayQuery& query);
};

}  // namespace Tolm
