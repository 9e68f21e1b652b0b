/*
 * Checks the perspective, orthographic and look-at matrices against hand-worked numbers and
 * against GLM as an independent reference. Perspective and look-at cases come from tables run as
 * parameterised tests, each row under its own name. Beyond the comparison, perspective matrices
 * are turned back into their parameters, and look-at matrices must place the eye and target where
 * a camera looking down -Z expects them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <numbers>
#include <string>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>

#include "engine/math/Matrix44.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// GLM stores columns; ours are rows acting on column vectors, so element (i, j) of ours is
// glm[j][i]. GLM's default clip range is -1..1, the same as ours.
void expectSameAsGlm(const Tolm::Matrix44& ours, const glm::mat4& reference, float tolerance = 1e-5f) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(ours.m[i][j], reference[j][i], tolerance) << "element (" << i << ", " << j << ")";
}

glm::vec3 toGlm(const Tolm::Vec3& v) { return {v.x, v.y, v.z}; }

}  // namespace

// With near 1 and far 3 the depth row is -(3 + 1) / (3 - 1) = -2 and -2 * 3 * 1 / (3 - 1) = -3.
// The last row makes w = -z, so z = -1 gives (2 - 3) / 1 = -1 and z = -3 gives (6 - 3) / 3 = 1.
TEST(Projection, PerspectiveMapsNearAndFarToMinusOneAndOne) {
    const Tolm::Matrix44 p = Tolm::Matrix44::perspective(kPi / 2, 1.0f, 1.0f, 3.0f);
    EXPECT_NEAR(p.m[0][0], 1.0f, 1e-6f);
    EXPECT_NEAR(p.m[1][1], 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(p.m[2][2], -2.0f);
    EXPECT_FLOAT_EQ(p.m[2][3], -3.0f);
    EXPECT_FLOAT_EQ(p.m[3][2], -1.0f);
    EXPECT_FLOAT_EQ(p.m[3][3], 0.0f);
    EXPECT_FLOAT_EQ(p.project({0, 0, -1}).z, -1.0f);
    EXPECT_FLOAT_EQ(p.project({0, 0, -3}).z, 1.0f);

    const Tolm::PerspectiveParams params = p.perspectiveParams();
    EXPECT_NEAR(params.fov, kPi / 2, 1e-6f);
    EXPECT_NEAR(params.aspect, 1.0f, 1e-6f);
    EXPECT_NEAR(params.zNear, 1.0f, 1e-6f);
    EXPECT_NEAR(params.zFar, 3.0f, 1e-5f);
}

// The angle is in radians and spans the vertical. The name becomes part of the test's name, so it
// must be unique in the table and hold only letters, digits or underscores.
struct PerspectiveCase {
    const char* name;
    float fov, aspect, zNear, zFar;
    // GoogleTest finds this by argument-dependent lookup and uses it to show the parameter in
    // readable form.
    friend void PrintTo(const PerspectiveCase& c, std::ostream* os) {
        *os << "fov " << c.fov << " aspect " << c.aspect << " near " << c.zNear << " far " << c.zFar;
    }
};

class PerspectiveTable : public testing::TestWithParam<PerspectiveCase> {};

TEST_P(PerspectiveTable, AgreesWithGlmAndRoundTripsItsParameters) {
    const PerspectiveCase c = GetParam();
    const Tolm::Matrix44 p = Tolm::Matrix44::perspective(c.fov, c.aspect, c.zNear, c.zFar);
    // Elements reach about 8.8 in the narrow case, 1 / tan(0.15) / 0.75, so the tolerance is wider
    // than the default.
    expectSameAsGlm(p, glm::perspective(c.fov, c.aspect, c.zNear, c.zFar), 1e-4f);

    const Tolm::PerspectiveParams back = p.perspectiveParams();
    EXPECT_NEAR(back.fov, c.fov, 1e-5f);
    EXPECT_NEAR(back.aspect, c.aspect, 1e-5f);
    EXPECT_NEAR(back.zNear, c.zNear, c.zNear * 1e-3f);
    // With near 0.1 and far 4000, m[2][2] is about -1.00005 and far depends on its distance from
    // -1. One float step there, about 1.2e-7, already shifts that 0.00005 by 0.24 %.
    EXPECT_NEAR(back.zFar, c.zFar, c.zFar * 2e-2f);  // far is ill-conditioned for large far/near

    // Element (1, 1) is 1 / tan(fov / 2) and depends on nothing else, so it alone shows whether
    // the degrees were converted.
    EXPECT_NEAR(Tolm::perspectiveDegrees(c.fov * 180.0f / kPi, c.aspect, c.zNear, c.zFar).m[1][1], p.m[1][1], 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Math, PerspectiveTable,
                         testing::Values(PerspectiveCase{"QuarterTurnSquare", kPi / 2, 1.0f, 1.0f, 3.0f},
                                         PerspectiveCase{"SixtyDegreesWide", 1.0471976f, 16.0f / 9.0f, 0.1f, 3000.0f},
                                         PerspectiveCase{"QuarterTurnDeepRange", 1.5707964f, 1.0f, 0.1f, 4000.0f},
                                         PerspectiveCase{"NarrowTall", 0.3f, 0.75f, 2.0f, 50.0f}),
                         [](const testing::TestParamInfo<PerspectiveCase>& info) { return std::string(info.param.name); });

TEST(Projection, OrthoAgreesWithGlm) {
    // Each row is left, right, bottom, top, near, far. The second has bottom 720 and top 0, which
    // flips y: its y scale is 2 / (0 - 720), a negative number.
    const float cases[][6] = {{-1, 1, -1, 1, -1, 1}, {0, 1280, 720, 0, 0, 1}, {-4, 2, -3, 5, 0.5f, 100}};
    for (const auto& c : cases) {
        // The right edge differs in each row, so it tells which one failed.
        SCOPED_TRACE(c[1]);
        expectSameAsGlm(Tolm::Matrix44::ortho(c[0], c[1], c[2], c[3], c[4], c[5]),
                        glm::ortho(c[0], c[1], c[2], c[3], c[4], c[5]));
    }
}

struct LookAtCase {
    const char* name;
    Tolm::Vec3 eye, target, up;
    friend void PrintTo(const LookAtCase& c, std::ostream* os) {
        *os << "eye (" << c.eye.x << ", " << c.eye.y << ", " << c.eye.z << ") target (" << c.target.x << ", "
            << c.target.y << ", " << c.target.z << ")";
    }
};

class LookAtTable : public testing::TestWithParam<LookAtCase> {};

// The view keeps distances, so the target's depth is its distance from the eye: for eye (0, -40,
// 30) and target at the origin, sqrt(1600 + 900) = 50, giving z = -50.
TEST_P(LookAtTable, AgreesWithGlmAndPutsTheTargetAhead) {
    const LookAtCase c = GetParam();
    const Tolm::Matrix44 view = Tolm::Matrix44::lookAt(c.eye, c.target, c.up);
    expectSameAsGlm(view, glm::lookAt(toGlm(c.eye), toGlm(c.target), toGlm(c.up)));

    // The eye goes to the origin and the target onto the -Z axis.
    const Tolm::Vec3 eye = view.project(c.eye);
    EXPECT_NEAR(eye.x, 0.0f, 1e-4f);
    EXPECT_NEAR(eye.y, 0.0f, 1e-4f);
    EXPECT_NEAR(eye.z, 0.0f, 1e-4f);
    const Tolm::Vec3 target = view.project(c.target);
    EXPECT_NEAR(target.x, 0.0f, 1e-4f);
    EXPECT_NEAR(target.y, 0.0f, 1e-4f);
    EXPECT_NEAR(target.z, -(c.target - c.eye).length(), 1e-4f);

    const Tolm::Matrix34 view34 = Tolm::lookAtMatrix34(c.eye, c.target, c.up);
    // The 3x4 form must equal the first three rows exactly, with no tolerance, so both forms have
    // to yield the same float values.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(view34.m[i][j], view.m[i][j]);
}

// The rows include up vectors that are not perpendicular to the view direction and one of length
// 3, neither of which may skew or scale the result.
INSTANTIATE_TEST_SUITE_P(Math, LookAtTable,
                         testing::Values(LookAtCase{"DownTheZAxis", {0, 0, 5}, {0, 0, 0}, {0, 1, 0}},
                                         LookAtCase{"FromBelowZUp", {0, -40, 30}, {0, 0, 0}, {0, 0, 1}},
                                         LookAtCase{"OffAxisTarget", {3, 2, 1}, {-1, 4, 2}, {0, 0, 1}},
                                         LookAtCase{"LongUpVector", {10, 0, 0}, {0, 0, 0}, {0, 3, 0}}),
                         [](const testing::TestParamInfo<LookAtCase>& info) { return std::string(info.param.name); });

TEST(Projection, LookAtFromThePositiveZAxisIsATranslation) {
    const Tolm::Matrix44 view = Tolm::Matrix44::lookAt({0, 0, 5}, {0, 0, 0}, {0, 1, 0});
    // A default matrix is the identity. Only the -5 that brings the eye to the origin is added, as
    // this camera already looks down -Z with +Y up.
    Tolm::Matrix44 expected;
    expected.m[2][3] = -5.0f;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(view.m[i][j], expected.m[i][j]) << i << "," << j;
}

TEST(Projection, LookAtAlongUpKeepsTheDegenerateSideVector) {
    // Looking straight along up gives a zero side vector, which normalize() leaves at zero;
    // the matrix stays finite instead of filling with NaN.
    const Tolm::Matrix44 view = Tolm::Matrix44::lookAt({0, 0, 0}, {0, 5, 0}, {0, 1, 0});
    for (const auto& row : view.m)
        for (float e : row) EXPECT_TRUE(std::isfinite(e));
}
