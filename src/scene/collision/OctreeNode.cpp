/*
 * Files entries by their world boxes in a tree of overlapping boxes and finds the nearest ray hit
 * among them. Insertion goes down while a child can hold the box, splitting crowded leaves on the
 * way; removal merges families of empty leaves, and a move combines the two. Each filed entry
 * records its node and its position in that node's list, so code that reorders a list must keep
 * both in step. A ray walk shares one query record whose distance limit shrinks with each hit.
 */
#include "scene/collision/OctreeNode.h"

#include <cstddef>

#include "engine/math/Ray.h"
#include "scene/collision/OctreeEntry.h"

namespace Tolm {

namespace {

// Stored boxes include this factor, so the child offset below is 0.5 / 1.6. With a regular
// half-extent of 10 the stored one is 16, and 16 x 0.3125 = 5 is the true offset. The two
// constants must change together.
constexpr float kLooseFactor = 1.6f;
// A child's centre lies half its parent's regular half-extent from the parent's centre.
constexpr float kChildOffset = 0.3125f;
constexpr std::size_t kSplitAbove = 8;
constexpr float kSmallestSplitHalfExtent = 0.5f;

}  // namespace

struct OctreeNode::RayQuery {
    Vec3 origin;
    Vec3 direction;
    // Starts as the ray's length and drops to each accepted hit, so it also culls boxes that lie
    // farther away.
    float best = 0.0f;
    OctreeEntry* winner = nullptr;
    // Distance and entry are already in world terms; the point stays in the winner's local space
    // until the walk is over.
    Collider::Hit hit;
};

OctreeNode::OctreeNode(const Vec3& lo, const Vec3& hi) {
    const Vec3 centre = (lo + hi) * 0.5f;
    // Corners at 0 and 100 give centre 50 and half-extent 80, so the stored box runs from -30 to
    // 130.
    const Vec3 half = (hi - lo) * (0.5f * kLooseFactor);
    min = centre - half;
    max = centre + half;
}

OctreeNode::~OctreeNode() { deleteChildren(); }

void OctreeNode::deleteChildren() {
    for (OctreeNode*& child : children) {
        delete child;
        child = nullptr;
    }
}

// Compares sums of the bounds, that is twice the centres, which saves halving them. A box infinite
// both ways sums to NaN, fails the comparison and counts as lower.
OctreeNode* OctreeNode::childFor(const Aabb& box) const {
    if (isLeaf()) return nullptr;
    int k = 0;
    for (int axis = 0; axis < 3; ++axis)
        if (box.min[axis] + box.max[axis] > min[axis] + max[axis]) k |= 1 << axis;
    return children[k];
}

void OctreeNode::split() {
    const Vec3 half = (max - min) * 0.5f;
    // The node then stays a leaf and keeps growing past the limit; childFor returns null for it,
    // which ends the descent in insert.
    if (half.x < kSmallestSplitHalfExtent && half.y < kSmallestSplitHalfExtent && half.z < kSmallestSplitHalfExtent)
        return;
    const Vec3 centre = (min + max) * 0.5f;
    for (int k = 0; k < 8; ++k) {
        auto* child = new OctreeNode();
        Vec3 childCentre;
        for (int axis = 0; axis < 3; ++axis)
            childCentre[axis] = centre[axis] + (k & (1 << axis) ? kChildOffset : -kChildOffset) * half[axis];
        child->min = childCentre - half * 0.5f;
        child->max = childCentre + half * 0.5f;
        child->parent = this;
        children[k] = child;
    }
    for (std::size_t i = 0; i < entries.size();) {
        OctreeEntry* entry = entries[i];
        const Aabb box = entry->worldBox();
        OctreeNode* child = childFor(box);
        if (child->looseBox().testAabb(box) == 1) {
            // The entry moved into the gap has a stale index until the loop reaches it at this
            // same position. It then either goes down, where insert sets a new index, or stays and
            // gets this one.
            entries[i] = entries.back();
            entries.pop_back();
            child->insert(entry, box);
        } else {
            entry->index = static_cast<int32_t>(i);
            ++i;
        }
    }
}

void OctreeNode::insert(OctreeEntry* entry, const Aabb& box) {
    OctreeNode* node = this;
    for (;;) {
        // Checked before the new entry is added, so a leaf can hold 9 entries and the arrival of a
        // tenth splits it.
        if (node->isLeaf() && node->entries.size() > kSplitAbove) node->split();
        OctreeNode* child = node->childFor(box);
        if (child == nullptr || child->looseBox().testAabb(box) != 1) break;
        node = child;
    }
    entry->node = node;
    entry->index = static_cast<int32_t>(node->entries.size());
    node->entries.push_back(entry);
}

// Fills the gap with the last entry, so the order of the list is not kept. Pruning may delete this
// very node, so after a non-null result the caller must not touch it or anything below the
// returned node.
OctreeNode* OctreeNode::removeEntry(OctreeEntry* entry) {
    OctreeEntry* last = entries.back();
    entries[entry->index] = last;
    last->index = entry->index;
    entries.pop_back();
    entry->node = nullptr;
    // Has to follow the swap: when the entry is itself the last one, the line that sets
    // last->index writes to it as well.
    entry->index = -1;

    OctreeNode* pruned = nullptr;
    OctreeNode* node = this;
    while (node->entries.empty() && node->isLeaf() && node->parent != nullptr) {
        OctreeNode* parent = node->parent;
        for (OctreeNode* sibling : parent->children)
            if (!sibling->isLeaf() || !sibling->entries.empty()) return pruned;
        parent->deleteChildren();
        pruned = parent;
        node = parent;
    }
    return pruned;
}

// The root accepts any box, which is what ends the upward climb in move.
bool OctreeNode::fits(const Aabb& box) const {
    return parent == nullptr || (looseBox().testAabb(box) == 1 && parent->childFor(box) == this);
}

void OctreeNode::move(OctreeEntry* entry) {
    const Aabb box = entry->worldBox();
    OctreeNode* node = entry->node;
    if (node->fits(box)) {
        OctreeNode* child = node->childFor(box);
        if (child != nullptr && child->looseBox().testAabb(box) == 1) {
            // The node has children, so removeEntry prunes nothing here and the child pointer
            // stays valid.
            node->removeEntry(entry);
            child->insert(entry, box);
        }
        return;
    }
    // Read before removeEntry, which may delete the node. Pruning can reach higher and delete this
    // parent too, and then the climb starts from the returned node instead.
    OctreeNode* parent = node->parent;
    OctreeNode* pruned = node->removeEntry(entry);
    OctreeNode* start = pruned != nullptr ? pruned : parent;
    while (!start->fits(box)) start = start->parent;
    start->insert(entry, box);
}

bool OctreeNode::raycast(const Vec3& origin, const Vec3& direction, float maxDistance, Collider::Hit* hit) {
    RayQuery query;
    query.origin = origin;
    query.direction = direction;
    query.best = maxDistance;
    raycastNode(query);
    OctreeEntry* winner = query.winner;
    if (hit != nullptr) {
        if (winner == nullptr) {
            hit->entry = nullptr;
            hit->triangle = -1;
        } else {
            *hit = query.hit;
            hit->point = winner->transform.transformPoint(query.hit.point);
            hit->normal = winner->transform.transformVector(query.hit.normal);
            hit->normal.normalize();
        }
    }
    return winner != nullptr;
}

void OctreeNode::raycastNode(RayQuery& query) {
    for (OctreeEntry* entry : entries) {
        if (rayAabb(query.origin, query.direction, entry->worldBox(), query.best) < 0.0f) continue;
        // The inverse is computed for the first ray that reaches the entry after an update, so
        // entries that move without being hit by rays cost no inversion.
        if (entry->state == OctreeEntry::TransformChanged) {
            entry->inverse = entry->transform;
            entry->invertible = entry->inverse.invert();
            entry->state = OctreeEntry::InverseCurrent;
        }
        // With a uniform scale of 2, a unit world direction becomes 0.5 under the inverse and 1
        // again after the factor. A limit of 10 becomes 5 locally, and a local hit at 3 comes back
        // as 6. The negated test also turns away a NaN scale.
        const float scale = entry->scale;
        if (!entry->invertible || !(scale > 0.0f)) continue;
        Collider::Ray local;
        local.origin = entry->inverse.transformPoint(query.origin);
        local.direction = entry->inverse.transformVector(query.direction) * scale;
        local.maxDistance = query.best / scale;
        Collider::Hit hit;
        if (!entry->geometry->raycast(local, hit)) continue;
        // The local bound best / scale is rounded, so a local hit just short of it can come back
        // to world units at best itself: beyond the ray's end, or no nearer than the hit held.
        const float distance = hit.distance * scale;
        if (!(distance < query.best)) continue;
        query.hit = hit;
        query.hit.entry = entry;
        query.hit.distance = distance;
        query.best = distance;
        query.winner = entry;
    }
    // The node's own entries come first, so a hit among them already shortens the ray for the
    // child boxes. Children are taken in index order, not by distance; the shared limit is what
    // makes the result the nearest.
    if (isLeaf()) return;
    for (OctreeNode* child : children)
        if (rayAabb(query.origin, query.direction, child->looseBox(), query.best) >= 0.0f) child->raycastNode(query);
}

}  // namespace Tolm
