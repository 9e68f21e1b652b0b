/*
 * Applies, combines, compares and inverts affine transforms whose fourth row is implied. The
 * general inverse and the look-at view are worked out in Matrix44 and their first three rows
 * copied back. Rotation plus translation has its own cheaper inverse, built from a transpose.
 */
#include "engine/math/Matrix34.h"

#include <cmath>

#include "engine/math/Matrix44.h"

namespace Tolm {

float Matrix34::columnLength(int i) const {
    return std::sqrt(m[0][i] * m[0][i] + m[1][i] * m[1][i] + m[2][i] * m[2][i]);
}

// Scale in the columns is copied along, so the result is a pure rotation only if the columns were
// unit length and perpendicular.
Matrix33 Matrix34::rotationPart() const {
    return Matrix33({m[0][0], m[0][1], m[0][2]}, {m[1][0], m[1][1], m[1][2]}, {m[2][0], m[2][1], m[2][2]});
}

Vec3 Matrix34::transformPoint(const Vec3& p) const {
    return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
            m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
            m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
}

Vec3 Matrix34::transformVector(const Vec3& v) const {
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z,
            m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

// With w = 1 the xyz part equals transformPoint, with w = 0 it equals transformVector.
Vec4 Matrix34::transform(const Vec4& v) const {
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z + m[0][3] * v.w,
            m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z + m[1][3] * v.w,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z + m[2][3] * v.w, v.w};
}

// The translation is scaled as well, so this differs from multiplying by a scale matrix on the
// right, which would leave the translation alone.
Matrix34 Matrix34::scaled(float s) const {
    Matrix34 out = *this;
    for (auto& row : out.m)
        for (float& e : row) e *= s;
    return out;
}

bool Matrix34::invert() {
    Matrix44 full(*this);
    // The work is done on a copy because Matrix44::invert overwrites a singular matrix with the
    // identity. Returning here keeps this matrix as it was.
    if (!full.invert()) return false;
    // The inverse of an affine matrix again ends in (0, 0, 0, 1), so dropping the fourth row loses
    // nothing.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) m[i][j] = full.m[i][j];
    return true;
}

Matrix34 add(const Matrix34& a, const Matrix34& b) {
    Matrix34 out;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) out.m[i][j] = a.m[i][j] + b.m[i][j];
    return out;
}

Matrix34 subtract(const Matrix34& a, const Matrix34& b) {
    Matrix34 out;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) out.m[i][j] = a.m[i][j] - b.m[i][j];
    return out;
}

bool nearlyEqual(const Matrix34& a, const Matrix34& b) {
    float moved = 0.0f;
    float turned = 0.0f;
    for (int i = 0; i < 3; ++i) {
        const float d = a.m[i][3] - b.m[i][3];
        moved += d * d;
        for (int j = 0; j < 3; ++j) {
            const float r = a.m[i][j] - b.m[i][j];
            turned += r * r;
        }
    }
    // Both sums are squared, so 0.0001 stands for a distance of 0.01. Between two pure rotations
    // an angle a adds up to about 2 a^2, which puts the limit near 0.007 radians, or 0.4 degrees.
    return moved <= 0.0001f && turned < 0.0001f;
}

Matrix34 inverse(const Matrix34& m) {
    Matrix34 out = m;
    (void)out.invert();  // a singular matrix stays as it was
    return out;
}

Matrix34 invertRigidTransform(const Matrix34& m) {
    Matrix34 out;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out.m[i][j] = m.m[j][i];
    // The 3x3 part of out must already hold the transpose here, since it turns the translation
    // into the inverse's frame. With no rotation and a translation of (5, 0, 0) the result moves
    // by (-5, 0, 0).
    const Vec3 t = out.transformVector(m.translation());
    out.setTranslation(-t);
    return out;
}

Matrix34 makeMatrix34(const Matrix33& rotation, const Vec3& translation) {
    const auto& r = rotation.m;
    return Matrix34(r[0][0], r[0][1], r[0][2], translation.x,
                    r[1][0], r[1][1], r[1][2], translation.y,
                    r[2][0], r[2][1], r[2][2], translation.z);
}

void makeTranslation34(Matrix34* out, const Vec3& translation) {
    if (out == nullptr) return;
    *out = Matrix34();
    out->setTranslation(translation);
}

// Each point is computed in full before it is written back, so working in place is sound; a count
// of 0 or less touches nothing.
void transformPoints(const Matrix34& m, Vec3* points, int count) {
    for (int i = 0; i < count; ++i) points[i] = m.transformPoint(points[i]);
}

void transformNormals(const Matrix34& m, Vec3* directions, int count) {
    for (int i = 0; i < count; ++i) directions[i] = m.transformVector(directions[i]);
}

Matrix34 lookAtMatrix34(const Vec3& eye, const Vec3& target, const Vec3& up) {
    const Matrix44 view = Matrix44::lookAt(eye, target, up);
    Matrix34 out;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) out.m[i][j] = view.m[i][j];
    return out;
}

}  // namespace Tolm
