/*
 * Checks a view frustum built from a view matrix and a projection: the camera values derived from
 * them, the sphere and point tests against its planes, and the corners of a slice across it. Most
 * tests share one simple camera whose planes can be worked out by hand. The final test moves and
 * turns the camera and overrides the far distance, to show which results follow the override and
 * which keep the projection's range.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/math/Frustum.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

void expectNear(const Tolm::Vec3& actual, const Tolm::Vec3& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The identity view sits at the origin looking down -Z. With a 90 degree field of view and square
// aspect, the half extents equal the depth: at z = -50 the side planes stand at x and y = +-50.
// The final 0 keeps the projection's own far distance.
Tolm::Frustum identityFrustum() {
    Tolm::Frustum f;
    f.set(Tolm::Matrix34(), Tolm::Matrix44::perspective(kPi / 2, 1.0f, 1.0f, 100.0f), 0.0f);
    return f;
}

}  // namespace

TEST(Frustum, DerivedValuesOfTheIdentityCamera) {
    const Tolm::Frustum f = identityFrustum();
    expectNear(f.position, {0, 0, 0});
    expectNear(f.forward, {0, 0, -1});
    expectNear(f.up, {0, 1, 0});
    expectNear(f.left, {-1, 0, 0});
    EXPECT_NEAR(f.zNear, 1.0f, 1e-5f);
    // Far has to be recovered from the projection's elements, where it rests on a small
    // difference, so it gets a wider tolerance than near.
    EXPECT_NEAR(f.zFar, 100.0f, 0.05f);
    EXPECT_NEAR(f.farHalfHeight, 100.0f, 0.05f);
    EXPECT_NEAR(f.farHalfWidth, 100.0f, 0.05f);
    // Normals point inward: the near plane faces the way the camera looks.
    expectNear(f.planes[Tolm::Frustum::kNear].normal, {0, 0, -1});
    expectNear(f.planes[Tolm::Frustum::kFar].normal, {0, 0, 1});
    // The regrouped copy holds the same numbers.
    EXPECT_EQ(f.grouped[0].z, f.planes[Tolm::Frustum::kLeft].normal.x);
    EXPECT_EQ(f.grouped[3].y, f.planes[Tolm::Frustum::kBottom].normal.y);
    EXPECT_EQ(f.grouped[6].w, f.planes[Tolm::Frustum::kRight].d);
}

// An expected plane of kPlaneCount means no plane rejected the sphere. The sphere at z = 50 is
// behind the side planes too, so its row also fixes that near is the plane reported. In the last
// row the centre lies on the right plane, since x = 50 at depth 50.
TEST(Frustum, SphereTable) {
    const Tolm::Frustum f = identityFrustum();
    const struct {
        Tolm::Sphere sphere;
        int result;
        int plane;
    } cases[] = {
        {{{0, 0, -50}, 1}, Tolm::Frustum::kInside, Tolm::Frustum::kPlaneCount},
        {{{0, 0, 50}, 1}, Tolm::Frustum::kOutside, Tolm::Frustum::kNear},
        {{{0, 0, -200}, 1}, Tolm::Frustum::kOutside, Tolm::Frustum::kFar},
        {{{-80, 0, -50}, 1}, Tolm::Frustum::kOutside, Tolm::Frustum::kLeft},
        {{{80, 0, -50}, 1}, Tolm::Frustum::kOutside, Tolm::Frustum::kRight},
        {{{0, 80, -50}, 1}, Tolm::Frustum::kOutside, Tolm::Frustum::kTop},
        {{{0, -80, -50}, 1}, Tolm::Frustum::kOutside, Tolm::Frustum::kBottom},
        {{{0, 0, -1}, 0.5f}, Tolm::Frustum::kIntersecting, Tolm::Frustum::kPlaneCount},
        {{{50, 0, -50}, 2}, Tolm::Frustum::kIntersecting, Tolm::Frustum::kPlaneCount},
    };
    for (const auto& c : cases) {
        // Starts at a value that is no plane index, so a call that left it unwritten would fail
        // the check below.
        int plane = -1;
        EXPECT_EQ(f.testSphere(c.sphere, &plane), c.result) << c.sphere.centre.x << " " << c.sphere.centre.z;
        EXPECT_EQ(plane, c.plane) << c.sphere.centre.x << " " << c.sphere.centre.z;
    }
    // The plane output may be omitted.
    EXPECT_EQ(f.testSphere({{0, 0, -50}, 1}), Tolm::Frustum::kInside);
}

TEST(Frustum, PointsAreOutsideOnlyWhenAllLieBehindOnePlane) {
    const Tolm::Frustum f = identityFrustum();
    const Tolm::Vec3 behind[] = {{0, 0, 1}, {5, 5, 2}};
    EXPECT_EQ(f.testPoints(behind, 2), Tolm::Frustum::kOutside);
    // Spanning the frustum from left to right: no single plane rejects them.
    const Tolm::Vec3 straddling[] = {{-500, 0, -50}, {500, 0, -50}};
    EXPECT_EQ(f.testPoints(straddling, 2), Tolm::Frustum::kIntersecting);
    const Tolm::Vec3 inside[] = {{0, 0, -10}};
    EXPECT_EQ(f.testPoints(inside, 1), Tolm::Frustum::kIntersecting);  // never reports inside
    // With no points, the condition that all lie behind a plane holds trivially, hence outside.
    EXPECT_EQ(f.testPoints(inside, 0), Tolm::Frustum::kOutside);
}

// Fixes the corner order too: right bottom, left bottom, left top, right top, which is clockwise
// as the camera sees it.
TEST(Frustum, SliceCornersOfTheIdentityCamera) {
    const Tolm::Frustum f = identityFrustum();
    Tolm::Vec3 corners[4];
    f.sliceCorners(1.0f, corners);
    expectNear(corners[0], {1, -1, -1});
    expectNear(corners[1], {-1, -1, -1});
    expectNear(corners[2], {-1, 1, -1});
    expectNear(corners[3], {1, 1, -1});
}

TEST(Frustum, MovedCameraAndFarOverride) {
    // A camera at (10, 0, 0) looking along -X with +Z up; wide aspect; far replaced by 50.
    const Tolm::Matrix34 view = Tolm::lookAtMatrix34({10, 0, 0}, {0, 0, 0}, {0, 0, 1});
    Tolm::Frustum f;
    f.set(view, Tolm::Matrix44::perspective(kPi / 2, 2.0f, 0.5f, 1000.0f), 50.0f);
    expectNear(f.position, {10, 0, 0});
    expectNear(f.forward, {-1, 0, 0});
    expectNear(f.up, {0, 0, 1});
    EXPECT_FLOAT_EQ(f.zFar, 50.0f);
    EXPECT_NEAR(f.farHalfHeight, 50.0f, 1e-3f);
    // The override scales the far extents: 50 * tan(45 degrees) = 50 high, times the aspect of 2 =
    // 100 wide.
    EXPECT_NEAR(f.farHalfWidth, 100.0f, 1e-3f);

    Tolm::Vec3 corners[4];
    f.sliceCorners(10.0f, corners);
    // At distance 10 the slice is centred on the origin, 20 wide in y and 10 high in z.
    for (const Tolm::Vec3& corner : corners) {
        EXPECT_NEAR(corner.x, 0.0f, 1e-4f);
        // Both numbers are half extents: 10 * tan(45 degrees) = 10 in z, doubled by the aspect to
        // 20 in y. The absolute value leaves the corner order out of this check.
        EXPECT_NEAR(std::fabs(corner.y), 20.0f, 1e-3f);
        EXPECT_NEAR(std::fabs(corner.z), 10.0f, 1e-3f);
    }
    // The far plane stays the projection's: a sphere at distance 500 is still inside.
    EXPECT_EQ(f.testSphere({{-490, 0, 0}, 1}), Tolm::Frustum::kInside);
}
