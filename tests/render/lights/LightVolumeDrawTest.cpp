// Light volumes drawn: counted into the stencil buffer from outside with cull mode 0 and from
// inside with cull mode 1, every pixel of the volume's outline is drawn exactly once; and a
// point light drawn through its icosahedron lights a G-buffer plane where the CPU says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "PipelineFixture.h"
#include "render/DeferredRelease.h"
#include "engine/math/Matrix44.h"
#include "render/lights/LightVolumes.h"
#include "render/pipeline/ScreenQuads.h"
#include "render/programs/EffectPrograms.h"
#include "render/queue/LightList.h"

namespace Tolm_render::Test {
namespace {

namespace Gpu = Tolm::Gpu;
using Tolm::Vec3;

// The stencil count a pixel shows as: 0 black, 1 white, 2 red, 3 or more blue.
constexpr int kSide = 64;  // the fixture's target size
constexpr uint32_t kCountColors[4] = {0xFF000000u, 0xFFFFFFFFu, 0xFFFF0000u, 0xFF0000FFu};

class LightVolumeDrawTest : public PipelineTest {
protected:
    void SetUp() override {
        PipelineTest::SetUp();
        if (HasFatalFailure()) return;
        color_ = renderTarget(Gpu::Format::A8R8G8B8);
        colorSurface_ = color_->surfaceLevel(0);
        depth_ = device_->createDepthStencilSurface(kSize, kSize, Gpu::Format::D24S8);
    }
    void TearDown() override {
        dx9Context->unbindAll();
        if (colorSurface_ != nullptr) colorSurface_->release();
        if (color_ != nullptr) color_->release();
        if (depth_ != nullptr) depth_->release();
        PipelineTest::TearDown();
    }

    // Counts the volume's triangles into the stencil with the cull mode, then shows the counts
    // as colours; returns one count (0..3) per pixel, top row first.
    std::vector<int> countCoverage(const std::vector<Vec3>& positions, const RenderCamera& camera, int32_t cullMode,
                                   const std::string& name) {
        dx9Context->setRenderTargets(depth_, colorSurface_, nullptr, nullptr, nullptr, false);
        dx9Context->clear(true, true, true, kCountColors[0], 1.0f, 0);
        dx9Context->setDepthTest(false, Gpu::Cmp::Always);
        dx9Context->setDepthWrite(false);
        dx9Context->setColorWriteMask(0);
        dx9Context->setStencil(true, Gpu::Cmp::Always, 0, 0xFF, Gpu::StencilOp::Keep, Gpu::StencilOp::Keep,
                               Gpu::StencilOp::Incr, 0xFF);
        dx9Context->setCullMode(cullMode);
        ShaderProgram* geometry = dx9Context->programs().geometry->get();
        EXPECT_TRUE(geometry->isReady());
        geometry->apply();
        geometry->setConstants(0, camera.depthViewProjection.data(), 4);
        drawPositionList(positions);

        dx9Context->setColorWriteMask(Gpu::ColorWrite::All);
        for (uint32_t count = 1; count <= 3; ++count) {
            dx9Context->setStencil(true, count == 3 ? Gpu::Cmp::LessEqual : Gpu::Cmp::Equal, count, 0xFF,
                                   Gpu::StencilOp::Keep, Gpu::StencilOp::Keep, Gpu::StencilOp::Keep, 0);
            const uint32_t c = kCountColors[count];
            const float rgba[4] = {static_cast<float>(c >> 16 & 0xFF) / 255.0f, static_cast<float>(c >> 8 & 0xFF) / 255.0f,
                                   static_cast<float>(c & 0xFF) / 255.0f, 1.0f};
            fillScreen(rgba);
        }
        dx9Context->setStencil(false, Gpu::Cmp::Always, 0, 0xFF, Gpu::StencilOp::Keep, Gpu::StencilOp::Keep,
                               Gpu::StencilOp::Keep, 0xFF);
        const std::vector<uint32_t> pixels = readSurface(colorSurface_);
        savePicture("volume_" + name, pixels, kSize, kSize);
        std::vector<int> counts;
        for (uint32_t pixel : pixels) {
            counts.push_back(static_cast<int>(std::find(std::begin(kCountColors), std::end(kCountColors), pixel) -
                                              std::begin(kCountColors)));
        }
        return counts;
    }

    Gpu::Texture* color_ = nullptr;
    Gpu::Surface* colorSurface_ = nullptr;
    Gpu::Surface* depth_ = nullptr;
};

RenderCamera cameraAt(const Vec3& eye, const Vec3& target) {
    RenderCamera camera;
    camera.set(Tolm::lookAtMatrix34(eye, target, {0, 0, 1}), Tolm::Matrix44::perspective(1.2f, 1.0f, 0.1f, 200.0f));
    return camera;
}

// Where the pixel centre lies against the CPU projection of the volume's triangles: 1 inside,
// 0 outside, -1 within a pixel of an edge (either answer is right there).
int expectedCoverage(const std::vector<Vec3>& positions, const RenderCamera& camera, float px, float py) {
    bool inside = false;
    float nearest = 1e9f;
    for (std::size_t t = 0; t + 2 < positions.size(); t += 3) {
        Tolm::Vec2 s[3];
        for (int k = 0; k < 3; ++k) {
            const Vec3 ndc = camera.viewProjection.project(positions[t + static_cast<std::size_t>(k)]);
            s[k] = {(ndc.x + 1.0f) * 0.5f * kSide, (1.0f - ndc.y) * 0.5f * kSide};
        }
        float sign = 0.0f;
        bool in = true;
        for (int k = 0; k < 3; ++k) {
            const Tolm::Vec2 a = s[k], b = s[(k + 1) % 3];
            const Tolm::Vec2 edge = b - a;
            const float length = std::sqrt(edge.x * edge.x + edge.y * edge.y);
            if (length < 1e-6f) {
                in = false;
                continue;
            }
            const float cross = (edge.x * (py - a.y) - edge.y * (px - a.x)) / length;
            // Distance to the edge segment, for the "near an edge" band.
            const float along = std::clamp(((px - a.x) * edge.x + (py - a.y) * edge.y) / (length * length), 0.0f, 1.0f);
            const float dx = a.x + edge.x * along - px, dy = a.y + edge.y * along - py;
            nearest = std::min(nearest, std::sqrt(dx * dx + dy * dy));
            if (sign == 0.0f) sign = cross;
            if (cross * sign < 0.0f) in = false;
        }
        inside = inside || in;
    }
    if (nearest < 1.0f) return -1;
    return inside ? 1 : 0;
}

struct VolumeCase {
    const char* name;
    std::vector<Vec3> positions;
    Vec3 outsideEye, insideEye, lookAt;
    Vec3 insideTarget;
};

std::vector<VolumeCase> volumeCases() {
    std::vector<VolumeCase> cases;
    VolumeCase spot{"spot", {}, {14, -6, 9}, {0, 0, 4}, {0, 0, 0}, {0.5f, 0.3f, 0}};
    const Tolm::Matrix34 spotView = Tolm::lookAtMatrix34({0, 0, 5}, {0, 0, -5}, {0, 1, 0});
    buildSpotPyramid(spot.positions, spotView, Tolm::Matrix44::perspective(1.0f, 1.0f, 0.1f, 10.0f));
    cases.push_back(spot);

    // A cascade box of a sun fitted to a camera, taken to the world.
    SunCascade cascade;
    Tolm::Frustum frustum;
    frustum.set(Tolm::lookAtMatrix34({0, -10, 3}, {0, 0, 0}, {0, 0, 1}), Tolm::Matrix44::perspective(1.0f, 1.0f, 0.1f, 30.0f), 0);
    fitSunCascades({0.3f, 0.4f, -0.8660254f}, frustum, 1, 12.0f, 1024, 4, 20.0f, &cascade);
    VolumeCase box{"box", {}, {}, {}, cascade.sphere.xyz(), {}};
    const Tolm::Matrix34 lightToWorld = Tolm::invertRigidTransform(cascade.lightView);
    buildLightBox(box.positions, cascade.boxMin, cascade.boxMax, lightToWorld);
    box.outsideEye = cascade.sphere.xyz() + Vec3{60, -70, 40};
    box.insideEye = lightToWorld.transformPoint({0.2f, 0.1f, -10.0f});
    box.insideTarget = lightToWorld.transformPoint({3.0f, -2.0f, -30.0f});
    cases.push_back(box);

    VolumeCase ico{"icosahedron", {}, {9, -7, 5}, {0.5f, 0.2f, 0.1f}, {0, 0, 0}, {-3, 1, 0.5f}};
    buildIcosahedron(ico.positions, {0, 0, 0}, 2.0f);
    cases.push_back(ico);
    return cases;
}

TEST_F(LightVolumeDrawTest, VolumesCoverTheirOutlineExactlyOnceFromOutsideAndInside) {
    for (const VolumeCase& volume : volumeCases()) {
        SCOPED_TRACE(volume.name);
        const RenderCamera outside = cameraAt(volume.outsideEye, volume.lookAt);
        const std::vector<int> counts = countCoverage(volume.positions, outside, kCullClockwise,
                                                      std::string(volume.name) + "_outside");
        int covered = 0, wrong = 0;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                // Pixel centres sit on whole coordinates, as on the original device.
                const int expected = expectedCoverage(volume.positions, outside, static_cast<float>(x), static_cast<float>(y));
                const int got = counts[static_cast<std::size_t>(y * kSize + x)];
                covered += got == 1;
                if (got > 1 || (expected >= 0 && got != expected)) ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(covered, 100) << "the volume is in view";

        // From inside, the far side covers the whole view once. Every face then turns away
        // from the viewer, so this is what tells the winding: wound the other way, cull mode
        // 1 would drop them all.
        const RenderCamera inside = cameraAt(volume.insideEye, volume.insideTarget);
        const std::vector<int> insideCounts = countCoverage(volume.positions, inside, kCullCounterClockwise,
                                                            std::string(volume.name) + "_inside");
        EXPECT_EQ(std::count(insideCounts.begin(), insideCounts.end(), 1), kSize * kSize);
    }
}

TEST_F(LightVolumeDrawTest, AnIcosahedronOfRadiusZeroDrawsNothing) {
    std::vector<Vec3> positions;
    buildIcosahedron(positions, {0, 0, 0}, 0.0f);
    const std::vector<int> counts = countCoverage(positions, cameraAt({6, -5, 3}, {0, 0, 0}), kCullClockwise, "radius0");
    EXPECT_EQ(std::count(counts.begin(), counts.end(), 0), kSize * kSize);
}


// A plane facing the camera at view depth 10, lit by a point light through its icosahedron:
// each pixel's light is the falloff and Lambert term of the position rebuilt from the depth.
TEST_F(LightVolumeDrawTest, PointLightLightsThePositionsRebuiltFromDepth) {
    constexpr float kDepth = 10.0f;
    setCamera(1.0f, 0.5f, 100.0f);
    Gpu::Texture* floatDepth = device_->createTexture(kSide, kSide, 1, 0, Gpu::Format::R32F, Gpu::Pool::Managed);
    Gpu::LockedRect locked{};
    ASSERT_EQ(floatDepth->lockRect(0, locked, nullptr, 0), Gpu::Result::Ok);
    for (int y = 0; y < kSide; ++y) {
        auto* row = reinterpret_cast<float*>(static_cast<uint8_t*>(locked.bits) + y * locked.pitch);
        std::fill(row, row + kSide, kDepth);
    }
    floatDepth->unlockRect(0);
    RenderTexture* normal = solidTexture(0xFF8080FFu);  // view normal (0, 0, 1)
    Gpu::Texture* light = renderTarget(Gpu::Format::A32B32G32R32F);
    Gpu::Surface* lightSurface = light->surfaceLevel(0);
    dx9Context->setRenderTargets(nullptr, lightSurface, nullptr, nullptr, nullptr, false);
    dx9Context->clear(true, false, false, 0, 1.0f, 0);
    dx9Context->setDepthTest(false, Gpu::Cmp::Always);
    // The camera is within twice the range of the light, so inside its volume: the far side.
    dx9Context->setCullMode(kCullCounterClockwise);

    const Vec3 position{1.0f, 2.0f, -8.0f};
    const float range = 6.0f;
    const float color[4] = {1.0f, 0.5f, 0.25f, 1.0f};
    ShaderProgram* program = applyReadyVariant(PointLightProgramSet, 1);  // _NOSHADOWS
    ASSERT_NE(program, nullptr);
    enum { kCameraPos, kViewMatrix, kProjMatrix, kNearFar, kScreenSize, kLightColor, kLightPosAndRange, kTexDepth, kTexNormal };
    const float cameraPos[4] = {0, 0, 0, 1};
    const float screen[4] = {kSide, kSide, 1.0f / kSide, 1.0f / kSide};
    const float lightPos[4] = {position.x, position.y, position.z, 1.0f / range};
    program->setConstants(kCameraPos, cameraPos, 1);
    program->setConstants(kViewMatrix, camera_.view.data(), 3);
    program->setConstants(kProjMatrix, camera_.depthProjection.data(), 4);
    program->setConstants(kScreenSize, screen, 1);
    program->setConstants(kLightColor, color, 1);
    program->setConstants(kLightPosAndRange, lightPos, 1);
    program->setTexture(kTexDepth, floatDepth, false, kFilterPoint, kAddressClamp);
    program->setTexture(kTexNormal, normal->deviceTexture(), false, kFilterPoint, kAddressClamp);
    std::vector<Vec3> volume;
    buildIcosahedron(volume, position, range);
    drawPositionList(volume);

    const std::vector<float> lit = readFloats(lightSurface);
    saveFloatPicture("point_light", lit, 4, 1.0f, kSide, kSide);
    const Tolm::Matrix44& p = camera_.projection;
    int lightPixels = 0;
    float worst = 0.0f;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            // The pixel's ray through its centre, on whole pixel positions.
            const float ndcX = 2.0f * static_cast<float>(x) / kSide - 1.0f;
            const float ndcY = 1.0f - 2.0f * static_cast<float>(y) / kSide;
            const Vec3 surface = Vec3{ndcX / p.m[0][0], ndcY / p.m[1][1], -1.0f} * kDepth;
            Vec3 toLight = position - surface;
            const float distance = toLight.normalize();
            const float falloff = std::clamp(1.0f - distance / range, 0.0f, 1.0f);
            const float expected = falloff * std::max(toLight.z, 0.0f);
            lightPixels += expected > 0.0f;
            const float* got = &lit[static_cast<std::size_t>(y * kSide + x) * 4];
            for (int c = 0; c < 3; ++c) worst = std::max(worst, std::fabs(got[c] - expected * color[c]));
        }
    }
    EXPECT_GT(lightPixels, 200);
    EXPECT_LT(worst, 0.01f);
    dx9Context->unbindAll();
    lightSurface->release();
    light->release();
    floatDepth->release();
    deferredRelease(normal);
}

}  // namespace
}  // namespace Tolm_render::Test
