/*
 * Builds 3x3 matrices from rows or Euler angles, applies them to column vectors and multiplies
 * them, the right-hand factor of a product acting first.
 */
#include "engine/math/Matrix33.h"

#include <cmath>
#include <utility>

namespace Tolm {

Matrix33::Matrix33() : m{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}} {}

Matrix33::Matrix33(const Vec3& row0, const Vec3& row1, const Vec3& row2)
    : m{{row0.x, row0.y, row0.z}, {row1.x, row1.y, row1.z}, {row2.x, row2.y, row2.z}} {}

Vec3 Matrix33::transform(const Vec3& v) const {
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z,
            m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

// Each pair across the diagonal is swapped once; a loop over all nine elements would swap each
// pair twice and change nothing.
void Matrix33::transpose() {
    std::swap(m[0][1], m[1][0]);
    std::swap(m[0][2], m[2][0]);
    std::swap(m[1][2], m[2][1]);
}

Matrix33 operator*(const Matrix33& a, const Matrix33& b) {
    Matrix33 out;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 3; ++k) sum += a.m[i][k] * b.m[k][j];
            out.m[i][j] = sum;
        }
    return out;
}

Matrix33 eulerToMatrix33(const Vec3& angles) {
    const float cx = std::cos(angles.x), sx = std::sin(angles.x);
    const float cy = std::cos(angles.y), sy = std::sin(angles.y);
    const float cz = std::cos(angles.z), sz = std::sin(angles.z);
    const Matrix33 rx({1, 0, 0}, {0, cx, -sx}, {0, sx, cx});
    const Matrix33 ry({cy, 0, sy}, {0, 1, 0}, {-sy, 0, cy});
    const Matrix33 rz({cz, -sz, 0}, {sz, cz, 0}, {0, 0, 1});
    // The order matters because rotations do not commute. With angles (0, 0, pi / 2) only rz
    // differs from the identity, and (1, 0, 0) turns to (0, 1, 0).
    return rx * ry * rz;
}

}  // namespace Tolm
