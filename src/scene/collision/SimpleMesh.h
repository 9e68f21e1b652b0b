#pragma once
// The brute-force collider: every triangle is tested, in index order, so of equally near
// triangles the one with the lowest index wins. T is the stored index type (unsigned short or
// int); the collision model picks 16 bits only when every index fits.
#include <cstdint>
#include <span>
#include <vector>

#include "scene/collision/Collider.h"

namespace Tolm::Collider {

template <typename T>
class SimpleMesh_ : public Geometry {
public:
    // Copies the vertices and the indices narrowed to T; the bounding sphere is computed when
    // there is at least one vertex. A triangle naming a vertex that is missing (or an index T
    // cannot hold) is dropped with a warning; a trailing partial triangle is ignored.
    SimpleMesh_(std::span<const Vec3> vertices, std::span<const int32_t> indices);

    bool raycast(const Ray& ray, Hit& hit) const override;
    bool sphereContact(const Sphere& sphere, Hit& hit) const override;
    void getTriangle(int i, Vec3& a, Vec3& b, Vec3& c) const override;
    int triangleCount() const override { return static_cast<int>(indices.size() / 3); }

    std::vector<T> indices;

protected:
    SimpleMesh_() = default;
    // Appends the vertices, and the indices offset by the earlier vertex count, with the checks
    // of the constructor.
    void appendTriangles(std::span<const Vec3> newVertices, std::span<const int32_t> newIndices);
};

extern template class SimpleMesh_<unsigned short>;
extern template class SimpleMesh_<int>;

}  // namespace Tolm::Collider
