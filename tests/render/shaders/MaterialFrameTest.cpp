// Draws a material from its description through its variant from the built shader database
// on a hidden window, and reads the picture back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/gpu/Device.h"
#include "platform/gpu/Surface.h"
#include "platform/gpu/Window.h"
#include "render/DX9Context.h"
#include "render/DeferredRelease.h"
#include "render/DrawStats.h"
#include "render/RenderTexture.h"
#include "render/VertexLayout.h"
#include "render/materials/Material.h"
#include "render/materials/MaterialPrograms.h"
#include "render/shaders/GlobalDefines.h"
#include "render/shaders/NamePool.h"
#include "render/shaders/ShaderDatabase.h"
#include "render/shaders/ShaderProgram.h"

using namespace Tolm_render;
namespace Gpu = Tolm::Gpu;
namespace fs = std::filesystem;

namespace {

constexpr int kSize = 32;

// The run folder the database build step fills: <build>/run beside <build>/bin.
fs::path runFolder() {
    const char* bin = std::getenv("TOLM_BIN");
    // With TOLM_BIN set to /b/bin the result is /b/run; without the variable, the folder fixed at
    // build time is used.
    return bin != nullptr ? fs::path(bin).parent_path() / "run" : fs::path(TOLM_RUN_DIR);
}

// Copies the whole back buffer into system memory to look at one pixel, since the CPU reads it
// from there. Yields 0 if the copy or the lock fails.
uint32_t readPixel(Gpu::Device* device, int x, int y) {
    Gpu::Surface* back = device->backBuffer(0);
    Gpu::Surface* copy = device->createOffscreenPlainSurface(back->width(), back->height(), back->format(), Gpu::Pool::SystemMem);
    uint32_t value = 0;
    if (device->getRenderTargetData(back, copy) == Gpu::Result::Ok) {
        Gpu::LockedRect locked;
        if (copy->lockRect(locked, nullptr, Gpu::Lock::ReadOnly) == Gpu::Result::Ok) {
            // Rows are pitch bytes apart, which may be more than width x 4. The bytes lie blue,
            // green, red, alpha and are joined into an ARGB value.
            const auto* p = static_cast<const uint8_t*>(locked.bits) + static_cast<size_t>(y) * locked.pitch + x * 4;
            value = uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            copy->unlockRect();
        }
    }
    copy->release();
    back->release();
    return value;
}

::testing::AssertionResult colorNear(uint32_t actual, uint32_t expected) {
    // Walks blue, green and red and skips alpha; each may be off by up to 2, so 0xC8 against 0xC6
    // passes and against 0xC5 does not.
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = static_cast<int>((actual >> shift) & 0xFF);
        const int e = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - e) > 2) {
            return ::testing::AssertionFailure() << std::hex << "0x" << actual << " is not near 0x" << expected;
        }
    }
    return ::testing::AssertionSuccess();
}

// A 1x1 texture of one ARGB colour.
RenderTexture* solidTexture(uint32_t argb) {
    RenderTexture* texture = dx9Context->createTexture(kTexture2D, 1, kTextureCpuWritable, 1, 1, "solid");
    EXPECT_NE(texture, nullptr);
    // EXPECT_NE records a failure but carries on, so the write needs its own null check.
    if (texture != nullptr) {
        EXPECT_TRUE(texture->writePixels(&argb));
    }
    return texture;
}

}  // namespace

TEST(MaterialFrame, DrawsTheCommonMaterialThroughItsDatabaseVariant) {
    const fs::path run = runFolder();
    ASSERT_TRUE(fs::exists(run / "shaders.cache")) << "no shader database in " << run << "; build target shader-cache";
    // The working folder belongs to the whole process, so the old one is kept and put back at the
    // end.
    const fs::path previous = fs::current_path();
    fs::current_path(run);
    // No settings by hand: the device context sets those of the configuration it chooses,
    // which the database was built for.
    setGlobalShaderSettings({});
    // Drops misses left by earlier lookups, so the check near the end counts just this test's.
    ShaderDatabase::instance().clearMissedKeys();

    SDL_Window* window = Gpu::createWindow({"material test", kSize, kSize, false, false});
    ASSERT_NE(window, nullptr);
    Tolm::RenderParams params;
    params.windows[0].window = window;
    params.windows[0].width = kSize;
    params.windows[0].height = kSize;
    dx9Context = new DX9Context();
    ASSERT_TRUE(dx9Context->create(params));
    Gpu::Device* device = dx9Context->device();

    RenderTexture* diffuse = solidTexture(0xFFC86432);  // (200, 100, 50)
    RenderTexture* light = solidTexture(0xFFFFFFFF);
    {
        // This block's objects are gone before the textures are released and the context is shut
        // down.
        MaterialDesc desc;
        desc.properties = {{"shader", "mat_Common.fx"}, {"name", "test"}};
        MaterialParam texture;
        texture.name = internName("TexDiffuse");
        texture.type = MaterialParam::kTexture;
        texture.texture.texture = diffuse;
        MaterialParam tint;
        tint.name = internName("MatParams");
        // Halves green alone: (200, 100, 50) becomes (200, 50, 50), which is the 0xC83232 expected
        // below.
        tint.vector[0] = 1.0f, tint.vector[1] = 0.5f, tint.vector[2] = 1.0f, tint.vector[3] = 0.3f;
        desc.params = {texture, tint};
        Material material;
        ASSERT_TRUE(material.readDesc(desc));

        MaterialFrame frame;
        frame.lightBuffer = light->deviceTexture();
        frame.targetWidth = kSize;
        frame.targetHeight = kSize;
        MaterialDraw draw;

        dx9Context->clear(true, true, true, 0xFF000000u, 1.0f, 0);
        dx9Context->setCullMode(kCullNone);
        // Three position floats and two texture floats make 20 bytes, the stride passed to the
        // draw call; layout, stride and quad array must change together.
        const VertexElement elements[] = {{kUsagePosition, kDeclFloat3}, {kUsageTexCoord0, kDeclFloat2}, {kUsageEnd, 0}};
        const VertexElement* lists[4] = {elements, nullptr, nullptr, nullptr};
        dx9Context->setVertexDeclaration(dx9Context->getVertexDeclaration(lists));
        resetDrawStats();
        // Sets up the material's state for the draw that follows. The counters were reset just
        // before it, so exactly one application is expected.
        material.apply(frame, draw);
        EXPECT_EQ(drawStats.materialApplications, 1u);
        ASSERT_NE(material.programs(), nullptr);
        EXPECT_TRUE(material.programs()->program(0)->isReady());
        // Clip-space rectangle over the left half of the target.
        const float quad[] = {-1, -1, 0.5f, 0, 1, -1, 1, 0.5f, 0, 0, 0, 1, 0.5f, 1, 0,
                              -1, -1, 0.5f, 0, 1, 0, 1, 0.5f, 1, 0, 0, -1, 0.5f, 1, 1};
        dx9Context->drawPrimitiveUP(Gpu::PrimitiveType::TriangleList, 2, quad, 20);  // in a scene of its own

        EXPECT_TRUE(colorNear(readPixel(device, kSize / 4, kSize / 2) & 0xFFFFFF, 0xC83232));  // diffuse x tint
        // The rectangle ends at x = 0 in clip space, pixel 16 of 32, so pixel 24 keeps the black
        // of the clear.
        EXPECT_TRUE(colorNear(readPixel(device, 3 * kSize / 4, kSize / 2) & 0xFFFFFF, 0x000000));
    }
    // Texture binding: filter codes to sampler states, on the pixel sampler and a vertex sampler.
    struct FilterCase {
        int filter;
        uint32_t min, mag, mip, anisotropy;
    };
    // At least 1, so the expected values below do not fall to 0 on a device that reports none.
    const uint32_t maxAnisotropy = std::max<uint32_t>(dx9Context->maxAnisotropy(), 1);
    // Code 105 is expected to give an anisotropy of 3, cut to what the device offers, and 143 to
    // give the device's maximum. The three plain filters expect the maximum as well.
    const FilterCase filters[] = {
        {kFilterPoint, Gpu::Filter::Point, Gpu::Filter::Point, Gpu::Filter::None, maxAnisotropy},
        {kFilterPointMip, Gpu::Filter::Point, Gpu::Filter::Point, Gpu::Filter::Point, maxAnisotropy},
        {kFilterLinear, Gpu::Filter::Linear, Gpu::Filter::Linear, Gpu::Filter::Linear, maxAnisotropy},
        {105, Gpu::Filter::Anisotropic, Gpu::Filter::Linear, Gpu::Filter::Linear, std::min<uint32_t>(3, maxAnisotropy)},
        {103 + 40, Gpu::Filter::Anisotropic, Gpu::Filter::Linear, Gpu::Filter::Linear, maxAnisotropy},
    };
    const ShaderParam both{0, 2};  // vertex sampler 0, pixel sampler 2
    for (const FilterCase& c : filters) {
        // One call has to reach both stages: the loop checks the pixel sampler's states, then the
        // mip and magnification filters of the vertex sampler.
        setShaderTexture(both, light->deviceTexture(), true, c.filter, kAddressBorder, 0xFF00FF00u);
        EXPECT_EQ(device->samplerState(2, Gpu::SamplerState::MinFilter), c.min) << c.filter;
        EXPECT_EQ(device->samplerState(2, Gpu::SamplerState::MagFilter), c.mag) << c.filter;
        EXPECT_EQ(device->samplerState(2, Gpu::SamplerState::MipFilter), c.mip) << c.filter;
        EXPECT_EQ(device->samplerState(2, Gpu::SamplerState::MaxAnisotropy), c.anisotropy) << c.filter;
        EXPECT_EQ(device->samplerState(2, Gpu::SamplerState::AddressV), uint32_t(kAddressBorder));
        EXPECT_EQ(device->samplerState(2, Gpu::SamplerState::BorderColor), 0xFF00FF00u);
        EXPECT_EQ(device->samplerState(2, Gpu::SamplerState::SrgbTexture), 1u);
        EXPECT_EQ(device->samplerState(Gpu::kVertexSampler0, Gpu::SamplerState::MipFilter), c.mip) << c.filter;
        EXPECT_EQ(device->samplerState(Gpu::kVertexSampler0, Gpu::SamplerState::MagFilter), c.mag) << c.filter;
    }

    const std::vector<std::string> missed = ShaderDatabase::instance().missedKeys();
    // The streamed message is evaluated just when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(missed.empty()) << missed.size() << " programs missing, first: " << missed.front();

    deferredRelease(diffuse);
    deferredRelease(light);
    // The database instance outlives this context, so its device shaders are let go while their
    // device still exists.
    ShaderDatabase::instance().releaseDeviceShaders();
    dx9Context->shutdown();
    delete dx9Context;
    // The global is cleared so that no later test sees the deleted context.
    dx9Context = nullptr;
    Gpu::destroyWindow(window);
    fs::current_path(previous);
}
