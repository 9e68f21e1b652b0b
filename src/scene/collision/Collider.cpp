#include "scene/collision/Collider.h"

#include <cmath>

namespace Tolm::Collider {

Vec3 triangleNormal(const Vec3& a, const Vec3& b, const Vec3& c) {
    Vec3 n = cross(b - a, c - a);
    // Edges of billions of units give a product whose squared length overflows, and normalising
    // it would give zero; brought down by its largest component it keeps its direction.
    if (std::isinf(n.lengthSquared())) {
        const float largest = std::fmax(std::fabs(n.x), std::fmax(std::fabs(n.y), std::fabs(n.z)));
        if (std::isfinite(largest)) n = n / largest;
    }
    n.normalize();
    return n;
}

bool pointInTriangle(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& n) {
    return dot(cross(b - a, p - a), n) >= 0.0f && dot(cross(c - b, p - b), n) >= 0.0f &&
           dot(cross(a - c, p - c), n) >= 0.0f;
}

bool segmentInSphere(const Vec3& e, const Vec3& f, const Sphere& sphere, Vec3& point) {
    const Vec3 edge = f - e;
    const float k = dot(sphere.centre - e, edge) / edge.lengthSquared();
    if (!(k >= 0.0f && k <= 1.0f)) return false;
    const Vec3 foot = e + edge * k;
    if (!sphere.contains(foot)) return false;
    point = foot;
    return true;
}

bool sphereTriangle(const Vec3& a, const Vec3& b, const Vec3& c, const Sphere& sphere, Vec3& point) {
    const Vec3& centre = sphere.centre;
    const float r = sphere.radius;
    for (int axis = 0; axis < 3; ++axis) {
        const float lo = std::fmin(a[axis], std::fmin(b[axis], c[axis]));
        const float hi = std::fmax(a[axis], std::fmax(b[axis], c[axis]));
        if (centre[axis] + r < lo || centre[axis] - r > hi) return false;
    }

    bool found = false;
    float best = 0.0f;
    const auto consider = [&](const Vec3& candidate) {
        const float d2 = (candidate - centre).lengthSquared();
        if (!found || d2 < best) {
            found = true;
            best = d2;
            point = candidate;
        }
    };
    for (const Vec3* corner : {&a, &b, &c})
        if (sphere.contains(*corner)) consider(*corner);
    const Vec3* edges[3][2] = {{&a, &b}, {&b, &c}, {&c, &a}};
    for (const auto& edge : edges) {
        Vec3 foot;
        if (segmentInSphere(*edge[0], *edge[1], sphere, foot)) consider(foot);
    }
    const Vec3 n = triangleNormal(a, b, c);
    const float h = dot(centre - a, n);
    // Without a unit normal (a point-like triangle, one on a line, or one whose corners are
    // not finite) h is 0 for every centre and the centre would pass for a point of the face;
    // such a triangle is only its corners and edges.
    if (n.lengthSquared() > 0.5f && h >= 0.0f && h <= r) {
        const Vec3 onPlane = centre - n * h;
        if (pointInTriangle(onPlane, a, b, c, n)) consider(onPlane);
    }
    return found;
}

void fillRayHit(const Ray& ray, float t, const Vec3& a, const Vec3& b, const Vec3& c, int32_t triangle, Hit& hit) {
    hit.distance = t;
    hit.point = ray.origin + ray.direction * t;
    hit.normal = triangleNormal(a, b, c);
    hit.triangle = triangle;
}

void fillContact(const Vec3& centre, const Vec3& point, float distance, const Vec3& a, const Vec3& b,
                 const Vec3& c, int32_t triangle, Hit& hit) {
    hit.distance = distance;
    hit.point = point;
    const Vec3 towardCentre = centre - point;
    const float length = towardCentre.length();
    hit.normal = length > 0.0f ? towardCentre / length : triangleNormal(a, b, c);
    hit.triangle = triangle;
}

}  // namespace Tolm::Collider
