#pragma once
// A bounding sphere: centre and radius (four floats, like a Vec4 with the radius in w).
#include "engine/math/Matrix34.h"
#include "engine/math/Vector.h"

namespace Tolm {

struct Sphere {
    Vec3 centre;
    float radius = 0.0f;

    // Centre = mean of the points, radius = the largest distance from it (0 when all coincide).
    // No points (a null array or a count of 0 or less) give the centre (0, 0, 0) with radius
    // 0, where a mean over nothing would be NaN.
    static Sphere fromPoints(const Vec3* points, int count);
    // As fromPoints, but a null array gives the centre (0, 0, 0) with radius 1.
    static Sphere fromPointsChecked(const Vec3* points, int count);

    // True when p lies strictly inside (squared distance below the squared radius).
    bool contains(const Vec3& p) const { return (p - centre).lengthSquared() < radius * radius; }

    friend bool operator==(const Sphere&, const Sphere&) = default;
};

static_assert(sizeof(Sphere) == 16, "a sphere is four floats (centre, radius)");

// The centre transformed as a point; the radius times the most the matrix stretches any
// direction (stretchBound: the longest column unless the matrix is sheared), so the sphere covers
// the placed points under unequal scales and shear too.
Sphere transformSphere(const Sphere& sphere, const Matrix34& m);

}  // namespace Tolm
