#pragma once
// The collider for larger meshes: a two-way split tree over the triangles. Each node halves the
// box of its triangles on its longest axis; triangles entirely below the split go left, those
// entirely at or above it go right, and those that straddle it stay at the node, so no triangle
// is stored twice. Sphere queries walk this tree; ray queries go through a RayIndex that gives
// the same answers faster (see RayIndex.h).
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "scene/collision/RayIndex.h"
#include "scene/collision/SimpleMesh.h"

namespace Tolm::Collider {

struct MeshNode {
    // The box of every corner of the triangles given to the node (its descendants' included).
    Vec3 min;
    Vec3 max;
    // 0 x, 1 y, 2 z; 0 in a leaf.
    uint8_t axis = 0;
    // The splitting coordinate; 0 in a leaf.
    float split = 0.0f;
    // The triangles kept at this node: positions first .. first + count - 1 of the triangle list.
    int32_t first = 0;
    int32_t count = 0;
    std::unique_ptr<MeshNode> left;
    std::unique_ptr<MeshNode> right;
};

template <typename T>
class OctreeMesh_ : public SimpleMesh_<T> {
public:
    // Empty: fill with append, then make usable with build.
    OctreeMesh_() = default;

    // Appends the vertices after the present ones and the indices plus the earlier vertex
    // count, narrowed to T (triangles naming missing vertices are dropped with a warning).
    void append(std::span<const Vec3> vertices, std::span<const int32_t> indices);
    // Builds the split tree over all triangles and recomputes the bounding sphere.
    void build();

    bool raycast(const Ray& ray, Hit& hit) const override;
    bool sphereContact(const Sphere& sphere, Hit& hit) const override;

    const MeshNode& root() const { return root_; }
    // Triangle indices, permuted by the build so that each node's kept triangles form one run.
    const std::vector<int32_t>& triangleList() const { return triangleList_; }

private:
    struct SphereSearch;

    // A node given a run of zero or more triangles keeps them all when it has at most 10, or
    // when a split would hand the whole run to one child (point-like or non-finite triangles),
    // which would otherwise recurse on the same run for ever.
    void buildNode(MeshNode& node, int32_t first, int32_t count);
    bool sphereNode(const MeshNode& node, SphereSearch& search, float bestSquared) const;
    // The order the tree walk meets triangles: a node's own run, then its left, then its right
    // subtree. Ray ties are settled by it.
    void rankTriangles(const MeshNode& node, std::vector<RayIndex::Triangle>& out) const;

    MeshNode root_;
    std::vector<int32_t> triangleList_;
    RayIndex rayIndex_;
};

extern template class OctreeMesh_<unsigned short>;
extern template class OctreeMesh_<int>;

}  // namespace Tolm::Collider
