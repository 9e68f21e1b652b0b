#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/Ray.h"

namespace {
const Tolm::Aabb kUnitBox{{0, 0, 0}, {1, 1, 1}};
}

TEST(Ray, BoxTable) {
    const struct {
        Tolm::Vec3 origin, direction;
        float maxDistance, expected;
    } cases[] = {
        {{-1, 0.5f, 0.5f}, {1, 0, 0}, 10, 1.0f},
        {{0.5f, 0.5f, 0.5f}, {1, 0, 0}, 10, 0.0f},     // from inside
        {{-1, 0.5f, 0.5f}, {0, 1, 0}, 10, -1.0f},      // parallel to the X slabs, outside them
        {{-1, 0.5f, 0.5f}, {1, 0, 0}, 0.5f, -1.0f},    // too short
        {{-1, 0.5f, 0.5f}, {2, 0, 0}, 10, 0.5f},       // in units of the direction's length
        {{2, 0.5f, 0.5f}, {1, 0, 0}, 10, -1.0f},       // pointing away
        {{-1, -1, 0.5f}, {1, 1, 0}, 10, 1.0f},         // diagonal through the edge region
        {{-1, 2, 0.5f}, {1, 0, 0}, 10, -1.0f},         // passes above
        {{0.5f, 0.5f, -1}, {0, 0, 1e-7f}, 10, -1.0f},  // tiny component counts as parallel
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(Tolm::rayAabb(c.origin, c.direction, kUnitBox, c.maxDistance), c.expected)
            << c.origin.x << "," << c.origin.y << " dir " << c.direction.x << "," << c.direction.y;
}

TEST(Ray, TriangleIsHitFromBothSides) {
    const Tolm::Vec3 a{0, 0, 0}, b{2, 0, 0}, c{0, 2, 0};
    const struct {
        Tolm::Vec3 origin, direction;
        bool hit;
        float t;
    } cases[] = {
        {{0.5f, 0.5f, 5}, {0, 0, -1}, true, 5.0f},
        {{0.5f, 0.5f, -3}, {0, 0, 1}, true, 3.0f},
        {{0.5f, 0.5f, 5}, {0, 0, 1}, true, -5.0f},   // behind the origin still counts
        {{1.5f, 1.5f, 5}, {0, 0, -1}, false, 0.0f},  // beyond the hypotenuse
        {{-0.1f, 0.5f, 5}, {0, 0, -1}, false, 0.0f},
        {{0.5f, 0.5f, 5}, {1, 0, 0}, false, 0.0f},   // parallel to the plane
    };
    for (const auto& tc : cases) {
        Tolm::Vec3 point{-9, -9, -9};
        float t = -99;
        const bool hit = Tolm::rayTriangle(tc.origin.x, tc.origin.y, tc.origin.z, tc.direction.x, tc.direction.y,
                                           tc.direction.z, a, b, c, point, t);
        ASSERT_EQ(hit, tc.hit) << tc.origin.x << " " << tc.origin.z << " dir z " << tc.direction.z;
        if (!hit) continue;
        EXPECT_FLOAT_EQ(t, tc.t);
        EXPECT_FLOAT_EQ(point.x, 0.5f);
        EXPECT_FLOAT_EQ(point.y, 0.5f);
        EXPECT_NEAR(point.z, 0.0f, 1e-6f);
    }
    // A degenerate triangle is never hit.
    Tolm::Vec3 point;
    float t = 0;
    EXPECT_FALSE(Tolm::rayTriangle(0, 0, 5, 0, 0, -1, a, a, b, point, t));
    // Nor is any triangle by a ray or a corner that is not a number.
    const float nan = std::nanf("");
    EXPECT_FALSE(Tolm::rayTriangle(nan, 0.5f, 5, 0, 0, -1, a, b, c, point, t));
    EXPECT_FALSE(Tolm::rayTriangle(0.5f, 0.5f, 5, 0, nan, -1, a, b, c, point, t));
    EXPECT_FALSE(Tolm::rayTriangle(0.5f, 0.5f, 5, 0, 0, -1, a, b, {nan, 2, 0}, point, t));
}
