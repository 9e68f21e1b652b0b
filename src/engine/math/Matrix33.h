#pragma once
// A 3x3 matrix stored row by row, acting on column vectors (v' = M v).
#include "engine/math/Vector.h"

namespace Tolm {

struct Matrix33 {
    float m[3][3];

    // The identity.
    Matrix33();
    // From three rows.
    Matrix33(const Vec3& row0, const Vec3& row1, const Vec3& row2);

    Vec3 row(int i) const { return {m[i][0], m[i][1], m[i][2]}; }
    Vec3 column(int j) const { return {m[0][j], m[1][j], m[2][j]}; }
    Vec3 transform(const Vec3& v) const;
    // In place.
    void transpose();

    friend bool operator==(const Matrix33&, const Matrix33&) = default;
};

// Product a b (b applies first).
Matrix33 operator*(const Matrix33& a, const Matrix33& b);

// Rotation from Euler angles (x, y, z) in radians as Rx(x) Ry(y) Rz(z): the Z rotation is
// applied to a vector first and the X rotation last (the rotations of Matrix44::rotationX/Y/Z).
Matrix33 eulerToMatrix33(const Vec3& angles);

}  // namespace Tolm
