/*
 * Takes a placement matrix apart into translation, uniform scale and quaternion, dividing the
 * column lengths out before the rotation is read.
 */
#include "engine/math/Transform.h"

#include <cmath>

namespace Tolm {

Transform Transform::fromMatrix34(const Matrix34& m) {
    Transform t;
    t.translation = m.translation();
    float lengths[3];
    for (int j = 0; j < 3; ++j) lengths[j] = m.columnLength(j);
    // Unequal scales are averaged: columns 1, 2 and 3 long give 2.
    t.scale = (lengths[0] + lengths[1] + lengths[2]) / 3.0f;

    float r[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = lengths[j] > 0.0f ? m.m[i][j] / lengths[j] : m.m[i][j];

    Quat& q = t.rotation;
    const float trace = r[0][0] + r[1][1] + r[2][2];
    // In each branch k is four times the component solved for; the identity has trace 3, so k = 4
    // and w = 1. Branching on the largest diagonal entry keeps the divisor well above zero.
    if (trace > 0.0f) {
        const float k = 2.0f * std::sqrt(trace + 1.0f);
        q = {k / 4.0f, (r[1][2] - r[2][1]) / k, (r[2][0] - r[0][2]) / k, (r[0][1] - r[1][0]) / k};
    } else if (r[0][0] > r[2][2] && r[0][0] > r[1][1]) {
        const float k = 2.0f * std::sqrt(1.0f + r[0][0] - r[1][1] - r[2][2]);
        q = {(r[1][2] - r[2][1]) / k, k / 4.0f, (r[0][1] + r[1][0]) / k, (r[2][0] + r[0][2]) / k};
    } else if (r[1][1] > r[2][2]) {
        const float k = 2.0f * std::sqrt(1.0f + r[1][1] - r[0][0] - r[2][2]);
        q = {(r[2][0] - r[0][2]) / k, (r[0][1] + r[1][0]) / k, k / 4.0f, (r[2][1] + r[1][2]) / k};
    } else {
        // An all-zero 3x3 part also ends here: k = 2 gives (0, 0, 0, 0.5), normalised to (0, 0, 0,
        // 1).
        const float k = 2.0f * std::sqrt(1.0f + r[2][2] - r[0][0] - r[1][1]);
        q = {(r[0][1] - r[1][0]) / k, (r[2][0] + r[0][2]) / k, (r[2][1] + r[1][2]) / k, k / 4.0f};
    }
    normalizeQuat(q);
    return t;
}

}  // namespace Tolm
