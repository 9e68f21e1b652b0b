#include "scene/collision/RayIndex.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

namespace Tolm::Collider {

namespace {

constexpr int32_t kLeafSize = 4;
// Box faces move out by this share of their coordinate's size, and slab distances widen by it:
// many ulps, so that neither the slab arithmetic nor the triangle test's own rounding can let a
// hit fall outside the box that holds it.
constexpr float kWiden = 4e-6f;

Vec3 centroid(const RayIndex::Triangle& t) { return (t.a + t.b + t.c) * (1.0f / 3.0f); }

}  // namespace

void RayIndex::clear() {
    nodes_.clear();
    triangles_.clear();
}

void RayIndex::build(std::vector<Triangle> triangles) {
    clear();
    if (triangles.empty()) return;
    nodes_.reserve(2 * (triangles.size() / kLeafSize + 1));
    buildNode(triangles, 0, static_cast<int32_t>(triangles.size()));
    triangles_.reserve(triangles.size());
    for (const Triangle& t : triangles) triangles_.push_back({t.a, t.b - t.a, t.c - t.a, t.triangle, t.rank});
}

int32_t RayIndex::buildNode(std::vector<Triangle>& triangles, int32_t first, int32_t count) {
    const int32_t index = static_cast<int32_t>(nodes_.size());
    nodes_.emplace_back();
    Vec3 lo = triangles[first].a, hi = lo;
    Vec3 centreLo = centroid(triangles[first]), centreHi = centreLo;
    for (int32_t i = first; i < first + count; ++i) {
        for (const Vec3* p : {&triangles[i].a, &triangles[i].b, &triangles[i].c}) {
            for (int axis = 0; axis < 3; ++axis) {
                lo[axis] = std::fmin(lo[axis], (*p)[axis]);
                hi[axis] = std::fmax(hi[axis], (*p)[axis]);
            }
        }
        const Vec3 c = centroid(triangles[i]);
        for (int axis = 0; axis < 3; ++axis) {
            centreLo[axis] = std::fmin(centreLo[axis], c[axis]);
            centreHi[axis] = std::fmax(centreHi[axis], c[axis]);
        }
    }
    for (int axis = 0; axis < 3; ++axis) {
        const float pad = kWiden * std::fmax(std::fabs(lo[axis]), std::fabs(hi[axis])) + FLT_MIN;
        lo[axis] -= pad;
        hi[axis] += pad;
    }
    nodes_[index].min = lo;
    nodes_[index].max = hi;
    if (count <= kLeafSize) {
        nodes_[index].first = first;
        nodes_[index].count = count;
        return index;
    }
    const Vec3 extent = centreHi - centreLo;
    const int axis = extent.x >= extent.y && extent.x >= extent.z ? 0 : (extent.y >= extent.z ? 1 : 2);
    const int32_t half = count / 2;
    std::nth_element(triangles.begin() + first, triangles.begin() + first + half, triangles.begin() + first + count,
                     [axis](const Triangle& l, const Triangle& r) { return centroid(l)[axis] < centroid(r)[axis]; });
    buildNode(triangles, first, half);
    const int32_t second = buildNode(triangles, first + half, count - half);
    nodes_[index].first = second;
    return index;
}

bool RayIndex::nearest(const Ray& ray, float& bestT, int32_t& bestTriangle) const {
    if (nodes_.empty()) return false;
    const Vec3 o = ray.origin;
    const Vec3 d = ray.direction;
    // A zero (or vanishing) component would make 0 x infinity a NaN; the largest finite factor
    // keeps the slab test ordered and still rules out boxes the ray cannot reach.
    Vec3 inverse;
    for (int axis = 0; axis < 3; ++axis) {
        inverse[axis] = 1.0f / d[axis];
        if (!std::isfinite(inverse[axis])) inverse[axis] = std::copysign(FLT_MAX, d[axis]);
    }
    float best = ray.maxDistance;
    int32_t bestRank = INT_MAX;
    bool found = false;

    const auto enter = [&](const Node& node) {
        float tNear = 0.0f;
        float tFar = FLT_MAX;
        for (int axis = 0; axis < 3; ++axis) {
            const float t1 = (node.min[axis] - o[axis]) * inverse[axis];
            const float t2 = (node.max[axis] - o[axis]) * inverse[axis];
            tNear = std::max(tNear, std::min(t1, t2));
            tFar = std::min(tFar, std::max(t1, t2));
        }
        tNear *= 1.0f - kWiden;
        tFar *= 1.0f + kWiden;
        return tNear <= tFar && tNear <= best ? tNear : INFINITY;
    };

    int32_t stack[64];
    int top = 0;
    int32_t current = 0;
    if (enter(nodes_[0]) == INFINITY) return false;
    for (;;) {
        const Node& node = nodes_[current];
        if (node.count > 0) {
            for (int32_t i = node.first; i < node.first + node.count; ++i) {
                const Packed& tri = triangles_[i];
                float t;
                if (!intersectRayEdges(o, d, tri.a, tri.e1, tri.e2, false, t) || !(t >= 0.0f)) continue;
                if (t < best || (found && t == best && tri.rank < bestRank)) {
                    best = t;
                    bestRank = tri.rank;
                    bestTriangle = tri.triangle;
                    found = true;
                }
            }
        } else {
            int32_t nearChild = current + 1;
            int32_t farChild = node.first;
            float nearT = enter(nodes_[nearChild]);
            float farT = enter(nodes_[farChild]);
            if (farT < nearT) {
                std::swap(nearChild, farChild);
                std::swap(nearT, farT);
            }
            if (nearT != INFINITY) {
                if (farT != INFINITY) stack[top++] = farChild;
                current = nearChild;
                continue;
            }
        }
        // Boxes left on the stack may have fallen behind the best hit since they were pushed.
        for (;;) {
            if (top == 0) {
                if (found) bestT = best;
                return found;
            }
            current = stack[--top];
            if (enter(nodes_[current]) != INFINITY) break;
        }
    }
}

}  // namespace Tolm::Collider
