// The light list: cascade splits and fits, the culling of spot and point lights, the views
// each light reports, and the texel grid of the sun cascades.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "RenderFixture.h"
#include "engine/math/Matrix44.h"
#include "render/queue/LightList.h"
#include "render/queue/QueueRecords.h"
#include "render/queue/RenderQueue.h"
#include "render/shaders/LogCapture.h"

namespace Tolm_render::Test {
namespace {

using Tolm::Vec3;

// Hands sun, spot and point lights to a render queue and checks the records its light list keeps,
// together with the frusta and the view count written back to the caller. The builder functions
// give the tests known light descriptions. Where a result depends on the camera, aim has to run
// before addShadowLight, because lights are culled and cascades fitted while they are added.
// Counts start at values such as -1, so that a reported number can be told from one that was never
// written.
class LightListTest : public RenderTest {
protected:
    // The queue's camera at eye looking at target, z up, 90 degrees, 0.1 to 4000.
    static void aim(RenderQueue& queue, const Vec3& eye, const Vec3& target) {
        const Tolm::Matrix34 view = Tolm::lookAtMatrix34(eye, target, {0, 0, 1});
        const Tolm::Matrix44 projection = Tolm::Matrix44::perspective(1.5707964f, 1.0f, 0.1f, 4000.0f);
        queue.setCamera(&view, &projection, nullptr);
    }
};

// The shadow field is the number of cascades asked for, and range is where the last cascade ends.
// The direction already has unit length: 0.09 + 0.16 + 0.75 = 1.
Tolm::LightDesc sunLight(int32_t shadow) {
    Tolm::LightDesc sun;
    sun.type = Tolm::LightDesc::Directional;
    sun.direction = {0.3f, 0.4f, -0.8660254f};
    sun.color = {1.0f, 0.5f, 0.25f};
    sun.intensity = 2.0f;
    sun.shadow = shadow;
    sun.factor = 1.5f;
    sun.range = 200.0f;
    return sun;
}

// Gives a shadowed spot whose range of 10 lies well beyond its shadow near distance; tests wanting
// other values change the returned copy.
Tolm::LightDesc spotLight(const Vec3& position, const Vec3& direction) {
    Tolm::LightDesc spot;
    spot.type = Tolm::LightDesc::Spot;
    spot.position = position;
    spot.direction = direction;
    spot.range = 10.0f;
    spot.shadowNear = 0.1f;
    spot.outerCone = 1.0f;
    spot.innerCone = 0.5f;
    spot.shadow = 1;
    spot.factor = 1.0f;
    return spot;
}

Tolm::LightDesc pointLight(const Vec3& position, float range, int32_t shadow) {
    Tolm::LightDesc point;
    point.type = Tolm::LightDesc::Point;
    point.position = position;
    point.range = range;
    point.shadowNear = 0.1f;
    point.shadow = shadow;
    point.factor = 1.0f;
    return point;
}

bool isZero(const RenderCamera& camera) {
    const float* view = camera.view.data();
    const float* projection = camera.projection.data();
    for (int i = 0; i < 12; ++i) {
        if (view[i] != 0.0f) return false;
    }
    for (int i = 0; i < 16; ++i) {
        if (projection[i] != 0.0f) return false;
    }
    return camera.frustum.zFar == 0.0f;
}

// The planes face inwards, so a negative distance is outside. The small tolerance accepts points
// lying on a plane that two neighbouring frusta share.
bool inside(const Tolm::Frustum& frustum, const Vec3& p) {
    for (const Tolm::Plane& plane : frustum.planes) {
        if (plane.distanceTo(p) < -1e-4f) return false;
    }
    return true;
}

TEST(CascadeSplits, FollowTheBlendOfLogarithmicAndLinearSteps) {
    float splits[4];
    computeCascadeSplits(0.1f, 100.0f, 0.8f, 4, splits);
    const float expected[4] = {5.4649f, 12.5398f, 29.2312f, 100.0f};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(splits[i], expected[i], 2e-4f) << "split " << i;

    // With near equal to far both kinds of step stay at 7, so every split has to as well.
    computeCascadeSplits(7.0f, 7.0f, 0.8f, 4, splits);
    for (float split : splits) EXPECT_FLOAT_EQ(split, 7.0f);
}

TEST_F(LightListTest, SunsReportOneViewPerCascadeAndAtLeastOne) {
    struct Case {
        int32_t shadow;
        int32_t views;
        int32_t cascades;
    };
    // The two ends are the special cases: no shadows still reports one view but has no cascade,
    // and a request for six is cut to four.
    const Case cases[] = {{0, 1, 0}, {1, 1, 1}, {3, 3, 3}, {4, 4, 4}, {6, 4, 4}};
    // Captures across all the cases, of which only the last asks for too many cascades, so the
    // message must occur exactly once.
    LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE("shadow count " + std::to_string(c.shadow));
        RenderQueue queue(1, false);
        const Tolm::LightDesc sun = sunLight(c.shadow);
        Tolm::Frustum views[kMaxLightViews];
        int32_t count = -1;
        queue.addShadowLight(&sun, views, &count);
        EXPECT_EQ(count, c.views);
        ASSERT_EQ(queue.lightList().suns().size(), 1u);
        const SunLightRecord& record = queue.lightList().suns()[0];
        EXPECT_EQ(record.cascadeCount, c.cascades);
        EXPECT_EQ(record.unshadowed.viewIndex, -1);
        EXPECT_EQ(record.unshadowed.flags, 0);
        // Weighted sum of red, green and blue times the intensity: (0.2126 + 0.3576 + 0.01805) * 2
        // = 1.1765.
        EXPECT_NEAR(record.unshadowed.luminance, (0.2126f + 0.7152f * 0.5f + 0.0722f * 0.25f) * 2.0f, 1e-6f);
        if (c.cascades == 0) {
            EXPECT_EQ(views[0].zFar, 0.0f) << "the one view of an unshadowed sun is an empty camera";
            // Left beyond right marks an empty extent, which no point can lie in.
            EXPECT_EQ(record.cascades[0].left, 1.0f);
            EXPECT_EQ(record.cascades[0].right, -1.0f);
        }
        for (int i = 0; i < c.cascades; ++i) {
            const SunLightView& view = record.views[i];
            EXPECT_EQ(view.viewIndex, i);
            EXPECT_EQ(view.flags, kLightShadowed | kLightWorldProjection);
            EXPECT_EQ(view.filterSize, 1.5f);
            EXPECT_EQ(view.target, ShadowMapEntry::Main);
            EXPECT_LT(record.cascades[i].left, record.cascades[i].right);
            EXPECT_EQ(record.cascadeSpheres[i], record.cascades[i].sphere);
            EXPECT_EQ(views[i].planes[0].asVec4(), view.camera.frustum.planes[0].asVec4());
        }
        if (c.cascades > 0) {
            EXPECT_NEAR(record.cascades[c.cascades - 1].farDistance, 200.0f, 1e-3f);
        }
    }
    const std::string text = log.text();
    const auto first = text.find("shadow cascades");
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(text.find("shadow cascades", first + 1), std::string::npos) << "the clamp is logged once";
}

// The texel coordinate of a world point in a cascade's shadow map (s texels across).
Tolm::Vec2 texelOf(const SunCascade& cascade, const Vec3& world, float s) {
    // Goes to light space first, then scales the cascade's extent to 0..s: with left -10, right 10
    // and s 1024, a light-space x of 0 lands on texel 512.
    const Vec3 light = cascade.lightView.transformPoint(world);
    return {(light.x - cascade.left) / (cascade.right - cascade.left) * s,
            (light.y - cascade.bottom) / (cascade.top - cascade.bottom) * s};
}

// Adds the same sun under cameras shifted by anything from a small step to hundreds of units. The
// cascade may move over the world only by whole texels, so the fraction of the point's texel
// coordinate must stay what it was for the first camera; otherwise shadow edges would crawl as the
// view moves.
TEST_F(LightListTest, StaticPointsKeepTheirPlaceInTheirShadowTexelWhateverTheCameraDoes) {
    const float s = 1024.0f;
    const Vec3 point{3.7f, 12.2f, 0.6f};
    const Tolm::LightDesc sun = sunLight(4);
    const Vec3 moves[] = {{0, 0, 0}, {0.013f, 0.002f, 0}, {0.37f, 1.9f, 0.05f}, {13.1f, -7.7f, 2.2f}, {250.0f, 40.0f, -3.0f}};
    Tolm::Vec2 first[4];
    for (std::size_t m = 0; m < std::size(moves); ++m) {
        RenderQueue queue(1, false);
        // Has to match s and come before the light is added, since the cascade is fitted to texels
        // of this size.
        queue.lightList().setMainShadowMapSize(1024);
        const Vec3 eye = Vec3{0, -40, 30} + moves[m];
        aim(queue, eye, eye + Vec3{0, 40, -30});
        queue.addShadowLight(&sun, nullptr, nullptr);
        const SunLightRecord& record = queue.lightList().suns()[0];
        for (int g = 0; g < 4; ++g) {
            const Tolm::Vec2 texel = texelOf(record.cascades[g], point, s);
            // Subtracting the floor keeps the fraction in 0..1 for negative coordinates too: -0.25
            // becomes 0.75.
            const Tolm::Vec2 fraction{texel.x - std::floor(texel.x), texel.y - std::floor(texel.y)};
            if (m == 0) {
                first[g] = fraction;
                continue;
            }
            // Compare on the circle so that 0.999 and 0.001 count as close.
            const auto near = [](float a, float b) { return std::fabs(std::remainder(a - b, 1.0f)); };
            EXPECT_LT(near(fraction.x, first[g].x), 0.01f) << "cascade " << g << " move " << m;
            EXPECT_LT(near(fraction.y, first[g].y), 0.01f) << "cascade " << g << " move " << m;
            // The whole map is s texels of the snapping step.
            const float width = record.cascades[g].right - record.cascades[g].left;
            const float radius = record.cascades[g].sphere.w;
            // The map is ten texels wider than the sphere's diameter. For a radius of 50 one texel
            // is 100 / 1014, about 0.0986 units, and the whole map about 100.99.
            EXPECT_NEAR(width / s, 2.0f * radius / (s - 10.0f), 1e-4f * width);
        }
    }
}

TEST_F(LightListTest, SpotsAreCulledByTheirPyramidAndLookAlongTheirCone) {
    RenderQueue queue(1, false);
    aim(queue, {0, -40, 30}, {0, 0, 0});
    Tolm::Frustum views[kMaxLightViews];

    // Straight down at the origin: seen, up (0, 1, 0).
    int32_t count = -1;
    const Tolm::LightDesc down = spotLight({0, 0, 5}, {0, 0, -1});
    queue.addShadowLight(&down, views, &count);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(queue.lightList().spots().size(), 1u);
    const SpotLightRecord& record = queue.lightList().spots()[0];
    EXPECT_NEAR(record.view.camera.frustum.up.y, 1.0f, 1e-6f);
    EXPECT_NEAR(record.view.camera.frustum.forward.z, -1.0f, 1e-6f);
    EXPECT_EQ(record.view.target, ShadowMapEntry::Second);
    EXPECT_EQ(record.flags, kLightShadowed | kLightWorldProjection);
    EXPECT_EQ(views[0].position, record.view.camera.frustum.position);

    // Behind the camera, pointing further away: all five points behind the near plane.
    count = -1;
    // The camera looks along (0, 0.8, -0.6), the exact opposite of this spot's direction. The spot
    // itself is already 25 units behind the camera, and its cone only reaches further back.
    const Tolm::LightDesc behind = spotLight({0, -60, 45}, {0, -0.8f, 0.6f});
    queue.addShadowLight(&behind, views, &count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(queue.lightList().spots().size(), 1u);

    // Without shadows a visible spot still reports its view.
    Tolm::LightDesc unshadowed = spotLight({0, 0, 5}, {1, 0, 0});
    unshadowed.shadow = 0;
    queue.addShadowLight(&unshadowed, views, &count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(queue.lightList().spots().back().flags, kLightWorldProjection);
}

TEST_F(LightListTest, PointLightsGetSixFacesCoveringEveryDirection) {
    RenderQueue queue(1, false);
    aim(queue, {0, -40, 30}, {0, 0, 0});
    Tolm::Frustum views[kMaxLightViews];
    int32_t count = -1;
    // Far off to the side; only its sphere reaches into the view.
    const Vec3 centre{60.0f, 0.0f, 0.0f};
    const Tolm::LightDesc point = pointLight(centre, 40.0f, 1);
    // Makes sure the case is the intended one. The centre is 50 units ahead and 60 to the side,
    // outside the 90 degree view by about 7 units, so a test of the centre alone would cull a
    // light whose radius of 40 reaches in.
    ASSERT_EQ(queue.camera().frustum.testSphere({centre, 40.0f}), Tolm::Frustum::kIntersecting);
    queue.addShadowLight(&point, views, &count);
    ASSERT_EQ(count, 6);
    ASSERT_EQ(queue.lightList().points().size(), 1u);
    const PointLightRecord& record = queue.lightList().points()[0];
    const Vec3 forward[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    // For the two faces along y the up vector is on the z axis, because it may not be parallel to
    // forward.
    const Vec3 up[6] = {{0, 1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {0, 1, 0}};
    for (int f = 0; f < 6; ++f) {
        const Tolm::Frustum& face = record.faces[f].camera.frustum;
        EXPECT_EQ(record.faces[f].target, ShadowMapEntry::Atlas);
        EXPECT_NEAR((face.forward - forward[f]).length(), 0.0f, 1e-6f) << "face " << f;
        EXPECT_NEAR((face.up - up[f]).length(), 0.0f, 1e-6f) << "face " << f;
        EXPECT_NEAR((face.position - centre).length(), 0.0f, 1e-4f) << "face " << f;
        EXPECT_EQ(views[f].planes[1].asVec4(), face.planes[1].asVec4());
    }
    // Directions over the sphere, including the cube's edges and corners.
    int uncovered = 0;
    for (int i = -4; i <= 4; ++i) {
        for (int j = -4; j <= 4; ++j) {
            for (int k = -4; k <= 4; ++k) {
                Vec3 direction{static_cast<float>(i), static_cast<float>(j), static_cast<float>(k)};
                // normalize returns the former length, which is zero only for i = j = k = 0; that
                // leaves 728 directions.
                if (direction.normalize() == 0.0f) continue;
                // Half the light's range, so that the near and far planes cannot be what excludes
                // a point.
                const Vec3 p = centre + direction * 20.0f;
                bool covered = false;
                for (const ShadowView& face : record.faces) covered = covered || inside(face.camera.frustum, p);
                uncovered += covered ? 0 : 1;
            }
        }
    }
    EXPECT_EQ(uncovered, 0);

    // Without shadows: six views with empty cameras. Outside the view: nothing.
    const Tolm::LightDesc plain = pointLight({5, 0, 0}, 10.0f, 0);
    queue.addShadowLight(&plain, views, &count);
    EXPECT_EQ(count, 6);
    for (const ShadowView& face : queue.lightList().points().back().faces) EXPECT_TRUE(isZero(face.camera));
    const Tolm::LightDesc away = pointLight({0, -200, 200}, 10.0f, 1);
    // Far behind the camera, so the count becomes 0 and no record is added to the two already
    // there.
    queue.addShadowLight(&away, views, &count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(queue.lightList().points().size(), 2u);
}

bool finite(const RenderCamera& camera) {
    const float* projection = camera.depthViewProjection.data();
    for (int i = 0; i < 16; ++i) {
        if (!std::isfinite(projection[i])) return false;
    }
    for (const Tolm::Plane& plane : camera.frustum.planes) {
        const Tolm::Vec4 p = plane.asVec4();
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) || !std::isfinite(p.w)) return false;
    }
    return true;
}

TEST_F(LightListTest, ShadowViewsOfLightsNoLongerThanTheirNearDistanceStayFinite) {
    RenderQueue queue(1, false);
    // The camera is close to the origin and faces it, so that even these tiny lights are seen;
    // back() below relies on each having been recorded.
    aim(queue, {0, -4, 3}, {0, 0, 0});
    Tolm::Frustum views[kMaxLightViews];
    // 0.1 is the shadow near distance: a projection from near to range divides by zero there.
    for (const float range : {0.1f, 0.05f, 0.1000001f}) {
        SCOPED_TRACE(range);
        int32_t count = -1;
        Tolm::LightDesc spot = spotLight({0, 0, 0.05f}, {0, 0, -1});
        // Replaces the builder's range of 10. The three values make far minus near zero, negative
        // and barely positive in turn.
        spot.range = range;
        queue.addShadowLight(&spot, views, &count);
        EXPECT_TRUE(finite(queue.lightList().spots().back().view.camera));
        const Tolm::LightDesc point = pointLight({0, 0, 0.05f}, range, 1);
        queue.addShadowLight(&point, views, &count);
        for (const ShadowView& face : queue.lightList().points().back().faces) EXPECT_TRUE(finite(face.camera));
    }
}

TEST_F(LightListTest, ClearEmptiesEveryListAndKeepsItsRoom) {
    RenderQueue queue(1, false);
    const Tolm::LightDesc sun = sunLight(2);
    const Tolm::LightDesc spot = spotLight({0, 0, 5}, {0, 0, -1});
    const Tolm::LightDesc point = pointLight({0, 0, 0}, 5.0f, 1);
    for (const Tolm::LightDesc* light : {&sun, &spot, &point}) queue.addShadowLight(light, nullptr, nullptr);
    LightList& list = queue.lightList();
    ASSERT_EQ(list.suns().size() + list.spots().size() + list.points().size(), 3u);
    // Remembers where the records are stored. The same address after clear and another light shows
    // that the storage was kept, not allocated anew.
    const PointLightRecord* room = list.points().data();
    list.clear();
    EXPECT_EQ(list.suns().size(), 0u);
    EXPECT_EQ(list.spots().size(), 0u);
    EXPECT_EQ(list.points().size(), 0u);
    queue.addShadowLight(&point, nullptr, nullptr);
    EXPECT_EQ(list.points().data(), room) << "the next frame's records go where the last frame's were";

    Tolm::LightDesc other = sun;
    other.type = 7;
    // For this type the count is not written at all, unlike for a culled light, which reports 0. A
    // caller therefore has to give it a value beforehand.
    int32_t count = 42;
    queue.addShadowLight(&other, nullptr, &count);
    EXPECT_EQ(count, 42);
}

}  // namespace
}  // namespace Tolm_render::Test
