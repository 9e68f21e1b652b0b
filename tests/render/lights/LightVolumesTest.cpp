// The light volumes' shapes: closed, wound outward, and holding what they must hold.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/math/Frustum.h"
#include "engine/math/Matrix44.h"
#include "render/lights/LightVolumes.h"

namespace Tolm_render::Test {
namespace {

using Tolm::Vec3;

// The positions form an unindexed triangle list: three in a row make one triangle, and corners
// shared by triangles are repeated.
struct Volume {
    std::string name;
    std::vector<Vec3> positions;
    Vec3 inside;  // a point strictly inside
};

// The order spot, icosahedron, box matters, because the expected counts in the closed-shape test
// are matched to it by index.
std::vector<Volume> volumes() {
    std::vector<Volume> out;
    const Tolm::Matrix34 spotView = Tolm::lookAtMatrix34({1, 2, 3}, {1, 2, -7}, {0, 1, 0});
    const Tolm::Matrix44 spotProjection = Tolm::Matrix44::perspective(0.9f, 1.0f, 0.1f, 10.0f);
    // The spot sits at (1, 2, 3) and looks down -z with its far distance at 10, so (1, 2, -2) lies
    // on the axis 5 units out, halfway between the eye and the far plane.
    Volume spot{"spot", {}, {1, 2, -2}};
    buildSpotPyramid(spot.positions, spotView, spotProjection);
    out.push_back(std::move(spot));

    Volume ico{"icosahedron", {}, {4, -1, 2}};
    buildIcosahedron(ico.positions, {4, -1, 2}, 3.0f);
    out.push_back(std::move(ico));

    const Tolm::Matrix34 lightView = Tolm::lookAtMatrix34({10, 0, 50}, {0, 0, 0}, {0, 1, 0.0001f});
    Volume box{"box", {}, {}};
    // The two corners are in light space, where the view looks down -z, hence the negative z
    // range. The inverse of the light's view carries the box to world space, and the inside point
    // must go through the same transform.
    buildLightBox(box.positions, {-5, -4, -100}, {5, 4, -0.1f}, Tolm::invertRigidTransform(lightView));
    box.inside = Tolm::invertRigidTransform(lightView).transformPoint({0, 0, -50});
    out.push_back(std::move(box));
    return out;
}

// Orders positions so that shared corners compare equal despite rounding.
std::pair<long, std::pair<long, long>> keyOf(const Vec3& p) {
    // Rounding to thousandths makes 0.9996 and 1.0004 both give 1000, and the nested pairs supply
    // the ordering that std::map needs.
    return {std::lround(p.x * 1000), {std::lround(p.y * 1000), std::lround(p.z * 1000)}};
}

TEST(LightVolumes, AreClosedAndWoundOutward) {
    // Three positions per triangle: 4 sides and 2 base triangles give 18, 20 faces give 60, and 6
    // sides of 2 triangles give 36.
    const std::size_t expected[] = {18, 60, 36};
    const std::vector<Volume> all = volumes();
    for (std::size_t v = 0; v < all.size(); ++v) {
        const Volume& volume = all[v];
        SCOPED_TRACE(volume.name);
        ASSERT_EQ(volume.positions.size(), expected[v]);
        // Closed: every directed edge appears once and its reverse once.
        std::map<std::pair<decltype(keyOf({})), decltype(keyOf({}))>, int> edges;
        for (std::size_t t = 0; t < volume.positions.size(); t += 3) {
            const Vec3* p = &volume.positions[t];
            // Each triangle adds its edges 0 to 1, 1 to 2 and 2 to 0. Neighbours wound the same
            // way run along their shared edge in opposite directions.
            for (int e = 0; e < 3; ++e) ++edges[{keyOf(p[e]), keyOf(p[(e + 1) % 3])}];
            // Counter-clockwise seen from outside: the normal points away from the inside.
            const Vec3 normal = Tolm::cross(p[1] - p[0], p[2] - p[0]);
            // The strict comparison also rejects a triangle of zero area, whose normal is zero.
            EXPECT_GT(Tolm::dot(normal, p[0] - volume.inside), 0.0f) << "triangle " << t / 3;
        }
        for (const auto& [edge, count] : edges) {
            // A count of 2 means a repeated triangle or a neighbour wound the other way; a missing
            // reverse edge means a hole.
            EXPECT_EQ(count, 1);
            EXPECT_EQ(edges.count({edge.second, edge.first}), 1u);
        }
    }
}

TEST(LightVolumes, IcosahedronHoldsItsSphereAndShrinksToAPoint) {
    std::vector<Vec3> positions;
    const Vec3 centre{4, -1, 2};
    buildIcosahedron(positions, centre, 3.0f);
    for (std::size_t t = 0; t < positions.size(); t += 3) {
        Vec3 normal = Tolm::cross(positions[t + 1] - positions[t], positions[t + 2] - positions[t]);
        normal.normalize();
        const float faceDistance = Tolm::dot(normal, positions[t] - centre);
        // The sphere fits inside when each face's plane is farther from the centre than the
        // radius. An icosahedron with edge length 2 has an inner radius of about 1.512 and a
        // corner radius of about 1.902, so radius 3 gives 4.536 and 5.706.
        EXPECT_GT(faceDistance, 3.0f) << "face " << t / 3;
        EXPECT_NEAR(faceDistance, 1.512f * 3.0f, 0.01f);
    }
    for (const Vec3& corner : positions) EXPECT_NEAR((corner - centre).length(), 1.902f * 3.0f, 0.01f);

    positions.clear();
    buildIcosahedron(positions, centre, 0.0f);
    ASSERT_EQ(positions.size(), 60u);
    for (const Vec3& p : positions) EXPECT_EQ(p, centre);
}

TEST(LightVolumes, SpotPyramidSpansItsCameraAndFrustumPlanesComeInOrder) {
    const Tolm::Matrix34 view = Tolm::lookAtMatrix34({0, 0, 0}, {0, 0, -1}, {0, 1, 0});
    // The field of view is 90 degrees, so half the width at distance 8 is 8 x tan(45 degrees) = 8.
    // The apex is at the eye itself, not on the near plane at 0.5.
    const Tolm::Matrix44 projection = Tolm::Matrix44::perspective(1.5707964f, 1.0f, 0.5f, 8.0f);
    std::vector<Vec3> positions;
    buildSpotPyramid(positions, view, projection);
    ASSERT_EQ(positions.size(), 18u);
    EXPECT_NEAR(positions[0].length(), 0.0f, 1e-5f);  // the apex
    for (int corner : {1, 2}) {
        EXPECT_NEAR(positions[corner].z, -8.0f, 1e-3f);
        EXPECT_NEAR(std::fabs(positions[corner].x), 8.0f, 1e-3f);
        EXPECT_NEAR(std::fabs(positions[corner].y), 8.0f, 1e-3f);
    }

    const Tolm::Matrix44 viewProjection = projection * Tolm::Matrix44(view);
    std::vector<Tolm::Plane> planes;
    collectFrustumPlanes(planes, viewProjection, true);
    // The second call appends to the same list without the near plane, which gives 6 + 5 = 11
    // planes. Entry 6 is therefore compared with the far plane, at index 1 of the expected order.
    collectFrustumPlanes(planes, viewProjection, false);
    ASSERT_EQ(planes.size(), 11u);
    const Tolm::Plane expected[6] = {viewProjection.nearPlane(), viewProjection.farPlane(),  viewProjection.leftPlane(),
                                     viewProjection.rightPlane(), viewProjection.topPlane(), viewProjection.bottomPlane()};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(planes[i].asVec4(), expected[i].asVec4()) << i;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(planes[6 + i].asVec4(), expected[1 + i].asVec4()) << i;
}

}  // namespace
}  // namespace Tolm_render::Test
