/*
 * Builds a box around points and tests it against spheres and other boxes, one axis at a time. A
 * single axis on which the shapes are apart is enough for either test to return 0.
 */
#include "engine/math/Aabb.h"

namespace Tolm {

Aabb Aabb::fromPoints(const Vec3* points, int count) {
    if (points == nullptr) return {{-1, -1, -1}, {1, 1, 1}};
    Aabb box{{100000.0f, 100000.0f, 100000.0f}, {-100000.0f, -100000.0f, -100000.0f}};
    for (int i = 0; i < count; ++i) {
        for (int axis = 0; axis < 3; ++axis) {
            if (points[i][axis] < box.min[axis]) box.min[axis] = points[i][axis];
            if (points[i][axis] > box.max[axis]) box.max[axis] = points[i][axis];
        }
    }
    return box;
}

int Aabb::testSphere(const Sphere& sphere) const {
    const Vec3& c = sphere.centre;
    const float r = sphere.radius;
    float distanceSquared = 0.0f;
    for (int axis = 0; axis < 3; ++axis) {
        if (min[axis] > c[axis] + r || max[axis] < c[axis] - r) return 0;
        // The centre clamped to the box is the box's nearest point. This catches spheres near a
        // corner that pass every axis check: for a box from 0 to 1, centre (2, 2, 0.5) and radius
        // 1.2, the squared distance 2 exceeds 1.44.
        const float nearest = c[axis] < min[axis] ? min[axis] : (c[axis] > max[axis] ? max[axis] : c[axis]);
        distanceSquared += (c[axis] - nearest) * (c[axis] - nearest);
    }
    return distanceSquared > r * r ? 0 : 2;
}

int Aabb::testAabb(const Aabb& other) const {
    for (int axis = 0; axis < 3; ++axis)
        if (min[axis] > other.max[axis] || max[axis] < other.min[axis]) return 0;
    for (int axis = 0; axis < 3; ++axis)
        if (!(min[axis] <= other.min[axis] && other.max[axis] <= max[axis])) return 2;
    return 1;
}

}  // namespace Tolm
