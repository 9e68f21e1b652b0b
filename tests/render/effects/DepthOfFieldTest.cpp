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

namespace Tolm_render::Test {
namespace {

constexpr float kFov = 1.5707964f;  // vertical; tan(fov / 2) = 1

class DepthOfFieldTest : public FrameTest {
protected:
    // A wall at view depth z whose checker squares come out 4 pixels wide, filling the view.
    std::vector<uint32_t> wall(float z, RenderEffect* effect, RenderEffect* probe = nullptr) {
        queue_->reset();
        worlds_.clear();
        queue_->lockBuffers();
        const Tolm::Matrix34 view;
        const Tolm::Matrix44 projection =
            Tolm::Matrix44::perspective(kFov, static_cast<float>(kWidth) / kHeight, 1.0f, 1000.0f);
        queue_->setCamera(&view, &projection, nullptr);
        if (material_ == nullptr) {
            std::vector<uint32_t> checker(kWidth / 4 * (kHeight / 4));
            for (int i = 0; i < kWidth / 4 * (kHeight / 4); ++i)
                checker[static_cast<std::size_t>(i)] = ((i % (kWidth / 4) + i / (kWidth / 4)) & 1) ? 0xFFFFFFFFu : 0xFF000000u;
            material_ = makeMaterial(texture(checker, kWidth / 4, kHeight / 4));
        }
        const float halfH = z, halfW = z * static_cast<float>(kWidth) / kHeight;
        addPlane(-halfW, -halfH, halfW, halfH, -z, material_);
        queue_->addEffect(&ambient_);
        if (probe != nullptr) queue_->addEffect(probe);
        if (effect != nullptr) queue_->addEffect(effect);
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
        const double plain = contrast(wall(c.depth, nullptr));
        const std::vector<uint32_t> blurred = wall(c.depth, &dof);
        savePicture(std::string("dof_") + c.name, blurred, kWidth, kHeight);
        ASSERT_GT(plain, 40.0) << "the checker shows";
        const double kept = contrast(blurred) / plain;
        EXPECT_GE(kept, c.atLeast);
        EXPECT_LE(kept, c.atMost);
    }
}

// Far out of focus every pixel comes from the widest blur: no pixel keeps the checker's
// pure black or white, up to the frame's edges.
TEST_F(DepthOfFieldTest, CompositionOverwritesTheWholeFrame) {
    FXDepthOfField dof;
    const std::vector<uint32_t> pixels = wall(6.25f, &dof);
    savePicture("dof_whole_frame", pixels, kWidth, kHeight);
    int sharp = 0;
    for (uint32_t p : pixels) {
        const int g = static_cast<int>(p >> 8 & 0xFF);
        sharp += g < 20 || g > 115;
    }
    EXPECT_EQ(sharp, 0);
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
