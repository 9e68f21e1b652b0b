/*
 * Measures a model node from copies of its vertices fetched through Object. An object that is not
 * ready gives none, so both functions then take their no-vertices path. The extent is measured on
 * moved vertices, the sphere on unmoved ones.
 */
#include <algorithm>
#include <array>

#include "scene/object/Object.h"

namespace Tolm {

Vec3 nodeExtent(Object& object, int node) {
    std::vector<Vec3> vertices;
    object.appendNodeVertices(node, vertices, true);
    if (vertices.empty()) return Vec3{-20000.0f, -20000.0f, -20000.0f};
    Vec3 low = vertices[0], high = vertices[0];
    for (const Vec3& v : vertices) {
        for (int axis = 0; axis < 3; ++axis) {
            low[axis] = std::min(low[axis], v[axis]);
            high[axis] = std::max(high[axis], v[axis]);
        }
    }
    return high - low;
}

bool nodeBoundingSphere(Object& object, const char* nodeName, float time, Vec3* centre, float* radius) {
    const int node = object.findNode(nodeName);
    if (node < 0) return false;
    std::vector<Vec3> vertices;
    std::vector<std::array<std::int32_t, 3>> triangles;
    object.appendNodeGeometry(node, vertices, triangles, false);
    if (vertices.empty()) return false;
    Vec3 sum{0.0f, 0.0f, 0.0f};
    for (const Vec3& v : vertices) sum = sum + v;
    // The average of the vertices, not the middle of their box: x values 0, 0 and 6 give 2, with a
    // radius of 4. The empty check above keeps the divisor from being zero.
    const Vec3 mean = sum * (1.0f / static_cast<float>(vertices.size()));
    float largest = 0.0f;
    for (const Vec3& v : vertices) largest = std::max(largest, (v - mean).length());
    if (centre) *centre = object.getNodeTransform(node, time).transformPoint(mean);
    if (radius) *radius = largest;
    return true;
}

}  // namespace Tolm
