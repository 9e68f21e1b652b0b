// Destinations whose halves or quarters round to 0 (1 to 3 pixels wide or high) or that are
// odd: the frame still lights its scene by the ambient colour, no pass falls back onto a target
// of an earlier pass when its own half-size target would have had no pixels, and the passes of
// the post effects at quarter size still cover a pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "FrameFixture.h"
#include "render/RenderTexture.h"
#include "render/effects/FXDepthOfField.h"
#include "render/effects/Glow.h"

namespace Tolm_render::Test {
namespace {

namespace Gpu = Tolm::Gpu;

constexpr float kPlaneAmbient[3] = {0.5f, 0.25f, 1.0f};

// The channel of a white surface lit by the ambient buffer alone: the buffer is cleared to the
// ambient colour (stored in 8 bits) and multiplied by it.
int lit(int c) {
    const double stored = std::round(kPlaneAmbient[c] * 255.0) / 255.0;
    return hdrToLdr(stored * kPlaneAmbient[c]);
}

struct Size {
    int32_t width, height;
    [[nodiscard]] std::string name() const { return std::to_string(width) + "x" + std::to_string(height); }
};

class OddSizeFrameTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        readBack_.onPostProcess = [this](RenderQueue&, FrameTargets& t) {
            Gpu::Texture* copy = renderTarget(Gpu::Format::A32B32G32R32F, static_cast<uint32_t>(t.width),
                                              static_cast<uint32_t>(t.height));
            Gpu::Surface* surface = copy->surfaceLevel(0);
            EXPECT_EQ(device_->stretchRect(t.hdrColor->surface(), nullptr, surface, nullptr, Gpu::Filter::Point),
                      Gpu::Result::Ok);
            hdr_ = readFloats(surface);
            surface->release();
            copy->release();
        };
        picture_.onPostProcess = [](RenderQueue&, FrameTargets& t) {
            fillTargetRect(t.hdrColor, {0, 0, t.width, t.height}, kPicture, kPicture, kPicture);
        };
    }

    // A frame into a destination of that size, the queue filled by fill after a reset.
    std::vector<uint32_t> drawSized(const Size& size, const std::function<void()>& fill) {
        RenderTexture* sized =
            dx9Context->createTexture(kTexture2D, 1, kTextureRenderTarget, size.width, size.height, "odd");
        EXPECT_NE(sized, nullptr);
        if (sized == nullptr) return {};
        textures_.push_back(sized);
        std::swap(destination_, textures_.back());
        if (queue_->locked()) queue_->unlockBuffers();
        queue_->reset();
        queue_->lockBuffers();
        identityCamera();
        fill();
        std::vector<uint32_t> pixels = drawFrame(size.width, size.height);
        std::swap(destination_, textures_.back());
        return pixels;
    }

    // A target's red channel as floats, through a float copy of its size.
    std::vector<float> redOf(RenderTarget* target) {
        Gpu::Texture* copy = renderTarget(Gpu::Format::A32B32G32R32F, static_cast<uint32_t>(target->width()),
                                          static_cast<uint32_t>(target->height()));
        Gpu::Surface* surface = copy->surfaceLevel(0);
        EXPECT_EQ(device_->stretchRect(target->surface(), nullptr, surface, nullptr, Gpu::Filter::Point),
                  Gpu::Result::Ok);
        const std::vector<float> rgba = readFloats(surface);
        surface->release();
        copy->release();
        std::vector<float> red;
        for (std::size_t i = 0; i < rgba.size(); i += 4) red.push_back(rgba[i]);
        return red;
    }

    static constexpr float kPicture = 0.6f;
    HookEffect picture_;   // fills the HDR picture with kPicture before the effects' post-processing
    HookEffect readBack_;  // added first, so run last: the HDR picture the effects left, in hdr_
    std::vector<float> hdr_;
};

TEST_F(OddSizeFrameTest, AmbientLightsEveryPixelWhateverTheSize) {
    for (const Size size : {Size{1, 6}, Size{6, 1}, Size{1, 1}, Size{3, 5}, Size{7, 3}}) {
        const std::vector<uint32_t> pixels = drawSized(size, [this] {
            for (int c = 0; c < 3; ++c) queue_->settings().ambient[c] = kPlaneAmbient[c];
            queue_->settings().ambientPass = 1;
            addPlane(-1.0f, -1.0f, 1.0f, 1.0f, 0.0f, makeMaterial(texture({0xFFFFFFFF}, 1, 1)));
        });
        (void)savePicture("OddSize_ambient_" + size.name(), pixels, size.width, size.height);
        ASSERT_EQ(pixels.size(), static_cast<size_t>(size.width * size.height)) << size.name();
        for (size_t i = 0; i < pixels.size(); ++i)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(static_cast<int>(pixels[i] >> (16 - 8 * c) & 0xFF), lit(c), 2)
                    << size.name() << ", pixel " << i << ", channel " << c;
        FrameTargets* targets = framePipeline->targets();
        ASSERT_NE(targets, nullptr);
        EXPECT_NE(targets->ambient->surface(), nullptr) << size.name() << ": no ambient buffer";
        EXPECT_NE(targets->downsampledDepth->surface(), nullptr) << size.name() << ": no half-size depth";
    }
}

// The glow of bright colour alone, over a picture of one bright colour: every pixel of the HDR
// picture comes out brighter than without the glow, however few pixels a quarter of the view
// has.
TEST_F(OddSizeFrameTest, GlowOfBrightColourReachesNarrowViews) {
    for (const Size size : {Size{3, 40}, Size{40, 3}, Size{2, 2}, Size{1, 1}, Size{15, 9}}) {
        FXGlow glow;
        glow.setValue("self", 0, 0, 0, 0);
        glow.setValue("lightshafts", 0, 0, 0, 0);
        glow.setValue("color", 1, 0, 0, 0);
        const std::vector<uint32_t> pixels = drawSized(size, [&] {
            queue_->addEffect(&readBack_);
            queue_->addEffect(&glow);
            queue_->addEffect(&picture_);
        });
        (void)savePicture("OddSize_glow_" + size.name(), pixels, size.width, size.height);
        ASSERT_EQ(hdr_.size(), static_cast<size_t>(size.width * size.height * 4)) << size.name();
        for (size_t i = 0; i < hdr_.size(); i += 4)
            EXPECT_GT(hdr_[i], kPicture + 0.005f) << size.name() << ", pixel " << i / 4 << ": no glow";
    }
}

// Depth of field over a picture of one colour, all of it equally far out of focus: every level
// of the blur, down to the quarter size, holds that colour and that circle of confusion, and so
// does the composition, however few pixels a half or a quarter of the view has.
TEST_F(OddSizeFrameTest, DepthOfFieldBlursNarrowViewsEvenly) {
    for (const Size size : {Size{3, 40}, Size{40, 3}, Size{1, 9}, Size{2, 2}, Size{1, 1}, Size{15, 9}}) {
        FXDepthOfField dof;
        dof.focusZ = 0.0f;  // the widest circle at any depth
        const std::vector<uint32_t> pixels = drawSized(size, [&] {
            queue_->addEffect(&readBack_);
            queue_->addEffect(&dof);
            queue_->addEffect(&picture_);
        });
        (void)savePicture("OddSize_dof_" + size.name(), pixels, size.width, size.height);
        for (const auto& [which, expected] : {std::pair{FXDepthOfField::kCoC, 1.0f}, std::pair{FXDepthOfField::kCoCBlur, 1.0f},
                                              std::pair{FXDepthOfField::kSrcBlur, kPicture},
                                              std::pair{FXDepthOfField::kSrcHalfBlur, kPicture},
                                              std::pair{FXDepthOfField::kSrcQuarterBlur, kPicture}}) {
            const std::vector<float> level = redOf(dof.target(which));
            for (std::size_t i = 0; i < level.size(); ++i)
                EXPECT_NEAR(level[i], expected, 0.01f) << size.name() << ", target " << which << ", pixel " << i;
        }
        ASSERT_EQ(hdr_.size(), static_cast<size_t>(size.width * size.height * 4)) << size.name();
        for (size_t i = 0; i < hdr_.size(); i += 4)
            EXPECT_NEAR(hdr_[i], kPicture, 0.01f) << size.name() << ", pixel " << i / 4;
    }
}

}  // namespace
}  // namespace Tolm_render::Test
