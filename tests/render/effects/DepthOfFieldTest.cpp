// Depth of field: a checkerboard of 4-pixel squares keeps its contrast at the focus and loses
// it far before and behind; the composition covers the whole frame; the targets follow the
// frame size.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "AmbientHook.h"
#include "FrameFixture.h"
#include "render/RenderTarget.h"
#include "render/effects/FXDepthOfField.h"
#include "render/pipeline/FrameTargets.h"
#include "render/pipeline/ScreenQuads.h"
#include "render/shaders/ShaderProgram.h"

namespace Tolm_render::Test {
namespace {

constexpr float kFov = 1.5707964f;  // vertical; tan(fov / 2) = 1

class DepthOfFieldTest : public FrameTest {
protected:
    // A wall at view depth z whose checker squares come out 4 pixels wide, filling the view.
    // The device places pixel centres as Direct3D does, half a pixel off the texel grid of a
    // picture-filling wall, so every fourth centre would fall on a texel edge, where point
    // sampling takes either side by the rounding of each triangle: the wall reaches a texel
    // past the view on every side and sits half a pixel over, so that each centre lies inside
    // its texel.
    std::vector<uint32_t> wall(float z, std::initializer_list<RenderEffect*> effects) {
        queue_->reset();
        worlds_.clear();
        queue_->lockBuffers();
        const Tolm::Matrix34 view;
        const Tolm::Matrix44 projection =
            Tolm::Matrix44::perspective(kFov, static_cast<float>(kWidth) / kHeight, 1.0f, 1000.0f);
        queue_->setCamera(&view, &projection, nullptr);
        constexpr int kTexelsX = kWidth / 4 + 2, kTexelsY = kHeight / 4 + 2;
        if (material_ == nullptr) {
            std::vector<uint32_t> checker(kTexelsX * kTexelsY);
            for (int i = 0; i < kTexelsX * kTexelsY; ++i)
                checker[static_cast<std::size_t>(i)] = ((i % kTexelsX + i / kTexelsX) & 1) ? 0xFFFFFFFFu : 0xFF000000u;
            material_ = makeMaterial(texture(checker, kTexelsX, kTexelsY));
        }
        const float pixel = 2.0f * z / kHeight, halfH = z, halfW = z * static_cast<float>(kWidth) / kHeight;
        addPlane(-halfW - 4.5f * pixel, -halfH - 3.5f * pixel, halfW + 3.5f * pixel, halfH + 4.5f * pixel, -z, material_);
        queue_->addEffect(&ambient_);
        for (RenderEffect* effect : effects) queue_->addEffect(effect);
        return drawFrame();
    }

    // The spread of the green channel over the middle of the picture.
    static double contrast(const std::vector<uint32_t>& pixels) {
        double sum = 0, squares = 0;
        int n = 0;
        for (int y = kHeight / 4; y < kHeight * 3 / 4; ++y) {
            for (int x = kWidth / 4; x < kWidth * 3 / 4; ++x) {
                const double g = static_cast<double>(pixels[static_cast<std::size_t>(y * kWidth + x)] >> 8 & 0xFF);
                sum += g;
                squares += g * g;
                ++n;
            }
        }
        const double mean = sum / n;
        return std::sqrt(std::max(squares / n - mean * mean, 0.0));
    }

    // A colour target's RGBA as floats, through a float copy of its size.
    std::vector<float> readColor(RenderTarget* target) {
        Tolm::Gpu::Texture* copy = renderTarget(Tolm::Gpu::Format::A32B32G32R32F, static_cast<uint32_t>(target->width()),
                                                static_cast<uint32_t>(target->height()));
        Tolm::Gpu::Surface* surface = copy->surfaceLevel(0);
        EXPECT_EQ(device_->stretchRect(target->surface(), nullptr, surface, nullptr, Tolm::Gpu::Filter::Point),
                  Tolm::Gpu::Result::Ok);
        std::vector<float> rgba = readFloats(surface);
        surface->release();
        copy->release();
        return rgba;
    }

    HookEffect ambient_ = [] {
        HookEffect e;
        useWhiteAmbient(e);
        return e;
    }();
    Material* material_ = nullptr;
};

TEST_F(DepthOfFieldTest, CheckerKeepsItsContrastOnlyAtTheFocus) {
    FXDepthOfField dof;
    struct Case {
        const char* name;
        float depth;
        double atLeast, atMost;
    };
    for (const Case& c : {Case{"focus", 25.0f, 0.9, 1.01}, Case{"behind", 100.0f, 0.0, 0.2},
                          Case{"before", 6.25f, 0.0, 0.2}}) {
        SCOPED_TRACE(c.name);
        const std::vector<uint32_t> plain = wall(c.depth, {});
        const std::vector<uint32_t> blurred = wall(c.depth, {&dof});
        savePicture(std::string("dof_") + c.name, blurred, kWidth, kHeight);
        ASSERT_GT(contrast(plain), 40.0) << "the checker shows";
        const double kept = contrast(blurred) / contrast(plain);
        EXPECT_GE(kept, c.atLeast);
        EXPECT_LE(kept, c.atMost);
        if (c.depth == 25.0f) {
            // In focus the picture passes through whole, and every square sits on the 4-pixel
            // grid of the first: no pixel of either triangle of a quad is shifted.
            const auto bright = [](const std::vector<uint32_t>& p, int x, int y) {
                return (p[static_cast<std::size_t>(y * kWidth + x)] >> 8 & 0xFF) > 64;
            };
            int moved = 0;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    moved += bright(blurred, x, y) != (bright(plain, 0, 0) == ((x / 4 + y / 4) % 2 == 0));
            EXPECT_EQ(moved, 0);
        }
    }
}

// A marker of single-pixel checks written into "HDR color" just before the effect: far out
// of focus every pixel of the composition comes from the blur levels, so none keeps the
// marker's value, up to the frame's edges.
TEST_F(DepthOfFieldTest, CompositionOverwritesTheWholeFrame) {
    std::vector<uint32_t> checks(static_cast<std::size_t>(kWidth * kHeight));
    for (int i = 0; i < kWidth * kHeight; ++i)
        checks[static_cast<std::size_t>(i)] = ((i % kWidth + i / kWidth) & 1) ? 0xFFFFFFFFu : 0xFF000000u;
    RenderTexture* marker = texture(checks, kWidth, kHeight);
    HookEffect mark, probe;
    mark.onPostProcess = [&](RenderQueue&, FrameTargets& t) {
        dx9Context->setRenderTargets(nullptr, t.hdrColor->surface(), nullptr, nullptr, nullptr, false);
        dx9Context->setViewport({0, 0, kWidth, kHeight}, 0.0f, 1.0f);
        dx9Context->setBlend(BlendState{});
        dx9Context->setDepthTest(false, Tolm::Gpu::Cmp::Always);
        ShaderProgram* copy = dx9Context->programs().copy->get();
        copy->apply();
        copy->setTexture(0, marker->deviceTexture(), false, kFilterPoint, kAddressClamp);
        const float white[4] = {1, 1, 1, 1};
        copy->setConstants(1, white, 1);
        float a[2], b[2];
        rectToTexCoords(kWidth, kHeight, {0, 0, kWidth, kHeight}, kWidth, kHeight, a, b);
        drawFullScreenQuad(0.5f, a, b);
    };
    std::vector<float> marked, composed;
    FXDepthOfField dof;
    // Hooks run last added first: the marker, a read of it, the effect, a read of its result.
    probe.onPostProcess = [&](RenderQueue&, FrameTargets& t) { composed = readColor(t.hdrColor); };
    HookEffect before;
    before.onPostProcess = [&](RenderQueue&, FrameTargets& t) { marked = readColor(t.hdrColor); };
    (void)wall(6.25f, {&probe, &dof, &before, &mark});
    ASSERT_EQ(marked.size(), static_cast<std::size_t>(kWidth * kHeight * 4));
    ASSERT_EQ(composed.size(), marked.size());
    int kept = 0;
    for (int i = 0; i < kWidth * kHeight; ++i) {
        const float expected = ((i % kWidth + i / kWidth) & 1) ? 1.0f : 0.0f;
        ASSERT_EQ(marked[static_cast<std::size_t>(i) * 4], expected) << "the marker is in place at " << i;
        kept += std::fabs(composed[static_cast<std::size_t>(i) * 4] - expected) < 0.1f;
    }
    EXPECT_EQ(kept, 0);
    std::vector<uint32_t> picture(static_cast<std::size_t>(kWidth * kHeight));
    for (std::size_t i = 0; i < picture.size(); ++i)
        picture[i] = 0xFF000000u | static_cast<uint32_t>(hdrToLdr(composed[i * 4], 4.0)) * 0x010101u;
    savePicture("dof_whole_frame", picture, kWidth, kHeight);
}

TEST_F(DepthOfFieldTest, TargetsFollowTheQuarterSizeAndEachOwnSize) {
    FXDepthOfField dof;
    FrameTargets targets;
    targets.width = 200;
    targets.height = 100;
    targets.hdrColor = new RenderTarget(200, 100, Tolm::Gpu::Format::A8R8G8B8, "HDR color", 0);
    targets.screenCopy = new RenderTarget(200, 100, Tolm::Gpu::Format::A8R8G8B8, "ScreenCopy", 0);
    targets.floatDepth = new RenderTarget(200, 100, Tolm::Gpu::Format::R32F, "FloatDepth", 0);
    dof.postProcess(*queue_, targets);
    RenderTarget* before[FXDepthOfField::kTargetCount];
    for (int i = 0; i < FXDepthOfField::kTargetCount; ++i) before[i] = dof.target(static_cast<FXDepthOfField::Target>(i));
    EXPECT_TRUE(targetHasSize(before[FXDepthOfField::kSrcBlur], 200, 100));
    EXPECT_TRUE(targetHasSize(before[FXDepthOfField::kSrcHalfBlur], 100, 50));
    EXPECT_TRUE(targetHasSize(before[FXDepthOfField::kCoC], 50, 25));

    // 203 x 103 keeps w/4 and h/4 but not the full and half sizes: the quarter targets stay,
    // the others must not keep a stale size.
    auto resize = [&](int32_t w, int32_t h) {
        targets.release();
        targets.width = w;
        targets.height = h;
        targets.hdrColor = new RenderTarget(w, h, Tolm::Gpu::Format::A8R8G8B8, "HDR color", 0);
        targets.screenCopy = new RenderTarget(w, h, Tolm::Gpu::Format::A8R8G8B8, "ScreenCopy", 0);
        targets.floatDepth = new RenderTarget(w, h, Tolm::Gpu::Format::R32F, "FloatDepth", 0);
        dof.postProcess(*queue_, targets);
    };
    resize(203, 103);
    EXPECT_TRUE(targetHasSize(dof.target(FXDepthOfField::kSrcBlur), 203, 103));
    EXPECT_TRUE(targetHasSize(dof.target(FXDepthOfField::kSrcHalfBlur), 101, 51));
    for (auto quarter : {FXDepthOfField::kCoC, FXDepthOfField::kCoCBlur, FXDepthOfField::kSrcQuarterBlur,
                         FXDepthOfField::kZQuarterBlur})
        EXPECT_EQ(dof.target(quarter), before[quarter]);

    resize(240, 120);  // a new quarter size remakes all six
    EXPECT_TRUE(targetHasSize(dof.target(FXDepthOfField::kCoC), 60, 30));
    EXPECT_TRUE(targetHasSize(dof.target(FXDepthOfField::kZQuarterBlur), 60, 30));
    EXPECT_TRUE(targetHasSize(dof.target(FXDepthOfField::kSrcHalfBlur), 120, 60));
    EXPECT_TRUE(targetHasSize(dof.target(FXDepthOfField::kSrcBlur), 240, 120));

    RenderTarget* kept[FXDepthOfField::kTargetCount];
    for (int i = 0; i < FXDepthOfField::kTargetCount; ++i) kept[i] = dof.target(static_cast<FXDepthOfField::Target>(i));
    dof.postProcess(*queue_, targets);  // the same size again keeps every target
    for (int i = 0; i < FXDepthOfField::kTargetCount; ++i) EXPECT_EQ(dof.target(static_cast<FXDepthOfField::Target>(i)), kept[i]);

    resize(3, 2);  // every size at least 1
    for (int i = 0; i < FXDepthOfField::kTargetCount; ++i) {
        RenderTarget* t = dof.target(static_cast<FXDepthOfField::Target>(i));
        ASSERT_NE(t, nullptr);
        EXPECT_GE(t->width(), 1);
        EXPECT_GE(t->height(), 1);
    }
    dx9Context->unbindAll();
}

}  // namespace
}  // namespace Tolm_render::Test
