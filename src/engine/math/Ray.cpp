/*
 * Intersects a ray with a box or a triangle and gives the hit as a factor of the direction, which
 * need not be unit length. The box test narrows an interval axis by axis; the triangle test solves
 * for two edge coordinates and the distance together.
 */
#include "engine/math/Ray.h"

#include <utility>

namespace Tolm {

float rayAabb(const Vec3& origin, const Vec3& direction, const Aabb& box, float maxDistance) {
    float tNear = 0.0f;
    float tFar = maxDistance;
    for (int axis = 0; axis < 3; ++axis) {
        const float d = direction[axis];
        const float o = origin[axis];
        if (d >= -0.000001f && d <= 0.000001f) {
            // A parallel ray never crosses these faces, and dividing by d would give huge or
            // undefined factors.
            if (!(box.min[axis] <= o && o <= box.max[axis])) return -1.0f;
            continue;
        }
        float t1 = (box.min[axis] - o) / d;
        float t2 = (box.max[axis] - o) / d;
        // A negative direction meets the max face first, so the pair is put in order.
        if (t1 > t2) std::swap(t1, t2);
        if (t1 > tNear) tNear = t1;
        if (t2 < tFar) tFar = t2;
    }
    // The ray is inside the box only where all three intervals overlap. Entries at 1 and 4 with
    // exits at 3 and 6 leave 4 > 3, a miss.
    return tNear <= tFar ? tNear : -1.0f;
}

bool rayTriangle(float ox, float oy, float oz, float dx, float dy, float dz, const Vec3& a, const Vec3& b,
                 const Vec3& c, Vec3& hitPoint, float& t) {
    const Vec3 origin{ox, oy, oz};
    const Vec3 direction{dx, dy, dz};
    const Vec3 e1 = b - a;
    const Vec3 e2 = c - a;
    const Vec3 p = cross(direction, e2);
    float det = dot(e1, p);
    Vec3 s;
    // For a triangle seen from its other side det is negative. Negating s along with it leaves the
    // solution unchanged and lets the tests below assume a positive det.
    if (det > 0.0f) {
        s = origin - a;
    } else {
        s = a - origin;
        det = -det;
    }
    // Written so that a coordinate that is not a number fails every test.
    if (!(det >= 0.0001f)) return false;
    // u and v are still multiplied by det, hence the comparison with det instead of 1; the
    // division waits until a hit is certain.
    const float u = dot(s, p);
    if (!(u >= 0.0f && u <= det)) return false;
    const Vec3 q = cross(s, e1);
    const float v = dot(direction, q);
    if (!(v >= 0.0f && u + v <= det)) return false;
    t = dot(e2, q) / det;
    hitPoint = origin + direction * t;
    return true;
}

}  // namespace Tolm
