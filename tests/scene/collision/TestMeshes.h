#pragma once
// Small meshes and a model source for the collision tests.
#include <cstdint>
#include <random>
#include <vector>

#include "engine/math/Matrix34.h"
#include "scene/collision/CollisionSource.h"

namespace Tolm::Testing {

struct Mesh {
    std::vector<Vec3> vertices;
    std::vector<int32_t> indices;

    int triangleCount() const { return static_cast<int>(indices.size() / 3); }
    // Adds a triangle with its own three vertices.
    void addTriangle(const Vec3& a, const Vec3& b, const Vec3& c);
};

// A size x size grid of quads on z = height(x, y), facing +z, two triangles per quad sharing
// their diagonal; neighbouring quads share edges and vertices.
Mesh heightField(int size, float cell, float noise, std::mt19937& random);
// Unconnected triangles of random size and facing inside a cube of the given half-size.
Mesh triangleSoup(int count, float halfSize, std::mt19937& random);

// Nodes of meshes, each with one or more parts and an animated transform (translation by
// time x velocity after its base transform).
class MeshSource : public CollisionSource {
public:
    struct Node {
        std::vector<Vec3> vertices;
        std::vector<std::vector<int32_t>> parts;
        Matrix34 transform;
        Vec3 velocity;
    };

    int addNode(const Mesh& mesh, const Matrix34& transform = Matrix34());

    int getNodeVertexCount(int node) const override;
    void getNodeVertices(int node, Vec3* out) const override;
    int getNodePartCount(int node) const override;
    int getPartIndexCount(int node, int part) const override;
    void getPartIndices(int node, int part, int* out) const override;
    Matrix34 getNodeTransform(int node, float time) const override;

    std::vector<Node> nodes;
};

Vec3 randomPoint(std::mt19937& random, float halfSize);

}  // namespace Tolm::Testing
