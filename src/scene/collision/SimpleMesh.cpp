/*
 * Stores an indexed triangle list and answers ray and sphere queries by scanning all of it.
 * Triangles enter through appendTriangles, which admits only those whose three corners exist, so
 * the queries can fetch corners through getTriangle without checking them again. Each query keeps
 * its best candidate so far and replaces it only for a strictly smaller distance.
 */
#include "scene/collision/SimpleMesh.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Log.h"

namespace Tolm::Collider {

template <typename T>
SimpleMesh_<T>::SimpleMesh_(std::span<const Vec3> newVertices, std::span<const int32_t> newIndices) {
    appendTriangles(newVertices, newIndices);
    if (!vertices.empty()) boundingSphere = Sphere::fromPointsChecked(vertices.data(), static_cast<int>(vertices.size()));
}

// Leaves boundingSphere as it was: the constructor computes it after this call, from the complete
// vertex list.
template <typename T>
void SimpleMesh_<T>::appendTriangles(std::span<const Vec3> newVertices, std::span<const int32_t> newIndices) {
    const int64_t offset = static_cast<int64_t>(vertices.size());
    vertices.insert(vertices.end(), newVertices.begin(), newVertices.end());
    // Taken after the insert so that the new vertices count. For unsigned short the second bound
    // is 65536, as index 65535 can still be stored.
    const int64_t limit = std::min<int64_t>(static_cast<int64_t>(vertices.size()),
                                            static_cast<int64_t>(std::numeric_limits<T>::max()) + 1);
    int dropped = 0;
    indices.reserve(indices.size() + newIndices.size());
    for (size_t first = 0; first + 3 <= newIndices.size(); first += 3) {
        int64_t corner[3];
        bool present = true;
        for (int k = 0; k < 3; ++k) {
            corner[k] = newIndices[first + k] + offset;
            // The raw index is tested as well as the sum: with an offset of 10, a raw -1 would
            // become 9 and pass as an earlier vertex.
            present = present && newIndices[first + k] >= 0 && corner[k] < limit;
        }
        // A dropped triangle leaves no gap, so the numbers of the triangles after it move down by
        // one.
        if (!present) {
            ++dropped;
            continue;
        }
        for (int64_t index : corner) indices.push_back(static_cast<T>(index));
    }
    if (dropped > 0)
        logWarning(engineLog, "Collider: %d triangles name vertices that are missing and were dropped\n", dropped);
}

template <typename T>
void SimpleMesh_<T>::getTriangle(int i, Vec3& a, Vec3& b, Vec3& c) const {
    a = vertices[indices[3 * i]];
    b = vertices[indices[3 * i + 1]];
    c = vertices[indices[3 * i + 2]];
}

template <typename T>
bool SimpleMesh_<T>::raycast(const Ray& ray, Hit& hit) const {
    float best = ray.maxDistance;
    bool found = false;
    const int count = triangleCount();
    for (int i = 0; i < count; ++i) {
        Vec3 a, b, c;
        getTriangle(i, a, b, c);
        float t;
        if (intersectRayTriangle(ray.origin, ray.direction, a, b, c, false, t) && t >= 0.0f && t < best) {
            fillRayHit(ray, t, a, b, c, i, hit);
            best = t;
            found = true;
        }
    }
    return found;
}

template <typename T>
bool SimpleMesh_<T>::sphereContact(const Sphere& sphere, Hit& hit) const {
    float best = 1000000.0f;
    int winner = -1;
    Vec3 winnerPoint;
    const int count = triangleCount();
    for (int i = 0; i < count; ++i) {
        Vec3 a, b, c, p;
        getTriangle(i, a, b, c);
        if (!sphereTriangle(a, b, c, sphere, p)) continue;
        const float d2 = (p - sphere.centre).lengthSquared();
        if (d2 < best) {
            best = d2;
            winner = i;
            winnerPoint = p;
        }
    }
    // Without a contact, hit is left untouched.
    if (winner < 0) return false;
    Vec3 a, b, c;
    getTriangle(winner, a, b, c);
    fillContact(sphere.centre, winnerPoint, std::sqrt(best), a, b, c, winner, hit);
    return true;
}

template class SimpleMesh_<unsigned short>;
template class SimpleMesh_<int>;

}  // namespace Tolm::Collider
