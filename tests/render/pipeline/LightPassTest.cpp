// The light pass in whole frames: the light buffer read back as floats against the lighting
// model computed on the CPU, sun cascades against the unshadowed sun, spot cones seen from
// outside and inside their pyramid, point-light shadows on all six sides and their seams at
// every filter factor and cell size, hundreds of spots over a sunlit ground, the shadow maps
// themselves read back, and a point light's cube kept across frames against drawing every face
// every frame, a sun's cascade maps kept likewise, and point lights cut to the pixels their
// range reaches against drawing all of their volume.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "FrameFixture.h"
#include "render/RenderTarget.h"
#include "render/UnmanagedResource.h"
#include "render/lights/ShadowMaps.h"
#include "render/pipeline/LightPass.h"

namespace Tolm_render::Test {
namespace {

namespace Gpu = Tolm::Gpu;
using Tolm::Vec3;

constexpr int kPixels = 256 * 144;

struct Ray {
    Vec3 origin, direction;
};

// Where a ray first meets an axis-aligned box; negative when it misses.
float hitBox(const Ray& ray, const Vec3& lo, const Vec3& hi) {
    float t0 = 0.0f, t1 = 1e9f;
    const float o[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
    const float d[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
    const float a[3] = {lo.x, lo.y, lo.z}, b[3] = {hi.x, hi.y, hi.z};
    for (int k = 0; k < 3; ++k) {
        if (std::fabs(d[k]) < 1e-9f) {
            if (o[k] < a[k] || o[k] > b[k]) return -1.0f;
            continue;
        }
        float ta = (a[k] - o[k]) / d[k], tb = (b[k] - o[k]) / d[k];
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) return -1.0f;
    }
    return t0;
}

Vec3 normalized(Vec3 v) {
    v.normalize();
    return v;
}

// A point light's soft-shadow filter factor and atlas cell size: the game's own (1 and 1,024),
// and wider filters and smaller cells, whose taps reach past a face's margin of cell / 128.
struct PointShadowCase {
    float factor;
    int32_t cell;
    std::string name() const { return "f" + std::to_string(int(factor)) + "_" + std::to_string(cell); }
};
constexpr PointShadowCase kPointShadowCases[] = {{1, 1024}, {2, 1024}, {4, 1024}, {1, 256}, {3, 256}, {1, 128}};

class LightPassTest : public FrameTest {
protected:
    // A 1-radian camera from eye towards target, y up, near 0.5, far 150.
    void lookFrom(const Vec3& eye, const Vec3& target) {
        view_ = Tolm::lookAtMatrix34(eye, target, {0, 1, 0});
        projection_ = Tolm::Matrix44::perspective(1.0f, float(kWidth) / kHeight, 0.5f, 150.0f);
        queue_->setCamera(&view_, &projection_, nullptr);
        camera_.set(view_, projection_);
    }

    // The ray through a pixel centre (whole pixel positions).
    Ray pixelRay(int x, int y) const {
        const float nx = 2.0f * float(x) / kWidth - 1.0f, ny = 1.0f - 2.0f * float(y) / kHeight;
        const Vec3 v{nx / projection_.m[0][0], ny / projection_.m[1][1], -1.0f};
        const Tolm::Matrix34& m = view_;
        const Vec3 world{v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
                         v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
                         v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
        return {camera_.frustum.position, normalized(world)};
    }

    // The point of the ground (y = 0, inside the ground quad) a pixel shows, when it shows it.
    bool groundPoint(int x, int y, Vec3& point) const {
        const Ray ray = pixelRay(x, y);
        if (ray.direction.y >= -1e-4f) return false;
        point = ray.origin + ray.direction * (-ray.origin.y / ray.direction.y);
        return point.x > ground_[0] && point.x < ground_[1] && point.z > ground_[2] && point.z < ground_[3];
    }

    const Tolm::Matrix34* place(const Tolm::Matrix34& world) {
        placed_.push_back(world);
        return &placed_.back();
    }
    const Tolm::Matrix34* at(const Vec3& p, float scale = 1.0f) {
        return place(Tolm::Matrix34(scale, 0, 0, p.x, 0, scale, 0, p.y, 0, 0, scale, p.z));
    }
    Material* white() {
        if (white_ == nullptr) white_ = makeMaterial(solidTexture(0xFFFFFFFFu));
        return white_;
    }

    // The ground quad y = 0 over x0..x1, z0..z1, facing up; drawn, and a caster of lights 1 to
    // lights.
    void addGround(float x0, float x1, float z0, float z1, int32_t lights = 0) {
        ground_[0] = x0, ground_[1] = x1, ground_[2] = z0, ground_[3] = z1;
        const Tolm::Matrix34* world = place(Tolm::Matrix34(x1 - x0, 0, 0, x0, 0, 0, 1, 0, 0, z0 - z1, 0, z1));
        queue_->addMesh(world, plane_.get(), 0, white(), nullptr, 1, 1, 1, 1, nullptr, 0);
        for (int32_t light = 1; light <= lights; ++light) addCaster(light, world, plane_.get(), white());
    }
    void addDrawn(const Tolm::Matrix34* world, RenderMesh* mesh, Material* material) {
        queue_->addMesh(world, mesh, 0, material, nullptr, 1, 1, 1, 1, nullptr, 0);
    }
    void addCaster(int32_t light, const Tolm::Matrix34* world, RenderMesh* mesh, Material* material,
                   uint32_t mask = ~0u, const BonePalette* bones = nullptr) {
        queue_->addShadowCaster(light, world, mesh, 0, material, nullptr, 1, 1, 1, 1, bones, 0, mask);
    }

    int32_t addLight(Tolm::LightDesc desc) {
        Tolm::Frustum views[6];
        int32_t count = 0;
        return queue_->addShadowLight(&desc, views, &count);
    }
    int32_t addSun(const Vec3& direction, int cascades, float filter = 1.0f) {
        Tolm::LightDesc d;
        d.type = Tolm::LightDesc::Directional;
        d.direction = normalized(direction);
        d.color = kSunColor;
        d.intensity = 1.0f;
        d.shadow = cascades;
        d.factor = filter;
        d.shadowNear = 0.1f;
        d.range = 100.0f;
        d.directional = 1;
        d.position = d.direction * -100.0f;
        return addLight(d);
    }
    Tolm::LightDesc spot(const Vec3& position, const Vec3& direction, float inner, float outer, float range) {
        Tolm::LightDesc d;
        d.type = Tolm::LightDesc::Spot;
        d.position = position;
        d.direction = normalized(direction);
        d.color = {1.0f, 0.5f, 0.25f};
        d.intensity = 1.0f;
        d.factor = 1.0f;
        d.shadowNear = 0.1f;
        d.range = range;
        d.innerCone = inner;
        d.outerCone = outer;
        return d;
    }

    Tolm::LightDesc shadowedPoint(const Vec3& position, float range) {
        Tolm::LightDesc d;
        d.type = Tolm::LightDesc::Point;
        d.position = position;
        d.color = {1.0f, 0.5f, 0.25f};
        d.intensity = 1.0f;
        d.shadow = 1;
        d.factor = 1.0f;
        d.shadowNear = 0.1f;
        d.range = range;
        return d;
    }

    // Draws the frame and returns the light buffer (r, g, b, a per pixel), kept as a PNG.
    std::vector<float> lightFrame(const std::string& name) {
        drawFrame();
        std::vector<float> light = readFloats(framePipeline->targets()->light->surface());
        saveFloatPicture("light_" + name, light, 4, 1.0f, kWidth, kHeight);
        return light;
    }

    // Starts a new frame on a fresh queue state.
    void nextFrame() {
        queue_->reset();
        queue_->lockBuffers();
        placed_.clear();
    }

    // A frame pipeline with other settings (the fixture's is replaced).
    void remakePipeline(const RenderConfig& config) {
        delete framePipeline;
        framePipeline = new FramePipeline(config);
    }

    // The depth values (0..1) of a shadow surface.
    std::vector<float> readShadowMap(ShadowMapEntry which, const std::string& name) {
        Gpu::Surface* surface = framePipeline->lightPass()->surface(which);
        std::vector<float> depths;
        if (surface == nullptr) return depths;
        Gpu::Surface* copy = device_->createOffscreenPlainSurface(surface->width(), surface->height(), Gpu::Format::D24S8,
                                                                  Gpu::Pool::SystemMem);
        EXPECT_EQ(device_->getRenderTargetData(surface, copy), Gpu::Result::Ok);
        Gpu::LockedRect locked{};
        if (copy->lockRect(locked, nullptr, Gpu::Lock::ReadOnly) == Gpu::Result::Ok) {
            for (uint32_t y = 0; y < surface->height(); ++y) {
                const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.bits) + y * locked.pitch);
                for (uint32_t x = 0; x < surface->width(); ++x) depths.push_back(float(row[x] >> 8) / 16777215.0f);
            }
            copy->unlockRect();
        }
        copy->release();
        // Depths differ by little over a map's range: stretch the written ones from black to
        // light grey, leaving white for what no caster wrote.
        float lo = 1.0f, hi = 0.0f;
        for (float d : depths) {
            if (d < 1.0f) lo = std::min(lo, d), hi = std::max(hi, d);
        }
        std::vector<float> stretched;
        for (float d : depths) stretched.push_back(d < 1.0f ? (hi > lo ? 0.8f * (d - lo) / (hi - lo) : 0.5f) : 1.0f);
        saveFloatPicture("shadowmap_" + name, stretched, 1, 1.0f, int(surface->width()), int(surface->height()));
        return depths;
    }

    static constexpr Vec3 kSunColor{0.8f, 0.6f, 0.4f};
    Tolm::Matrix34 view_;
    Tolm::Matrix44 projection_;
    RenderCamera camera_;
    std::deque<Tolm::Matrix34> placed_;
    Material* white_ = nullptr;
    float ground_[4] = {};
};

const Vec3 kSunDirection{-1.0f, -0.8f, 0.6f};
const Vec3 kBoxCentre{1.0f, 1.0f, -4.0f};

float maxDifference(const std::vector<float>& a, const std::vector<float>& b) {
    float worst = 0.0f;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (i % 4 == 3) continue;
        worst = std::max(worst, std::fabs(a[i] - b[i]));
    }
    return a.size() == b.size() ? worst : 1e9f;
}

// A ground and a box under a four-cascade sun with PCF: the ground is N.L x colour, the box's
// shadow is dark, and everywhere else the frame is the unshadowed sun's: no seam, hole or
// double lighting where cascades meet. Two such suns give twice the light.
TEST_F(LightPassTest, SunCascadesShadowOnlyWhereTheBoxHidesTheSun) {
    auto scene = [&](int cascades, bool box, int suns) {
        nextFrame();
        lookFrom({0, 6, 8}, {0, 0, -10});
        int32_t light = 0;
        for (int s = 0; s < suns; ++s) light = addSun(kSunDirection, cascades);
        addGround(-80, 80, -140, 20, light);
        if (box) {
            const Tolm::Matrix34* world = at(kBoxCentre);
            addDrawn(world, cube_.get(), white());
            for (int s = 1; s <= suns; ++s) addCaster(s, world, cube_.get(), white());
        }
    };
    scene(0, false, 1);
    const std::vector<float> unshadowedNoBox = lightFrame("sun_unshadowed_no_box");
    scene(0, true, 1);
    const std::vector<float> unshadowed = lightFrame("sun_unshadowed");
    scene(4, false, 1);
    const std::vector<float> noBox = lightFrame("sun_cascades_no_box");
    scene(4, true, 1);
    const std::vector<float> withBox = lightFrame("sun_cascades_box");
    scene(4, true, 2);
    const std::vector<float> twoSuns = lightFrame("sun_cascades_two_suns");

    // Without the box, shadowing changes nothing anywhere.
    EXPECT_LE(maxDifference(noBox, unshadowedNoBox), 1.0f / 255.0f);

    const Vec3 toSun = normalized(kSunDirection) * -1.0f;
    const float nDotL = toSun.y;
    // Pixels this close to the box or to its shadow's edge may go either way.
    const Vec3 margin{0.25f, 0.25f, 0.25f};
    int ground = 0, shadowed = 0, wrongLit = 0, wrongShadow = 0, wrongDouble = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            Vec3 p;
            if (!groundPoint(x, y, p)) continue;
            const Ray eye = pixelRay(x, y);
            if (hitBox(eye, kBoxCentre - Vec3{1.1f, 1.1f, 1.1f}, kBoxCentre + Vec3{1.1f, 1.1f, 1.1f}) >= 0.0f) continue;
            const size_t i = size_t(y * kWidth + x) * 4;
            ++ground;
            for (int c = 0; c < 3; ++c) {
                const float expected = nDotL * (&kSunColor.x)[c];
                if (std::fabs(unshadowed[i + size_t(c)] - expected) > 0.01f * expected) ++wrongLit;
                if (std::fabs(twoSuns[i + size_t(c)] - 2.0f * withBox[i + size_t(c)]) > 0.01f * expected + 1e-3f) ++wrongDouble;
            }
            const Ray toLight{p + toSun * 0.01f, toSun};
            const bool surelyShadowed =
                hitBox(toLight, kBoxCentre - Vec3{1, 1, 1} + margin, kBoxCentre + Vec3{1, 1, 1} - margin) >= 0.0f;
            const bool surelyLit = hitBox(toLight, kBoxCentre - Vec3{1, 1, 1} - margin, kBoxCentre + Vec3{1, 1, 1} + margin) < 0.0f;
            if (surelyShadowed) {
                ++shadowed;
                if (withBox[i] > 0.02f * unshadowed[i]) ++wrongShadow;
            } else if (surelyLit && std::fabs(withBox[i] - unshadowed[i]) > 1.0f / 255.0f) {
                ++wrongShadow;
            }
        }
    }
    EXPECT_GT(ground, kPixels / 3);
    EXPECT_GT(shadowed, 200) << "the box's shadow is in view";
    EXPECT_EQ(wrongLit, 0);
    EXPECT_EQ(wrongShadow, 0);
    EXPECT_EQ(wrongDouble, 0);
}


// A cascade's box lights and claims its pixels in one draw: the same pictures and light as
// claiming them in a second draw, seen from afar, over the box and from inside the cascades.
TEST_F(LightPassTest, CascadeClaimedInItsLightDrawGivesTheSamePicture) {
    const struct {
        const char* name;
        Vec3 eye, target;
    } views[] = {
        {"afar", {0, 6, 8}, {0, 0, -10}},
        {"over", {4, 14, -2}, {0, 0, -12}},
        {"low", {-3, 1.5f, 2}, {4, 0.5f, -30}},
    };
    for (const auto& v : views) {
        SCOPED_TRACE(v.name);
        std::vector<uint32_t> pictures[2];
        std::vector<float> lights[2];
        for (int once = 0; once < 2; ++once) {
            framePipeline->lightPass()->claimInTheLightDraw = once == 1;
            nextFrame();
            lookFrom(v.eye, v.target);
            const int32_t light = addSun(kSunDirection, 4);
            addGround(-80, 80, -140, 20, light);
            for (const Vec3& p : {kBoxCentre, Vec3{-6.0f, 1.0f, -40.0f}, Vec3{8.0f, 1.0f, -90.0f}}) {
                const Tolm::Matrix34* world = at(p);
                addDrawn(world, cube_.get(), white());
                addCaster(light, world, cube_.get(), white());
            }
            pictures[once] = drawFrame();
            lights[once] = readFloats(framePipeline->targets()->light->surface());
            savePicture(std::string(once == 1 ? "sun_claimed_once_" : "sun_claimed_twice_") + v.name, pictures[once],
                        kWidth, kHeight);
        }
        EXPECT_TRUE(pictures[0] == pictures[1]);
        EXPECT_TRUE(lights[0] == lights[1]);
    }
}

// Without shadows (switched off, or no hardware shadow maps) every light draws unshadowed
// and no caster is drawn into whatever target happens to be bound.
TEST_F(LightPassTest, WithoutShadowsTheSunDrawsUnshadowed) {
    auto frameWith = [&](const RenderConfig& config, int cascades, const std::string& name) {
        remakePipeline(config);
        nextFrame();
        lookFrom({0, 6, 8}, {0, 0, -10});
        const int32_t light = addSun(kSunDirection, cascades);
        addGround(-80, 80, -140, 20, light);
        const Tolm::Matrix34* world = at(kBoxCentre);
        addDrawn(world, cube_.get(), white());
        addCaster(light, world, cube_.get(), white());
        return lightFrame(name);
    };
    const std::vector<float> unshadowed = frameWith(config_, 0, "sun_reference");
    struct Case {
        const char* name;
        bool enabled, hardware;
    };
    for (const Case& c : {Case{"sun_shadows_off", false, true}, Case{"sun_no_hardware", true, false}}) {
        SCOPED_TRACE(c.name);
        RenderConfig config = config_;
        config.shadowsEnabled = c.enabled;
        config.hardwareShadowMaps = c.hardware;
        EXPECT_LE(maxDifference(frameWith(config, 4, c.name), unshadowed), 1.0f / 255.0f);
    }
}

// A frame without lights leaves the buffer cleared (to white in the multiplying LUV mode),
// and a first light that is a spot clears before it adds: nothing of what the buffer held
// before the pass survives.
TEST_F(LightPassTest, TheBufferIsClearedWhenNoSunWroteIt) {
    // The pass before the light pass fills the buffer with a value no light gives.
    class Scribble : public RenderEffect {
    public:
        Scribble() : RenderEffect("Scribble") {}
        void afterDepthPass(RenderQueue&, FrameTargets& t) override {
            fillTargetRect(t.light, {0, 0, t.width, t.height}, 7.0f, 7.0f, 7.0f);
            dx9Context->setRenderTargets(t.depth->surface(), t.normal->surface(), nullptr, nullptr, nullptr, false);
        }
    };
    Scribble scribble;
    auto scribbled = [&](bool withSpot, const std::string& name) {
        nextFrame();
        lookFrom({0, 6, 8}, {0, 0, -10});
        if (withSpot) addLight(spot({0, 3, -6}, {0, -1, 0}, 0.5f, 0.9f, 8.0f));
        addGround(-80, 80, -140, 20);
        queue_->addEffect(&scribble);
        return lightFrame(name);
    };
    const std::vector<float> dark = scribbled(false, "no_lights");
    EXPECT_EQ(std::count(dark.begin(), dark.end(), 0.0f), static_cast<long>(dark.size()));

    const std::vector<float> spotOnly = scribbled(true, "first_light_spot");
    int lit = 0, stale7 = 0;
    for (size_t i = 0; i < spotOnly.size(); i += 4) {
        lit += spotOnly[i] > 0.01f;
        stale7 += spotOnly[i] > 6.0f;
    }
    EXPECT_GT(lit, 100) << "the spot lights the ground";
    EXPECT_EQ(stale7, 0);

    RenderConfig luv = config_;
    luv.lightBufferMode = kLightBufferLuv8888;
    remakePipeline(luv);
    const std::vector<float> white = scribbled(false, "no_lights_luv");
    EXPECT_EQ(std::count(white.begin(), white.end(), 1.0f), static_cast<long>(white.size()));
}

// The cone of a spot pointing down on the ground: each ground pixel gets the distance
// falloff, N.L and (cos - co) / (ci - co) between the cones, seen from outside the pyramid
// (stencil pre-pass) and from inside it (back faces, no pre-pass).
TEST_F(LightPassTest, SpotConeFollowsTheAngleFromOutsideAndInside) {
    const Vec3 position{0.5f, 4.0f, -10.0f};
    const Vec3 down{0.0f, -1.0f, 0.0f};
    const float inner = 0.5f, outer = 1.1f, range = 9.0f;
    struct View {
        const char* name;
        Vec3 eye, target;
        bool inside;
    };
    const View views[] = {{"spot_outside", {0, 7, 4}, {0, 0, -10}, false},
                          {"spot_inside", {0.3f, 3.0f, -9.0f}, {0.5f, 0.0f, -12.5f}, true}};
    for (const View& v : views) {
        SCOPED_TRACE(v.name);
        nextFrame();
        lookFrom(v.eye, v.target);
        const Tolm::LightDesc desc = spot(position, down, inner, outer, range);
        addLight(desc);
        addGround(-40, 40, -60, 10);
        const SpotLightRecord& record = queue_->lightList().spots()[0];
        EXPECT_EQ(LightPass::cameraInsideSpot(record.view.camera.viewProjection, camera_.frustum.position,
                                              camera_.frustum.zNear),
                  v.inside);
        const float ci = std::cos(record.innerCone / 2), co = std::cos(record.outerCone / 2);
        const std::vector<float> light = lightFrame(v.name);
        int inCone = 0, between = 0, wrong = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                Vec3 p;
                if (!groundPoint(x, y, p)) continue;
                Vec3 toLight = position - p;
                const float distance = toLight.normalize();
                const float cosAngle = -Tolm::dot(toLight, down);
                const float cone = std::clamp((cosAngle - co) / (ci - co), 0.0f, 1.0f);
                const float expected = std::clamp(1.0f - distance / range, 0.0f, 1.0f) * toLight.y * cone;
                const float got = light[size_t(y * kWidth + x) * 4];
                inCone += cone > 0.0f;
                between += cone > 0.05f && cone < 0.95f;
                if (std::fabs(got - expected) > 0.02f) ++wrong;
            }
        }
        EXPECT_GT(inCone, 300);
        EXPECT_GT(between, 100) << "the ramp between the cones is in view";
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(LightPassTest, EqualConesLightWithAHardEdgeAndNoNaN) {
    lookFrom({0, 7, 4}, {0, 0, -10});
    addLight(spot({0.5f, 4.0f, -10.0f}, {0, -1, 0}, 0.8f, 0.8f, 9.0f));
    addGround(-40, 40, -60, 10);
    const std::vector<float> light = lightFrame("spot_equal_cones");
    EXPECT_EQ(std::count_if(light.begin(), light.end(), [](float v) { return !std::isfinite(v); }), 0);
    EXPECT_GT(std::count_if(light.begin(), light.end(), [](float v) { return v > 0.05f; }), 100);
}

TEST(SpotAttenuation, EqualOrCrossedConesGiveAHardEdgeAtTheOuterCone) {
    struct Case {
        float inner, outer;
    };
    for (const Case& c : {Case{0.8f, 0.8f}, Case{0.0f, 0.0f}, Case{1.2f, 0.6f}, Case{0.4f, 0.9f}}) {
        float att[4];
        LightPass::spotAttenuation(c.inner, c.outer, att);
        for (float value : att) EXPECT_TRUE(std::isfinite(value)) << c.inner << " " << c.outer;
        const float co = std::cos(c.outer / 2);
        // The factor saturate(cos x w + z) is 0 at the outer cone and reaches 1 inside it.
        EXPECT_NEAR(co * att[3] + att[2], 0.0f, 1e-3f);
        const float inside = std::cos(std::min(c.inner, c.outer) / 2 * 0.5f);
        if (c.inner <= c.outer && c.inner > 0.0f) {
            EXPECT_GE(inside * att[3] + att[2], 1.0f);
        }
    }
}


// Six casters around a shadowed point light, one on each axis, each throwing its shadow on
// the wall behind it: every face of the atlas is read from the right cell, seen from outside
// the light's reach and from closer than twice its range.
TEST_F(LightPassTest, PointLightShadowsFallOnAllSixWalls) {
    const Vec3 centre{0.0f, 1.0f, -14.0f};
    const float range = 10.0f;
    const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const Vec3 across[3] = {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}};
    const Vec3 side = normalized({1.0f, 0.8f, 1.2f});
    int checked = 0;
    for (const float sign : {1.0f, -1.0f}) {
        for (const float distance : {15.0f, 30.0f}) {
            const std::string name = std::string("point_") + (sign > 0 ? "plus" : "minus") + (distance < 20 ? "_near" : "_far");
            SCOPED_TRACE(name);
            nextFrame();
            lookFrom(centre + side * (sign * distance), centre);
            const int32_t light = addLight(shadowedPoint(centre, range));
            ASSERT_EQ(queue_->lightList().points().size(), 1u);
            for (int a = 0; a < 3; ++a) {
                for (const float s : {1.0f, -1.0f}) {
                    const Vec3 n = axes[a] * -s;  // the wall faces the light
                    const Vec3 u = across[a] * 6.0f;
                    const Vec3 v = Tolm::cross(n, across[a]) * 6.0f;
                    const Vec3 origin = centre + axes[a] * (6.0f * s) - u * 0.5f - v * 0.5f;
                    addDrawn(place(Tolm::Matrix34(u.x, v.x, n.x, origin.x, u.y, v.y, n.y, origin.y, u.z, v.z, n.z, origin.z)),
                             plane_.get(), white());
                    const Tolm::Matrix34* caster = at(centre + axes[a] * (3.0f * s), 0.5f);
                    addDrawn(caster, cube_.get(), white());
                    addCaster(light, caster, cube_.get(), white());
                }
            }
            const std::vector<float> lit = lightFrame(name);
            const std::vector<float> depth = readFloats(framePipeline->targets()->floatDepth->surface());
            // The light at the pixel showing a point of the wall facing the light along axis a,
            // and what the lighting model gives where that pixel's ray meets the wall.
            auto sample = [&](const Vec3& point, int a, float& value, float& expected) {
                const Vec3 ndc = camera_.viewProjection.project(point);
                const int x = int(std::lround((ndc.x + 1.0f) * 0.5f * kWidth));
                const int y = int(std::lround((1.0f - ndc.y) * 0.5f * kHeight));
                if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return false;
                const float viewDepth = -view_.transformPoint(point).z;
                if (std::fabs(depth[size_t(y * kWidth + x)] - viewDepth) > 0.02f * viewDepth) return false;
                value = lit[size_t(y * kWidth + x) * 4];
                const Ray ray = pixelRay(x, y);
                const float t = ((&point.x)[a] - (&ray.origin.x)[a]) / (&ray.direction.x)[a];
                Vec3 toLight = centre - (ray.origin + ray.direction * t);
                const float dist = toLight.normalize();
                expected = std::max(1.0f - dist / range, 0.0f) * std::fabs((&toLight.x)[a]);
                return true;
            };
            // The walls on the far side of the light from the camera face it.
            for (int a = 0; a < 3; ++a) {
                const float s = (&side.x)[a] * sign > 0.0f ? -1.0f : 1.0f;
                const Vec3 shadowCentre = centre + axes[a] * (6.0f * s);
                float dark = -1.0f, bright = -1.0f, unshadowed = 0.0f, expected = 0.0f;
                ASSERT_TRUE(sample(shadowCentre, a, dark, unshadowed)) << "axis " << a;
                ASSERT_TRUE(sample(shadowCentre + across[a] * 2.4f, a, bright, expected)) << "axis " << a;
                EXPECT_LE(dark, 0.02f * unshadowed) << "axis " << a;
                EXPECT_NEAR(bright, expected, 0.02f * expected) << "axis " << a;
                ++checked;
            }
        }
    }
    EXPECT_EQ(checked, 12);
}

// A point light under a ceiling that fills its upward face (a caster only, not drawn) over a
// floor that casts nothing: the ceiling is in the atlas cells beside the downward face and
// above the side faces' lower halves, so a soft-shadow tap that strays out of its own face
// darkens the floor along the seams. At every filter factor and cell size the floor is lit
// as the lighting model gives, unshadowed.
TEST_F(LightPassTest, PointLightSeamsReadOnlyTheirOwnFace) {
    const Vec3 lamp{0.0f, 3.0f, -14.0f};
    const float range = 10.0f;
    for (const PointShadowCase& c : kPointShadowCases) {
        const std::string name = "point_seams_" + c.name();
        SCOPED_TRACE(name);
        RenderConfig config = config_;
        config.secondShadowMapSize = c.cell;
        remakePipeline(config);
        nextFrame();
        lookFrom({0.0f, 11.0f, -3.0f}, {0.0f, 0.0f, -14.0f});
        Tolm::LightDesc desc = shadowedPoint(lamp, range);
        desc.factor = c.factor;
        const int32_t light = addLight(desc);
        addGround(-30, 30, -40, 10);
        // Facing down, towards the lamp.
        addCaster(light, place(Tolm::Matrix34(8, 0, 0, lamp.x - 4, 0, 0, -1, lamp.y + 1, 0, 8, 0, lamp.z - 4)),
                  plane_.get(), white());
        const std::vector<float> lit = lightFrame(name);
        int onFloor = 0, wrong = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                Vec3 p;
                if (!groundPoint(x, y, p)) continue;
                Vec3 toLight = lamp - p;
                const float distance = toLight.normalize();
                const float expected = std::clamp(1.0f - distance / range, 0.0f, 1.0f) * toLight.y;
                if (expected <= 0.0f) continue;
                ++onFloor;
                if (std::fabs(lit[size_t(y * kWidth + x) * 4] - expected) > 0.02f) ++wrong;
            }
        }
        EXPECT_GT(onFloor, 5000);
        EXPECT_EQ(wrong, 0);
        const std::vector<float> atlas = readShadowMap(ShadowMapEntry::Atlas, name + "_atlas");
        const ScreenRect up = LightPass::atlasCell(2, c.cell);
        EXPECT_LT(atlas[size_t(up.y1 - 1) * 3 * size_t(c.cell) + size_t(up.x0)], 1.0f) << "the ceiling fills the upward face";
    }
}

// 300 small spots over a sunlit ground: each spot's pool of light is what that spot gives
// alone, and every pixel outside all cones keeps the sun's value exactly (the stencil
// counter runs past 255 and restarts).
TEST_F(LightPassTest, ThreeHundredSpotsEachLightOnlyTheirOwnPool) {
    constexpr int kColumns = 20, kRows = 15;
    const float outer = 0.8f, height = 2.0f;
    auto spotAt = [&](int i) {
        const Vec3 p{-28.5f + 3.0f * float(i % kColumns), height, -8.0f - 3.0f * float(i / kColumns)};
        return spot(p, {0, -1, 0}, 0.4f, outer, 4.0f);
    };
    auto scene = [&](int first, int last, const std::string& name) {
        nextFrame();
        lookFrom({0, 45, -14}, {0, 0, -30});
        addSun(kSunDirection, 0);
        for (int i = first; i < last; ++i) addLight(spotAt(i));
        addGround(-40, 40, -60, 10);
        return lightFrame(name);
    };
    const std::vector<float> sun = scene(0, 0, "spots_none");
    const std::vector<float> all = scene(0, kColumns * kRows, "spots_300");
    ASSERT_EQ(queue_->lightList().spots().size(), size_t(kColumns * kRows)) << "every spot is in view";

    // Outside every cone (with a pixel's margin) the sun's value, exactly.
    const float footprint = height * std::tan(outer / 2) + 0.15f;
    int outside = 0, changed = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            Vec3 p;
            if (!groundPoint(x, y, p)) continue;
            bool near = false;
            for (int i = 0; i < kColumns * kRows && !near; ++i) {
                const Vec3 c = spotAt(i).position;
                near = std::hypot(p.x - c.x, p.z - c.z) < footprint;
            }
            if (near) continue;
            ++outside;
            const size_t at = size_t(y * kWidth + x) * 4;
            for (int c = 0; c < 3; ++c) changed += all[at + size_t(c)] != sun[at + size_t(c)];
        }
    }
    EXPECT_GT(outside, kPixels / 3);
    EXPECT_EQ(changed, 0);

    // Spots around the counter's wrap, and a few others, each against itself drawn alone.
    for (int i : {0, 1, 150, 252, 253, 254, 255, 256, 299}) {
        SCOPED_TRACE(i);
        const std::vector<float> alone = scene(i, i + 1, "spot_alone_" + std::to_string(i));
        int pool = 0;
        float worst = 0.0f;
        for (size_t at = 0; at < alone.size(); at += 4) {
            if (alone[at] == sun[at]) continue;
            ++pool;
            worst = std::max(worst, std::fabs(all[at] - alone[at]));
        }
        EXPECT_GT(pool, 3) << "the spot's pool is in view";
        EXPECT_LE(worst, 1e-3f);
    }
}

TEST_F(LightPassTest, StencilReferencesRestartAtTwoBeforeTheyWrap) {
    nextFrame();
    lookFrom({0, 6, 8}, {0, 0, -10});
    drawFrame();  // a frame starts the counter at 2
    bool restarted = true;
    EXPECT_EQ(framePipeline->takeStencilReference(restarted), 2);
    EXPECT_FALSE(restarted);
    for (int r = 3; r <= 255; ++r) EXPECT_EQ(framePipeline->takeStencilReference(restarted), r);
    EXPECT_FALSE(restarted);
    EXPECT_EQ(framePipeline->takeStencilReference(restarted), 2);
    EXPECT_TRUE(restarted);
    EXPECT_EQ(framePipeline->takeStencilReference(restarted), 3);
    EXPECT_FALSE(restarted);
}

TEST(PcfKernel, EntriesComeFromTheGeneratorsStartState) {
    const float (&kernel)[16][4] = pcfKernel();
    EXPECT_NEAR(kernel[0][0], 3.99099f, 1e-5f);
    EXPECT_EQ(kernel[0][1], 0.0f);
    for (int i = 0; i < 16; ++i) {
        const float radius = std::hypot(kernel[i][0], kernel[i][1]);
        EXPECT_GE(radius, 0.4f - 1e-5f);
        EXPECT_LE(radius, 4.0f + 1e-5f);
        EXPECT_NEAR(std::atan2(kernel[i][1], kernel[i][0]), std::remainder(float(i) / 16.0f * 2.0f * 3.14f, 6.2831853f),
                    1e-5f);
    }
}


// The shadow maps read back: one cascade's casters, with the view mask honoured, alpha-tested
// holes and a skinned caster that follows its bone.
class ShadowMapTest : public LightPassTest {
protected:
    // One sun with a single cascade over the ground (a caster); the main surface then holds
    // cascade 0 after the frame. add puts the casters of the frame in.
    std::vector<float> cascadeMap(const std::string& name, const std::function<void(int32_t light)>& add) {
        nextFrame();
        lookFrom({0, 6, 8}, {0, 0, -10});
        const int32_t light = addSun(kSunDirection, 1);
        addGround(-80, 80, -140, 20, light);
        add(light);
        lightFrame(name);
        cascade_ = queue_->lightList().suns()[0].views[0].camera;
        return readShadowMap(ShadowMapEntry::Main, name);
    }
    // The stored depth where a world point falls in the cascade's map, and the depth the point
    // itself has there.
    float storedAt(const std::vector<float>& map, const Vec3& point, float* own = nullptr) const {
        const Vec3 ndc = cascade_.depthViewProjection.project(point);
        const int size = config_.shadowMapWidth;
        const int x = std::clamp(int((ndc.x + 1.0f) * 0.5f * float(size)), 0, size - 1);
        const int y = std::clamp(int((1.0f - ndc.y) * 0.5f * float(size)), 0, size - 1);
        if (own != nullptr) *own = ndc.z;
        return map[size_t(y * size + x)];
    }

    RenderCamera cascade_;
};

TEST_F(ShadowMapTest, CascadeMapHoldsItsCastersNearestFirst) {
    const Vec3 top = kBoxCentre + Vec3{0, 1, 0};
    auto withBox = [&](uint32_t mask) {
        return [=, this](int32_t light) { addCaster(light, at(kBoxCentre), cube_.get(), white(), mask); };
    };
    const std::vector<float> map = cascadeMap("cascade_box", withBox(1));
    float topDepth = 0.0f, groundDepth = 0.0f;
    const float boxStored = storedAt(map, top, &topDepth);
    const Vec3 ground{-6.0f, 0.0f, 3.0f};
    const float groundStored = storedAt(map, ground, &groundDepth);
    EXPECT_LT(boxStored, groundStored) << "the box is nearer the sun than the ground";
    EXPECT_NEAR(boxStored, topDepth, 2e-3f);
    EXPECT_NEAR(groundStored, groundDepth, 2e-3f);

    // A caster whose mask lacks the view's bit is not drawn into it: the ground shows through.
    const std::vector<float> masked = cascadeMap("cascade_box_masked", withBox(2));
    EXPECT_GT(storedAt(masked, top), topDepth + 1e-3f);
}

TEST_F(ShadowMapTest, AlphaTestedCasterLeavesHoles) {
    std::vector<uint32_t> checker;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) checker.push_back(((x + y) & 1) != 0 ? 0xFFFFFFFFu : 0x00FFFFFFu);
    Material* cutout = makeMaterial(texture(checker, 8, 8), {{"alphatest", "0.5"}});
    const Vec3 corner{-2.0f, 3.0f, -6.0f};
    const std::vector<float> map = cascadeMap("cascade_checker", [&](int32_t light) {
        // A 4 x 4 quad at height 3, facing up.
        addCaster(light, place(Tolm::Matrix34(4, 0, 0, corner.x, 0, 0, 1, corner.y, 0, -4, 0, corner.z + 4)), plane_.get(),
                  cutout);
    });
    int quad = 0, holes = 0;
    for (int j = 1; j < 16; ++j) {
        for (int i = 1; i < 16; ++i) {
            const Vec3 p = corner + Vec3{4.0f * float(i) / 16.0f, 0.0f, 4.0f * float(j) / 16.0f};
            float own = 0.0f;
            const float stored = storedAt(map, p, &own);
            if (std::fabs(stored - own) < 2e-3f) {
                ++quad;
            } else if (stored > own) {
                ++holes;
            }
        }
    }
    EXPECT_GT(quad, 60);
    EXPECT_GT(holes, 60);
}

TEST_F(ShadowMapTest, SkinnedCasterFollowsItsBone) {
    // A cube of edge 2 whose every vertex hangs on bone 0.
    std::vector<Vec3> positions, normals;
    std::vector<int32_t> indices;
    std::vector<float> boneIndices, boneWeights;
    const Vec3 faces[6][3] = {{{-1, -1, 1}, {2, 0, 0}, {0, 2, 0}},   {{1, -1, -1}, {-2, 0, 0}, {0, 2, 0}},
                              {{-1, -1, -1}, {0, 0, 2}, {0, 2, 0}},  {{1, -1, 1}, {0, 0, -2}, {0, 2, 0}},
                              {{-1, 1, 1}, {2, 0, 0}, {0, 0, -2}},   {{-1, -1, -1}, {2, 0, 0}, {0, 0, 2}}};
    for (const auto& f : faces) {
        const auto base = int32_t(positions.size());
        const Vec3 n = normalized(Tolm::cross(f[1], f[2]));
        for (const Vec3& p : {f[0], f[0] + f[1], f[0] + f[1] + f[2], f[0] + f[2]}) {
            positions.push_back(p);
            normals.push_back(n);
            boneIndices.insert(boneIndices.end(), {0, 0, 0, 0});
            boneWeights.insert(boneWeights.end(), {1, 0, 0, 0});
        }
        for (int i : {0, 1, 2, 0, 2, 3}) indices.push_back(base + i);
    }
    Loader::MeshPart part;
    part.indices = indices.data();
    part.count = int32_t(indices.size());
    Loader::MeshData data;
    data.positions = positions.data();
    data.normals = normals.data();
    data.boneIndices = boneIndices.data();
    data.boneWeights = boneWeights.data();
    data.bonesPerVertex = 4;
    data.vertexCount = int32_t(positions.size());
    data.parts = &part;
    data.partCount = 1;
    RenderMesh skinned;
    ASSERT_TRUE(skinned.build(data));
    ASSERT_EQ(skinned.streamFlags[1] & 2, 2) << "the mesh is drawn skinned";

    const Vec3 moved{-4.0f, 0.0f, 2.0f};
    auto frameWithBone = [&](const Vec3& offset, const std::string& name) {
        std::vector<Tolm::Matrix34> bones(4, Tolm::Matrix34(1, 0, 0, offset.x, 0, 1, 0, offset.y, 0, 0, 1, offset.z));
        BonePalette palette{bones.data(), 4};
        return cascadeMap(name, [&](int32_t light) { addCaster(light, at(kBoxCentre), &skinned, white(), ~0u, &palette); });
    };
    const Vec3 top = kBoxCentre + Vec3{0, 1, 0};
    const std::vector<float> still = frameWithBone({0, 0, 0}, "skinned_rest");
    const std::vector<float> shifted = frameWithBone(moved, "skinned_moved");
    float topDepth = 0.0f, movedDepth = 0.0f;
    const float restAtRest = storedAt(still, top, &topDepth);
    const float movedAtMoved = storedAt(shifted, top + moved, &movedDepth);
    EXPECT_NEAR(restAtRest, topDepth, 2e-3f);
    EXPECT_GT(storedAt(still, top + moved), movedDepth + 1e-3f);
    EXPECT_NEAR(movedAtMoved, movedDepth, 2e-3f);
    EXPECT_GT(storedAt(shifted, top), topDepth + 1e-3f);
}

// A point light's six faces land in their own cells of the atlas (3 columns, 2 rows of the
// second size): with no caster on -Y only face 3's cell stays empty.
TEST_F(ShadowMapTest, PointFacesFillTheirOwnAtlasCells) {
    RenderConfig config = config_;
    config.secondShadowMapSize = 128;
    remakePipeline(config);
    const Vec3 centre{0.0f, 1.0f, -14.0f};
    lookFrom({4, 8, 2}, centre);
    const int32_t light = addLight(shadowedPoint(centre, 10.0f));
    const Vec3 axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int f = 0; f < 6; ++f) {
        if (f != 3) addCaster(light, at(centre + axes[f] * 3.0f, 0.5f), cube_.get(), white());
    }
    lightFrame("point_atlas");
    const std::vector<float> atlas = readShadowMap(ShadowMapEntry::Atlas, "point_atlas");
    ASSERT_EQ(atlas.size(), size_t(3 * 128 * 2 * 128));
    for (int f = 0; f < 6; ++f) {
        const ScreenRect cell = LightPass::atlasCell(f, 128);
        const float middle = atlas[size_t((cell.y0 + 64) * 3 * 128 + cell.x0 + 64)];
        if (f == 3) {
            EXPECT_EQ(middle, 1.0f) << "face " << f;
        } else {
            EXPECT_LT(middle, 1.0f) << "face " << f;
        }
    }
}

// A shadowed point light's cube is kept across frames: a run of frames in which a caster
// moves through the light's range, a skinned caster moves its bone, the light moves and
// changes range, objects come and go, a mesh is rebuilt, the device is reset and the view
// turns away from some faces and back, drawn with the cube kept and again drawing every face
// every frame, at several filter factors and cell sizes. Every frame is the same to the bit,
// and the kept run draws only the faces that changed and that the view reaches.
class KeptPointShadowTest : public LightPassTest {
protected:
    // A box of half-size h; skinned, every vertex hangs on bone 0.
    static void buildBox(RenderMesh& mesh, float h, bool skinned) {
        std::vector<Vec3> positions, normals;
        std::vector<int32_t> indices;
        std::vector<float> boneIndices, boneWeights;
        const Vec3 faces[6][3] = {{{-1, -1, 1}, {2, 0, 0}, {0, 2, 0}},  {{1, -1, -1}, {-2, 0, 0}, {0, 2, 0}},
                                  {{-1, -1, -1}, {0, 0, 2}, {0, 2, 0}}, {{1, -1, 1}, {0, 0, -2}, {0, 2, 0}},
                                  {{-1, 1, 1}, {2, 0, 0}, {0, 0, -2}},  {{-1, -1, -1}, {2, 0, 0}, {0, 0, 2}}};
        for (const auto& f : faces) {
            const auto base = int32_t(positions.size());
            const Vec3 n = normalized(Tolm::cross(f[1], f[2]));
            for (const Vec3& p : {f[0], f[0] + f[1], f[0] + f[1] + f[2], f[0] + f[2]}) {
                positions.push_back(p * h);
                normals.push_back(n);
                boneIndices.insert(boneIndices.end(), {0, 0, 0, 0});
                boneWeights.insert(boneWeights.end(), {1, 0, 0, 0});
            }
            for (int i : {0, 1, 2, 0, 2, 3}) indices.push_back(base + i);
        }
        Loader::MeshPart part;
        part.indices = indices.data();
        part.count = int32_t(indices.size());
        Loader::MeshData data;
        data.positions = positions.data();
        data.normals = normals.data();
        if (skinned) {
            data.boneIndices = boneIndices.data();
            data.boneWeights = boneWeights.data();
            data.bonesPerVertex = 4;
        }
        data.vertexCount = int32_t(positions.size());
        data.parts = &part;
        data.partCount = 1;
        ASSERT_TRUE(mesh.build(data));
    }

    // One frame of the run.
    struct Step {
        std::string name;
        Vec3 eye, target;
        Vec3 light;
        float range;
        Vec3 caster;          // the box moving through the light's range
        float blockSize;      // half-size the block mesh is built with (rebuilt when it changes)
        Vec3 bone;            // the skinned box's bone offset
        bool extra;           // a second box near the light
        bool reset;           // the device is lost and reset before the frame
    };

    struct Frame {
        std::vector<uint32_t> picture;
        std::vector<float> light;
        int32_t facesDrawn = 0;
    };

    // factor: the lamp's soft-shadow filter; cell: the atlas cells' size in texels.
    std::vector<Frame> run(const std::vector<Step>& steps, bool keep, float factor, int32_t cell,
                           const std::string& prefix) {
        RenderConfig config = config_;
        config.secondShadowMapSize = cell;
        remakePipeline(config);
        framePipeline->lightPass()->keepPointFaces = keep;
        std::vector<Frame> frames;
        float builtSize = 0.0f;
        for (const Step& step : steps) {
            if (step.blockSize != builtSize) {
                buildBox(*block_, step.blockSize, false);
                builtSize = step.blockSize;
            }
            if (step.reset) {
                UnmanagedResource::loseAll();
                UnmanagedResource::resetAll();
            }
            nextFrame();
            lookFrom(step.eye, step.target);
            Tolm::LightDesc lamp = shadowedPoint(step.light, step.range);
            lamp.intensity = 3.0f;
            lamp.factor = factor;
            const int32_t light = addLight(lamp);
            addGround(-60, 60, -60, 20, light);
            auto box = [&](const Tolm::Matrix34* world, RenderMesh* mesh, const BonePalette* bones) {
                queue_->addMesh(world, mesh, 0, white(), nullptr, 1, 1, 1, 1, bones, 0);
                addCaster(light, world, mesh, white(), ~0u, bones);
            };
            box(at(step.caster), block_.get(), nullptr);
            const Vec3& b = step.bone;
            const std::vector<Tolm::Matrix34> bones(4, Tolm::Matrix34(1, 0, 0, b.x, 0, 1, 0, b.y, 0, 0, 1, b.z));
            const BonePalette palette{bones.data(), 4};
            box(at(kLamp + Vec3{-3.0f, -1.5f, 2.0f}, 0.6f), skinned_.get(), &palette);
            if (step.extra) box(at(kLamp + Vec3{2.5f, -1.0f, -2.0f}, 0.7f), cube_.get(), nullptr);
            Frame frame;
            frame.picture = drawFrame();
            frame.light = readFloats(framePipeline->targets()->light->surface());
            frame.facesDrawn = framePipeline->lightPass()->pointFacesDrawn;
            savePicture(prefix + "_" + step.name, frame.picture, kWidth, kHeight);
            frames.push_back(std::move(frame));
        }
        return frames;
    }

    // The meshes go before the fixture's device does.
    void TearDown() override {
        block_.reset();
        skinned_.reset();
        LightPassTest::TearDown();
    }

    static constexpr Vec3 kLamp{0.0f, 3.0f, -14.0f};
    std::unique_ptr<RenderMesh> block_ = std::make_unique<RenderMesh>();
    std::unique_ptr<RenderMesh> skinned_ = std::make_unique<RenderMesh>();
};

TEST_F(KeptPointShadowTest, KeptCubeDrawsTheSamePicturesAsDrawingEveryFace) {
    buildBox(*skinned_, 1.0f, true);
    ASSERT_EQ(skinned_->streamFlags[1] & 2, 2) << "the box is drawn skinned";
    const Vec3 eye = kLamp + Vec3{5.0f, 7.0f, 13.0f};
    const Vec3 turned = kLamp + Vec3{26.0f, -1.0f, 0.0f};  // the lamp off the left edge of the view
    const Vec3 still{-6.0f, 1.0f, -12.0f};
    auto step = [&](const std::string& name) {
        return Step{name, eye, kLamp, kLamp, 10.0f, still, 0.5f, {0, 0, 0}, false, false};
    };
    std::vector<Step> steps;
    steps.push_back(step("first"));
    steps.push_back(step("still"));
    for (int i = 0; i < 5; ++i) {
        Step moving = step("moving" + std::to_string(i + 1));
        moving.caster = still + Vec3{2.0f * float(i + 1), 0.0f, 0.0f};
        steps.push_back(moving);
    }
    Step s = steps.back();
    s.name = "stopped";
    steps.push_back(s);
    s.name = "bone", s.bone = {0.0f, 0.0f, 1.5f};
    steps.push_back(s);
    s.name = "lightMoved", s.light = kLamp + Vec3{0.5f, 0.0f, 0.0f};
    steps.push_back(s);
    s.name = "range", s.range = 7.0f;
    steps.push_back(s);
    s.name = "added", s.extra = true;
    steps.push_back(s);
    s.name = "removed", s.extra = false;
    steps.push_back(s);
    s.name = "rebuilt", s.blockSize = 0.8f;
    steps.push_back(s);
    s.name = "reset", s.reset = true;
    steps.push_back(s);
    s.reset = false;
    s.name = "turned", s.target = turned;
    steps.push_back(s);
    // Under the lamp, into the -Y face, which the turned view does not reach.
    s.name = "turnedMoving", s.caster = kLamp + Vec3{-1.5f, -2.0f, 0.5f};
    steps.push_back(s);
    s.name = "back", s.target = kLamp;
    steps.push_back(s);
    // Once round the lamp looking past it, so that faces leave the view and come back, while
    // the box circles the lamp through every face: the seams of the faces in view lie beside
    // cells of faces out of it, kept from an earlier frame.
    constexpr int kSweep = 40;
    for (int i = 0; i < kSweep; ++i) {
        const float a = 2.0f * std::numbers::pi_v<float> * float(i) / kSweep;
        s.name = "sweep" + std::to_string(i);
        s.eye = kLamp + Vec3{14.0f * std::cos(a), 4.0f, 14.0f * std::sin(a)};
        const float turn = i % 2 == 0 ? 0.9f : -0.9f;
        const Vec3 ahead = kLamp - s.eye;
        s.target = s.eye + Vec3{ahead.x * std::cos(turn) - ahead.z * std::sin(turn), ahead.y,
                                ahead.x * std::sin(turn) + ahead.z * std::cos(turn)};
        s.caster = kLamp + Vec3{2.5f * std::cos(3.0f * a), 1.5f * std::sin(2.0f * a), 2.5f * std::sin(3.0f * a)};
        steps.push_back(s);
    }

    for (const PointShadowCase& c : kPointShadowCases) {
        const std::string name = c.name();
        SCOPED_TRACE(name);
        const std::vector<Frame> kept = run(steps, true, c.factor, c.cell, "kept_cube_" + name);
        const std::vector<Frame> every = run(steps, false, c.factor, c.cell, "every_face_" + name);
        ASSERT_EQ(kept.size(), steps.size());
        ASSERT_EQ(every.size(), steps.size());
        std::vector<int32_t> drawn;
        for (size_t i = 0; i < steps.size(); ++i) {
            SCOPED_TRACE(steps[i].name);
            EXPECT_EQ(every[i].facesDrawn, 6);
            EXPECT_TRUE(kept[i].picture == every[i].picture);
            EXPECT_TRUE(kept[i].light == every[i].light);
            drawn.push_back(kept[i].facesDrawn);
        }
        // first, still, five moving, stopped, bone, light, range, added, removed, rebuilt, reset.
        const std::vector<int32_t> expected{6, 0, 6, 6, 6, 6, 6, 0, 6, 6, 6, 6, 6, 6, 6};
        EXPECT_EQ(std::vector<int32_t>(drawn.begin(), drawn.begin() + 15), expected);
        // Turned: only the faces the view reaches are drawn; the others, stale once the box
        // moved, are drawn when the view turns back to them, and only they.
        const int32_t turnedFaces = drawn[16];
        EXPECT_GT(turnedFaces, 0);
        EXPECT_LT(turnedFaces, 6);
        EXPECT_EQ(drawn[15], 0) << "turning alone redraws nothing";
        EXPECT_EQ(drawn[17], 6 - turnedFaces);
        EXPECT_LT(*std::min_element(drawn.begin() + 18, drawn.end()), 6) << "the sweep leaves faces undrawn";
    }
}

// A shadowed sun's cascade maps are kept across frames: a run in which a box moves near the
// camera, the camera moves, the sun turns, a shadowed spot light draws into the surface
// cascade 0 shares with it, and the device is reset, drawn with the maps kept and again
// drawing every map every frame. Every frame is the same to the bit, and the kept run draws
// only the maps whose casters or placement changed.
class KeptSunCascadesTest : public LightPassTest {
protected:
    struct Step {
        std::string name;
        Vec3 eye;
        Vec3 box;
        Vec3 sun;
        bool spot;
        bool reset;
    };
    struct Frame {
        std::vector<uint32_t> picture;
        std::vector<float> light;
        int32_t mapsDrawn = 0;
    };

    std::vector<Frame> run(const std::vector<Step>& steps, bool keep, const std::string& prefix) {
        RenderConfig config = config_;
        config.secondShadowMapSize = config.shadowMapWidth;  // spots share cascade 0's surface
        remakePipeline(config);
        framePipeline->lightPass()->keepSunCascades = keep;
        std::vector<Frame> frames;
        for (const Step& step : steps) {
            if (step.reset) {
                UnmanagedResource::loseAll();
                UnmanagedResource::resetAll();
            }
            nextFrame();
            lookFrom(step.eye, step.eye + Vec3{0.0f, -0.4f, -1.0f});
            const int32_t sun = addSun(step.sun, kCascades);
            int32_t lights = sun;
            if (step.spot) {
                Tolm::LightDesc lamp = spot({3.0f, 6.0f, -8.0f}, {0.0f, -1.0f, 0.0f}, 0.8f, 1.2f, 20.0f);
                lamp.shadow = 1;
                lights = addLight(lamp);
            }
            addGround(-80, 80, -140, 20, lights);
            for (const Vec3& p : {step.box, Vec3{-6.0f, 1.0f, -40.0f}}) {
                const Tolm::Matrix34* world = at(p);
                addDrawn(world, cube_.get(), white());
                for (int32_t light = 1; light <= lights; ++light) addCaster(light, world, cube_.get(), white());
            }
            Frame frame;
            frame.picture = drawFrame();
            frame.light = readFloats(framePipeline->targets()->light->surface());
            frame.mapsDrawn = framePipeline->lightPass()->cascadeMapsDrawn;
            savePicture(prefix + "_" + step.name, frame.picture, kWidth, kHeight);
            frames.push_back(std::move(frame));
        }
        return frames;
    }

    static constexpr int kCascades = 4;
};

TEST_F(KeptSunCascadesTest, KeptMapsDrawTheSamePicturesAsDrawingEveryMap) {
    const Vec3 eye{0.0f, 6.0f, 8.0f};
    const Vec3 box{1.0f, 1.0f, -4.0f};
    std::vector<Step> steps;
    Step s{"first", eye, box, kSunDirection, false, false};
    steps.push_back(s);
    s.name = "still";
    steps.push_back(s);
    s.name = "boxMoved", s.box = box + Vec3{1.5f, 0.0f, 0.0f};
    steps.push_back(s);
    s.name = "stopped";
    steps.push_back(s);
    s.name = "cameraMoved", s.eye = eye + Vec3{2.0f, 0.0f, 1.0f};
    steps.push_back(s);
    s.name = "sunTurned", s.sun = kSunDirection + Vec3{0.2f, 0.0f, 0.0f};
    steps.push_back(s);
    s.name = "spot", s.spot = true;
    steps.push_back(s);
    s.name = "afterSpot", s.spot = false;
    steps.push_back(s);
    s.name = "reset", s.reset = true;
    steps.push_back(s);

    const std::vector<Frame> kept = run(steps, true, "kept_cascades");
    const std::vector<Frame> every = run(steps, false, "every_cascade");
    ASSERT_EQ(kept.size(), steps.size());
    ASSERT_EQ(every.size(), steps.size());
    std::vector<int32_t> drawn;
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(steps[i].name);
        EXPECT_EQ(every[i].mapsDrawn, kCascades);
        EXPECT_TRUE(kept[i].picture == every[i].picture);
        EXPECT_TRUE(kept[i].light == every[i].light);
        drawn.push_back(kept[i].mapsDrawn);
    }
    EXPECT_EQ(drawn[0], kCascades);
    EXPECT_EQ(drawn[1], 0) << "nothing changed";
    EXPECT_GT(drawn[2], 0) << "the box moved";
    EXPECT_EQ(drawn[3], 0);
    EXPECT_GT(drawn[4], 0) << "the cascades follow the camera";
    EXPECT_EQ(drawn[5], kCascades) << "every map looks along the sun";
    EXPECT_EQ(drawn[6], 0) << "the spot's shadow is drawn after the sun's";
    EXPECT_EQ(drawn[7], 1) << "the spot drew over cascade 0's surface";
    EXPECT_EQ(drawn[8], kCascades) << "a reset device holds nothing";
}

// Which faces of a lamp's cube a view reaches: all of them when it looks at the lamp, none
// when the lamp and its reach lie behind the camera, only those crossing the left edge when
// the lamp stands beyond it with its reach across it.
TEST(CubeFaceReachTest, FacesMeetingTheViewAreTheOnesItCanRead) {
    Tolm::LightDesc desc;
    desc.type = Tolm::LightDesc::Point;
    desc.position = {0.0f, 0.0f, -20.0f};
    desc.range = 5.0f;
    desc.shadow = 1;
    desc.shadowNear = 0.1f;
    QueuedLight light;
    light.desc = desc;
    PointLightRecord record;
    LightList::setupPointShadows(&light, record);
    const Tolm::Matrix44 projection = Tolm::Matrix44::perspective(1.0f, 16.0f / 9.0f, 0.5f, 150.0f);
    struct Case {
        const char* name;
        Vec3 eye, target;
        uint32_t faces;  // bit f: face f reaches the view
    };
    const Case cases[] = {
        {"facing", {0, 0, 0}, {0, 0, -1}, 0x3F},
        {"behind", {0, 0, -40}, {0, 0, -80}, 0x00},
        // Looking down -Z with the lamp 12 to the left: the -X face and the +Z face (towards
        // the camera, where the view is narrow) lie wholly beyond the edge.
        {"edge", {12, 0, -10}, {12, 0, -30}, 0x2D},
    };
    for (const Case& c : cases) {
        RenderCamera camera;
        camera.set(Tolm::lookAtMatrix34(c.eye, c.target, {0, 1, 0}), projection);
        uint32_t reached = 0;
        for (int f = 0; f < kPointLightFaces; ++f) {
            if (LightPass::cubeFaceReachesView(camera.frustum, record.faces[f].camera.frustum, desc.range)) reached |= 1u << f;
        }
        EXPECT_EQ(reached, c.faces) << c.name;
    }
}

// A point light drawn only over the screen rectangle of its range gives the same frame, to
// the bit, as drawn over its whole volume: the lamp off the left edge, above the top edge,
// wholly in view, reaching behind the camera and around the camera.
TEST_F(LightPassTest, PointLightCutToItsReachDrawsTheSameAsItsWholeVolume) {
    const Vec3 lamp{0.0f, 3.0f, -14.0f};
    const float range = 9.0f;
    struct Case {
        const char* name;
        Vec3 eye, target;
        bool cut;  // whether the rectangle is narrower than the view
    };
    const Case cases[] = {
        {"offLeft", lamp + Vec3{14.0f, 6.0f, 18.0f}, lamp + Vec3{14.0f, -2.0f, 0.0f}, true},
        {"aboveTop", lamp + Vec3{0.0f, 0.5f, 24.0f}, lamp + Vec3{0.0f, -12.0f, 0.0f}, true},
        {"inView", lamp + Vec3{4.0f, 12.0f, 40.0f}, lamp, true},
        {"reachesBehind", lamp + Vec3{2.0f, 2.0f, 10.0f}, lamp + Vec3{2.0f, 0.0f, 30.0f}, false},
        {"around", lamp + Vec3{1.0f, 1.0f, 3.0f}, lamp + Vec3{1.0f, -3.0f, -10.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> pictures[2];
        std::vector<float> lights[2];
        for (int cut = 0; cut < 2; ++cut) {
            framePipeline->lightPass()->cutPointLights = cut == 1;
            nextFrame();
            lookFrom(c.eye, c.target);
            Tolm::LightDesc desc = shadowedPoint(lamp, range);
            desc.intensity = 3.0f;
            const int32_t light = addLight(desc);
            addGround(-60, 60, -60, 20, light);
            const Tolm::Matrix34* box = at(lamp + Vec3{-2.0f, -2.0f, 1.0f});
            addDrawn(box, cube_.get(), white());
            addCaster(light, box, cube_.get(), white());
            pictures[cut] = drawFrame();
            lights[cut] = readFloats(framePipeline->targets()->light->surface());
            const std::string name = std::string(cut == 1 ? "point_cut_" : "point_whole_") + c.name;
            savePicture(name, pictures[cut], kWidth, kHeight);
            saveFloatPicture("light_" + name, lights[cut], 4, 1.0f, kWidth, kHeight);
        }
        EXPECT_TRUE(pictures[0] == pictures[1]);
        EXPECT_TRUE(lights[0] == lights[1]);
        ScreenRect rect{};
        const bool cut = LightPass::pointLightRect(camera_, lamp, range, {0, 0, kWidth, kHeight}, rect) &&
                         (rect.x1 - rect.x0) * (rect.y1 - rect.y0) < kWidth * kHeight;
        EXPECT_EQ(cut, c.cut);
    }
}

// The rectangle holds every point of the sphere in front of the camera, is not much larger
// than their bounds, and is refused where the sphere surrounds or reaches behind the camera.
TEST(PointLightRectTest, HoldsTheSphereOrIsRefused) {
    const int w = 320, h = 180;
    const Tolm::Matrix44 projection = Tolm::Matrix44::perspective(1.0f, float(w) / h, 0.5f, 150.0f);
    struct Case {
        const char* name;
        Vec3 eye, target, centre;
        float range;
        bool cut;
    };
    const Case cases[] = {
        {"ahead", {0, 0, 0}, {0, 0, -1}, {0, 0, -30}, 5, true},
        {"upperRight", {0, 0, 0}, {0, 0, -1}, {9, 5, -20}, 4, true},
        {"acrossLeftEdge", {0, 0, 0}, {0, 0, -1}, {-14, -2, -18}, 6, true},
        {"tilted", {3, 8, 2}, {-5, 0, -20}, {-4, 2, -25}, 7, true},
        {"wide", {0, 0, 0}, {0, 0, -1}, {0, 0, -12}, 10, true},
        {"inside", {0, 0, 0}, {0, 0, -1}, {1, 0, -2}, 5, false},
        {"nearPlane", {0, 0, 0}, {0, 0, -1}, {0, 0, -5.4f}, 5, false},
        {"behind", {0, 0, 0}, {0, 0, -1}, {0, 0, 20}, 5, false},
        {"beside", {0, 0, 0}, {0, 0, -1}, {8, 0, -1}, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RenderCamera camera;
        camera.set(Tolm::lookAtMatrix34(c.eye, c.target, {0, 1, 0}), projection);
        ScreenRect rect{};
        const bool cut = LightPass::pointLightRect(camera, c.centre, c.range, {0, 0, w, h}, rect);
        ASSERT_EQ(cut, c.cut);
        if (!cut) continue;
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (int i = 0; i < 64; ++i) {
            for (int j = 0; j <= 32; ++j) {
                const float a = float(i) * 6.2831853f / 64.0f, b = float(j) * 3.1415927f / 32.0f;
                const Vec3 p = c.centre + Vec3{std::sin(b) * std::cos(a), std::cos(b), std::sin(b) * std::sin(a)} * c.range;
                const Vec3 ndc = camera.viewProjection.project(p);
                const float x = (ndc.x * 0.5f + 0.5f) * w, y = (0.5f - ndc.y * 0.5f) * h;
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
        }
        EXPECT_LE(rect.x0, std::max(0.0f, std::floor(x0)));
        EXPECT_LE(rect.y0, std::max(0.0f, std::floor(y0)));
        EXPECT_GE(rect.x1, std::min(float(w), std::ceil(x1)));
        EXPECT_GE(rect.y1, std::min(float(h), std::ceil(y1)));
        EXPECT_GE(rect.x0, std::max(0.0f, std::floor(x0) - 4.0f));
        EXPECT_GE(rect.y0, std::max(0.0f, std::floor(y0) - 4.0f));
        EXPECT_LE(rect.x1, std::min(float(w), std::ceil(x1) + 4.0f));
        EXPECT_LE(rect.y1, std::min(float(h), std::ceil(y1) + 4.0f));
    }
}

}  // namespace
}  // namespace Tolm_render::Test
