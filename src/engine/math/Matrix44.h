#pragma once
// A 4x4 matrix stored row by row, acting on column vectors (p' = M p); a product a b applies
// b first. Projections follow the engine's conventions: right-handed view space looking down
// -Z, clip z from -1 (near) to +1 (far), -z in clip w.
#include "engine/math/Matrix34.h"
#include "engine/math/Plane.h"
#include "engine/math/Vector.h"

namespace Tolm {

struct PerspectiveParams {
    float fov = 0.0f;  // vertical, radians
    float aspect = 0.0f;
    float zNear = 0.0f;
    float zFar = 0.0f;
};

struct Matrix44 {
    float m[4][4];

    // The identity.
    Matrix44();
    // From four rows.
    Matrix44(const Vec4& row0, const Vec4& row1, const Vec4& row2, const Vec4& row3);
    // An affine matrix extended with the row (0, 0, 0, 1).
    explicit Matrix44(const Matrix34& affine);

    const float* data() const { return &m[0][0]; }
    float* data() { return &m[0][0]; }
    Vec4 row(int i) const { return {m[i][0], m[i][1], m[i][2], m[i][3]}; }

    // M v.
    Vec4 transform(const Vec4& v) const;
    // M (p, 1) divided by the resulting w.
    Vec3 project(const Vec3& p) const;
    // this = this m.
    void multiply(const Matrix44& other);
    // A copy with every element multiplied by s.
    Matrix44 scaled(float s) const;
    // In place.
    void transpose();
    // Inverts in place by Gauss-Jordan elimination with partial pivoting. A singular matrix
    // (a zero pivot) becomes the identity and false is returned.
    [[nodiscard]] bool invert();

    // Rotations about the axes by an angle in radians (counter-clockwise looking down the axis).
    static Matrix44 rotationX(float angle);
    static Matrix44 rotationY(float angle);
    static Matrix44 rotationZ(float angle);
    // Orthographic projection of the box left..right, bottom..top, near..far.
    static Matrix44 ortho(float left, float right, float bottom, float top, float zNear, float zFar);
    // Perspective projection from the vertical field of view (radians) and width / height.
    static Matrix44 perspective(float fov, float aspect, float zNear, float zFar);
    // Recovers field of view, aspect, near and far from a matrix built by perspective().
    PerspectiveParams perspectiveParams() const;
    // View matrix of a camera at eye looking at target; up need not be perpendicular.
    // A zero-length forward or side vector is left unnormalised (see Vec3::normalize).
    static Matrix44 lookAt(const Vec3& eye, const Vec3& target, const Vec3& up);

    // Clip planes of the matrix (normalised, normals pointing inward). Of projection x view
    // they are the world-space frustum planes.
    Plane leftPlane() const;    // row 3 + row 0
    Plane rightPlane() const;   // row 3 - row 0
    Plane topPlane() const;     // row 3 - row 1
    Plane bottomPlane() const;  // row 3 + row 1
    Plane nearPlane() const;    // row 3 + row 2
    Plane farPlane() const;     // row 3 - row 2

    friend bool operator==(const Matrix44&, const Matrix44&) = default;
};

// out = a b into sixteen floats, row by row; each element summed over k = 0..3 from 0.
// out may be one of the operands.
void multiply(const Matrix44& a, const Matrix44& b, float out[16]);
Matrix44 operator*(const Matrix44& a, const Matrix44& b);
// Element-wise sum.
Matrix44 add(const Matrix44& a, const Matrix44& b);
// dst = adjugate of src, divided by the determinant only when its absolute value is greater
// than 0.0001 (a near-singular matrix gives the plain adjugate).
void inverseCofactor(const Matrix44& src, Matrix44& dst);
// perspective() with the field of view in degrees.
Matrix44 perspectiveDegrees(float fovDegrees, float aspect, float zNear, float zFar);

}  // namespace Tolm
