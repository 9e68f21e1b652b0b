// Ambient occlusion: the packing of half-size depth and normal, the occlusion of a box on a
// plane through the whole frame pipeline, the history kept from frame to frame, and the
// settings that must not break it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "DefaultTextures.h"
#include "AmbientHook.h"
#include "FrameFixture.h"
#include "engine/math/Random.h"
#include "render/image/DdsFile.h"
#include "render/DeferredRelease.h"
#include "render/RenderTexture.h"
#include "render/effects/FXSSAO.h"
#include "render/pipeline/FrameTargets.h"
#include "render/pipeline/ScreenQuads.h"
#include "render/programs/ScreenPrograms.h"
#include "render/shaders/EffectProgramTable.h"

namespace Tolm_render::Test {
namespace {

namespace Gpu = Tolm::Gpu;
using Tolm::Vec3;

int fixedRandom() { return 12345; }

// What the shaders decode from a packed texel (ARGB word).
float packedDepth(uint32_t argb, float range) {
    const float r = static_cast<float>(argb >> 16 & 0xFF) / 255.0f, g = static_cast<float>(argb >> 8 & 0xFF) / 255.0f;
    return r * range + g * range / 255.0f;
}

Vec3 packedNormal(uint32_t argb) {
    const float b = static_cast<float>(argb & 0xFF) / 255.0f, a = static_cast<float>(argb >> 24) / 255.0f;
    const float qx = b * 2 - 1, qy = a * 2 - 1;
    const float px = (qx + qy) * 0.5f, py = (qx - qy) * 0.5f;
    Vec3 n{px, py, std::max(1.0f - std::fabs(px) - std::fabs(py), 0.0f)};
    n.normalize();
    return n;
}


TEST(SsaoSettings, QualityAndRangeStayWithinTheirUse) {
    struct Case {
        int32_t quality;
        const char* samples;
    };
    for (const Case& c : {Case{9, "48"}, Case{0, "2"}, Case{12, "48"}, Case{-1, "2"}, Case{4, "8"}}) {
        SCOPED_TRACE(c.quality);
        const BuiltinVariantRequest request =
            builtinVariantRequest(effectProgram(EffectProgram::AO), static_cast<unsigned>(FXSSAO::variantOf(c.quality)));
        ASSERT_EQ(request.defines.size(), 1u);
        EXPECT_EQ(request.defines[0].name, "BASE_NUM_SAMPLES");
        EXPECT_EQ(request.defines[0].value, c.samples);
    }
    float info[4];
    FXSSAO::aoInformation(250.0f, info);
    EXPECT_FLOAT_EQ(info[0], 250.0f);
    EXPECT_NEAR(info[1], 0.98039f, 1e-5f);
    EXPECT_FLOAT_EQ(info[2], 0.004f);
    EXPECT_EQ(info[3], 0.0f);
    for (float range : {0.0f, -5.0f, NAN}) {
        FXSSAO::aoInformation(range, info);
        EXPECT_EQ(info[0], 1.0f);
        EXPECT_TRUE(std::isfinite(info[2]));
    }
}

class SsaoTest : public FrameTest {
protected:
    // The samples turn from pixel to pixel by the engine's random-vector texture.
    void prepareEngineFolder() override {
        FrameTest::prepareEngineFolder();
        writeTextureFile("ao_randomvectors.dds", writeDds(TolmTex::makeRandomVectors(64, 2)));
    }
    void TearDown() override {
        for (RenderTexture* t : extraDestinations_) deferredRelease(t);
        FrameTest::TearDown();
    }

    // A floor (z = 0, facing up) of 40 x 40 with a cube of edge 2 standing on it at the origin,
    // seen from above and in front.
    void boxScene(RenderQueue& queue) {
        const Tolm::Matrix34 view = Tolm::lookAtMatrix34(eye_, {0, 0, 0}, {0, 0, 1});
        const Tolm::Matrix44 projection =
            Tolm::Matrix44::perspective(1.0f, static_cast<float>(width_) / static_cast<float>(height_), 1.0f, 100.0f);
        queue.setCamera(&view, &projection, nullptr);
        if (material_ == nullptr) material_ = makeMaterial(texture({0xFFFFFFFFu}, 1, 1));
        addPlane(-20, -20, 20, 20, 0, material_);
        if (withBox_) addCube(0, 0, 1, material_);
    }

    // A plane through the origin turned 60 degrees about x, seen square on from above.
    void tiltedScene(RenderQueue& queue) {
        const Tolm::Matrix34 view = Tolm::lookAtMatrix34({0, -8, 14}, {0, 0, 0}, {0, 0, 1});
        const Tolm::Matrix44 projection =
            Tolm::Matrix44::perspective(1.0f, static_cast<float>(width_) / static_cast<float>(height_), 1.0f, 100.0f);
        queue.setCamera(&view, &projection, nullptr);
        if (material_ == nullptr) material_ = makeMaterial(texture({0xFFFFFFFFu}, 1, 1));
        const float s = 40.0f, c60 = 0.5f, s60 = 0.8660254f;
        // Columns: the plane's two edges and its normal.
        worlds_.emplace_back(s, 0, 0, -20, 0, s * c60, -s60, -10, 0, s * s60, c60, -17.32f);
        queue.addMesh(&worlds_.back(), plane_.get(), 0, material_, nullptr, 1, 1, 1, 1, nullptr, 0);
    }

    // One frame with the effects (last added first), an ambient pass under them.
    void frame(std::initializer_list<FXSSAO*> effects, bool tilted = false) {
        queue_->reset();
        worlds_.clear();
        queue_->lockBuffers();
        if (tilted) {
            tiltedScene(*queue_);
        } else {
            boxScene(*queue_);
        }
        queue_->addEffect(&ambient_);
        for (FXSSAO* effect : effects) queue_->addEffect(effect);
        if (queue_->locked()) queue_->unlockBuffers();
        framePipeline->setTargetTexture(destination(), -1);
        framePipeline->sortQueue(queue_);
        const ViewRect whole{0, 0, width_, height_};
        framePipeline->renderFrame(whole, whole);
        framePipeline->endFrame();
    }

    RenderTexture* destination() {
        if (width_ == kWidth && height_ == kHeight) return destination_;
        for (RenderTexture* t : extraDestinations_) {
            if (t->getWidth() == width_ && t->getHeight() == height_) return t;
        }
        RenderTexture* t = dx9Context->createTexture(kTexture2D, 1, kTextureRenderTarget, width_, height_, "frame");
        extraDestinations_.push_back(t);
        return t;
    }

    // The half-size pixel a world point falls on.
    std::pair<int, int> halfPixel(const Vec3& world) const {
        RenderCamera camera;
        camera.set(Tolm::lookAtMatrix34(eye_, {0, 0, 0}, {0, 0, 1}),
                   Tolm::Matrix44::perspective(1.0f, static_cast<float>(width_) / static_cast<float>(height_), 1.0f,
                                               100.0f));
        const Vec3 ndc = camera.depthViewProjection.project(world);
        return {static_cast<int>((ndc.x + 1) * 0.5f * static_cast<float>(width_ / 2)),
                static_cast<int>((1 - ndc.y) * 0.5f * static_cast<float>(height_ / 2))};
    }

    // A frame's raw occlusion: after the swap it is the history of the next.
    std::vector<float> raw(const FXSSAO& effect, const std::string& name = {}) {
        return visibilities(effect.previousOcclusion(), name);
    }
    // The visibility an occlusion target holds, kept as a grey picture when named.
    std::vector<float> visibilities(RenderTarget* target, const std::string& name = {}) {
        Gpu::Texture* copy = renderTarget(Gpu::Format::R32F, static_cast<uint32_t>(target->width()),
                                          static_cast<uint32_t>(target->height()));
        Gpu::Surface* surface = copy->surfaceLevel(0);
        EXPECT_EQ(device_->stretchRect(target->surface(), nullptr, surface, nullptr, Gpu::Filter::Point), Gpu::Result::Ok);
        std::vector<float> visibility = readFloats(surface);
        surface->release();
        copy->release();
        if (!name.empty()) {
            std::vector<uint32_t> grey(visibility.size());
            for (std::size_t i = 0; i < grey.size(); ++i)
                grey[i] = 0xFF000000u | static_cast<uint32_t>(std::lround(std::clamp(visibility[i], 0.0f, 1.0f) * 255)) * 0x010101u;
            savePicture(name, grey, target->width(), target->height());
        }
        return visibility;
    }

    HookEffect ambient_ = [] {
        HookEffect e;
        useWhiteAmbient(e);
        return e;
    }();
    Material* material_ = nullptr;
    Vec3 eye_{0, -9, 6};
    bool withBox_ = true;
    int32_t width_ = kWidth, height_ = kHeight;
    std::vector<RenderTexture*> extraDestinations_;
};

TEST_F(SsaoTest, PackedDepthAndNormalSurviveTheHalfSizePass) {
    constexpr int kW = 64, kH = 64;
    constexpr float kRange = 250.0f;
    // A depth ramp over the whole range, and normals over the hemisphere facing the camera.
    Gpu::Texture* floatDepth = device_->createTexture(kW, kH, 1, 0, Gpu::Format::R32F, Gpu::Pool::Managed);
    Gpu::Texture* normals = device_->createTexture(kW, kH, 1, 0, Gpu::Format::A8R8G8B8, Gpu::Pool::Managed);
    std::vector<float> depths(kW * kH);
    std::vector<uint32_t> stored(kW * kH);
    Gpu::LockedRect d{}, n{};
    ASSERT_EQ(floatDepth->lockRect(0, d, nullptr, 0), Gpu::Result::Ok);
    ASSERT_EQ(normals->lockRect(0, n, nullptr, 0), Gpu::Result::Ok);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * kW + x);
            depths[i] = kRange * static_cast<float>(i) / (kW * kH - 1);
            reinterpret_cast<float*>(static_cast<uint8_t*>(d.bits) + y * d.pitch)[x] = depths[i];
            const float theta = 1.5f * static_cast<float>(y) / kH, phi = 6.2831853f * static_cast<float>(x) / kW;
            Vec3 normal{std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)};
            const float major = std::max({std::fabs(normal.x), std::fabs(normal.y), std::fabs(normal.z)});
            auto channel = [&](float v) { return static_cast<uint32_t>(std::lround((v / major * 0.5f + 0.5f) * 255.0f)); };
            stored[i] = 0xFF000000u | channel(normal.x) << 16 | channel(normal.y) << 8 | channel(normal.z);
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(n.bits) + y * n.pitch)[x] = stored[i];
        }
    }
    floatDepth->unlockRect(0);
    normals->unlockRect(0);

    Gpu::Texture* packed = renderTarget(Gpu::Format::A8R8G8B8, kW / 2, kH / 2);
    Gpu::Surface* packedSurface = packed->surfaceLevel(0);
    Gpu::Surface* depthSurface = device_->createDepthStencilSurface(kW / 2, kH / 2, Gpu::Format::D24S8);
    dx9Context->setRenderTargets(depthSurface, packedSurface, nullptr, nullptr, nullptr, false);
    dx9Context->setViewport({0, 0, kW / 2, kH / 2}, 0.0f, 1.0f);
    dx9Context->clear(true, true, true, 0, 1.0f, 0);
    dx9Context->setDepthTest(false, Gpu::Cmp::Always);
    MaterialFrame frame;
    frame.nearZ = 0.5f;
    frame.farZ = 1000.0f;
    float info[4];
    FXSSAO::aoInformation(kRange, info);
    ASSERT_TRUE(applyDownsampleProgram(frame, floatDepth, normals, info, kW, kH));
    const float a[2] = {0, 0}, b[2] = {1, 1};
    drawFullScreenQuad(0.0f, a, b);
    const std::vector<uint32_t> result = readSurface(packedSurface);
    savePicture("packed_depth_normal", result, kW / 2, kH / 2);

    float worstDepth = 0.0f, worstAngle = 0.0f;
    for (int y = 0; y < kH / 2; ++y) {
        for (int x = 0; x < kW / 2; ++x) {
            // The ramp rises along rows and down: the block's top-left pixel is its nearest.
            const std::size_t source = static_cast<std::size_t>(2 * y * kW + 2 * x);
            const uint32_t got = result[static_cast<std::size_t>(y * (kW / 2) + x)];
            worstDepth = std::max(worstDepth, std::fabs(packedDepth(got, kRange) - depths[source]));
            const uint32_t s = stored[source];
            Vec3 expected{static_cast<float>(s >> 16 & 0xFF) / 127.5f - 1, static_cast<float>(s >> 8 & 0xFF) / 127.5f - 1,
                          static_cast<float>(s & 0xFF) / 127.5f - 1};
            expected.normalize();
            const Vec3 decoded = packedNormal(got);
            const float cosine = std::clamp(expected.x * decoded.x + expected.y * decoded.y + expected.z * decoded.z, -1.0f, 1.0f);
            worstAngle = std::max(worstAngle, std::acos(cosine) * 57.29578f);
        }
    }
    EXPECT_LE(worstDepth, kRange / 65025.0f * 1.01f);
    EXPECT_LT(worstAngle, 1.0f);
    dx9Context->unbindAll();
    depthSurface->release();
    packedSurface->release();
    packed->release();
    normals->release();
    floatDepth->release();
}

TEST_F(SsaoTest, ABoxOnAPlaneDarkensTheCreaseAndLeavesOpenPlanesLit) {
    const int w = width_ / 2, h = height_ / 2;
    auto at = [&](const std::vector<float>& p, std::pair<int, int> xy) {
        return p[static_cast<std::size_t>(xy.second * w + xy.first)];
    };
    // At the default quality, one turn of the samples: all of the floor out of the box's reach
    // (twice the radius) stays lit, up to the far floor seen at a grazing angle, where a
    // half-size texel spans metres of depth.
    {
        FXSSAO ssao(&fixedRandom);
        for (int i = 0; i < 3; ++i) frame({&ssao});
        const std::vector<float> box = raw(ssao, "ssao_box");
        int x0 = w, y0 = h, x1 = -1, y1 = -1;
        for (int corner = 0; corner < 8; ++corner) {
            const auto [x, y] = halfPixel({corner & 1 ? 3.0f : -3.0f, corner & 2 ? 3.0f : -3.0f, corner & 4 ? 4.0f : 0.0f});
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
        float lowest = 1.0f;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (x < x0 || x > x1 || y < y0 || y > y1) lowest = std::min(lowest, at(box, {x, y}));
        EXPECT_GT(lowest, 0.95f) << "open floor";
    }
    // The samples turn every frame and the history of the still camera averages them, as in
    // a running game; ten frames settle it, and the most samples keep what noise is left in
    // a pixel well inside the margin. Then every half-size pixel the foot of the box crosses
    // is dark.
    Tolm::seedRandom(11);
    FXSSAO ssao;
    ssao.quality = 9;
    for (int i = 0; i < 10; ++i) frame({&ssao});
    const std::vector<float> box = raw(ssao, "ssao_box_settled");
    for (int i = 0; i < 9; ++i) {
        const std::pair<int, int> pixel = halfPixel({-0.8f + 0.2f * static_cast<float>(i), -1.0f, 0});
        EXPECT_LT(at(box, pixel), 0.7f) << "crease at column " << pixel.first;
    }
    const std::vector<uint32_t> ambient = readTarget(framePipeline->targets()->ambient);
    savePicture("ssao_ambient", ambient, w, h);

    FXSSAO tilted(&fixedRandom);
    for (int i = 0; i < 3; ++i) frame({&tilted}, true);
    const std::vector<float> plane = raw(tilted, "ssao_tilted_plane");
    const std::vector<uint32_t> depths = readTarget(tilted.previousDepth());
    int counted = 0;
    float lowest = 1.0f;
    for (std::size_t i = 0; i < plane.size(); ++i) {
        if (packedDepth(depths[i], 250.0f) >= 99.0f) continue;  // nothing there: the far distance
        ++counted;
        lowest = std::min(lowest, plane[i]);
    }
    EXPECT_GT(counted, w * h / 2) << "the plane fills most of the view";
    EXPECT_GT(lowest, 0.95f);
}

// The samples turn every frame, so each frame's fresh occlusion flickers; the history, a running
// mean of weight "blend" through the still camera, settles it. The mean starts from frame 1's
// fresh picture, so frame 3 moves it by a share of a fresh picture's distance from a mean of two,
// where a settled frame moves it by that share of one fresh picture's distance from a mean of
// many: the change from frame 9 to 10 is the smaller in expectation. The turn of a frame is one
// random reflection shared by every pixel, though, so the change between two frames over the whole
// picture is in effect one random draw, and two frames whose turns lie close change little; one
// run's frames 2 and 3 can change less than its frames 9 and 10. So the changes are averaged over
// runs of different seeds.
TEST_F(SsaoTest, HistorySettlesOverAStillCamera) {
    auto frames = [&](unsigned seed, float blend) {
        Tolm::seedRandom(seed);
        FXSSAO ssao;  // the engine's generator turns the samples
        ssao.blend = blend;
        std::vector<std::vector<float>> pictures;
        for (int i = 0; i < 10; ++i) {
            frame({&ssao});
            const bool keep = seed == 1 && i == 9;
            pictures.push_back(raw(ssao, !keep ? "" : blend > 0 ? "ssao_frame10" : "ssao_frame10_no_history"));
        }
        return pictures;
    };
    // Between frames a + 1 and b + 1.
    auto change = [](const std::vector<std::vector<float>>& pictures, int a, int b) {
        double sum = 0;
        for (std::size_t i = 0; i < pictures[a].size(); ++i) sum += std::fabs(pictures[a][i] - pictures[b][i]);
        return sum / static_cast<double>(pictures[a].size());
    };
    constexpr unsigned kRuns = 16;
    double early = 0, late = 0, fresh = 0;
    for (unsigned seed = 1; seed <= kRuns; ++seed) {
        const auto settled = frames(seed, 0.85f);
        early += change(settled, 1, 2) / kRuns;
        late += change(settled, 8, 9) / kRuns;
        fresh += change(frames(seed, 0.0f), 8, 9) / kRuns;
    }
    EXPECT_LT(late, early) << "frames 9 to 10 against 2 to 3";
    EXPECT_GT(fresh, 0.0) << "the samples turn from frame to frame";
    EXPECT_LT(late, 0.5 * fresh) << "settled against fresh";

    // With the same turn every frame the history finds each pixel's own result again, so the
    // picture stays exactly as it is: nothing drifts through the reprojection.
    FXSSAO still(&fixedRandom);
    std::vector<std::vector<float>> pictures;
    for (int i = 0; i < 5; ++i) {
        frame({&still});
        pictures.push_back(raw(still));
    }
    EXPECT_LT(*std::min_element(pictures[4].begin(), pictures[4].end()), 0.7f) << "the crease is there";
    for (int i = 1; i < 5; ++i) EXPECT_EQ(pictures[i], pictures[0]) << "frame " << i + 1;
}

TEST_F(SsaoTest, HistoryIsThePreviousRawResultAndStartsEmpty) {
    FXSSAO ssao(&fixedRandom);
    frame({&ssao});
    EXPECT_EQ(ssao.lastHistoryWeight(), 0.0f) << "an instance's first frame";
    frame({&ssao});
    EXPECT_FLOAT_EQ(ssao.lastHistoryWeight(), 0.85f);
    RenderTarget* firstRaw = ssao.previousOcclusion();
    const std::vector<float> first = visibilities(firstRaw);
    frame({&ssao});
    // Read as history by the third frame, untouched by it.
    EXPECT_EQ(ssao.occlusion(), firstRaw);
    EXPECT_EQ(visibilities(ssao.occlusion()), first);

    // A resize that changes the half size starts again without history, then keeps it.
    width_ = 200;
    height_ = 100;
    frame({&ssao});
    EXPECT_EQ(ssao.lastHistoryWeight(), 0.0f);
    EXPECT_TRUE(targetHasSize(ssao.occlusion(), 100, 50));
    frame({&ssao});
    EXPECT_FLOAT_EQ(ssao.lastHistoryWeight(), 0.85f);
}

// A frame that finds its targets of another size, or made anew and blank by a device reset,
// draws the occlusion of its own depth, as a new instance would at that size, without history:
// neither the half-size depth of the old targets nor blank ones read as "nothing there" or
// as everything occluded, and no such picture lingers through the history of the frames after.
TEST_F(SsaoTest, TheFirstFrameOnNewTargetsShowsItsOwnOcclusion) {
    // With the same turn every frame, a settled picture is one frame's own occlusion.
    auto settled = [&](int32_t w, int32_t h) {
        width_ = w;
        height_ = h;
        FXSSAO reference(&fixedRandom);
        for (int i = 0; i < 3; ++i) frame({&reference});
        return raw(reference);
    };
    auto largestDifference = [](const std::vector<float>& a, const std::vector<float>& b) {
        float largest = a.size() == b.size() ? 0.0f : 1.0f;
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) largest = std::max(largest, std::fabs(a[i] - b[i]));
        return largest;
    };
    const std::vector<float> wide = settled(200, 100), square = settled(kWidth, kHeight);
    ASSERT_LT(*std::min_element(wide.begin(), wide.end()), 0.7f) << "the crease is there";
    constexpr float kRounding = 1.5f / 255.0f;
    struct Case {
        const char* name;
        int framesBefore;  // at kWidth x kHeight
        bool resize;       // to 200 x 100
        bool reset;
    };
    for (const Case& c : {Case{"new instance", 0, false, false}, Case{"resized", 3, true, false},
                          Case{"device reset", 3, false, true}, Case{"resized by a reset", 3, true, true}}) {
        SCOPED_TRACE(c.name);
        width_ = kWidth;
        height_ = kHeight;
        FXSSAO ssao(&fixedRandom);
        for (int i = 0; i < c.framesBefore; ++i) frame({&ssao});
        if (c.resize) width_ = 200, height_ = 100;
        if (c.reset) {
            ASSERT_TRUE(dx9Context->reset());
        }
        const std::vector<float>& expected = c.resize ? wide : square;
        frame({&ssao});
        EXPECT_EQ(ssao.lastHistoryWeight(), 0.0f);
        EXPECT_LE(largestDifference(raw(ssao, std::string("ssao_first_") + (c.resize ? "resized" : "kept") +
                                                  (c.reset ? "_reset" : "") + (c.framesBefore == 0 ? "_new" : "")),
                                    expected),
                  kRounding)
            << "the first frame";
        frame({&ssao});
        EXPECT_FLOAT_EQ(ssao.lastHistoryWeight(), 0.85f);
        EXPECT_LE(largestDifference(raw(ssao), expected), kRounding) << "the frame after it";
    }
}

TEST_F(SsaoTest, AnotherInstanceWithAnotherCameraLeavesTheFirstAlone) {
    auto run = [&](bool withOther) {
        FXSSAO first(&fixedRandom), other(&fixedRandom);
        eye_ = {0, -9, 6};
        frame({&first});
        frame({&first});
        if (withOther) {
            eye_ = {7, 5, 3};
            frame({&other});
            eye_ = {0, -9, 6};
        }
        frame({&first});
        return raw(first);
    };
    const std::vector<float> alone = run(false);
    const std::vector<float> beside = run(true);
    EXPECT_EQ(alone, beside);
}

TEST_F(SsaoTest, PowerZeroMakesNoTargetsAndLeavesTheFlag) {
    FXSSAO ssao;
    ssao.setValue("power", 0, 0, 0, 0);
    bool flagSeen = true;
    RenderTarget* published = reinterpret_cast<RenderTarget*>(1);
    HookEffect probe;
    probe.onPostProcess = [&](RenderQueue& q, FrameTargets& t) {
        flagSeen = q.settings().ambientOcclusionOn != 0;
        published = t.downsampled;
    };
    queue_->addEffect(&probe);
    queue_->addEffect(&ssao);
    perspectiveCamera();
    (void)drawFrame();
    EXPECT_FALSE(flagSeen);
    EXPECT_EQ(published, nullptr);
    EXPECT_EQ(ssao.occlusion(), nullptr);
    EXPECT_EQ(ssao.depth(), nullptr);
}

TEST_F(SsaoTest, FactoryMakesTheEffectWithItsDefaults) {
    RenderEffect* effect = createEffect("SSAO");
    ASSERT_NE(effect, nullptr);
    const char* names[] = {"power", "scale", "blend", "quality", "range"};
    for (int i = 0; i < 5; ++i) EXPECT_STREQ(effect->params()[i].name, names[i]);
    auto* ssao = static_cast<FXSSAO*>(effect);
    EXPECT_EQ(ssao->quality, 4);
    EXPECT_EQ(ssao->range, 250.0f);
    delete effect;
}

}  // namespace
}  // namespace Tolm_render::Test
