/*
 * Builds projection, rotation and view matrices, combines and inverts them, and reads clip planes
 * and camera settings back out of them. Points go through as column vectors, and a projection's
 * result still has to be divided by w, which project does. There are two inverses: the elimination
 * reports a singular matrix, while the cofactor one gives no report and may leave its result
 * undivided.
 */
#include "engine/math/Matrix44.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace Tolm {

Matrix44::Matrix44() : m{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}} {}

Matrix44::Matrix44(const Vec4& r0, const Vec4& r1, const Vec4& r2, const Vec4& r3)
    : m{{r0.x, r0.y, r0.z, r0.w}, {r1.x, r1.y, r1.z, r1.w}, {r2.x, r2.y, r2.z, r2.w}, {r3.x, r3.y, r3.z, r3.w}} {}

Matrix44::Matrix44(const Matrix34& a)
    : m{{a.m[0][0], a.m[0][1], a.m[0][2], a.m[0][3]},
        {a.m[1][0], a.m[1][1], a.m[1][2], a.m[1][3]},
        {a.m[2][0], a.m[2][1], a.m[2][2], a.m[2][3]},
        {0, 0, 0, 1}} {}

Vec4 Matrix44::transform(const Vec4& v) const {
    Vec4 out;
    for (int i = 0; i < 4; ++i) out[i] = m[i][0] * v.x + m[i][1] * v.y + m[i][2] * v.z + m[i][3] * v.w;
    return out;
}

// Under a perspective matrix w is -z, so p must not lie in the camera's own plane z = 0, where the
// division has no finite result.
Vec3 Matrix44::project(const Vec3& p) const {
    const Vec4 clip = transform({p.x, p.y, p.z, 1.0f});
    return {clip.x / clip.w, clip.y / clip.w, clip.z / clip.w};
}

// Writing into this matrix while it is also an operand works because the free multiply gathers its
// result in a local array first.
void Matrix44::multiply(const Matrix44& other) { Tolm::multiply(*this, other, data()); }

// The fourth row is scaled too, so project gives the same point for any finite nonzero s, apart
// from rounding and overflow: the factor cancels in the division by w.
Matrix44 Matrix44::scaled(float s) const {
    Matrix44 out = *this;
    for (auto& row : out.m)
        for (float& e : row) e *= s;
    return out;
}

void Matrix44::transpose() {
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) std::swap(m[i][j], m[j][i]);
}

// Row operations that turn a into the identity are repeated on inv, which starts as the identity
// and so ends as the inverse. This matrix is not written until the outcome is known.
bool Matrix44::invert() {
    Matrix44 a = *this;
    Matrix44 inv;
    for (int c = 0; c < 4; ++c) {
        int pivotRow = c;
        // Taking the largest remaining entry of the column as pivot avoids dividing by a tiny
        // number and handles a zero on the diagonal, such as the m[3][3] of a perspective matrix.
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a.m[r][c]) > std::fabs(a.m[pivotRow][c])) pivotRow = r;
        const float pivot = a.m[pivotRow][c];
        // Only an exact zero counts as singular; a matrix that is nearly so passes and gives very
        // large elements.
        if (pivot == 0.0f) {
            *this = Matrix44();
            return false;
        }
        if (pivotRow != c) {
            std::swap(a.m[c], a.m[pivotRow]);
            std::swap(inv.m[c], inv.m[pivotRow]);
        }
        for (int j = 0; j < 4; ++j) {
            a.m[c][j] /= pivot;
            inv.m[c][j] /= pivot;
        }
        for (int r = 0; r < 4; ++r) {
            if (r == c) continue;
            // The factor is read before the loop, because the step j = c overwrites a.m[r][c].
            const float factor = a.m[r][c];
            for (int j = 0; j < 4; ++j) {
                a.m[r][j] -= factor * a.m[c][j];
                inv.m[r][j] -= factor * inv.m[c][j];
            }
        }
    }
    *this = inv;
    return true;
}

Matrix44 Matrix44::rotationX(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return Matrix44({1, 0, 0, 0}, {0, c, -s, 0}, {0, s, c, 0}, {0, 0, 0, 1});
}

Matrix44 Matrix44::rotationY(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return Matrix44({c, 0, s, 0}, {0, 1, 0, 0}, {-s, 0, c, 0}, {0, 0, 0, 1});
}

Matrix44 Matrix44::rotationZ(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return Matrix44({c, -s, 0, 0}, {s, c, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1});
}

// Maps each side of the box to -1 or +1. With l = 0 and r = 10, m[0][0] is 0.2 and m[0][3] is -1,
// so x = 10 gives 1. Opposite sides must differ, or the divisions are by zero.
Matrix44 Matrix44::ortho(float l, float r, float b, float t, float n, float f) {
    // The default matrix is the identity, so it is scaled to all zeros before single elements are
    // filled in.
    Matrix44 out = Matrix44().scaled(0.0f);
    out.m[0][0] = 2.0f / (r - l);
    out.m[0][3] = (r + l) / (l - r);
    out.m[1][1] = 2.0f / (t - b);
    out.m[1][3] = (t + b) / (b - t);
    out.m[2][2] = 2.0f / (n - f);
    out.m[2][3] = (n + f) / (n - f);
    out.m[3][3] = 1.0f;
    return out;
}

// With n = 1 and f = 3, m[2][2] is -2 and m[2][3] is -3. A point at z = -1 gets clip z -1 and w 1,
// so depth -1; one at z = -3 gets 3 and 3, so depth +1. The aspect must not be 0 and n must differ
// from f.
Matrix44 Matrix44::perspective(float fov, float aspect, float n, float f) {
    const float g = 1.0f / std::tan(fov / 2.0f);
    Matrix44 out = Matrix44().scaled(0.0f);
    out.m[0][0] = g / aspect;
    out.m[1][1] = g;
    out.m[2][2] = (n + f) / (n - f);
    out.m[2][3] = 2.0f * f * n / (n - f);
    out.m[3][2] = -1.0f;
    return out;
}

PerspectiveParams Matrix44::perspectiveParams() const {
    PerspectiveParams p;
    // m[1][1] is 1 / tan(fov / 2), and pi / 2 minus its arctangent is fov / 2.
    p.fov = 2.0f * (std::numbers::pi_v<float> / 2.0f - std::atan(m[1][1]));
    p.aspect = m[1][1] / m[0][0];
    // These two lines solve for the depths that map to -1 and +1. For n = 1 and f = 3 they give -3
    // / -3 = 1 and 3 / 1 = 3.
    p.zNear = (m[3][3] + m[2][3]) / (m[3][2] + m[2][2]);
    p.zFar = (m[3][3] - m[2][3]) / (m[3][2] - m[2][2]);
    return p;
}

Matrix44 Matrix44::lookAt(const Vec3& eye, const Vec3& target, const Vec3& up) {
    Vec3 f = target - eye;
    f.normalize();
    Vec3 s = cross(f, up);
    s.normalize();
    // s and f are perpendicular unit vectors, so u already has length 1.
    const Vec3 u = cross(s, f);
    // The rows are the camera's axes, with -f third so that the target lies on -Z. For an eye at
    // (0, 0, 5) looking at the origin, the third row is (0, 0, 1, -5) and the origin lands at z =
    // -5.
    return Matrix44({s.x, s.y, s.z, -dot(s, eye)},
                    {u.x, u.y, u.z, -dot(u, eye)},
                    {-f.x, -f.y, -f.z, dot(f, eye)},
                    {0, 0, 0, 1});
}

namespace {
Plane normalizedPlane(const Vec4& v) {
    Plane plane = Plane::fromVec4(v);
    plane.normalize();
    return plane;
}
}  // namespace

// A point is inside the left side when clip x >= -w, that is when (row 3 + row 0) . p >= 0, so the
// summed row is itself the plane. The other five follow from their own limits in the same way.
Plane Matrix44::leftPlane() const { return normalizedPlane(row(3) + row(0)); }
Plane Matrix44::rightPlane() const { return normalizedPlane(row(3) - row(0)); }
Plane Matrix44::topPlane() const { return normalizedPlane(row(3) - row(1)); }
Plane Matrix44::bottomPlane() const { return normalizedPlane(row(3) + row(1)); }
Plane Matrix44::nearPlane() const { return normalizedPlane(row(3) + row(2)); }
Plane Matrix44::farPlane() const { return normalizedPlane(row(3) - row(2)); }

void multiply(const Matrix44& a, const Matrix44& b, float out[16]) {
    // The local array keeps both operands intact until all sixteen sums are done, which lets out
    // overlap a or b.
    float result[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a.m[i][k] * b.m[k][j];
            result[i * 4 + j] = sum;
        }
    for (int e = 0; e < 16; ++e) out[e] = result[e];
}

Matrix44 operator*(const Matrix44& a, const Matrix44& b) {
    Matrix44 out;
    multiply(a, b, out.data());
    return out;
}

Matrix44 add(const Matrix44& a, const Matrix44& b) {
    Matrix44 out;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out.m[i][j] = a.m[i][j] + b.m[i][j];
    return out;
}

namespace {
// Determinant of the 3x3 minor of m without row r and column c.
float minor3(const Matrix44& m, int r, int c) {
    // These list the indexes that remain: for r = 1, rows is 0, 2, 3.
    int rows[3], cols[3];
    for (int i = 0, k = 0; i < 4; ++i)
        if (i != r) rows[k++] = i;
    for (int j = 0, k = 0; j < 4; ++j)
        if (j != c) cols[k++] = j;
    auto e = [&](int i, int j) { return m.m[rows[i]][cols[j]]; };
    return e(0, 0) * (e(1, 1) * e(2, 2) - e(1, 2) * e(2, 1)) -
           e(0, 1) * (e(1, 0) * e(2, 2) - e(1, 2) * e(2, 0)) +
           e(0, 2) * (e(1, 0) * e(2, 1) - e(1, 1) * e(2, 0));
}
}  // namespace

void inverseCofactor(const Matrix44& src, Matrix44& dst) {
    Matrix44 adjugate;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            const float cofactor = ((i + j) % 2 == 0 ? 1.0f : -1.0f) * minor3(src, i, j);
            // Stored with the indexes exchanged, since the adjugate is the transpose of the
            // cofactor matrix.
            adjugate.m[j][i] = cofactor;
        }
    float det = 0.0f;
    // Expanding along the first row reuses cofactors already computed; they sit in the adjugate's
    // first column.
    for (int j = 0; j < 4; ++j) det += src.m[0][j] * adjugate.m[j][0];
    if (std::fabs(det) > 0.0001f) {
        for (auto& row : adjugate.m)
            for (float& e : row) e /= det;
    }
    // dst is written last, so it may be the same object as src.
    dst = adjugate;
}

Matrix44 perspectiveDegrees(float fovDegrees, float aspect, float zNear, float zFar) {
    return Matrix44::perspective(fovDegrees * std::numbers::pi_v<float> / 180.0f, aspect, zNear, zFar);
}

}  // namespace Tolm
