#pragma once
// A four-way box tree over a collider's triangles that answers ray queries exactly as testing
// every triangle would: the nearest hit, and of equal distances the triangle of the lowest
// rank. The owner gives each triangle its rank (its place in the order its own walk meets
// triangles), so the answer does not depend on how this tree groups them.
//
// Kept beside the collider's split tree because that tree leaves every triangle that straddles
// a split at the inner node (hundreds at the root of a large mesh), and a ray reaching the node
// must test them all. This tree splits by count at the median, tests a node's four child boxes
// and a leaf's four triangles at once (the triangle arithmetic is the scalar test's, operation
// for operation, so distances agree bit for bit), walks the nearer children first and gives up
// a box only when its entry lies beyond the best hit, with box tests widened so that rounding
// never cuts off a triangle the plain test hits.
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
    // A child: a leaf block of `count` triangles (1 to 4), an inner node (count 0), or an
    // unused slot (count -1).
    struct Link {
        int32_t first = 0;
        int32_t count = -1;
    };
    struct Box {
        Vec3 min, max;
    };
    // The four children's boxes, one axis bound per row, as the four-wide test reads them.
    struct alignas(16) Node {
        float bounds[6][4];  // min x, max x, min y, max y, min z, max z
        int32_t first[4];
        int32_t count[4];
    };
    // Up to four triangles, one component per row; unused lanes are all zero and never hit.
    struct alignas(16) Block {
        float a[3][4];
        float e1[3][4];
        float e2[3][4];
        int32_t triangle[4];
        int32_t rank[4];
    };

    Link buildNode(std::vector<Triangle>& triangles, int32_t first, int32_t count, Box& box);

    Box rootBox_;
    Link root_;
    std::vector<Node> nodes_;
    std::vector<Block> blocks_;
};

}  // namespace Tolm::Collider
