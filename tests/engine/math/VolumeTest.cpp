#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/Aabb.h"
#include "engine/math/Matrix44.h"
#include "engine/math/Plane.h"
#include "engine/math/Sphere.h"

namespace {
const Tolm::Aabb kUnitBox{{0, 0, 0}, {1, 1, 1}};
}

TEST(Volumes, BoxFromPoints) {
    const Tolm::Vec3 points[] = {{1, -2, 3}, {-4, 5, 0}, {2, 2, 2}};
    EXPECT_EQ(Tolm::Aabb::fromPoints(points, 3), (Tolm::Aabb{{-4, -2, 0}, {2, 5, 3}}));
    EXPECT_EQ(Tolm::Aabb::fromPoints(nullptr, 3), (Tolm::Aabb{{-1, -1, -1}, {1, 1, 1}}));
    // No points leave the start values: an inverted box that contains nothing.
    const Tolm::Aabb empty = Tolm::Aabb::fromPoints(points, 0);
    EXPECT_EQ(empty, (Tolm::Aabb{{100000, 100000, 100000}, {-100000, -100000, -100000}}));
    EXPECT_EQ(empty.testSphere({{0, 0, 0}, 1.0f}), 0);
}

TEST(Volumes, BoxAgainstSphereAndBox) {
    const struct {
        Tolm::Sphere sphere;
        int expected;
    } spheres[] = {
        {{{3, 0.5f, 0.5f}, 1.0f}, 0},
        {{{1.5f, 0.5f, 0.5f}, 1.0f}, 2},
        {{{0.5f, 0.5f, 0.5f}, 0.1f}, 2},   // inside still reports 2
        {{{2, 0.5f, 0.5f}, 1.0f}, 2},      // touching
        // Within one radius on every axis, but the corner is farther than the radius.
        {{{1.8f, 1.8f, 1.8f}, 1.0f}, 0},
    };
    for (const auto& c : spheres) EXPECT_EQ(kUnitBox.testSphere(c.sphere), c.expected) << c.sphere.centre.x;

    EXPECT_EQ(kUnitBox.testAabb(kUnitBox), 1);
    EXPECT_EQ(kUnitBox.testAabb({{0.2f, 0.2f, 0.2f}, {0.8f, 0.8f, 0.8f}}), 1);
    EXPECT_EQ(kUnitBox.testAabb({{0.5f, 0.5f, 0.5f}, {2, 2, 2}}), 2);
    EXPECT_EQ(kUnitBox.testAabb({{-1, -1, -1}, {2, 2, 2}}), 2);  // the other contains this one
    EXPECT_EQ(kUnitBox.testAabb({{1.5f, 0, 0}, {2, 1, 1}}), 0);
}

TEST(Volumes, SphereFromPoints) {
    const Tolm::Vec3 points[] = {{-1, 0, 0}, {1, 0, 0}, {0, 3, 0}};
    const Tolm::Sphere s = Tolm::Sphere::fromPoints(points, 3);
    EXPECT_FLOAT_EQ(s.centre.y, 1.0f);
    EXPECT_FLOAT_EQ(s.radius, 2.0f);
    const Tolm::Vec3 same[] = {{2, 2, 2}, {2, 2, 2}};
    EXPECT_EQ(Tolm::Sphere::fromPoints(same, 2), (Tolm::Sphere{{2, 2, 2}, 0.0f}));

    // No points: a finite empty sphere, not a NaN mean.
    EXPECT_EQ(Tolm::Sphere::fromPoints(points, 0), (Tolm::Sphere{{0, 0, 0}, 0.0f}));
    EXPECT_EQ(Tolm::Sphere::fromPoints(nullptr, 5), (Tolm::Sphere{{0, 0, 0}, 0.0f}));
    EXPECT_EQ(Tolm::Sphere::fromPointsChecked(nullptr, 5), (Tolm::Sphere{{0, 0, 0}, 1.0f}));

    EXPECT_TRUE(s.contains({0, 1, 0}));
    EXPECT_FALSE(s.contains({0, 3, 0}));  // on the surface is not strictly inside
}

// The placed sphere covers the placed points under any scales: its radius grows by the
// longest column, whichever axis that is.
TEST(Volumes, TransformSphereScalesByTheLongestColumn) {
    const struct {
        float sx, sy, sz;
        float radius;
    } cases[] = {{3, 3, 3, 6}, {1, 3, 1, 6}, {1, 1, 3, 6}, {3, 1, 0.5f, 6}, {0.5f, 0.25f, 0.5f, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sx << " " << c.sy << " " << c.sz);
        Tolm::Matrix34 m(c.sx, 0, 0, 1, 0, c.sy, 0, 2, 0, 0, c.sz, 3);
        const Tolm::Sphere s = Tolm::transformSphere({{1, 0, 0}, 2.0f}, m);
        EXPECT_EQ(s, (Tolm::Sphere{{1 + c.sx, 2, 3}, c.radius}));
    }
    // A turned column counts by its length.
    const Tolm::Matrix34 turned(1, 0, 0, 0, 0, 0, -4, 0, 0, 4, 0, 0);
    EXPECT_FLOAT_EQ(Tolm::transformSphere({{0, 0, 0}, 1.0f}, turned).radius, 4.0f);
}

// A sheared matrix stretches some direction more than any of its columns is long: a node turned
// under a parent scaled unequally, or columns leaning together. The placed sphere still covers
// the point of the unit sphere that is stretched most.
TEST(Volumes, TransformSphereCoversShearedPoints) {
    const float c = std::sqrt(0.5f);
    const Tolm::Matrix34 turned(c, -c, 0, 0, c, c, 0, 0, 0, 0, 1, 0);
    const float third = std::sqrt(1.0f / 3.0f);
    const struct {
        Tolm::Matrix34 m;
        Tolm::Vec3 stretchedMost;
    } cases[] = {
        {Tolm::multiplyMatrix34(Tolm::Matrix34(4, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0), turned), {c, -c, 0}},
        {Tolm::Matrix34(2, 1, 1, 5, 1, 2, 1, 6, 1, 1, 2, 7), {third, third, third}},
    };
    for (const auto& [m, p] : cases) {
        const Tolm::Sphere s = Tolm::transformSphere({{0, 0, 0}, 1.0f}, m);
        EXPECT_GE(s.radius, (m.transformPoint(p) - s.centre).length()) << s.radius;
    }
}

TEST(Volumes, PlaneNormalize) {
    Tolm::Plane plane{{0, 3, 4}, 10};
    EXPECT_FLOAT_EQ(plane.normalize(), 5.0f);
    EXPECT_FLOAT_EQ(plane.normal.y, 0.6f);
    EXPECT_FLOAT_EQ(plane.d, 2.0f);
    EXPECT_FLOAT_EQ(plane.distanceTo({0, 0, 1}), 2.8f);

    // A zero normal has no direction: the plane stays as it was, without NaN or infinity.
    Tolm::Plane degenerate{{0, 0, 0}, 5};
    EXPECT_EQ(degenerate.normalize(), 0.0f);
    EXPECT_EQ(degenerate.normal, (Tolm::Vec3{0, 0, 0}));
    EXPECT_EQ(degenerate.d, 5.0f);

    // Clip planes of a matrix with a zero row stay finite as well.
    const Tolm::Matrix44 zero = Tolm::Matrix44().scaled(0.0f);
    const Tolm::Plane p = zero.leftPlane();
    EXPECT_TRUE(std::isfinite(p.d));
}
