#pragma once
// A plane n.p + d = 0; a point p is in front of it when n.p + d > 0.
#include "engine/math/Vector.h"

namespace Tolm {

struct Plane {
    Vec3 normal;
    float d = 0.0f;

    // n.p + d: positive in front, negative behind (in units of the normal's length).
    float distanceTo(const Vec3& p) const { return dot(normal, p) + d; }
    // Divides the normal and d by the normal's length and returns that length. A plane whose
    // normal is 0.000001 long or shorter has no direction: it is left unchanged and 0 is
    // returned (dividing d by that length would only produce an infinity or NaN).
    float normalize();

    Vec4 asVec4() const { return {normal.x, normal.y, normal.z, d}; }
    static Plane fromVec4(const Vec4& v) { return {{v.x, v.y, v.z}, v.w}; }
};

static_assert(sizeof(Plane) == 16, "a plane is four floats (normal, distance)");

}  // namespace Tolm
