#pragma once
// Triangle colliders for shots and contact tests. A collider lives in the local space of the
// model node it was built from; the world octree places it. Queries are one-sided (a ray hits a
// triangle only against its face normal (B - A) x (C - A)) and strictly nearer-wins, so of
// equally near triangles the first one met is reported.
#include <cstdint>
#include <vector>

#include "engine/math/Sphere.h"
#include "engine/math/Vector.h"

namespace Tolm {

class OctreeEntry;

namespace Collider {

// A point of the ray is origin + t direction; only hits with 0 <= t < maxDistance count.
struct Ray {
    Vec3 origin;
    Vec3 direction;
    float maxDistance = 0.0f;
};

struct Hit {
    // t of a ray hit, or the distance from a sphere's centre to the contact point.
    float distance = 0.0f;
    Vec3 point;
    // Unit length: the face normal for a ray hit, towards the sphere centre for a contact.
    Vec3 normal;
    // Set only by the world octree.
    OctreeEntry* entry = nullptr;
    // Triangle i is made of the indices 3i, 3i+1 and 3i+2.
    int32_t triangle = -1;
};

class Geometry {
public:
    Geometry() = default;
    Geometry(const Geometry&) = delete;
    Geometry& operator=(const Geometry&) = delete;

    // The nearest hit with 0 <= t < ray.maxDistance; on false the hit is left unchanged.
    virtual bool raycast(const Ray& ray, Hit& hit) const = 0;
    // The nearest point of the mesh strictly inside the sphere (radius at most 1000).
    virtual bool sphereContact(const Sphere& sphere, Hit& hit) const = 0;
    // The corners of triangle i; no range check (pass a triangle a query reported).
    virtual void getTriangle(int i, Vec3& a, Vec3& b, Vec3& c) const = 0;
    virtual ~Geometry() = default;

    virtual int triangleCount() const = 0;

    // Octree entries placing this collider; only recorded, nothing is deleted at zero.
    int32_t referenceCount = 0;
    // Centroid of all vertices and the largest distance from it.
    Sphere boundingSphere;
    // The node index, or whatever the owner stores there.
    int32_t id = 0;
    std::vector<Vec3> vertices;
};

// Möller-Trumbore on the corner a and the edges e1 = b - a, e2 = c - a. Accepts det > 1e-6,
// or det < -1e-6 when two-sided; edges and corners count as hits. Inline so that every query
// shape runs exactly the same arithmetic and reports bit-identical distances.
inline bool intersectRayEdges(const Vec3& o, const Vec3& d, const Vec3& a, const Vec3& e1, const Vec3& e2,
                              bool twoSided, float& t) {
    const Vec3 p = cross(d, e2);
    const float det = dot(e1, p);
    if (!(det > 1e-6f) && !(twoSided && det < -1e-6f)) return false;
    // Written so that a coordinate that is not a number (an infinite direction or corner) fails.
    const Vec3 s = o - a;
    const float u = dot(s, p) / det;
    if (!(u >= 0.0f && u <= 1.0f)) return false;
    const Vec3 q = cross(s, e1);
    const float v = dot(d, q) / det;
    if (!(v >= 0.0f && u + v <= 1.0f)) return false;
    t = dot(e2, q) / det;
    return true;
}

inline bool intersectRayTriangle(const Vec3& o, const Vec3& d, const Vec3& a, const Vec3& b, const Vec3& c,
                                 bool twoSided, float& t) {
    return intersectRayEdges(o, d, a, b - a, c - a, twoSided, t);
}

// The unit vector of (b - a) x (c - a), also when the product is too long to square; a
// degenerate triangle gives the unnormalised product.
Vec3 triangleNormal(const Vec3& a, const Vec3& b, const Vec3& c);

// True when p, taken in the plane with normal n, lies inside the triangle or on its edges.
bool pointInTriangle(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& n);

// The foot of the perpendicular from the sphere centre on the segment e..f, when it lies on the
// segment and strictly inside the sphere.
bool segmentInSphere(const Vec3& e, const Vec3& f, const Sphere& sphere, Vec3& point);

// The nearest of the triangle's candidate points strictly inside the sphere: corners, edge
// feet, then the face point (only for a centre in front of the face, h <= radius, and only
// when the triangle has a unit normal: a point-like triangle or one on a line is touched only at
// its corners and edges).
bool sphereTriangle(const Vec3& a, const Vec3& b, const Vec3& c, const Sphere& sphere, Vec3& point);

// Fills a ray hit on triangle `triangle` with corners a, b, c at t.
void fillRayHit(const Ray& ray, float t, const Vec3& a, const Vec3& b, const Vec3& c, int32_t triangle, Hit& hit);

// Fills a contact: distance, point, the unit normal from the point towards the centre and the
// triangle. A point on the centre itself has no direction and takes the face normal.
void fillContact(const Vec3& centre, const Vec3& point, float distance, const Vec3& a, const Vec3& b,
                 const Vec3& c, int32_t triangle, Hit& hit);

}  // namespace Collider
}  // namespace Tolm
