/*
 * Makes meshes out of a caller's random generator and serves them as the nodes of a collision
 * source. A reader first asks for a count, sizes its buffer by it and then calls the matching copy
 * method, which writes the whole list without a length check. Node and part numbers index the
 * vectors directly, so they must be in range.
 */
#include "scene/collision/TestMeshes.h"

#include <algorithm>

namespace Tolm::Testing {

void Mesh::addTriangle(const Vec3& a, const Vec3& b, const Vec3& c) {
    // Taken before the insert, so it is the index of the new a: with 6 vertices present the
    // triangle becomes 6, 7, 8.
    const auto first = static_cast<int32_t>(vertices.size());
    vertices.insert(vertices.end(), {a, b, c});
    indices.insert(indices.end(), {first, first + 1, first + 2});
}

Vec3 randomPoint(std::mt19937& random, float halfSize) {
    std::uniform_real_distribution<float> coordinate(-halfSize, halfSize);
    const float x = coordinate(random);
    const float y = coordinate(random);
    const float z = coordinate(random);
    return {x, y, z};
}

Mesh heightField(int size, float cell, float noise, std::mt19937& random) {
    std::uniform_real_distribution<float> height(-noise, noise);
    Mesh mesh;
    for (int y = 0; y <= size; ++y)
        for (int x = 0; x <= size; ++x) mesh.vertices.push_back({x * cell, y * cell, height(random)});
    // A row of size quads has size + 1 vertices: for size 10, at(3, 2) is 2 * 11 + 3 = 25.
    const auto at = [size](int x, int y) { return y * (size + 1) + x; };
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            mesh.indices.insert(mesh.indices.end(), {at(x, y), at(x + 1, y), at(x + 1, y + 1)});
            mesh.indices.insert(mesh.indices.end(), {at(x, y), at(x + 1, y + 1), at(x, y + 1)});
        }
    }
    return mesh;
}

Mesh triangleSoup(int count, float halfSize, std::mt19937& random) {
    std::uniform_real_distribution<float> size(0.05f, 0.2f);
    Mesh mesh;
    for (int i = 0; i < count; ++i) {
        const Vec3 a = randomPoint(random, halfSize);
        // The other two corners are offset from a by up to this much per axis, so they can pass
        // halfSize: with halfSize 5 the reach is 0.25 to 1, and a coordinate can come to 6.
        const float reach = size(random) * halfSize;
        mesh.addTriangle(a, a + randomPoint(random, reach), a + randomPoint(random, reach));
    }
    return mesh;
}

int MeshSource::addNode(const Mesh& mesh, const Matrix34& transform) {
    nodes.push_back({mesh.vertices, {mesh.indices}, transform, {}});
    return static_cast<int>(nodes.size()) - 1;
}

int MeshSource::getNodeVertexCount(int node) const { return static_cast<int>(nodes[node].vertices.size()); }

void MeshSource::getNodeVertices(int node, Vec3* out) const {
    std::copy(nodes[node].vertices.begin(), nodes[node].vertices.end(), out);
}

int MeshSource::getNodePartCount(int node) const { return static_cast<int>(nodes[node].parts.size()); }

int MeshSource::getPartIndexCount(int node, int part) const {
    return static_cast<int>(nodes[node].parts[part].size());
}

void MeshSource::getPartIndices(int node, int part, int* out) const {
    std::copy(nodes[node].parts[part].begin(), nodes[node].parts[part].end(), out);
}

Matrix34 MeshSource::getNodeTransform(int node, float time) const {
    Matrix34 m = nodes[node].transform;
    // Only the translation moves, unaffected by the base rotation or scale: offset (0, 0, 1) with
    // velocity (1, 0, 0) at time 3 gives (3, 0, 1).
    m.setTranslation(m.translation() + nodes[node].velocity * time);
    return m;
}

}  // namespace Tolm::Testing
