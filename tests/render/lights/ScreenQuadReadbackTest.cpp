// The screen quads read back: a texel-exact upright copy through the full-screen quad, the
// luminance chain's rectangles reducing to exact 2 x 2 means, and the depth a quad leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "PipelineFixture.h"
#include "render/DeferredRelease.h"
#include "render/pipeline/ScreenQuads.h"
#include "render/programs/EffectPrograms.h"

namespace Tolm_render::Test {
namespace {

namespace Gpu = Tolm::Gpu;

using ScreenQuadReadbackTest = PipelineTest;

TEST_F(ScreenQuadReadbackTest, FullScreenQuadCopiesTexelForTexelAndUpright) {
    constexpr int kWidth = 64, kHeight = 32;
    RenderTexture* source = dx9Context->createTexture(kTexture2D, 1, kTextureCpuWritable, kWidth, kHeight, "pattern");
    std::vector<uint32_t> pattern(kWidth * kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // Red encodes the column and green the row, so no two texels are equal and a shift or
            // flip shows up. The texel at x = 1, y = 0 is 0xFF040007.
            pattern[static_cast<std::size_t>(y * kWidth + x)] =
                0xFF000000u | static_cast<uint32_t>(x * 4) << 16 | static_cast<uint32_t>(y * 8) << 8 | static_cast<uint32_t>((x * 7 + y * 13) & 0xFF);
        }
    }
    ASSERT_TRUE(source->writePixels(pattern.data()));
    Gpu::Texture* target = renderTarget(Gpu::Format::A8R8G8B8, kWidth, kHeight);
    Gpu::Surface* surface = target->surfaceLevel(0);
    dx9Context->setRenderTargets(nullptr, surface, nullptr, nullptr, nullptr, false);
    dx9Context->setDepthTest(false, Gpu::Cmp::Always);
    ShaderProgram* copy = dx9Context->programs().copy->get();
    ASSERT_TRUE(copy->isReady());
    copy->apply();
    // Point filtering returns stored texels unblended, which the exact comparison below relies on.
    copy->setTexture(0, source->deviceTexture(), false, kFilterPoint, kAddressClamp);
    const float white[4] = {1, 1, 1, 1};
    copy->setConstants(1, white, 1);
    // Direct3D 9 puts pixel centres at whole coordinates, so the half-texel offset moves each
    // sample to a texel's centre: column 10 reads u = 10.5 / 64. Without it the samples would fall
    // on the borders between texels.
    const float uvMin[2] = {0.5f / kWidth, 0.5f / kHeight};
    const float uvMax[2] = {1 + 0.5f / kWidth, 1 + 0.5f / kHeight};
    drawFullScreenQuad(0.5f, uvMin, uvMax);
    const std::vector<uint32_t> back = readSurface(surface);
    savePicture("full_screen_copy", back, kWidth, kHeight);
    // Mismatches are counted so that a failure gives one message instead of up to 2048.
    int different = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) different += back[i] != pattern[i];
    EXPECT_EQ(different, 0);
    EXPECT_EQ(back[1], pattern[1]) << "top row first";
    // Unbinding comes before the releases, so the context no longer has these resources bound when
    // they are given up.
    dx9Context->unbindAll();
    surface->release();
    target->release();
    deferredRelease(source);
}

// The luminance chain's rectangles with +1/64 texture coordinates: a linear copy of the
// previous level reduces a 64 x 64 R32F image to exact 2 x 2 means at every level, in the
// target's top-left corner. Whole-number values keep every mean exact in floats.
TEST_F(ScreenQuadReadbackTest, LuminanceChainRectanglesReduceToExactMeans) {
    constexpr int kLum = 64;
    std::vector<float> level(kLum * kLum);
    for (int y = 0; y < kLum; ++y) {
        // Values run from 0 to 60. After five halvings a mean is a sum of 1024 values divided by
        // 1024, and that sum is at most 61440, well within a float's 24-bit precision.
        for (int x = 0; x < kLum; ++x) level[static_cast<std::size_t>(y * kLum + x)] = static_cast<float>((x * 7 + y * 13) % 61);
    }
    Gpu::Texture* source = device_->createTexture(kLum, kLum, 1, 0, Gpu::Format::R32F, Gpu::Pool::Managed);
    Gpu::LockedRect locked{};
    ASSERT_EQ(source->lockRect(0, locked, nullptr, 0), Gpu::Result::Ok);
    for (int y = 0; y < kLum; ++y) {
        // Rows are copied one by one because the locked pitch, in bytes, may be larger than the
        // 256 bytes of a row.
        std::copy_n(&level[static_cast<std::size_t>(y * kLum)], kLum,
                    reinterpret_cast<float*>(static_cast<uint8_t*>(locked.bits) + y * locked.pitch));
    }
    source->unlockRect(0);
    // The two targets swap roles after each pass, so a pass does not read the texture it is
    // writing.
    Gpu::Texture* targets[2] = {renderTarget(Gpu::Format::R32F), renderTarget(Gpu::Format::R32F)};
    dx9Context->setDepthTest(false, Gpu::Cmp::Always);
    ShaderProgram* program = DownsampleLuminanceProgram.get();
    ASSERT_TRUE(program->isReady());

    Gpu::Texture* previous = source;
    int write = 0;
    // n is the side of the image being written: 32, 16, 8, 4, then 2. Each pass reads the top-left
    // 2n x 2n texels of the previous level.
    for (int n = 32; n >= 2; n /= 2) {
        Gpu::Surface* surface = targets[write]->surfaceLevel(0);
        dx9Context->setRenderTargets(nullptr, surface, nullptr, nullptr, nullptr, false);
        program->apply();
        program->setTexture(0, previous, false, kFilterLinear, kAddressClamp);
        const float size[4] = {64, 1.0f / 64, 0, 0};
        program->setConstants(1, size, 1);
        const float f = static_cast<float>(n);
        // Here y grows upwards, so the top-left corner reaches up to 1: for n = 32 the rectangle
        // is 0 to 0.5 across and 0.5 to 1 in height.
        const float destination[4] = {0, 1 - f / 64, f / 64, 1};
        // Pixel x samples u = (2x + 1) / 64, the border between texels 2x and 2x + 1, and likewise
        // in y, so linear filtering weights four texels equally. For x = 3 that is 7/64, between
        // texels 6 and 7.
        const float texCoords[4] = {1.0f / 64, 1.0f / 64, f / 32 + 1.0f / 64, f / 32 + 1.0f / 64};
        drawScreenRect(destination, texCoords);
        const std::vector<float> back = readFloats(surface);
        saveFloatPicture("luminance_" + std::to_string(n), back, 1, 60.0f, kLum, kLum);
        int wrong = 0;
        std::vector<float> next(kLum * kLum);
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                const auto at = [&](int cx, int cy) { return level[static_cast<std::size_t>(cy * kLum + cx)]; };
                const float mean = (at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1)) / 4;
                // The row stride stays 64 at every level. Texels outside the n x n corner stay
                // zero and are not read by the next, smaller pass.
                next[static_cast<std::size_t>(y * kLum + x)] = mean;
                wrong += back[static_cast<std::size_t>(y * kLum + x)] != mean;
            }
        }
        EXPECT_EQ(wrong, 0) << n << " x " << n;
        // The next level's expected means come from the values computed here, not from the
        // read-back.
        level = next;
        surface->release();
        previous = targets[write];
        write = 1 - write;
    }
    dx9Context->unbindAll();
    targets[0]->release();
    targets[1]->release();
    source->release();
}

// A quad at depth 0.5 stores clip z -0.5 in its positions and leaves 0.5 in the depth buffer:
// quads a little nearer pass a LESS test against it and a little farther do not.
TEST_F(ScreenQuadReadbackTest, AQuadAtHalfDepthLeavesHalfInTheDepthBuffer) {
    std::vector<Tolm::Vec3> positions;
    // The rectangle is given in 0 to 1 units, so the whole screen becomes corners at -1 and 1 in
    // clip space.
    const float whole[4] = {0, 0, 1, 1};
    buildClipRect(positions, whole, 1, 1, 0.5f);
    ASSERT_EQ(positions.size(), 6u);
    for (const Tolm::Vec3& p : positions) {
        EXPECT_EQ(p.z, -0.5f);
        EXPECT_EQ(std::fabs(p.x), 1.0f);
        EXPECT_EQ(std::fabs(p.y), 1.0f);
    }

    Gpu::Texture* color = renderTarget(Gpu::Format::A8R8G8B8);
    Gpu::Surface* surface = color->surfaceLevel(0);
    Gpu::Surface* depth = device_->createDepthStencilSurface(kSize, kSize, Gpu::Format::D24S8);
    dx9Context->setRenderTargets(depth, surface, nullptr, nullptr, nullptr, false);
    dx9Context->clear(true, true, false, 0xFF000000u, 1.0f, 0);
    ShaderProgram* fill = dx9Context->programs().fill->get();
    ASSERT_TRUE(fill->isReady());
    fill->apply();
    const float black[4] = {0, 0, 0, 1};
    fill->setConstants(0, black, 1);
    // Direct3D writes no depth while the depth test is off, so the test is enabled with Always to
    // store the quad's depth unconditionally.
    dx9Context->setDepthTest(true, Gpu::Cmp::Always);
    dx9Context->setDepthWrite(true);
    drawFullScreenDepthQuad(0.5f);

    dx9Context->setDepthTest(true, Gpu::Cmp::Less);
    // Depth writes are off so that both following quads are tested against the first quad's depth
    // and not against each other's.
    dx9Context->setDepthWrite(false);
    const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
    fill->setConstants(0, red, 1);
    drawFullScreenDepthQuad(0.501f);  // behind: fails
    fill->setConstants(0, green, 1);
    // A 24-bit depth buffer divides 0.001 into about 16,777 steps, so rounding cannot blur the
    // difference between 0.499 and 0.5.
    drawFullScreenDepthQuad(0.499f);  // in front: passes
    const std::vector<uint32_t> back = readSurface(surface);
    savePicture("half_depth", back, kSize, kSize);
    // A pixel turns green only where 0.499 is less than the stored depth, and the count demands
    // this of the whole target.
    EXPECT_EQ(std::count(back.begin(), back.end(), 0xFF00FF00u), kSize * kSize);

    dx9Context->unbindAll();
    depth->release();
    surface->release();
    color->release();
}

}  // namespace
}  // namespace Tolm_render::Test
