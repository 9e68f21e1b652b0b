// The light pass in whole frames: the light buffer read back as floats against the lighting
// model computed on the CPU, sun cascades against the unshadowed sun, spot cones seen from
// outside and inside their pyramid, point-light shadows on all six sides, hundreds of spots
// over a sunlit ground, and the shadow maps themselves read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "FrameFixture.h"
#include "render/RenderTarget.h"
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
        saveFloatPicture("shadowmap_" + name, depths, 1, 1.0f, int(surface->width()), int(surface->height()));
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

}  // namespace
}  // namespace Tolm_render::Test
