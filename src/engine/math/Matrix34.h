#pragma once
// An affine transform: three rows of four floats, stored row by row, acting on column
// vectors (p' = M p). The left 3x3 part holds rotation and scale, the fourth column the
// translation; the implied fourth row is (0, 0, 0, 1). A product a b applies b first.
#include "engine/math/Matrix33.h"
#include "engine/math/Vector.h"

namespace Tolm {

struct Matrix34 {
    float m[3][4];

    // The identity.
    Matrix34() : m{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}} {}
    // From twelve floats, row by row.
    Matrix34(float m00, float m01, float m02, float m03,
             float m10, float m11, float m12, float m13,
             float m20, float m21, float m22, float m23)
        : m{{m00, m01, m02, m03}, {m10, m11, m12, m13}, {m20, m21, m22, m23}} {}

    const float* data() const { return &m[0][0]; }
    float* data() { return &m[0][0]; }

    Vec3 translation() const { return {m[0][3], m[1][3], m[2][3]}; }
    void setTranslation(const Vec3& t) { m[0][3] = t.x; m[1][3] = t.y; m[2][3] = t.z; }
    // Column j (0..3) of the matrix.
    Vec3 column(int j) const { return {m[0][j], m[1][j], m[2][j]}; }
    // Length of column i (0..2) of the 3x3 part: the scale along axis i.
    float columnLength(int i) const;
    Matrix33 rotationPart() const;

    // M (p, 1).
    Vec3 transformPoint(const Vec3& p) const;
    // The 3x3 part times v (no translation).
    Vec3 transformVector(const Vec3& v) const;
    // out.xyz = M v with the translation weighted by v.w; out.w = v.w.
    Vec4 transform(const Vec4& v) const;

    // A copy with all twelve elements multiplied by s.
    Matrix34 scaled(float s) const;
    // Inverts in place (Gauss-Jordan on the matrix extended to 4x4). Returns false for a
    // singular matrix, which is then left unchanged.
    [[nodiscard]] bool invert();

    friend bool operator==(const Matrix34&, const Matrix34&) = default;
};

// Affine product a b: 3x3 parts multiplied; translation = a's 3x3 part times b's translation
// plus a's translation. Inline: node and bone transforms chain it in their inner loops.
inline Matrix34 multiplyMatrix34(const Matrix34& a, const Matrix34& b) {
    Matrix34 out;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            out.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
        out.m[i][3] = a.m[i][0] * b.m[0][3] + a.m[i][1] * b.m[1][3] + a.m[i][2] * b.m[2][3] + a.m[i][3];
    }
    return out;
}
inline Matrix34 operator*(const Matrix34& a, const Matrix34& b) { return multiplyMatrix34(a, b); }

// Element-wise sum.
Matrix34 add(const Matrix34& a, const Matrix34& b);
// Element-wise difference a - b.
Matrix34 subtract(const Matrix34& a, const Matrix34& b);
// The same pose for the combat code's purposes: translations at most 0.01 apart and the nine
// rotation elements' squared differences summing below 0.0001.
bool nearlyEqual(const Matrix34& a, const Matrix34& b);
// A copy passed through Matrix34::invert: a singular matrix comes back unchanged.
Matrix34 inverse(const Matrix34& m);
// Inverse of a rotation plus translation: transposed 3x3 part, translation -(R^T t).
// Cheaper than inverse() but wrong for any matrix with scale or shear.
Matrix34 invertRigidTransform(const Matrix34& m);
// From a 3x3 part (rows) and a translation.
Matrix34 makeMatrix34(const Matrix33& rotation, const Vec3& translation);
// Identity 3x3 part with the given translation; does nothing when out is null.
void makeTranslation34(Matrix34* out, const Vec3& translation);
// Transforms count points in place (with translation).
void transformPoints(const Matrix34& m, Vec3* points, int count);
// Transforms count directions in place by the 3x3 part only (no renormalisation).
void transformNormals(const Matrix34& m, Vec3* directions, int count);

// The view transform of Matrix44::lookAt without its last row.
Matrix34 lookAtMatrix34(const Vec3& eye, const Vec3& target, const Vec3& up);

}  // namespace Tolm
