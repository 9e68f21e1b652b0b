/*
 * Turns a node's vertices and part indices into one collider. addNode joins the indices of all
 * parts into one list, buildCollider filters that list, and makeCollider picks the shape. The
 * filters must run in the order they stand, since the degenerate test reads vertices through
 * indices that the first filter has checked.
 */
#include "scene/collision/CollisionModel.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "scene/collision/OctreeMesh.h"

namespace Tolm {

namespace {

// True when both edges from p0 are shorter than 0.001, or when their cross product is shorter than
// 0.0001. Two perpendicular edges of 0.005 give a cross product of 0.000025, so that triangle
// goes. A NaN corner fails the comparisons, so such a triangle is kept.
bool isDegenerate(const Vec3& p0, const Vec3& p1, const Vec3& p2) {
    const Vec3 a = p0 - p1;
    const Vec3 b = p0 - p2;
    return (a.lengthSquared() < 1e-6f && b.lengthSquared() < 1e-6f) || cross(a, b).lengthSquared() < 1e-8f;
}

template <typename T>
std::unique_ptr<Collider::Geometry> makeCollider(std::span<const Vec3> vertices, std::span<const int32_t> indices) {
    // The size is a multiple of three here, so 48 indices (16 triangles) are the most that stay
    // brute force and 51 are the fewest that get a tree.
    if (indices.size() < 50) return std::make_unique<Collider::SimpleMesh_<T>>(vertices, indices);
    auto mesh = std::make_unique<Collider::OctreeMesh_<T>>();
    mesh->append(vertices, indices);
    mesh->build();
    return mesh;
}

}  // namespace

std::unique_ptr<Collider::Geometry> buildCollider(std::span<const Vec3> vertices, std::vector<int32_t> indices) {
    if (vertices.empty() || indices.empty()) return nullptr;
    // Cuts an incomplete last triangle, 8 indices becoming 6, so the steps of three below cannot
    // read past the end.
    indices.resize(indices.size() / 3 * 3);

    const int64_t vertexCount = static_cast<int64_t>(vertices.size());
    const auto missing = [&](size_t first) {
        return std::any_of(indices.begin() + first, indices.begin() + first + 3,
                           [&](int32_t index) { return index < 0 || index >= vertexCount; });
    };
    size_t kept = 0;
    for (size_t first = 0; first < indices.size(); first += 3) {
        if (missing(first)) continue;
        std::copy_n(indices.begin() + first, 3, indices.begin() + kept);
        kept += 3;
    }
    if (kept < indices.size())
        logWarning(engineLog, "Collision model: %zu triangles name vertices that are missing and were dropped\n",
                   (indices.size() - kept) / 3);
    indices.resize(kept);

    // The last triangle is moved into the gap and has not been tested yet, so first stays where it
    // is for another look.
    for (size_t first = 0; first < indices.size();) {
        if (isDegenerate(vertices[indices[first]], vertices[indices[first + 1]], vertices[indices[first + 2]])) {
            std::copy_n(indices.end() - 3, 3, indices.begin() + first);
            indices.resize(indices.size() - 3);
        } else {
            first += 3;
        }
    }

    const int32_t largest = indices.empty() ? 0 : *std::max_element(indices.begin(), indices.end());
    if (indices.size() <= 65536 && largest <= 65535) return makeCollider<unsigned short>(vertices, indices);
    return makeCollider<int>(vertices, indices);
}

CollisionModel::CollisionModel(OctreeNode*, const CollisionSource* source, int node) : object(source) {
    addNode(source, node);
}

void CollisionModel::addNode(const CollisionSource* source, int node) {
    const int vertexCount = source->getNodeVertexCount(node);
    if (vertexCount <= 0) return;
    std::vector<Vec3> vertices(static_cast<size_t>(vertexCount));
    source->getNodeVertices(node, vertices.data());

    std::vector<int32_t> indices;
    const int parts = source->getNodePartCount(node);
    for (int part = 0; part < parts; ++part) {
        const int count = source->getPartIndexCount(node, part);
        if (count <= 0) continue;
        // Parts share the node's one vertex array, so their indices are appended without an
        // offset.
        const size_t start = indices.size();
        indices.resize(start + static_cast<size_t>(count));
        source->getPartIndices(node, part, indices.data() + start);
    }

    std::unique_ptr<Collider::Geometry> geometry = buildCollider(vertices, std::move(indices));
    if (!geometry) return;
    geometry->id = node;
    colliders.push_back({node, std::move(geometry)});
}

}  // namespace Tolm
