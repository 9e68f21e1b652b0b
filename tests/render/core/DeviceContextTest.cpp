// The device context on a real (headless) device: windows, default textures, state
// translation, targets, the declaration cache and the reset path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "RenderFixture.h"
#include "engine/core/Log.h"
#include "engine/files/MemFile.h"
#include "render/DeferredRelease.h"
#include "render/DrawStats.h"
#include "render/MeshBuffers.h"
#include "render/RenderTarget.h"
#include "render/RenderTexture.h"
#include "render/RenderWindow.h"
#include "render/TextureFormat.h"
#include "render/image/DdsFile.h"
#include "render/image/PngFile.h"
#include "platform/gpu/Window.h"

namespace Tolm_render::Test {

using Tolm::Gpu::Format;
using Tolm::Gpu::RenderState;
namespace Gpu = Tolm::Gpu;

namespace {

// Writes its own texture files before the context exists, so the default textures found by the
// tests come from known images. The tests then work on the context and on device_ side by side: a
// call goes in through dx9Context and its effect is read back from the device.
class DeviceContextTest : public RenderTest {
protected:
    // What is written here decides the defaultTextures() expectations. Three good files give
    // non-null entries, the damaged one gives null, and no file is written for the random vectors,
    // so that entry is null too. Adding or removing a file here means changing
    // WindowsAndDefaultTextures with it.
    void prepareEngineFolder() override {
        // One level of 8 x 8 is stored. The test expects four levels on the device, 8, 4, 2 and 1,
        // so three of them have to be made while loading.
        writeTextureFile("shadowmap_rot.dds", writeDds(patternImage(ImageKind::Texture2D, Format::A8R8G8B8, 8, 1, 1)));
        writeTextureFile("cube_indirect.dds", writeDds(patternImage(ImageKind::Cube, Format::G16R16, 4, 1, 1)));
        writeTextureFile("devfont.png", writePng(patternImage(ImageKind::Texture2D, Format::A8R8G8B8, 8, 1, 1)));
        writeTextureFile("normalfit.dds", {'D', 'D', 'S', ' ', 1, 2, 3});  // damaged: left out
    }
};

}  // namespace

TEST_F(DeviceContextTest, WindowsAndDefaultTextures) {
    // getWindow() answers null for an index without a window, whether it is in range but not
    // described (1) or outside the range (2 and -1), so callers check the pointer and need no
    // index check of their own.
    RenderWindow* window0 = dx9Context->getWindow(0);
    ASSERT_NE(window0, nullptr);
    ASSERT_NE(window0->backBuffer(), nullptr);
    EXPECT_EQ(window0->backBuffer()->width(), static_cast<uint32_t>(kSize));
    EXPECT_EQ(window0->getDesc().format, 15);  // X8R8G8B8 back buffer as an engine code
    EXPECT_EQ(dx9Context->getWindow(1), nullptr);  // no second description
    EXPECT_EQ(dx9Context->getWindow(2), nullptr);
    EXPECT_EQ(dx9Context->getWindow(-1), nullptr);

    const DefaultTextures& defaults = dx9Context->defaultTextures();
    ASSERT_NE(defaults.shadowRotation, nullptr);
    EXPECT_EQ(defaults.shadowRotation->levelCount(), 4u);  // full chain filtered from one level
    ASSERT_NE(defaults.cubeIndirect, nullptr);
    EXPECT_EQ(defaults.cubeIndirect->type(), Gpu::ResourceType::CubeTexture);
    EXPECT_NE(defaults.debugFont, nullptr);
    EXPECT_EQ(defaults.normalFit, nullptr);
    EXPECT_EQ(defaults.aoRandomVectors, nullptr);
    EXPECT_EQ(dx9Context->texturesFolder(), engineFolder_ + "/Textures/");

    // The error material exists even without its declaration; the fixed programs are there
    // to be built, and without a shader database they stay not ready.
    EXPECT_NE(dx9Context->errorMaterial(), nullptr);
    const BuiltinProgramDescs& programs = dx9Context->programs();
    // get() must give an object for each of the seven descriptions. Existing and being ready are
    // separate states: a caller with a non-null program still has to ask isReady() before drawing
    // with it.
    for (const auto* desc : {&programs.fill, &programs.depthReload, &programs.depthNormalDownsample, &programs.geometry,
                             &programs.line, &programs.fatLine, &programs.copy})
        ASSERT_NE(desc->get(), nullptr);
    // The binding names can be read although the program is not ready, because they belong to the
    // description and not to the built program.
    ShaderProgram* fill = programs.fill->get();
    ASSERT_NE(fill, nullptr);
    EXPECT_FALSE(fill->isReady());
    EXPECT_STREQ(programs.fill->bindingNames()->name, "FillColor");
}

namespace {

// Describes a second window before the context is created, which is what makes getWindow(1)
// non-null here. The window belongs to the fixture: made in prepareParams(), destroyed in
// TearDown().
class TwoWindowTest : public RenderTest {
protected:
    // Runs as a hook of the base fixture, ahead of the context, so the description is complete by
    // the time the context reads its parameters.
    void prepareParams(Tolm::RenderParams& params) override {
        second_ = Gpu::createWindow({"second", 32, 16, false, false});
        // The 32 x 16 given here is the size the back buffer and depth surface must report. The
        // format code 1 comes back as A8R8G8B8, while window 0 reports code 15.
        params.windows[1] = {second_, 1, 32, 16, 1.0f, 1};
    }
    // The base teardown runs first so that the window outlives what was built on it. second_ is
    // still null if the hook was not reached, hence the check.
    void TearDown() override {
        RenderTest::TearDown();
        if (second_) Gpu::destroyWindow(second_);
    }
    SDL_Window* second_ = nullptr;
};

}  // namespace

TEST_F(TwoWindowTest, SecondWindowGetsItsOwnSwapChainAndDepth) {
    RenderWindow* window1 = dx9Context->getWindow(1);
    ASSERT_NE(window1, nullptr);
    ASSERT_NE(window1->backBuffer(), nullptr);
    EXPECT_EQ(window1->backBuffer()->width(), 32u);
    EXPECT_EQ(window1->backBuffer()->height(), 16u);
    EXPECT_EQ(window1->backBuffer()->format(), Format::A8R8G8B8);  // from the description, not forced
    EXPECT_EQ(window1->getDesc().format, 1);
    ASSERT_NE(window1->depthStencil(), nullptr);
    EXPECT_EQ(window1->depthStencil()->width(), 32u);
    EXPECT_EQ(dx9Context->getWindow(2), nullptr);

    // Both wrappers stand for the window's own surfaces and make none themselves. That is why
    // depth.surface() must equal window1->depthStencil() again after the reset has replaced the
    // depth surface.
    RenderTarget target(window1, "second", 0);
    DepthStencilSurface depth(window1);
    // The depth surface comes first, then the four colour slots from 0 to 3, then the switch for
    // sRGB writes.
    dx9Context->setRenderTargets(depth.surface(), target.surface(), nullptr, nullptr, nullptr, false);
    dx9Context->clear(true, true, false, 0xFF102030u, 1.0f, 0);
    EXPECT_EQ(readSurface(target.surface())[0], 0xFF102030u);
    // Unbinding comes before the reset: Direct3D 9 refuses to reset while default-pool resources
    // are still held, and a bound surface is held by the device.
    dx9Context->unbindAll();

    // The second window's depth texture lives in the default pool: a reset gives it up and
    // makes it again instead of being refused for it.
    ASSERT_TRUE(dx9Context->reset());
    ASSERT_NE(window1->depthStencil(), nullptr);
    EXPECT_EQ(window1->depthStencil()->width(), 32u);
    EXPECT_EQ(depth.surface(), window1->depthStencil());
}

TEST_F(DeviceContextTest, ConfigurationFromTheDevice) {
    // The GL device renders into 10-bit and half-float targets: a floating-point frame buffer.
    const DeviceFormatSupport support = dx9Context->probeFormats();
    EXPECT_TRUE(support.a2r10g10b10Target);
    EXPECT_TRUE(support.a16b16g16r16fTarget);
    RenderConfig config;
    // The choice is worked out from the support flags alone and written into config, so it can be
    // checked without drawing anything.
    chooseRenderConfig(support, config);
    EXPECT_EQ(config.hdrMode, kHdrFloat);
    EXPECT_EQ(config.hdrColorFormat, Format::A16B16G16R16F);
    // The expected format follows the device's own answer, so the check holds whether or not L8
    // can be a render target.
    EXPECT_EQ(config.singleChannelFormat, support.l8Target ? Format::L8 : Format::A8R8G8B8);
    EXPECT_TRUE(config.hwSrgb);
}

TEST_F(DeviceContextTest, CreatedTexturesByType) {
    // The columns are the expected size, not the request: createTexture() is given the width and a
    // height of 8 each time. A cube takes its edge from the width, so a request of 16 x 8 comes
    // out as 16 x 16 with depth 6 for its faces. A volume of width 8 gets depth 8.
    const struct {
        int32_t type, width, height, depth;
        Gpu::ResourceType deviceType;
    } cases[] = {{1, 16, 8, 1, Gpu::ResourceType::Texture},
                 {2, 16, 16, 6, Gpu::ResourceType::CubeTexture},
                 {3, 8, 8, 8, Gpu::ResourceType::VolumeTexture}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        RenderTexture* texture = dx9Context->createTexture(c.type, 1, 0, c.width, 8, "Memory");
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->getType(), c.type);
        EXPECT_EQ(texture->getHeight(), c.height);
        EXPECT_EQ(texture->getDepth(), c.depth);
        EXPECT_EQ(texture->name(), "Memory");
        ASSERT_NE(texture->deviceTexture(), nullptr);
        EXPECT_EQ(texture->deviceTexture()->type(), c.deviceType);
        // createTexture() hands the object over to the caller, who deletes it.
        delete texture;
    }
    // The texture types run from 1 to 3. The codes on either side, 0 and 4, give no object at all,
    // unlike a format the device refuses.
    EXPECT_EQ(dx9Context->createTexture(4, 1, 0, 8, 8, "Memory"), nullptr);
    EXPECT_EQ(dx9Context->createTexture(0, 1, 0, 8, 8, "Memory"), nullptr);
    // A device refusal leaves the texture without a device texture, not null.
    RenderTexture* refused = dx9Context->createTexture(1, 0, 0, 8, 8, "Memory");
    // The type is valid and format 0 is what gets refused, so the object exists but has no device
    // texture and counts as 0 bytes. A non-null result is therefore not enough: callers check
    // deviceTexture() as well.
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->deviceTexture(), nullptr);
    EXPECT_EQ(refused->memorySize(), 0);
    delete refused;
}

TEST_F(DeviceContextTest, TexturesFromFiles) {
    // A null file is accepted and gives a null texture.
    EXPECT_EQ(dx9Context->createTextureFromFile(nullptr, 0), nullptr);

    // levels is the count expected on the device. The 8 x 8 PNG gives four (8, 4, 2, 1) with flags
    // 0 and one with flags 4. The DDS images written here come back with the count they were
    // written with, such as three for the 4 x 4 x 4 volume.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t flags, type, format, width, height, depth;
        uint32_t levels;
    } cases[] = {
        {"ImageMagick DXT1", readFixture("quad_dxt1.dds"), 0, 1, 16, 8, 8, 1, 1},
        {"ImageMagick DXT5", readFixture("quad_dxt5.dds"), 0, 1, 18, 8, 8, 1, 4},
        {"PNG", readFixture("quad.png"), 0, 1, 15, 8, 8, 1, 4},
        {"PNG, one level", readFixture("quad.png"), 4, 1, 15, 8, 8, 1, 1},
        {"cube", writeDds(patternImage(ImageKind::Cube, Format::A8R8G8B8, 8, 1, 4)), 0, 2, 1, 8, 8, 1, 4},
        {"volume", writeDds(patternImage(ImageKind::Volume, Format::A8R8G8B8, 4, 4, 3)), 0, 3, 1, 4, 4, 4, 3},
        // GL has no compressed volumes; the device keeps the blocks and decodes them for GL.
        {"DXT1 volume", writeDds(patternImage(ImageKind::Volume, Format::Dxt1, 8, 4, 4)), 0, 3, 16, 8, 8, 4, 4},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The name given to the file becomes the name of the texture, which is how the check on
        // name() below gets its value.
        Tolm::MemFile file(c.bytes.data(), static_cast<int32_t>(c.bytes.size()), Tolm::kFileRead, "textures/fixture");
        RenderTexture* texture = dx9Context->createTextureFromFile(&file, c.flags);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->getType(), c.type);
        EXPECT_EQ(texture->getFormat(), c.format);
        EXPECT_EQ(texture->getWidth(), c.width);
        EXPECT_EQ(texture->getHeight(), c.height);
        EXPECT_EQ(texture->getDepth(), c.depth);
        EXPECT_EQ(texture->name(), "textures/fixture");
        ASSERT_NE(texture->deviceTexture(), nullptr);
        EXPECT_EQ(texture->deviceTexture()->levelCount(), c.levels);
        delete texture;
    }

    // These bytes are used three times: for the first load, cut short for the damaged file, and
    // whole again for the reload.
    std::vector<uint8_t> png = readFixture("quad.png");
    Tolm::MemFile pngFile(png.data(), static_cast<int32_t>(png.size()), Tolm::kFileRead, "quad.png");
    RenderTexture* picture = dx9Context->createTextureFromFile(&pngFile, 0);
    ASSERT_NE(picture, nullptr);
    // The four corners have different colours, red, green, blue and white, written as alpha, red,
    // green, blue. A picture loaded mirrored, upside down or with swapped channels would miss at
    // least one of them.
    EXPECT_EQ(picture->getPixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(picture->getPixel(7, 0), 0xFF00FF00u);
    EXPECT_EQ(picture->getPixel(0, 7), 0xFF0000FFu);
    EXPECT_EQ(picture->getPixel(7, 7), 0xFFFFFFFFu);
    // Column 8 is one past the last of an 8-pixel row. Reading outside the picture gives 0 and not
    // a neighbouring pixel.
    EXPECT_EQ(picture->getPixel(8, 0), 0u);

    // Reloading from a damaged file fails and leaves the texture as it was.
    Gpu::BaseTexture* before = picture->deviceTexture();
    // A PNG starts with an 8-byte signature and a 25-byte header chunk, 33 bytes in all. Cutting
    // at 40 keeps both and breaks off inside the next chunk, so the file is recognisable but holds
    // no complete picture.
    std::vector<uint8_t> damaged(png.begin(), png.begin() + 40);
    Tolm::MemFile damagedFile(damaged.data(), static_cast<int32_t>(damaged.size()), Tolm::kFileRead, "bad.png");
    // The texture's type, device texture, name and pixels are all compared afterwards, because a
    // failed reload must not leave a mixture of old and new.
    EXPECT_FALSE(picture->reload(&damagedFile));
    EXPECT_EQ(picture->getType(), 1);
    EXPECT_EQ(picture->deviceTexture(), before);
    EXPECT_EQ(picture->name(), "quad.png");
    EXPECT_EQ(picture->getPixel(7, 7), 0xFFFFFFFFu);

    // A reload while a frame is in flight keeps the device texture it replaces until that
    // frame is done: the frame may still draw with it.
    before->addRef();  // to watch it
    // From here to deferredReleaseFrameDone() a frame counts as in flight, so what the reload
    // gives up is parked instead of being released at once.
    deferredReleaseNextFrame();
    Tolm::MemFile again(png.data(), static_cast<int32_t>(png.size()), Tolm::kFileRead, "quad.png");
    EXPECT_TRUE(picture->reload(&again));
    // The extra reference also keeps the old texture's address in use, so the new one cannot be
    // given the same address and the comparison means something.
    EXPECT_NE(picture->deviceTexture(), before);
    // Two references: the one the texture object held, now waiting in the release queue, and the
    // one added above. Once the frame is done the count falls to 1, the test's own, which the
    // release() below gives back.
    EXPECT_EQ(before->refCount(), 2u) << "released while its frame was in flight";
    deferredReleaseFrameDone();
    EXPECT_EQ(before->refCount(), 1u);
    before->release();
    delete picture;
    // With no earlier texture to fall back on, the damaged file gives null, where the reload kept
    // the old contents.
    EXPECT_EQ(dx9Context->createTextureFromFile(&damagedFile, 0), nullptr);
}

TEST_F(DeviceContextTest, MemorySizes) {
    // Sends an image through the DDS writer and the loader. The bytes and the file are gone when
    // the lambda returns, so the texture must not depend on them afterwards. The caller owns the
    // result.
    auto load = [](const Image& image, int32_t flags) {
        std::vector<uint8_t> bytes = writeDds(image);
        Tolm::MemFile file(bytes.data(), static_cast<int32_t>(bytes.size()), Tolm::kFileRead, "memory.dds");
        return dx9Context->createTextureFromFile(&file, flags);
    };
    RenderTexture* flat = load(patternImage(ImageKind::Texture2D, Format::A8R8G8B8, 64, 1, 7), 0);
    RenderTexture* cube = load(patternImage(ImageKind::Cube, Format::A8R8G8B8, 64, 1, 7), 0);
    ASSERT_TRUE(flat && cube);
    // The seven levels hold 4096 + 1024 + 256 + 64 + 16 + 4 + 1 = 5461 pixels. At 4 bytes each
    // that is 21844 bytes, and six times as much, 131064, for the cube.
    EXPECT_EQ(flat->memorySize(), (64 * 64 + 32 * 32 + 16 * 16 + 8 * 8 + 4 * 4 + 2 * 2 + 1) * 4);
    EXPECT_EQ(cube->memorySize(), 6 * flat->memorySize());
    EXPECT_EQ(flat->managedMemorySize(), flat->memorySize());

    // DXT1 stores blocks of 4 x 4 pixels in 8 bytes, so the smallest level still costs one whole
    // block. Flag 4 keeps the texture to its one level.
    RenderTexture* dxt = load(patternImage(ImageKind::Texture2D, Format::Dxt1, 2, 1, 1), 4);
    ASSERT_NE(dxt, nullptr);
    EXPECT_EQ(dxt->memorySize(), 8);  // a 2 x 2 level counts as 4 x 4

    // Adding flag 8 takes the texture out of the managed count: managedMemorySize() is 0 while
    // memorySize() still reports 4 x 4 pixels of 4 bytes, 64.
    RenderTexture* gamma = load(patternImage(ImageKind::Texture2D, Format::A8R8G8B8, 4, 1, 1), 8 | 4);
    ASSERT_NE(gamma, nullptr);
    EXPECT_EQ(gamma->managedMemorySize(), 0);
    EXPECT_EQ(gamma->memorySize(), 64);
    for (RenderTexture* t : {flat, cube, dxt, gamma}) delete t;
}

TEST_F(DeviceContextTest, PixelsWrittenAndReadBack) {
    // The flags decide whether the processor may write: with 14 writePixels() succeeds, with the 0
    // used for readOnly below it is refused.
    RenderTexture* writable = dx9Context->createTexture(1, 1, 14, 4, 4, "Memory");
    ASSERT_NE(writable, nullptr);
    std::vector<uint32_t> pixels(16);
    // Every pixel gets its own value, so a shifted row or a wrong pitch shows up in the
    // comparison. Pixel 11, for instance, is 0x800B1621.
    for (uint32_t i = 0; i < 16; ++i) pixels[i] = 0x80000000u | i * 0x010203u;
    ASSERT_TRUE(writable->writePixels(pixels.data()));
    std::vector<uint32_t> back(16);
    ASSERT_TRUE(writable->readPixels(back.data()));
    EXPECT_EQ(back, pixels);
    // getPixel() takes the column first: (3, 2) in a row of 4 is index 2 * 4 + 3 = 11.
    EXPECT_EQ(writable->getPixel(3, 2), pixels[11]);

    RenderTexture* readOnly = dx9Context->createTexture(1, 1, 0, 4, 4, "Memory");
    EXPECT_FALSE(readOnly->writePixels(pixels.data()));

    // A render target cannot be locked: reading goes through a copy of the target.
    RenderTexture* target = dx9Context->createTexture(1, 1, 1, 8, 8, "Memory");
    // The -1 says that no cube face is meant. The reset test below passes 3 there to choose a face
    // of a cube.
    RenderTarget bound(target, -1, "target", 0);
    ASSERT_NE(bound.surface(), nullptr);
    dx9Context->setRenderTargets(nullptr, bound.surface(), nullptr, nullptr, nullptr, false);
    dx9Context->clear(true, false, false, 0xFF336699u, 1.0f, 0);
    std::vector<uint32_t> cleared(64);
    ASSERT_TRUE(target->readPixels(cleared.data()));
    // The first and the last of the 64 pixels are checked, so a copy that stopped early would be
    // noticed.
    EXPECT_EQ(cleared[0], 0xFF336699u);
    EXPECT_EQ(cleared[63], 0xFF336699u);
    // The target is taken off the device before its texture is deleted below.
    dx9Context->unbindAll();
    for (RenderTexture* t : {writable, readOnly, target}) delete t;
}

// Formats without a size per pixel have nothing to copy: both directions report failure.
TEST_F(DeviceContextTest, PixelsOfFormatsWithoutAPixelSizeAreRefused) {
    const int32_t formats[] = {kFormatA8L8, kFormatA16B16G16R16F, kFormatA32B32G32R32F, kFormatR5G6B5};
    for (int32_t format : formats) {
        RenderTexture* texture = dx9Context->createTexture(kTexture2D, format, kTextureCpuWritable, 4, 4, "Memory");
        ASSERT_NE(texture, nullptr);
        // The device texture has to exist, otherwise the two refusals below could come from a
        // missing texture instead of the missing pixel size.
        ASSERT_NE(texture->deviceTexture(), nullptr) << format;
        // Sixteen bytes per pixel is the size of A32B32G32R32F, the largest format in the list, so
        // the buffer would be big enough even if a copy did take place.
        std::vector<uint8_t> pixels(4 * 4 * 16, 0xAB);
        EXPECT_FALSE(texture->writePixels(pixels.data())) << format;
        EXPECT_FALSE(texture->readPixels(pixels.data())) << format;
        delete texture;
    }
}

TEST_F(DeviceContextTest, CullCodesFollowTheMirrorFlag) {
    // The mirror flag swaps the two winding directions, since mirroring turns every triangle
    // round. Code 2, no culling, stays as it is. Codes 256 and 257 act like 0 and 1.
    const struct {
        bool mirror;
        int32_t code;
        uint32_t mode;
    } cases[] = {
        {false, 0, Gpu::Cull::Clockwise},           {true, 0, Gpu::Cull::CounterClockwise},
        {false, 1, Gpu::Cull::CounterClockwise},    {true, 1, Gpu::Cull::Clockwise},
        {true, 2, Gpu::Cull::None},                 {true, 256, Gpu::Cull::Clockwise},
        {false, 257, Gpu::Cull::CounterClockwise},
    };
    for (const auto& c : cases) {
        dx9Context->setMirror(c.mirror);
        dx9Context->setCullMode(c.code);
        EXPECT_EQ(device_->renderState(RenderState::CullMode), c.mode) << c.code << " mirror " << c.mirror;
    }
    dx9Context->setCullMode(5);  // unknown: nothing changes
    // The last case of the loop was code 257 without mirroring, so CounterClockwise is the state
    // that must survive the unknown code.
    EXPECT_EQ(device_->renderState(RenderState::CullMode), Gpu::Cull::CounterClockwise);
}

TEST_F(DeviceContextTest, AlphaTestBlendAndStencilTranslation) {
    // The reference is clamped to 0..1, scaled by 255 and cut off, not rounded: 0.5 gives 127.5
    // and so 127, 1.5 ends at 255 and -0.5 at 0.
    const struct {
        float reference;
        uint32_t alphaRef;
    } references[] = {{1.5f, 255}, {1.0f, 255}, {0.5f, 127}, {0.0f, 0}, {-0.5f, 0}};
    for (const auto& r : references) {
        dx9Context->setAlphaTest({true, r.reference});
        EXPECT_EQ(device_->renderState(RenderState::AlphaRef), r.alphaRef) << r.reference;
        EXPECT_EQ(device_->renderState(RenderState::AlphaFunc), Gpu::Cmp::Greater);
    }
    // The loop ended with a reference of 0. Had 0.9 been passed on, the state would read 229, so
    // finding 0 shows that a disabled test leaves the reference alone.
    dx9Context->setAlphaTest({false, 0.9f});
    EXPECT_EQ(device_->renderState(RenderState::AlphaTestEnable), 0u);
    EXPECT_EQ(device_->renderState(RenderState::AlphaRef), 0u);  // left alone when disabled

    // Engine factors 6..9 are not in Direct3D's order: destination colour comes before alpha.
    const uint32_t factors[10] = {Gpu::Blend::Zero,   Gpu::Blend::One,         Gpu::Blend::SrcColor, Gpu::Blend::InvSrcColor,
                                  Gpu::Blend::SrcAlpha, Gpu::Blend::InvSrcAlpha, Gpu::Blend::DestColor,
                                  Gpu::Blend::InvDestColor, Gpu::Blend::DestAlpha, Gpu::Blend::InvDestAlpha};
    // Using code for the source and 9 - code for the destination takes each factor through both
    // places once. The operation runs through 0..4 and lands on the device as 1..5. With code 7
    // the source is InvDestColor, the destination is factor 2, SrcColor, and operation 2 becomes
    // 3.
    for (int32_t code = 0; code < 10; ++code) {
        dx9Context->setBlend({true, code % 5, code, 9 - code, code, 9 - code});
        EXPECT_EQ(device_->renderState(RenderState::SrcBlend), factors[code]) << code;
        EXPECT_EQ(device_->renderState(RenderState::DestBlend), factors[9 - code]) << code;
        EXPECT_EQ(device_->renderState(RenderState::SrcBlendAlpha), factors[code]) << code;
        EXPECT_EQ(device_->renderState(RenderState::BlendOp), static_cast<uint32_t>(code % 5 + 1)) << code;
        EXPECT_EQ(device_->renderState(RenderState::BlendOpAlpha), static_cast<uint32_t>(code % 5 + 1)) << code;
        EXPECT_EQ(device_->renderState(RenderState::SeparateAlphaBlendEnable), 1u);
    }

    // The call with the test off has to come first: after the other one the reference would
    // already be 7 and the check below could not tell whether this call had set it. The operations
    // and the write mask go through even with the test off.
    dx9Context->setStencil(false, Gpu::Cmp::Equal, 7, 0x0F, Gpu::StencilOp::Zero, Gpu::StencilOp::Incr,
                           Gpu::StencilOp::Replace, 0xF0);
    EXPECT_NE(device_->renderState(RenderState::StencilRef), 7u);  // only with the test on
    EXPECT_EQ(device_->renderState(RenderState::StencilPass), Gpu::StencilOp::Replace);
    EXPECT_EQ(device_->renderState(RenderState::StencilWriteMask), 0xF0u);
    // The same arguments with only the switch changed, so the reference, mask and function found
    // now are due to the test being on.
    dx9Context->setStencil(true, Gpu::Cmp::Equal, 7, 0x0F, Gpu::StencilOp::Zero, Gpu::StencilOp::Incr,
                           Gpu::StencilOp::Replace, 0xF0);
    EXPECT_EQ(device_->renderState(RenderState::StencilRef), 7u);
    EXPECT_EQ(device_->renderState(RenderState::StencilMask), 0x0Fu);
    EXPECT_EQ(device_->renderState(RenderState::StencilFunc), Gpu::Cmp::Equal);
}

TEST_F(DeviceContextTest, RenderTargetSlotsAndDepthOnlyTargets) {
    RenderTarget a(16, 16, Format::A8R8G8B8, "a", 0), b(16, 16, Format::A8R8G8B8, "b", 0), c(16, 16, Format::A8R8G8B8, "c", 0);
    DepthStencilSurface depth(16, 16, Format::D24S8, "depth");
    ASSERT_TRUE(a.surface() && b.surface() && c.surface() && depth.surface());
    // Puts c in colour slot 2, ready for the move to slot 0 in the next call.
    dx9Context->setRenderTargets(depth.surface(), a.surface(), b.surface(), c.surface(), nullptr, false);
    // c moves from slot 2 to slot 0: slot 2 lets it go first.
    dx9Context->setRenderTargets(depth.surface(), c.surface(), nullptr, nullptr, nullptr, true);
    // renderTarget() hands out a reference of its own, which is why the results are released after
    // the checks. Without that the surfaces would stay alive.
    Gpu::Surface* slot0 = device_->renderTarget(0);
    Gpu::Surface* slot2 = device_->renderTarget(2);
    EXPECT_EQ(slot0, c.surface());
    EXPECT_EQ(slot2, nullptr);
    EXPECT_EQ(device_->renderState(RenderState::SrgbWriteEnable), 1u);
    Gpu::releaseAndNull(slot0);
    Gpu::releaseAndNull(slot2);

    // Depth-only passes get a null-format target of the depth surface's size, one per size.
    DepthStencilSurface small(8, 4, Format::D24S8, "small");
    dx9Context->setRenderTargets(depth.surface(), nullptr, nullptr, nullptr, nullptr, false);
    // The surface stays with the context, which keeps it for later passes, so unlike the result of
    // renderTarget() it is not released here.
    Gpu::Surface* first = dx9Context->nullTarget(16, 16);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->format(), dx9Context->nullTargetFormat());
    Gpu::Surface* bound = device_->renderTarget(0);
    EXPECT_EQ(bound, first);
    Gpu::releaseAndNull(bound);
    dx9Context->setRenderTargets(small.surface(), nullptr, nullptr, nullptr, nullptr, false);
    Gpu::Surface* second = dx9Context->nullTarget(8, 4);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->width(), 8u);
    EXPECT_EQ(second->height(), 4u);
    // Asking for the first size again after another one was used must give the same surface, so
    // both are kept side by side.
    EXPECT_EQ(dx9Context->nullTarget(16, 16), first);
    dx9Context->unbindAll();
}

TEST_F(DeviceContextTest, VertexDeclarationsAreSharedByLayout) {
    // Each list ends with kUsageEnd. The position and texture coordinate lists differ only in the
    // type of the coordinate, which is enough to need a declaration of its own.
    const VertexElement positionUv[] = {{kUsagePosition, kDeclFloat3}, {kUsageTexCoord0, kDeclFloat16x2}, {kUsageEnd, 0}};
    const VertexElement positionUvFloat[] = {{kUsagePosition, kDeclFloat3}, {kUsageTexCoord0, kDeclFloat2}, {kUsageEnd, 0}};
    const VertexElement normals[] = {{kUsageNormal, kDeclFloat3}, {kUsageEnd, 0}};
    // There is one list for each of four streams, and the first null ends them.
    const VertexElement* one[4] = {positionUv, nullptr, nullptr, nullptr};
    const VertexElement* again[4] = {positionUv, nullptr, normals, nullptr};  // stops at the first null list
    const VertexElement* other[4] = {positionUvFloat, nullptr, nullptr, nullptr};
    const VertexElement* two[4] = {positionUv, normals, nullptr, nullptr};

    const VertexDeclEntry* a = dx9Context->getVertexDeclaration(one);
    ASSERT_NE(a, nullptr);
    // The same pointer comes back: the normals after the null are not read, so the layout equals
    // the first one.
    EXPECT_EQ(dx9Context->getVertexDeclaration(again), a);
    const VertexDeclEntry* b = dx9Context->getVertexDeclaration(other);
    EXPECT_NE(b, a);
    const VertexDeclEntry* c = dx9Context->getVertexDeclaration(two);
    ASSERT_NE(c, nullptr);
    // Four requests made three entries, for a, b and c. The repeated layout added none.
    EXPECT_EQ(dx9Context->vertexDeclarationCount(), 3);
    // Elements in usage order, sorted by stream; offsets run per stream.
    ASSERT_EQ(c->elements.size(), 3u);
    EXPECT_EQ(c->elements[0].usage, Gpu::DeclUsage::Position);
    EXPECT_EQ(c->elements[1].usage, Gpu::DeclUsage::TexCoord);
    // Three floats of 4 bytes come before it in stream 0, hence 12. The normals open stream 1,
    // where counting starts again at 0.
    EXPECT_EQ(c->elements[1].offset, 12);
    EXPECT_EQ(c->elements[2].stream, 1);
    EXPECT_EQ(c->elements[2].offset, 0);

    // The engine's own 4-byte type has no device form: refused, and nothing is cached.
    const VertexElement unsupported[] = {{kUsagePosition, kDeclCustom4}, {kUsageEnd, 0}};
    const VertexElement* refused[4] = {unsupported, nullptr, nullptr, nullptr};
    // Makes sure of the premise: on a device that took this type, the refusal below would prove
    // nothing.
    ASSERT_FALSE(dx9Context->supportsDeclType(kDeclCustom4));
    EXPECT_EQ(dx9Context->getVertexDeclaration(refused), nullptr);
    // A refused layout must not leave an entry behind, or a later request would find it in the
    // cache.
    EXPECT_EQ(dx9Context->vertexDeclarationCount(), 3);
    const VertexElement packedNormal[] = {{kUsagePosition, kDeclFloat3}, {kUsageNormal, kDeclDec3N}, {kUsageEnd, 0}};
    const VertexElement* withDec3N[4] = {packedNormal, nullptr, nullptr, nullptr};
    const VertexDeclEntry* dec3n = dx9Context->getVertexDeclaration(withDec3N);
    ASSERT_NE(dec3n, nullptr);
    EXPECT_EQ(dec3n->elements[1].type, Gpu::DeclType::Dec3N);
    EXPECT_EQ(dec3n->elements[1].offset, 12);
}

namespace {

// Captures what the context logs while it is created.
class CreationLogTest : public RenderTest {
protected:
    // The log switch and the capture are set here because the context is created after this hook,
    // and its messages would otherwise be lost. Entry 4 is the info level; its old setting is kept
    // so that it can be put back.
    void prepareParams(Tolm::RenderParams&) override {
        infoWasOff_ = Tolm::engineLog->levelOff[4];
        Tolm::engineLog->levelOff[4] = false;
        testing::internal::CaptureStdout();
        capturing_ = true;
    }
    // If the test stopped before reading the log, the capture is still running. GoogleTest allows
    // one capture of standard output at a time, so it is ended here for the sake of later tests.
    void TearDown() override {
        if (capturing_) (void)takeLog();
        RenderTest::TearDown();
    }
    // Ends the capture, restores the log level and returns the text. It may run once per capture,
    // which is why it clears capturing_ for TearDown() to see.
    std::string takeLog() {
        capturing_ = false;
        Tolm::engineLog->levelOff[4] = infoWasOff_;
        return testing::internal::GetCapturedStdout();
    }

    bool infoWasOff_ = true;
    bool capturing_ = false;
};

}  // namespace

TEST_F(CreationLogTest, TheDeviceReportsThePackedVertexTypesItTakes) {
    const std::string log = takeLog();
    // The line break is part of the searched text, so the 1 has to be the whole value and the line
    // has to end there.
    for (const char* line : {"DEC3N VertexDecl supported: 1\n", "FLOAT16_2 VertexDecl supported: 1\n",
                             "FLOAT16_4 VertexDecl supported: 1\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << log;
}

namespace {

// Counts device resets by listening as an unmanaged resource. It enrols when built and withdraws
// in its own destructor, while its override still exists, so the context does not call an object
// that is gone.
class ResetProbe final : public UnmanagedResource {
public:
    ResetProbe() { enroll(); }
    ~ResetProbe() override { withdraw(); }
    void onDeviceReset() override { ++resets; }
    int resets = 0;
};

}  // namespace

TEST_F(DeviceContextTest, FailedResetLeavesResourcesReleasedAndALaterOneRebuildsThem) {
    RenderTarget own(16, 16, Format::A8R8G8B8, "own", 48);
    DepthStencilSurface depth(16, 16, Format::D24S8, "depth");
    RenderTarget windowTarget(dx9Context->getWindow(0), "window", 0);
    RenderTexture* flat = dx9Context->createTexture(1, 1, 1, 8, 8, "Memory");
    RenderTexture* cube = dx9Context->createTexture(2, 1, 1, 8, 8, "Memory");
    RenderTarget onCube(cube, 3, "face", 0);
    DynamicVertexBuffer vertices;
    const VertexElement list[] = {{kUsagePosition, kDeclFloat3}, {kUsageEnd, 0}};
    ASSERT_TRUE(vertices.create(list, 16, true));
    RenderTexture* managed = dx9Context->createTexture(1, 1, 0, 8, 8, "Memory");
    // Remembered so that the check after the failed reset can show it is the same texture and not
    // a new one.
    Gpu::BaseTexture* managedBefore = managed->deviceTexture();
    ASSERT_TRUE(own.surface() && depth.surface() && windowTarget.surface() && flat->deviceTexture() && cube->deviceTexture() &&
                onCube.surface());
    EXPECT_EQ(onCube.flags() & kTargetCubeFace, kTargetCubeFace);

    // Makes one reset fail. The second call to reset() below then goes through without anything
    // being undone.
    device_->failNextReset();
    EXPECT_FALSE(dx9Context->reset());
    // Everything in the default pool is given up before the device is reset, and nothing is
    // rebuilt when that fails. Between a failed reset and the next good one, callers have to
    // expect null surfaces, textures and buffers.
    EXPECT_EQ(own.surface(), nullptr);
    EXPECT_EQ(depth.surface(), nullptr);
    EXPECT_EQ(windowTarget.surface(), nullptr);
    EXPECT_EQ(flat->deviceTexture(), nullptr);
    EXPECT_EQ(cube->deviceTexture(), nullptr);
    EXPECT_EQ(onCube.surface(), nullptr);
    EXPECT_EQ(vertices.buffer(), nullptr);
    EXPECT_EQ(managed->deviceTexture(), managedBefore);  // managed textures need nothing

    ASSERT_TRUE(dx9Context->reset());
    EXPECT_NE(own.surface(), nullptr);
    EXPECT_NE(depth.surface(), nullptr);
    // The window target holds no surface of its own to rebuild. It has to pick up the window's new
    // back buffer, hence the comparison with that and not just with null.
    EXPECT_EQ(windowTarget.surface(), dx9Context->getWindow(0)->backBuffer());
    EXPECT_NE(flat->deviceTexture(), nullptr);
    EXPECT_NE(cube->deviceTexture(), nullptr);
    EXPECT_NE(onCube.surface(), nullptr);
    EXPECT_NE(vertices.buffer(), nullptr);
    EXPECT_EQ(device_->testCooperativeLevel(), Gpu::Result::Ok);

    // The rebuilt target draws again.
    dx9Context->setRenderTargets(depth.surface(), own.surface(), nullptr, nullptr, nullptr, false);
    dx9Context->clear(true, true, false, 0xFF00FF00u, 1.0f, 0);
    EXPECT_EQ(readSurface(own.surface())[0], 0xFF00FF00u);
    dx9Context->unbindAll();
    // Retargeting to null detaches the wrapper, which can then be pointed at another texture.
    onCube.retarget(nullptr, -1, 0);
    EXPECT_EQ(onCube.flags() & kTargetDetached, kTargetDetached);
    onCube.retarget(flat, -1, 0);
    // The flags are compared as a whole here, not masked: the cube-face and detached bits from
    // before must both be gone.
    EXPECT_EQ(onCube.flags(), kTargetOnTexture);
    for (RenderTexture* t : {flat, cube, managed}) delete t;
}

TEST_F(DeviceContextTest, ResizingAWindowResetsOnlyForANewSize) {
    ResetProbe probe;
    RenderWindow* window = dx9Context->getWindow(0);
    // Asking for the size the window already has is cheap: no reset, so nothing is given up and
    // rebuilt.
    window->resize(kSize, kSize);
    EXPECT_EQ(probe.resets, 0);
    // Static because the hook is a lambda without captures, which can still reach a static local.
    static RenderWindow* forgotten = nullptr;
    RenderWindow::setForgetHook([](RenderWindow* w) { forgotten = w; });
    window->resize(32, 16);
    // The hook is set for the class, not for one window, so it is cleared before other tests
    // resize or destroy windows.
    RenderWindow::setForgetHook(nullptr);
    EXPECT_EQ(probe.resets, 1);
    EXPECT_EQ(forgotten, window);
    ASSERT_NE(window->backBuffer(), nullptr);
    EXPECT_EQ(window->backBuffer()->width(), 32u);
    EXPECT_EQ(window->backBuffer()->height(), 16u);
    EXPECT_EQ(window->getDesc().width, 32);
}

// A window asked for a size the device cannot give a back buffer (none, negative, or beyond
// the largest target) keeps the one it has, and the targets a reset would have let go: the
// picture goes on being drawn there, and a later size the device can make is taken.
TEST_F(DeviceContextTest, AWindowKeepsItsSizeWhenAskedForOneTheDeviceCannotMake) {
    struct Size {
        int32_t width, height;
    };
    RenderWindow* window = dx9Context->getWindow(0);
    RenderTarget own(16, 16, Format::A8R8G8B8, "own", 0);
    // One past the largest target, used once as the width and once as the height, so that both
    // limits are tried.
    const auto big = static_cast<int32_t>(Gpu::kMaxTargetSize) + 1;
    // Covers both sides missing, one side missing, a negative side and each side too large. One
    // bad side is enough for the request to be turned down.
    for (const Size size : {Size{0, 0}, Size{48, 0}, Size{-32, 48}, Size{big, 2000}, Size{2000, big}}) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        // A new probe for each size starts at 0, so a reset is blamed on the size that caused it.
        ResetProbe probe;
        window->resize(size.width, size.height);
        EXPECT_EQ(probe.resets, 0);
        EXPECT_EQ(window->getDesc().width, kSize);
        EXPECT_EQ(window->getDesc().height, kSize);
        ASSERT_NE(window->backBuffer(), nullptr);
        EXPECT_EQ(window->backBuffer()->width(), static_cast<uint32_t>(kSize));
        // A reset would have taken this target away even if it failed afterwards, so finding it
        // shows that the size was turned down before anything was released.
        EXPECT_NE(own.surface(), nullptr);
        EXPECT_EQ(device_->testCooperativeLevel(), Gpu::Result::Ok);
        dx9Context->setRenderTargets(window->depthStencil(), window->backBuffer(), nullptr, nullptr, nullptr, false);
        dx9Context->clear(true, true, false, 0xFF3060C0u, 1.0f, 0);
        const std::vector<uint32_t> picture = readSurface(window->backBuffer());
        // at() throws on an empty picture, so a failed read ends as a failed test and not as a
        // read past the end.
        EXPECT_EQ(picture.at(picture.size() / 2), 0xFF3060C0u);
        if (size.width == big) keepPicture(picture, kSize, kSize, "after_too_wide");
    }
    // The refusals must leave nothing behind that blocks a later request.
    window->resize(32, 16);
    ASSERT_NE(window->backBuffer(), nullptr);
    EXPECT_EQ(window->backBuffer()->width(), 32u);
    EXPECT_EQ(window->getDesc().height, 16);
}

}  // namespace Tolm_render::Test

namespace Tolm_render::Test {

// The stream cache compares buffer, offset and stride: binding one buffer at another offset
// or stride must reach the device.
TEST_F(DeviceContextTest, StreamSourceCacheComparesBufferOffsetAndStride) {
    // Three floats and a colour make 16 bytes, the stride used below. Six vertices make one quad
    // of 96 bytes, which is where the second quad starts.
    struct Vertex {
        float x, y, z;
        uint32_t color;
    };
    // A red quad on the left half, then a green one on the right half, in one buffer.
    const auto quad = [](float x0, float x1, uint32_t color, Vertex* out) {
        const Vertex v[6] = {{x0, -1, 0.5f, color}, {x1, -1, 0.5f, color}, {x1, 1, 0.5f, color},
                             {x0, -1, 0.5f, color}, {x1, 1, 0.5f, color},  {x0, 1, 0.5f, color}};
        std::copy(std::begin(v), std::end(v), out);
    };
    Vertex vertices[12];
    // Red goes into vertices 0 to 5 and green into 6 to 11, at byte offsets 0 and 96.
    quad(-1, 0, 0xFFFF0000u, vertices);
    quad(0, 1, 0xFF00FF00u, vertices + 6);
    Gpu::VertexBuffer* buffer = device_->createVertexBuffer(sizeof vertices, 0, Gpu::Pool::Managed);
    ASSERT_NE(buffer, nullptr);
    std::memcpy(buffer->lock(0, 0, 0), vertices, sizeof vertices);
    buffer->unlock();

    // Each row changes one thing against the row before it, or nothing. Repeats are dropped, a new
    // offset or stride gets through, and the last row gets through again because the stride goes
    // back from 32 to 16: the cache compares with the latest binding, not with all earlier ones.
    const struct {
        uint32_t offset, stride;
        bool reachesDevice;
    } binds[] = {{0, 16, true}, {0, 16, false}, {96, 16, true}, {96, 32, true}, {96, 32, false}, {96, 16, true}};
    for (const auto& bind : binds) {
        // The counter is shared by all drawing and keeps running, so the difference is what
        // counts.
        const uint32_t before = drawStats.streamSourceChanges;
        dx9Context->setStreamSource(0, buffer, bind.offset, bind.stride);
        EXPECT_EQ(drawStats.streamSourceChanges - before, bind.reachesDevice ? 1u : 0u) << bind.offset << ", " << bind.stride;
    }

    // Drawn at offset 0, then at the green quad's offset: both halves show.
    Gpu::VertexShader* vs = device_->createVertexShader(
        "out vec4 vColor;\nvoid main() { gl_Position = vec4(inPosition.xyz, 1.0); vColor = inColor0; }\n");
    Gpu::PixelShader* ps = device_->createPixelShader("in vec4 vColor;\nvoid main() { outColor0 = vColor; }\n");
    // The colour follows the three floats of the position, so it starts at byte 12 of each vertex.
    const Gpu::VertexElement elements[] = {{0, 0, Gpu::DeclType::Float3, 0, Gpu::DeclUsage::Position, 0},
                                           {0, 12, Gpu::DeclType::Color, 0, Gpu::DeclUsage::Color, 0},
                                           Gpu::kDeclEnd};
    Gpu::VertexDeclaration* declaration = device_->createVertexDeclaration(elements);
    dx9Context->unbindAll();
    dx9Context->clear(true, true, false, 0xFF000000u, 1.0f, 0);
    // Without culling the winding of the quads does not matter, so a missing half can only come
    // from the stream binding.
    dx9Context->setCullMode(kCullNone);
    dx9Context->setVertexShader(vs);
    dx9Context->setPixelShader(ps);
    device_->setVertexDeclaration(declaration);
    // Buffer and stride are the same both times. A cache that compared only those would drop the
    // second binding, draw the red quad twice and leave the right half black.
    for (uint32_t offset : {0u, 96u}) {
        dx9Context->setStreamSource(0, buffer, offset, sizeof(Vertex));
        device_->drawPrimitive(Gpu::PrimitiveType::TriangleList, 0, 2);
    }
    Gpu::Surface* backBuffer = device_->backBuffer(0);
    std::vector<uint32_t> pixels = readSurface(backBuffer);
    // Row 32 is sampled at column 16, inside the red half, and at column 48, inside the green one.
    // The mask leaves out alpha.
    EXPECT_EQ(pixels[32 * kSize + 16] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(pixels[32 * kSize + 48] & 0xFFFFFF, 0x00FF00u) << "the second offset was not bound";
    keepPicture(pixels, kSize, kSize, "streams");
    // backBuffer() gave a reference that the test has to return.
    backBuffer->release();
    dx9Context->unbindAll();
    // The declaration was set on the device directly and not through the context, so it is cleared
    // there too before its reference is given up.
    device_->setVertexDeclaration(nullptr);
    declaration->release();
    vs->release();
    ps->release();
    buffer->release();
}

}  // namespace Tolm_render::Test
