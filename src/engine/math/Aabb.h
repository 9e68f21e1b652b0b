#pragma once
// An axis-aligned box from min to max.
#include "engine/math/Sphere.h"
#include "engine/math/Vector.h"

namespace Tolm {

struct Aabb {
    Vec3 min;
    Vec3 max;

    // The box of count points: min starts at 100,000 and max at -100,000 on every axis, and
    // each point lowers min and raises max. So no points (count 0) give that inverted box, and
    // points that all lie beyond +-100,000 on an axis give a box that still reaches back to
    // that start value (larger than needed, never too small). A null array gives (-1, -1, -1)
    // to (1, 1, 1).
    static Aabb fromPoints(const Vec3* points, int count);

    // 0 when the sphere is outside the box, 2 when it touches or overlaps it (never 1).
    int testSphere(const Sphere& sphere) const;
    // 0 when the boxes are disjoint, 1 when other lies inside this box (faces may touch),
    // 2 when they overlap otherwise.
    int testAabb(const Aabb& other) const;

    friend bool operator==(const Aabb&, const Aabb&) = default;
};

}  // namespace Tolm
