/*
 * Checks transforms made of translation, uniform scale and quaternion, and the matrix operations
 * used with them. Transforms go to a matrix and back and must return unchanged, which covers the
 * quaternion extraction. Products are checked by the point they yield, and inverses by multiplying
 * them with the matrix they came from and expecting the identity. Singular, zero-scale and
 * near-zero inputs have their own tests, because their results are conventions that callers can
 * depend on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>

#include "engine/math/Matrix44.h"
#include "engine/math/Transform.h"

namespace {

// Takes w first. Normalizing lets the tests give rough components and still get a pure rotation,
// with no extra scale from the quaternion's length.
Tolm::Quat unitQuat(float w, float x, float y, float z) {
    Tolm::Quat q{w, x, y, z};
    Tolm::normalizeQuat(q);
    return q;
}

void expectMatrixNear(const Tolm::Matrix34& a, const Tolm::Matrix34& b, float tolerance) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(a.m[i][j], b.m[i][j], tolerance) << i << "," << j;
}

}  // namespace

namespace Tolm {
// Has to be in the namespace of Transform, where GoogleTest's argument-dependent lookup finds it.
void PrintTo(const Transform& t, std::ostream* os) {
    *os << "t(" << t.translation.x << ", " << t.translation.y << ", " << t.translation.z << ") s " << t.scale
        << " q(" << t.rotation.w << ", " << t.rotation.x << ", " << t.rotation.y << ", " << t.rotation.z << ")";
}
}  // namespace Tolm

TEST(Transform, RotationIsTheTransposeOfTheCommonQuaternionMatrix) {
    // glm::mat3_cast is the common column-vector rotation; ours is its transpose.
    const Tolm::Quat q = unitQuat(0.8f, 0.1f, -0.5f, 0.3f);
    const glm::mat3 common = glm::mat3_cast(glm::quat(q.w, q.x, q.y, q.z));
    const Tolm::Matrix34 ours = Tolm::Transform{{}, 1.0f, q}.toMatrix34();
    // GLM indexes the column first, so common[i][j] is row j, column i. Matching it with row i,
    // column j of ours is what tests for the transpose.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(ours.m[i][j], common[i][j], 1e-6f) << "element (" << i << ", " << j << ")";

    // A quarter turn about Z by the common convention turns +X into -Y here.
    const float h = std::sqrt(0.5f);
    // w = z = sqrt(0.5) is a turn of 90 degrees about Z. The common matrix takes +X to +Y; its
    // transpose is the opposite turn, so +X goes to -Y.
    const Tolm::Vec3 v = Tolm::Transform{{}, 1.0f, {h, 0, 0, h}}.toMatrix34().transformPoint({1, 0, 0});
    EXPECT_NEAR(v.x, 0.0f, 1e-6f);
    EXPECT_NEAR(v.y, -1.0f, 1e-6f);
}

class TransformRoundTrip : public testing::TestWithParam<Tolm::Transform> {};

TEST_P(TransformRoundTrip, ToMatrixAndBackGivesTheSameTransform) {
    const Tolm::Transform t = GetParam();
    const Tolm::Transform back = Tolm::Transform::fromMatrix34(t.toMatrix34());
    EXPECT_NEAR(back.translation.x, t.translation.x, 1e-5f);
    EXPECT_NEAR(back.translation.y, t.translation.y, 1e-5f);
    EXPECT_NEAR(back.translation.z, t.translation.z, 1e-5f);
    // Relative to the scale, so that the 0.01 case is held as tightly as the larger ones.
    EXPECT_NEAR(back.scale, t.scale, t.scale * 1e-5f);
    // q and -q are the same rotation.
    const float sameSign = back.rotation.w * t.rotation.w + back.rotation.x * t.rotation.x +
                           back.rotation.y * t.rotation.y + back.rotation.z * t.rotation.z;
    // The dot product of the two unit quaternions is near 1 or -1 when they describe the same
    // rotation. Its sign tells whether the expected one must be negated before comparing
    // components.
    const float s = sameSign < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(back.rotation.w, s * t.rotation.w, 1e-5f);
    EXPECT_NEAR(back.rotation.x, s * t.rotation.x, 1e-5f);
    EXPECT_NEAR(back.rotation.y, s * t.rotation.y, 1e-5f);
    EXPECT_NEAR(back.rotation.z, s * t.rotation.z, 1e-5f);
}

// Names are matched to the cases by position. A case added to or moved in the list below needs the
// same change here, as the index is used without a bounds check.
std::string roundTripName(const testing::TestParamInfo<Tolm::Transform>& info) {
    static const char* const names[] = {"Identity",           "PositiveTrace",      "NearHalfTurnAboutX",
                                        "NearHalfTurnAboutY", "NearHalfTurnAboutZ", "HalfTurnAboutX"};
    return names[info.index];
}

// One case for each branch of the quaternion extraction: positive trace, and each of the
// three axes as the largest diagonal element (rotations near 180 degrees).
INSTANTIATE_TEST_SUITE_P(Math, TransformRoundTrip,
                         testing::Values(Tolm::Transform{{1, 2, 3}, 1.0f, {1, 0, 0, 0}},
                                         Tolm::Transform{{-4, 0.5f, 9}, 2.5f, unitQuat(0.9f, 0.2f, 0.3f, -0.1f)},
                                         Tolm::Transform{{0, 0, 0}, 0.01f, unitQuat(0.05f, 0.99f, 0.1f, 0.05f)},
                                         Tolm::Transform{{7, 7, 7}, 3.0f, unitQuat(0.02f, 0.1f, -0.98f, 0.1f)},
                                         Tolm::Transform{{-1, -2, -3}, 1.0f, unitQuat(-0.03f, 0.05f, 0.1f, 0.99f)},
                                         Tolm::Transform{{0, 0, 0}, 1.0f, {0, 1, 0, 0}}),
                         roundTripName);

// Scale 0 wipes out the rotation part, and dividing by it would yield NaN. Only finiteness is
// required of the quaternion, since no rotation can be recovered.
TEST(Transform, ZeroScaleGivesAFiniteQuaternion) {
    Tolm::Matrix34 m = Tolm::Matrix34().scaled(0.0f);
    m.setTranslation({1, 2, 3});
    const Tolm::Transform t = Tolm::Transform::fromMatrix34(m);
    EXPECT_EQ(t.scale, 0.0f);
    for (float c : {t.rotation.w, t.rotation.x, t.rotation.y, t.rotation.z}) EXPECT_TRUE(std::isfinite(c));
}

// A length of 1e-9 counts as zero, and the values stay exactly as they were instead of being blown
// up to unit length. The second quaternion has length 5, giving 3 / 5 and 4 / 5.
TEST(Transform, NormalizeQuatLeavesANearZeroQuaternion) {
    float q[4] = {1e-9f, 0, 0, 0};
    Tolm::normalizeQuat(q);
    EXPECT_EQ(q[0], 1e-9f);
    float r[4] = {0, 0, 3, 4};
    Tolm::normalizeQuat(r);
    EXPECT_FLOAT_EQ(r[2], 0.6f);
    EXPECT_FLOAT_EQ(r[3], 0.8f);
}

TEST(MatrixProducts, ProductAppliesTheRightOperandFirst) {
    Tolm::Matrix34 translate;
    Tolm::makeTranslation34(&translate, {10, 0, 0});
    // An empty second argument means no translation, so this matrix only turns by 90 degrees about
    // Z.
    const Tolm::Matrix34 rotate = Tolm::makeMatrix34(Tolm::eulerToMatrix33({0, 0, 1.5707964f}), {});
    // rotate then translate: (1, 0, 0) -> (0, 1, 0) -> (10, 1, 0).
    const Tolm::Vec3 p = Tolm::multiplyMatrix34(translate, rotate).transformPoint({1, 0, 0});
    EXPECT_NEAR(p.x, 10.0f, 1e-5f);
    EXPECT_NEAR(p.y, 1.0f, 1e-5f);

    // The 4x4 product must follow the same order. The reverse order would take (1, 0, 0) to (11,
    // 0, 0) and then to (0, 11, 0).
    const Tolm::Matrix44 a(translate), b(rotate);
    const Tolm::Vec4 q = (a * b).transform({1, 0, 0, 1});
    EXPECT_NEAR(q.x, 10.0f, 1e-5f);
    EXPECT_NEAR(q.y, 1.0f, 1e-5f);
    Tolm::Matrix44 c = a;
    // The in-place form keeps its own matrix as the left operand, so b is still applied first.
    c.multiply(b);
    EXPECT_EQ(c, a * b);
    Tolm::makeTranslation34(nullptr, {1, 2, 3});  // does nothing
}

TEST(MatrixBlending, SubtractUndoesAddAndNearlyEqualSplitsTranslationFromRotation) {
    // These whole numbers and their halves are exact in float, so adding and subtracting b loses
    // nothing and exact equality can be asked for.
    const Tolm::Matrix34 a(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12);
    const Tolm::Matrix34 b = a.scaled(0.5f);
    EXPECT_EQ(Tolm::subtract(Tolm::add(a, b), b), a);
    EXPECT_EQ(Tolm::subtract(a, a), Tolm::Matrix34().scaled(0.0f));

    // Translations may differ by 0.01 in length (inclusive); rotations by less than 0.01 in
    // the root of their summed squares.
    struct Case {
        // Column 3 is the translation, the others are rotation. Only one element moves per row, so
        // the size of delta is itself the length compared with 0.01, and the -0.02 rows show that
        // its sign does not matter.
        int row, column;
        float delta;
        bool equal;
    } cases[] = {{0, 3, 0.0f, true},   {0, 3, 0.0099f, true}, {1, 3, 0.0101f, false}, {2, 3, -0.02f, false},
                 {0, 0, 0.0099f, true}, {1, 2, 0.0101f, false}, {2, 2, -0.02f, false}};
    for (const Case& c : cases) {
        Tolm::Matrix34 moved = a;
        moved.m[c.row][c.column] += c.delta;
        EXPECT_EQ(Tolm::nearlyEqual(a, moved), c.equal) << c.row << "," << c.column << " by " << c.delta;
        // The comparison must give the same answer with its operands exchanged.
        EXPECT_EQ(Tolm::nearlyEqual(moved, a), c.equal);
    }
}

// The scale of 2 makes the general inverse undo more than a rotation and a translation.
TEST(MatrixInverse, GeneralAndRigidInversesUndoTheTransform) {
    const Tolm::Transform t{{3, -2, 5}, 2.0f, unitQuat(0.7f, 0.1f, 0.6f, -0.2f)};
    const Tolm::Matrix34 m = t.toMatrix34();
    expectMatrixNear(Tolm::multiplyMatrix34(Tolm::inverse(m), m), Tolm::Matrix34(), 1e-5f);

    // Same rotation and translation but scale 1, because a rigid transform has no scaling to undo.
    const Tolm::Matrix34 rigid = Tolm::Transform{{3, -2, 5}, 1.0f, t.rotation}.toMatrix34();
    expectMatrixNear(Tolm::multiplyMatrix34(Tolm::invertRigidTransform(rigid), rigid), Tolm::Matrix34(), 1e-5f);

    Tolm::Matrix44 full(m);
    // Inversion overwrites the matrix, so it works on a copy and the original stays available for
    // the product.
    Tolm::Matrix44 copy = full;
    ASSERT_TRUE(copy.invert());
    const Tolm::Matrix44 product = copy * full;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(product.m[i][j], i == j ? 1.0f : 0.0f, 1e-5f);

    // The cofactor method has to agree with the in-place inverse above.
    Tolm::Matrix44 cofactorInverse;
    Tolm::inverseCofactor(full, cofactorInverse);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(cofactorInverse.m[i][j], copy.m[i][j], 1e-5f);
}

// The two sizes fail differently: a 4x4 matrix is reset to the identity, while a 3x4 matrix keeps
// its contents.
TEST(MatrixInverse, SingularMatricesReportFailure) {
    // An all-zero column.
    Tolm::Matrix44 m44({1, 0, 2, 3}, {4, 0, 5, 6}, {7, 0, 8, 9}, {0, 0, 0, 1});
    EXPECT_FALSE(m44.invert());
    EXPECT_EQ(m44, Tolm::Matrix44());

    const Tolm::Matrix34 original(1, 0, 2, 3, 4, 0, 5, 6, 7, 0, 8, 9);
    Tolm::Matrix34 m34 = original;
    EXPECT_FALSE(m34.invert());
    EXPECT_EQ(m34, original);
    // The free function returns its input when there is no inverse, so the result alone does not
    // report the failure.
    EXPECT_EQ(Tolm::inverse(original), original);

    // The cofactor inverse of a singular matrix is its adjugate, left undivided.
    const Tolm::Matrix44 singular({1, 2, 3, 0}, {2, 4, 6, 0}, {0, 0, 1, 0}, {0, 0, 0, 1});
    Tolm::Matrix44 adjugate;
    Tolm::inverseCofactor(singular, adjugate);
    // The second row is twice the first, so the determinant is 0 and dividing by it would leave
    // infinities or NaN here.
    for (const auto& row : adjugate.m)
        for (float e : row) EXPECT_TRUE(std::isfinite(e));
}

TEST(MatrixInverse, PivotingHandlesAZeroOnTheDiagonal) {
    // A swap of x and y: the first pivot candidate is 0, so rows must be exchanged.
    Tolm::Matrix44 swap({0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1});
    // Exchanging x and y twice restores them, so this matrix is its own inverse.
    const Tolm::Matrix44 original = swap;
    ASSERT_TRUE(swap.invert());
    EXPECT_EQ(swap, original);
}
