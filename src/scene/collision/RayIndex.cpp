/*
 * Finds the nearest triangle along a ray with a four-way box tree, handling four boxes or four
 * triangles per SSE step. The build halves runs of triangles recursively and stores small runs as
 * blocks, whose links have a count above 0; a link with count 0 leads to an inner node. A query
 * follows the nearest reached child and stacks the others, dropping those that fall behind the
 * best hit. Equal distances are settled by the rank given to each triangle, so the result does not
 * hang on the visiting order. The query keeps its working state in locals and leaves the index
 * unchanged.
 */
#include "scene/collision/RayIndex.h"

#include <immintrin.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

namespace Tolm::Collider {

namespace {

// Each triangle of a leaf takes one SSE lane of a block, so this cannot go above 4.
constexpr int32_t kLeafSize = 4;
// Box faces move out by this share of their coordinate's size, and slab distances widen by it:
// many ulps, so that neither the slab arithmetic nor the triangle test's own rounding can let a
// hit fall outside the box that holds it.
constexpr float kWiden = 4e-6f;

Vec3 centroid(const RayIndex::Triangle& t) { return (t.a + t.b + t.c) * (1.0f / 3.0f); }

// The sort key of a triangle along an axis; a triangle with a non-finite corner sorts as 0, so
// that the order stays a strict weak one.
float sortKey(const RayIndex::Triangle& t, int axis) {
    const float key = centroid(t)[axis];
    // The self-comparison fails for NaN alone; an infinite key keeps its value, as it can still be
    // ordered.
    return key == key ? key : 0.0f;
}

// Four-lane forms of the scalar helpers, with the same operation order.
struct Vec4x {
    __m128 x, y, z;
};

inline Vec4x cross4(const Vec4x& a, const Vec4x& b) {
    return {_mm_sub_ps(_mm_mul_ps(a.y, b.z), _mm_mul_ps(a.z, b.y)),
            _mm_sub_ps(_mm_mul_ps(a.z, b.x), _mm_mul_ps(a.x, b.z)),
            _mm_sub_ps(_mm_mul_ps(a.x, b.y), _mm_mul_ps(a.y, b.x))};
}

inline __m128 dot4(const Vec4x& a, const Vec4x& b) {
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(a.x, b.x), _mm_mul_ps(a.y, b.y)), _mm_mul_ps(a.z, b.z));
}

}  // namespace

void RayIndex::clear() {
    root_ = {};
    nodes_.clear();
    blocks_.clear();
}

void RayIndex::build(std::vector<Triangle> triangles) {
    clear();
    // Leaves blocks_ empty, which is how nearest knows there is nothing to test.
    if (triangles.empty()) return;
    // The reserved sizes are estimates that save reallocations, 11 nodes and 41 blocks for 80
    // triangles; both vectors can still grow beyond them.
    nodes_.reserve(triangles.size() / (2 * kLeafSize) + 1);
    blocks_.reserve(triangles.size() / 2 + 1);
    root_ = buildNode(triangles, 0, static_cast<int32_t>(triangles.size()), rootBox_);
}

// Needs a count of at least 1, since the first triangle seeds the box. It reorders triangles
// within its own run alone, so sibling runs stay intact, and it hands back the padded box for the
// parent to store.
RayIndex::Link RayIndex::buildNode(std::vector<Triangle>& triangles, int32_t first, int32_t count, Box& box) {
    Vec3 lo = triangles[first].a, hi = lo;
    for (int32_t i = first; i < first + count; ++i) {
        for (const Vec3* p : {&triangles[i].a, &triangles[i].b, &triangles[i].c}) {
            for (int axis = 0; axis < 3; ++axis) {
                // fmin and fmax return the other operand when one is NaN, so a NaN coordinate does
                // not spoil the bounds the remaining corners give.
                lo[axis] = std::fmin(lo[axis], (*p)[axis]);
                hi[axis] = std::fmax(hi[axis], (*p)[axis]);
            }
        }
    }
    for (int axis = 0; axis < 3; ++axis) {
        // The larger face sets the pad for both: faces at -100 and 50 each move out by 0.0004.
        // FLT_MIN keeps the pad above zero where both faces lie at 0.
        const float pad = kWiden * std::fmax(std::fabs(lo[axis]), std::fabs(hi[axis])) + FLT_MIN;
        lo[axis] -= pad;
        hi[axis] += pad;
    }
    box = {lo, hi};

    if (count <= kLeafSize) {
        // Zero-filled, so the unused lanes have zero edges; their determinant then cannot exceed
        // the minimum and they are never hit.
        Block block{};
        for (int lane = 0; lane < count; ++lane) {
            const Triangle& t = triangles[first + lane];
            const Vec3 e1 = t.b - t.a, e2 = t.c - t.a;
            for (int axis = 0; axis < 3; ++axis) {
                block.a[axis][lane] = t.a[axis];
                block.e1[axis][lane] = e1[axis];
                block.e2[axis][lane] = e2[axis];
            }
            block.triangle[lane] = t.triangle;
            block.rank[lane] = t.rank;
        }
        blocks_.push_back(block);
        return {static_cast<int32_t>(blocks_.size()) - 1, count};
    }

    // Halve the largest run at its centroid median until there are four runs (or no run is
    // larger than a leaf).
    struct Run {
        int32_t first, count;
    };
    // Nine triangles split into 4 and 5, then the 5 into 2 and 3; no run is above 4 any more, so
    // the node has three children and one unused lane. Twenty end as four runs of 5, each of which
    // becomes an inner node of its own.
    Run runs[4] = {{first, count}};
    int runCount = 1;
    while (runCount < 4) {
        int largest = 0;
        for (int i = 1; i < runCount; ++i)
            if (runs[i].count > runs[largest].count) largest = i;
        const Run run = runs[largest];
        if (run.count <= kLeafSize) break;
        Vec3 centreLo = centroid(triangles[run.first]), centreHi = centreLo;
        for (int32_t i = run.first; i < run.first + run.count; ++i) {
            const Vec3 c = centroid(triangles[i]);
            for (int axis = 0; axis < 3; ++axis) {
                centreLo[axis] = std::fmin(centreLo[axis], c[axis]);
                centreHi[axis] = std::fmax(centreHi[axis], c[axis]);
            }
        }
        const Vec3 extent = centreHi - centreLo;
        const int axis = extent.x >= extent.y && extent.x >= extent.z ? 0 : (extent.y >= extent.z ? 1 : 2);
        const int32_t half = run.count / 2;
        const auto begin = triangles.begin() + run.first;
        // A full sort is not needed, just the lower half in front. Splitting by count leaves both
        // halves non-empty even when all centroids coincide, so the recursion ends.
        std::nth_element(begin, begin + half, begin + run.count,
                         [axis](const Triangle& l, const Triangle& r) { return sortKey(l, axis) < sortKey(r, axis); });
        runs[largest] = {run.first, half};
        runs[runCount++] = {run.first + half, run.count - half};
    }

    // The slot is taken before the recursion so that the index is fixed, but the node is filled in
    // a local: the recursive calls append to nodes_ and may reallocate it, which would invalidate
    // a reference. It is copied in once the children are done.
    const int32_t index = static_cast<int32_t>(nodes_.size());
    nodes_.emplace_back();
    Node node{};
    for (int lane = 0; lane < 4; ++lane) {
        Link link;
        Box childBox{{FLT_MAX, FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX, -FLT_MAX}};
        if (lane < runCount) link = buildNode(triangles, runs[lane].first, runs[lane].count, childBox);
        for (int axis = 0; axis < 3; ++axis) {
            node.bounds[2 * axis][lane] = childBox.min[axis];
            node.bounds[2 * axis + 1][lane] = childBox.max[axis];
        }
        node.first[lane] = link.first;
        node.count[lane] = link.count;
    }
    nodes_[index] = node;
    return {index, 0};
}

// On a miss both outputs are left as they were. bestTriangle is written with each improvement,
// bestT once at the end.
bool RayIndex::nearest(const Ray& ray, float& bestT, int32_t& bestTriangle) const {
    if (blocks_.empty()) return false;
    const Vec3 o = ray.origin;
    const Vec3 d = ray.direction;
    // A zero (or vanishing) component would make 0 x infinity a NaN; the largest finite factor
    // keeps the slab test ordered and still rules out boxes the ray cannot reach.
    Vec3 inverse;
    for (int axis = 0; axis < 3; ++axis) {
        inverse[axis] = 1.0f / d[axis];
        if (!std::isfinite(inverse[axis])) inverse[axis] = std::copysign(FLT_MAX, d[axis]);
    }
    // The ray's length serves as the first best, and since a hit must be strictly nearer, one
    // exactly at the maximum distance is refused.
    float best = ray.maxDistance;
    int32_t bestRank = INT_MAX;
    bool found = false;

    const __m128 origin[3] = {_mm_set1_ps(o.x), _mm_set1_ps(o.y), _mm_set1_ps(o.z)};
    const __m128 invert[3] = {_mm_set1_ps(inverse.x), _mm_set1_ps(inverse.y), _mm_set1_ps(inverse.z)};
    const Vec4x direction{_mm_set1_ps(d.x), _mm_set1_ps(d.y), _mm_set1_ps(d.z)};
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 nearWiden = _mm_set1_ps(1.0f - kWiden);
    const __m128 farWiden = _mm_set1_ps(1.0f + kWiden);
    const __m128 minDeterminant = _mm_set1_ps(1e-6f);

    // Entry distances of the four child boxes, infinity where a box is missed, unused or beyond
    // the best hit.
    const auto enter = [&](const Node& node, float out[4]) {
        // Starting at 0 restricts the test to the ray's forward part: a box behind the origin has
        // a negative far distance and fails, while one that holds the origin is entered at 0.
        __m128 tNear = zero;
        __m128 tFar = _mm_set1_ps(FLT_MAX);
        for (int axis = 0; axis < 3; ++axis) {
            const __m128 t1 = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(node.bounds[2 * axis]), origin[axis]), invert[axis]);
            const __m128 t2 = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(node.bounds[2 * axis + 1]), origin[axis]), invert[axis]);
            tNear = _mm_max_ps(tNear, _mm_min_ps(t1, t2));
            tFar = _mm_min_ps(tFar, _mm_max_ps(t1, t2));
        }
        tNear = _mm_mul_ps(tNear, nearWiden);
        tFar = _mm_mul_ps(tFar, farWiden);
        // Needed for unused lanes, because their inside-out box would pass: the min and max of the
        // slab test put its faces back in order and make it look endless.
        const __m128i used = _mm_cmpgt_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(node.count)),
                                             _mm_set1_epi32(-1));
        // The limit is inclusive, so a box entered exactly at the best distance is still opened
        // and a tied triangle in it can win by rank.
        const __m128 reached = _mm_and_ps(_mm_and_ps(_mm_cmple_ps(tNear, tFar), _mm_cmple_ps(tNear, _mm_set1_ps(best))),
                                          _mm_castsi128_ps(used));
        // Picks per lane with and / andnot: reached lanes give their entry distance, the rest
        // infinity. The returned mask has bit i set for child i.
        _mm_storeu_ps(out, _mm_or_ps(_mm_and_ps(reached, tNear), _mm_andnot_ps(reached, _mm_set1_ps(INFINITY))));
        return _mm_movemask_ps(reached);
    };

    // The Möller-Trumbore test on four triangles at once. For a = (0,0,0), e1 = (1,0,0), e2 =
    // (0,1,0) and a ray from (0.25,0.25,1) along (0,0,-1), p is (1,0,0) and det 1; q is
    // (0,1,-0.25), which gives u = 0.25, v = 0.25 and t = 1.
    const auto testBlock = [&](const Block& block) {
        const Vec4x e1{_mm_load_ps(block.e1[0]), _mm_load_ps(block.e1[1]), _mm_load_ps(block.e1[2])};
        const Vec4x e2{_mm_load_ps(block.e2[0]), _mm_load_ps(block.e2[1]), _mm_load_ps(block.e2[2])};
        const Vec4x p = cross4(direction, e2);
        const __m128 det = dot4(e1, p);
        // No absolute value is taken, so triangles are hit from one side: the same triangle met
        // from below along (0,0,1) has det -1 and is refused. Nearly edge-on or tiny triangles
        // fall under the minimum too.
        __m128 accept = _mm_cmpgt_ps(det, minDeterminant);
        if (_mm_movemask_ps(accept) == 0) return;
        const Vec4x s{_mm_sub_ps(origin[0], _mm_load_ps(block.a[0])), _mm_sub_ps(origin[1], _mm_load_ps(block.a[1])),
                      _mm_sub_ps(origin[2], _mm_load_ps(block.a[2]))};
        // Lanes already refused may divide by zero here; accept is carried through each later
        // mask, so their results are not used.
        const __m128 u = _mm_div_ps(dot4(s, p), det);
        accept = _mm_and_ps(_mm_and_ps(_mm_cmpge_ps(u, zero), _mm_cmple_ps(u, one)), accept);
        if (_mm_movemask_ps(accept) == 0) return;
        const Vec4x q = cross4(s, e1);
        const __m128 v = _mm_div_ps(dot4(direction, q), det);
        accept = _mm_and_ps(_mm_and_ps(_mm_cmpge_ps(v, zero), _mm_cmple_ps(_mm_add_ps(u, v), one)), accept);
        const __m128 t = _mm_div_ps(dot4(e2, q), det);
        accept = _mm_and_ps(accept, _mm_cmpge_ps(t, zero));
        int lanes = _mm_movemask_ps(accept);
        if (lanes == 0) return;
        alignas(16) float ts[4];
        _mm_store_ps(ts, t);
        while (lanes != 0) {
            const int lane = __builtin_ctz(static_cast<unsigned>(lanes));
            // Clears the lowest set bit: from binary 1010 lane 1 is taken, then 1000 is left for
            // lane 3.
            lanes &= lanes - 1;
            // At equal distance, as on an edge shared by two triangles, the lower rank wins. The
            // found test keeps the ray's own end from counting as a tie.
            if (ts[lane] < best || (found && ts[lane] == best && block.rank[lane] < bestRank)) {
                best = ts[lane];
                bestRank = block.rank[lane];
                bestTriangle = block.triangle[lane];
                found = true;
            }
        }
    };

    struct Pending {
        Link link;
        float entry;
    };
    // Going down a level leaves at most three links behind. A child of a four-way split holds
    // about a quarter of the triangles, so even 2^31 of them give about 15 inner levels and 45
    // links.
    Pending stack[64];
    int top = 0;
    {
        // The root's box is stored in no node, so it gets a scalar version of the child test here,
        // and a ray that misses the whole mesh ends early.
        float tNear = 0.0f, tFar = FLT_MAX;
        for (int axis = 0; axis < 3; ++axis) {
            const float t1 = (rootBox_.min[axis] - o[axis]) * inverse[axis];
            const float t2 = (rootBox_.max[axis] - o[axis]) * inverse[axis];
            tNear = std::max(tNear, std::min(t1, t2));
            tFar = std::min(tFar, std::max(t1, t2));
        }
        if (!(tNear * (1.0f - kWiden) <= tFar * (1.0f + kWiden) && tNear * (1.0f - kWiden) <= best)) return false;
    }
    Link current = root_;
    for (;;) {
        if (current.count > 0) {
            testBlock(blocks_[current.first]);
        } else {
            const Node& node = nodes_[current.first];
            float entries[4];
            int lanes = enter(node, entries);
            if (lanes != 0) {
                // Push the reached children farthest first, so the nearest is taken next.
                int order[4];
                int n = 0;
                while (lanes != 0) {
                    order[n++] = __builtin_ctz(static_cast<unsigned>(lanes));
                    lanes &= lanes - 1;
                }
                for (int i = 1; i < n; ++i)
                    for (int j = i; j > 0 && entries[order[j]] > entries[order[j - 1]]; --j) std::swap(order[j], order[j - 1]);
                for (int i = 0; i < n - 1; ++i)
                    stack[top++] = {{node.first[order[i]], node.count[order[i]]}, entries[order[i]]};
                // The nearest child is followed directly and does not go through the stack. A near
                // hit found in it can then rule out the farther ones before they are opened.
                current = {node.first[order[n - 1]], node.count[order[n - 1]]};
                continue;
            }
        }
        // Boxes left on the stack may have fallen behind the best hit since they were pushed.
        for (;;) {
            if (top == 0) {
                if (found) bestT = best;
                return found;
            }
            const Pending& next = stack[--top];
            // Inclusive like the test in enter, again so that ties reach the rank comparison.
            if (next.entry <= best) {
                current = next.link;
                break;
            }
        }
    }
}

}  // namespace Tolm::Collider
