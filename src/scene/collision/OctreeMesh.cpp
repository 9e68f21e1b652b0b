/*
 * Builds a split tree over a mesh's triangles and answers sphere and ray queries. The build
 * permutes one list of triangle numbers until each node's triangles form a run, then numbers them
 * in walk order for the ray index. Sphere queries walk the tree with one shared search record,
 * while ray queries go to the index alone. append leaves tree and index as they were, so build has
 * to follow the last append before any query.
 */
#include "scene/collision/OctreeMesh.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

namespace Tolm::Collider {

namespace {

constexpr int32_t kLeafTriangles = 10;
// Sphere-box tests are widened by this share, so rounding never prunes a node holding a point
// the plain test accepts.
constexpr float kWiden = 1e-5f;

// Clamping gives the box's nearest point, so a point inside yields 0. On an axis where the box
// spans 0 to 2, a coordinate of 5 clamps to 2 and adds 9.
float boxDistanceSquared(const MeshNode& node, const Vec3& p) {
    float sum = 0.0f;
    for (int axis = 0; axis < 3; ++axis) {
        const float nearest = std::clamp(p[axis], node.min[axis], node.max[axis]);
        sum += (p[axis] - nearest) * (p[axis] - nearest);
    }
    return sum;
}

}  // namespace

template <typename T>
struct OctreeMesh_<T>::SphereSearch {
    Sphere sphere;
    // A squared distance: a contact 1000 units or more from the centre is not taken, however large
    // the sphere.
    float best = 1000000.0f;
    int32_t triangle = -1;
    Vec3 point;
};

template <typename T>
void OctreeMesh_<T>::append(std::span<const Vec3> newVertices, std::span<const int32_t> newIndices) {
    this->appendTriangles(newVertices, newIndices);
}

template <typename T>
void OctreeMesh_<T>::build() {
    root_ = MeshNode{};
    triangleList_.resize(this->indices.size() / 3);
    std::iota(triangleList_.begin(), triangleList_.end(), 0);
    buildNode(root_, 0, static_cast<int32_t>(triangleList_.size()));

    std::vector<RayIndex::Triangle> ranked;
    ranked.reserve(triangleList_.size());
    rankTriangles(root_, ranked);
    rayIndex_.build(std::move(ranked));

    if (!this->vertices.empty())
        this->boundingSphere =
            Sphere::fromPointsChecked(this->vertices.data(), static_cast<int>(this->vertices.size()));
}

// Reorders the run first .. first + count - 1 in place and recurses on parts of it. A child
// permutes its own part alone, so the runs already given to its parent and sibling stay valid.
template <typename T>
void OctreeMesh_<T>::buildNode(MeshNode& node, int32_t first, int32_t count) {
    node.first = first;
    node.count = 0;
    if (count <= 0) return;
    int32_t* run = triangleList_.data() + first;
    const auto corner = [this](int32_t triangle, int k) -> const Vec3& {
        return this->vertices[this->indices[3 * triangle + k]];
    };

    node.min = node.max = corner(run[0], 0);
    for (int32_t i = 0; i < count; ++i) {
        for (int k = 0; k < 3; ++k) {
            const Vec3& p = corner(run[i], k);
            for (int axis = 0; axis < 3; ++axis) {
                if (p[axis] < node.min[axis]) node.min[axis] = p[axis];
                if (p[axis] > node.max[axis]) node.max[axis] = p[axis];
            }
        }
    }
    const auto makeLeaf = [&] {
        node.axis = 0;
        node.split = 0.0f;
        node.count = count;
    };
    if (count <= kLeafTriangles) {
        makeLeaf();
        return;
    }

    const Vec3 extent = node.max - node.min;
    // The comparisons are strict, so ties fall to the later axis: a cube is split along z.
    const int axis = extent.x > extent.y && extent.x > extent.z ? 0 : (extent.y > extent.z ? 1 : 2);
    const float split = (node.min[axis] + node.max[axis]) / 2.0f;
    const auto anyCorner = [&](int32_t triangle, auto test) {
        return test(corner(triangle, 0)[axis]) || test(corner(triangle, 1)[axis]) || test(corner(triangle, 2)[axis]);
    };
    // Each partition swaps a matching triangle with the last unexamined one and looks at the
    // same position again.
    const auto partition = [&](int32_t begin, auto sendBack) {
        int32_t end = count;
        for (int32_t i = begin; i < end;) {
            if (anyCorner(run[i], sendBack))
                std::swap(run[i], run[--end]);
            else
                ++i;
        }
        return end;
    };
    // The first pass leaves the triangles wholly below the split in front, the second puts those
    // wholly at or above it next, and the straddling ones end up last. With 12 triangles, 5 below,
    // 4 above and 3 across, leftEnd is 5 and rightEnd 9, and the node keeps the 3 from first + 9
    // on. If all straddle, both child counts are 0 and the node keeps the run without children.
    const int32_t leftEnd = partition(0, [split](float v) { return v >= split; });
    const int32_t rightEnd = partition(leftEnd, [split](float v) { return v < split; });
    const int32_t leftCount = leftEnd;
    const int32_t rightCount = rightEnd - leftEnd;
    if (leftCount == count || rightCount == count) {
        makeLeaf();
        return;
    }

    node.axis = static_cast<uint8_t>(axis);
    node.split = split;
    node.first = first + rightEnd;
    node.count = count - rightEnd;
    if (leftCount > 0) {
        node.left = std::make_unique<MeshNode>();
        buildNode(*node.left, first, leftCount);
    }
    if (rightCount > 0) {
        node.right = std::make_unique<MeshNode>();
        buildNode(*node.right, first + leftEnd, rightCount);
    }
}

template <typename T>
void OctreeMesh_<T>::rankTriangles(const MeshNode& node, std::vector<RayIndex::Triangle>& out) const {
    for (int32_t i = node.first; i < node.first + node.count; ++i) {
        RayIndex::Triangle triangle;
        triangle.triangle = triangleList_[i];
        // The output size before the push is the rank, so ranks run from 0 without gaps in walk
        // order.
        triangle.rank = static_cast<int32_t>(out.size());
        this->getTriangle(triangle.triangle, triangle.a, triangle.b, triangle.c);
        out.push_back(triangle);
    }
    if (node.left) rankTriangles(*node.left, out);
    if (node.right) rankTriangles(*node.right, out);
}

template <typename T>
bool OctreeMesh_<T>::raycast(const Ray& ray, Hit& hit) const {
    float t;
    int32_t triangle;
    if (!rayIndex_.nearest(ray, t, triangle)) return false;
    Vec3 a, b, c;
    this->getTriangle(triangle, a, b, c);
    // The index yields just a distance and a triangle number, so the corners are fetched again to
    // fill in the hit.
    fillRayHit(ray, t, a, b, c, triangle, hit);
    return true;
}

template <typename T>
bool OctreeMesh_<T>::sphereContact(const Sphere& sphere, Hit& hit) const {
    SphereSearch search;
    search.sphere = sphere;
    // A true result means at least one triangle was accepted, so search.triangle is a valid number
    // below.
    if (!sphereNode(root_, search, sphere.radius * sphere.radius)) return false;
    Vec3 a, b, c;
    this->getTriangle(search.triangle, a, b, c);
    fillContact(sphere.centre, search.point, std::sqrt(search.best), a, b, c, search.triangle, hit);
    return true;
}

// The best squared distance is shared by the whole walk, so a hit in one subtree shrinks the
// reach of every node after it; candidates are those of the brute-force query, so both shapes
// accept exactly the same points.
template <typename T>
bool OctreeMesh_<T>::sphereNode(const MeshNode& node, SphereSearch& search, float radiusSquared) const {
    // Taken afresh at each node, since best may have shrunk in a subtree walked before.
    const float reach = std::min(search.best, radiusSquared);
    // Negating the <= makes a NaN distance, as from a NaN sphere centre, skip the node.
    if (!(boxDistanceSquared(node, search.sphere.centre) <= reach * (1.0f + kWiden))) return false;
    bool improved = false;
    for (int32_t i = node.first; i < node.first + node.count; ++i) {
        const int32_t triangle = triangleList_[i];
        Vec3 a, b, c, p;
        this->getTriangle(triangle, a, b, c);
        if (!sphereTriangle(a, b, c, search.sphere, p)) continue;
        const float d2 = (p - search.sphere.centre).lengthSquared();
        // Strictly less, so of two equally near triangles the one met first stays: the node's own
        // run, then left, then right.
        if (d2 < search.best) {
            search.best = d2;
            search.triangle = triangle;
            search.point = p;
            improved = true;
        }
    }
    // The recursive call stands in the condition and does not depend on improved; writing improved
    // || sphereNode(...) would skip the subtree after the first find and could miss a nearer
    // triangle.
    if (node.left && sphereNode(*node.left, search, radiusSquared)) improved = true;
    if (node.right && sphereNode(*node.right, search, radiusSquared)) improved = true;
    return improved;
}

// The template bodies are in this source file, so the index widths used elsewhere have to be
// instantiated here.
template class OctreeMesh_<unsigned short>;
template class OctreeMesh_<int>;

}  // namespace Tolm::Collider
