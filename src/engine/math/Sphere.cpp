/*
 * Builds bounding spheres in two passes over the points, the mean first and the farthest distance
 * second, and carries them through placement matrices.
 */
#include "engine/math/Sphere.h"

#include <cmath>

#include "engine/math/StretchBound.h"

namespace Tolm {

Sphere Sphere::fromPoints(const Vec3* points, int count) {
    Sphere sphere;
    if (points == nullptr || count <= 0) return sphere;
    Vec3 sum;
    for (int i = 0; i < count; ++i) sum += points[i];
    sphere.centre = sum / static_cast<float>(count);
    float largest = 0.0f;
    // Squared distances are compared, so a single square root after the loop is enough.
    for (int i = 0; i < count; ++i) {
        const float d = (points[i] - sphere.centre).lengthSquared();
        if (d > largest) largest = d;
    }
    sphere.radius = std::sqrt(largest);
    return sphere;
}

Sphere Sphere::fromPointsChecked(const Vec3* points, int count) {
    // A non-null array with count 0 still gets radius 0.
    if (points == nullptr) return {{0, 0, 0}, 1.0f};
    return fromPoints(points, count);
}

Sphere transformSphere(const Sphere& sphere, const Matrix34& m) {
    return {m.transformPoint(sphere.centre), sphere.radius * stretchBound(m)};
}

}  // namespace Tolm
