#pragma once
// A binary box tree over a collider's triangles that answers ray queries exactly as testing
// every triangle would: the nearest hit, and of equal distances the triangle of the lowest
// rank. The owner gives each triangle its rank (its place in the order its own walk meets
// triangles), so the answer does not depend on how this tree groups them.
//
// Kept beside the collider's split tree because that tree leaves every triangle that straddles
// a split at the inner node (hundreds at the root of a large mesh), and a ray reaching the node
// must test them all; this tree splits by count at the median, walks the nearer child first and
// gives up a box only when its entry lies beyond the best hit, with box tests widened so that
// rounding never cuts off a triangle the plain test hits.
#include <cstdint>
#include <vector>

#include "scene/collision/Collider.h"

namespace Tolm::Collider {

class RayIndex {
public:
    struct Triangle {
        Vec3 a, b, c;
        int32_t triangle = 0;
        int32_t rank = 0;
    };

    // Replaces the tree with one over the given triangles.
    void build(std::vector<Triangle> triangles);
    void clear();

    // The nearest hit with 0 <= t < ray.maxDistance (one-sided, as intersectRayTriangle).
    // No allocation.
    bool nearest(const Ray& ray, float& t, int32_t& triangle) const;

private:
    struct Node {
        Vec3 min, max;
        // A leaf: the first of `count` triangles. An inner node: its second child (the first
        // follows it directly), count 0.
        int32_t first = 0;
        int32_t count = 0;
    };
    struct Packed {
        Vec3 a, e1, e2;
        int32_t triangle;
        int32_t rank;
    };

    int32_t buildNode(std::vector<Triangle>& triangles, int32_t first, int32_t count);

    std::vector<Node> nodes_;
    std::vector<Packed> triangles_;
};

}  // namespace Tolm::Collider
