#pragma once
// The probes the collision fuzz targets send, and their checks: the split tree against a
// brute-force collider over the same triangles, and octree hits that name a real triangle.
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "scene/collision/Collider.h"
#include "scene/collision/OctreeEntry.h"
#include "scene/collision/OctreeNode.h"
#include "scene/collision/SimpleMesh.h"

namespace FuzzCollision {

inline const Tolm::Collider::Ray kRays[] = {
    {{0, 0, 50}, {0, 0, -1}, 1000000},        {{-60, -40, 10}, {0.8f, 0.6f, -0.1f}, 1000000},
    {{30, 30, -50}, {-0.2f, -0.3f, 0.9f}, 1000000}, {{5, 5, 5}, {1, 0, 0}, 20},
    {{0.5f, 0.25f, 0}, {0, 1, 0}, 1000000},   {{1e4f, 0, 0}, {-1, 0, 0}, 1000000},
};
inline const Tolm::Sphere kSpheres[] = {{{0, 0, 0}, 5}, {{10, -10, 3}, 20}, {{0.5f, 0.5f, 0.5f}, 0.5f}, {{50, 50, 50}, 1000}};

// Vertices small enough that the brute force and the tree round alike.
inline bool finite(std::span<const Tolm::Vec3> vertices) {
    for (const Tolm::Vec3& v : vertices)
        if (!(std::fabs(v.x) < 1e4f && std::fabs(v.y) < 1e4f && std::fabs(v.z) < 1e4f)) return false;
    return true;
}

inline void checkTriangle(const Tolm::Collider::Geometry& collider, int32_t triangle) {
    if (triangle < 0 || triangle >= collider.triangleCount()) __builtin_trap();
    Tolm::Vec3 a, b, c;
    collider.getTriangle(triangle, a, b, c);
}

// The split tree's answers against a brute-force collider over the same triangles.
inline void checkAgainstBruteForce(const Tolm::Collider::Geometry& collider) {
    std::vector<int32_t> indices;
    if (const auto* narrow = dynamic_cast<const Tolm::Collider::SimpleMesh_<unsigned short>*>(&collider))
        indices.assign(narrow->indices.begin(), narrow->indices.end());
    else if (const auto* wide = dynamic_cast<const Tolm::Collider::SimpleMesh_<int>*>(&collider))
        indices.assign(wide->indices.begin(), wide->indices.end());
    const Tolm::Collider::SimpleMesh_<int> brute(collider.vertices, indices);
    if (brute.triangleCount() != collider.triangleCount()) __builtin_trap();
    for (const Tolm::Collider::Ray& ray : kRays) {
        Tolm::Collider::Hit expected, actual;
        const bool hits = brute.raycast(ray, expected);
        if (collider.raycast(ray, actual) != hits) __builtin_trap();
        if (hits && (actual.distance != expected.distance || !(actual.point == expected.point))) __builtin_trap();
        if (hits) checkTriangle(collider, actual.triangle);
    }
    for (const Tolm::Sphere& sphere : kSpheres) {
        Tolm::Collider::Hit expected, actual;
        const bool touches = brute.sphereContact(sphere, expected);
        if (collider.sphereContact(sphere, actual) != touches) __builtin_trap();
        if (touches && actual.distance != expected.distance) __builtin_trap();
        if (touches) checkTriangle(collider, actual.triangle);
    }
}

// The fixed rays through the world octree; a hit names a triangle of the entry it reports.
inline void sendRay(Tolm::OctreeNode& root, const Tolm::Collider::Ray& ray) {
    Tolm::Collider::Hit hit;
    if (root.raycast(ray.origin, ray.direction, ray.maxDistance, &hit)) {
        if (hit.entry == nullptr || hit.entry->geometry == nullptr) __builtin_trap();
        checkTriangle(*hit.entry->geometry, hit.triangle);
    }
}

inline void sendRays(Tolm::OctreeNode& root) {
    for (const Tolm::Collider::Ray& ray : kRays) sendRay(root, ray);
}

// Rays from the six sides, and one slanted, at the centre of an entry's placed collider: the
// fixed rays above miss most small models.
inline void aimRays(Tolm::OctreeNode& root, const Tolm::OctreeEntry& entry) {
    const Tolm::Vec3 centre = entry.transform.transformPoint(entry.geometry->boundingSphere.centre);
    const Tolm::Vec3 directions[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}, {0.6f, 0.48f, 0.64f}};
    for (const Tolm::Vec3& direction : directions) sendRay(root, {centre - direction * 100.0f, direction, 1000000});
}

}  // namespace FuzzCollision
