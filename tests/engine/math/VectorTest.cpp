/*
 * Checks the vector helpers, the byte conversion, the approximate square root and the Euler
 * rotation order. Exact comparisons are used where the result is a fixed convention, and
 * tolerances where rounding or approximation enters.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "engine/math/Matrix33.h"
#include "engine/math/Matrix44.h"
#include "engine/math/Vector.h"

TEST(Vector, NormalizeReturnsTheLengthAndLeavesTinyVectorsAlone) {
    Tolm::Vec3 v{3, 0, 4};
    EXPECT_FLOAT_EQ(v.normalize(), 5.0f);
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.z, 0.8f);

    Tolm::Vec3 zero;
    EXPECT_EQ(zero.normalize(), 0.0f);
    EXPECT_EQ(zero, Tolm::Vec3{});

    // A length below the cutoff is reported as 0, not as 1e-7, so a return of 0 tells the caller
    // that the vector was left unnormalized.
    Tolm::Vec3 tiny{1e-7f, 0, 0};
    EXPECT_EQ(tiny.normalize(), 0.0f);
    EXPECT_EQ(tiny.x, 1e-7f);
}

TEST(Vector, CrossFollowsTheRightHandRule) {
    EXPECT_EQ(Tolm::cross({1, 0, 0}, {0, 1, 0}), (Tolm::Vec3{0, 0, 1}));
    EXPECT_EQ(Tolm::cross({0, 1, 0}, {1, 0, 0}), (Tolm::Vec3{0, 0, -1}));
    EXPECT_EQ(Tolm::cross({2, 3, 4}, {5, 6, 7}), (Tolm::Vec3{-3, 6, -3}));
}

// Values above 1 stop at 255, and 0.5 * 255 = 127.5 becomes 127. Negative input stays negative,
// and a product beyond the int range or NaN gives INT_MIN.
TEST(Vector, ToByteTruncatesTowardZeroWithNoLowerBound) {
    const struct {
        float in;
        int out;
    } cases[] = {{2.0f, 255},   {1.0f, 255},     {0.5f, 127},
                 {0.0f, 0},     {-0.5f, -127},   {-1.0f, -255},
                 {-1e10f, INT_MIN}, {std::numeric_limits<float>::quiet_NaN(), INT_MIN}};
    for (const auto& c : cases) EXPECT_EQ(Tolm::toByte(c.in), c.out) << c.in;
}

TEST(Vector, SignAndFastSqrt) {
    EXPECT_EQ(Tolm::sign(3.0f), 1.0f);
    EXPECT_EQ(Tolm::sign(0.0f), 0.0f);
    EXPECT_EQ(Tolm::sign(-0.0f), 0.0f);
    EXPECT_EQ(Tolm::sign(-2.0f), -1.0f);
    // The root is approximate, so the allowed error grows with it: 0.2 % of the true value.
    for (float x : {0.01f, 1.0f, 2.0f, 100.0f, 12345.0f})
        EXPECT_NEAR(Tolm::fastSqrt(x), std::sqrt(x), std::sqrt(x) * 0.002f) << x;
    // Zero only has to give a finite result; an exact 0 is not asked for.
    EXPECT_TRUE(std::isfinite(Tolm::fastSqrt(0.0f)));
}

TEST(Vector, PerpendicularBasisIsOrthonormalForBothBranches) {
    const Tolm::Vec3 normals[] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {0, 1, 0}, {0.6f, 0, 0.8f}, {0.48f, 0.6f, 0.64f}};
    for (Tolm::Vec3 n : normals) {
        n.normalize();
        Tolm::Vec3 p, q;
        Tolm::perpendicularBasis(n, p, q);
        EXPECT_NEAR(Tolm::dot(n, p), 0.0f, 1e-5f);
        EXPECT_NEAR(Tolm::dot(n, q), 0.0f, 1e-5f);
        EXPECT_NEAR(Tolm::dot(p, q), 0.0f, 1e-5f);
        EXPECT_NEAR(p.length(), 1.0f, 3e-3f);  // one Newton step: about 0.2 % off
        EXPECT_NEAR(q.length(), 1.0f, 3e-3f);
    }
}

TEST(Vector, EulerAppliesZFirstAndXLast) {
    const float a = 0.7f;
    const Tolm::Matrix33 onlyZ = Tolm::eulerToMatrix33({0, 0, a});
    const Tolm::Matrix44 rz = Tolm::Matrix44::rotationZ(a);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_FLOAT_EQ(onlyZ.m[i][j], rz.m[i][j]);

    // Z by 90 degrees turns +X into +Y, then X by 90 degrees turns +Y into +Z.
    const float half = 1.5707964f;
    // The order matters: X first would leave +X alone, and Z would then turn it into +Y instead of
    // +Z.
    const Tolm::Vec3 v = Tolm::eulerToMatrix33({half, 0, half}).transform({1, 0, 0});
    EXPECT_NEAR(v.x, 0.0f, 1e-6f);
    EXPECT_NEAR(v.y, 0.0f, 1e-6f);
    EXPECT_NEAR(v.z, 1.0f, 1e-6f);
}
