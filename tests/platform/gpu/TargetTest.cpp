// Render targets: several at once, cube faces, depth-only passes, copies and extra windows.
#include <epoxy/gl.h>

#include <cstring>

#include "GpuFixture.h"

#include "platform/gpu/Window.h"

namespace Tolm::Gpu::Test {

using TargetTest = GpuTest;

// One draw writes a different colour to each of four targets, so outputs that were swapped or sent
// to one target would show. Everything outside the 8 x 8 square must keep the colour of the single
// clear.
TEST_F(TargetTest, FourColourTargetsTakeTheirOwnOutputsAndMasks) {
    Texture* textures[4];
    Surface* surfaces[4];
    for (int i = 0; i < 4; ++i) {
        textures[i] = device_->createTexture(kSize, kSize, 1, Usage::RenderTarget, Format::A8R8G8B8, Pool::Default);
        // The surface is a reference of its own beside the texture's, so both are released at the
        // end.
        surfaces[i] = textures[i]->surfaceLevel(0);
        device_->setRenderTarget(i, surfaces[i]);
    }
    device_->clear(ClearFlags::Target, 0xFF000000u, 1.0f, 0);  // clears all four
    PixelShader* ps = pixelShader(
        "void main() {\n"
        "    outColor0 = vec4(1, 0, 0, 1); outColor1 = vec4(0, 1, 0, 1);\n"
        "    outColor2 = vec4(0, 0, 1, 1); outColor3 = vec4(1, 1, 1, 1);\n"
        "}\n");
    useScreenProgram(false);
    // Set after useScreenProgram, which chooses shaders itself and would replace this one.
    device_->setPixelShader(ps);
    // This mask belongs to target 3 alone: its white output passes green and alpha over the black
    // clear and gives 0xFF00FF00, while the other three targets take their colours whole.
    device_->setRenderState(RenderState::ColorWriteEnable3, ColorWrite::Green | ColorWrite::Alpha);
    drawRect(0, 0, 8, 8, 0.5f, 0xFFFFFFFFu);
    const uint32_t expected[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF00FF00u};
    for (int i = 0; i < 4; ++i) {
        Picture p = readBack(surfaces[i]);
        EXPECT_EQ(p.at(2, 2), expected[i]) << "target " << i;
        EXPECT_EQ(p.at(20, 20), 0xFF000000u) << "target " << i;
    }
    Surface* back = device_->backBuffer(0);
    // The back buffer returns to slot 0 and the extra slots are emptied before the surfaces are
    // released, so the device no longer draws to them.
    device_->setRenderTarget(0, back);
    for (int i = 1; i < 4; ++i) device_->setRenderTarget(i, nullptr);
    back->release();
    ps->release();
    for (int i = 0; i < 4; ++i) {
        surfaces[i]->release();
        textures[i]->release();
    }
}

TEST_F(TargetTest, SettingTargetZeroResetsViewportAndScissorToTheTarget) {
    Surface* small = device_->createRenderTarget(16, 8, Format::A8R8G8B8);
    // A small viewport away from the origin, so that any part of it left over after the target
    // changes would show in the checks below.
    device_->setViewport({1, 2, 3, 4, 0.0f, 1.0f});
    device_->setRenderTarget(0, small);
    Viewport vp = device_->viewport();
    EXPECT_EQ(vp.width, 16u);
    EXPECT_EQ(vp.height, 8u);
    EXPECT_EQ(vp.x, 0u);
    device_->clear(ClearFlags::Target, 0xFF123456u, 1.0f, 0);
    // A clear stays inside the viewport, so the last pixel of the 16 x 8 target takes the colour
    // only if the viewport really covers all of it.
    EXPECT_EQ(readBack(small).at(15, 7), 0xFF123456u);
    Surface* back = device_->backBuffer(0);
    device_->setRenderTarget(0, back);
    back->release();
    small->release();
}

// Clears each face to a blue of its own, 0, 40 and so on up to 200, through a surface taken from
// the cube and released at once. The cube keeps the pixels when the surface reference is gone.
TEST_F(TargetTest, CubeFacesAreTargetsOfTheirOwn) {
    CubeTexture* cube = device_->createCubeTexture(8, 1, Usage::RenderTarget, Format::A8R8G8B8, Pool::Default);
    for (uint32_t face = 0; face < 6; ++face) {
        Surface* s = cube->cubeMapSurface(CubeFace(face), 0);
        device_->setRenderTarget(0, s);
        device_->clear(ClearFlags::Target, 0xFF000000u | (face * 40u), 1.0f, 0);
        s->release();
    }
    // Reading starts only after all six faces are written. If two faces shared storage, the
    // earlier one would now show the later one's colour.
    for (uint32_t face = 0; face < 6; ++face) {
        Surface* s = cube->cubeMapSurface(CubeFace(face), 0);
        EXPECT_EQ(readBack(s).at(3, 3), 0xFF000000u | (face * 40u)) << "face " << face;
        // Asking twice gives the same object but two references, so both have to be released.
        Surface* again = cube->cubeMapSurface(CubeFace(face), 0);
        EXPECT_EQ(again, s) << "one surface object per face and level";
        again->release();
        s->release();
    }
    Surface* back = device_->backBuffer(0);
    device_->setRenderTarget(0, back);
    back->release();
    cube->release();
}

// A target without colour storage still has to let a draw write depth. The test proves it
// indirectly: it draws depth beside such a target, then uses that depth to mask a draw into a
// visible one.
TEST_F(TargetTest, NullFormatTargetsStoreDepthOnly) {
    Texture* nullTarget = device_->createTexture(32, 32, 1, Usage::RenderTarget, Format::Null, Pool::Default);
    ASSERT_NE(nullTarget, nullptr);
    Surface* colour = nullTarget->surfaceLevel(0);
    Surface* depth = device_->createDepthStencilSurface(32, 32, Format::D24S8);
    // The fixture's back buffer and depth surface are fetched now so that both can be bound again
    // at the end.
    Surface* back = device_->backBuffer(0);
    Surface* mainDepth = device_->depthStencilSurface();
    device_->setRenderTarget(0, colour);
    device_->setDepthStencilSurface(depth);
    device_->clear(ClearFlags::Target | ClearFlags::ZBuffer, 0xFFFFFFFFu, 1.0f, 0);
    useScreenProgram(false);
    drawRect(0, 0, 16, 32, 0.3f, 0xFFFF0000u);  // depth 0.3 on the left half
    // Now colour into a real target with the same depth: only the right half passes LESS 0.5.
    Surface* visible = device_->createRenderTarget(32, 32, Format::A8R8G8B8);
    device_->setRenderTarget(0, visible);
    // Only colour is cleared here. Clearing depth as well would wipe out the 0.3 the first pass
    // left.
    device_->clear(ClearFlags::Target, 0xFF000000u, 1.0f, 0);
    device_->setRenderState(RenderState::ZFunc, Cmp::Less);
    drawRect(0, 0, 32, 32, 0.5f, 0xFF00FF00u);
    Picture p = readBack(visible);
    // At x = 4 the stored depth is 0.3 and 0.5 fails against it, so black stays; at x = 20 it is
    // still the cleared 1.0 and green is drawn.
    EXPECT_EQ(p.at(4, 4), 0xFF000000u);
    EXPECT_EQ(p.at(20, 4), 0xFF00FF00u);
    keepIfFailed(p, "depthonly");
    // The fixture's surfaces are bound again before the test's own are released.
    device_->setRenderTarget(0, back);
    device_->setDepthStencilSurface(mainDepth);
    for (Resource* r : std::initializer_list<Resource*>{visible, back, mainDepth, depth, colour, nullTarget}) r->release();
}

TEST_F(TargetTest, StretchRectCopiesExactlyAndScales) {
    Surface* source = device_->createRenderTarget(kSize, kSize, Format::A8R8G8B8);
    device_->setRenderTarget(0, source);
    device_->clear(ClearFlags::Target, 0xFF0000FFu, 1.0f, 0);
    // A clear covers the viewport only, so narrowing it is a way to paint a rectangle without a
    // draw.
    device_->setViewport({0, 0, 8, 4, 0.0f, 1.0f});
    device_->clear(ClearFlags::Target, 0xFFFF0000u, 1.0f, 0);  // the top-left 8 x 4 is red
    Texture* texture = device_->createTexture(kSize / 2, kSize / 2, 1, Usage::RenderTarget, Format::A8R8G8B8, Pool::Default);
    Surface* dest = texture->surfaceLevel(0);
    // Null rectangles mean the whole surfaces. The target is half as large each way, so the red 8
    // x 4 area becomes 4 x 2: (3, 1) is its last pixel, (4, 1) and (3, 2) are just outside.
    ASSERT_EQ(device_->stretchRect(source, nullptr, dest, nullptr, Filter::Point), Result::Ok);
    Picture half = readBack(dest);
    EXPECT_EQ(half.at(3, 1), 0xFFFF0000u);
    EXPECT_EQ(half.at(4, 1), 0xFF0000FFu);
    EXPECT_EQ(half.at(3, 2), 0xFF0000FFu);
    // Both rectangles are 8 x 4, so this copy does not scale. Right and bottom are exclusive: (17,
    // 23) is the last red pixel and (18, 23) keeps the blue of the first copy.
    Rect from = {0, 0, 8, 4}, to = {10, 20, 18, 24};
    ASSERT_EQ(device_->stretchRect(source, &from, dest, &to, Filter::Point), Result::Ok);
    Picture copied = readBack(dest);
    EXPECT_EQ(copied.at(10, 20), 0xFFFF0000u);
    EXPECT_EQ(copied.at(17, 23), 0xFFFF0000u);
    EXPECT_EQ(copied.at(18, 23), 0xFF0000FFu);
    // The right edge reaches past the source. The call must be refused, not cut down to what fits.
    Rect outside = {0, 0, 100, 4};
    EXPECT_EQ(device_->stretchRect(source, &outside, dest, nullptr, Filter::Point), Result::InvalidCall);
    Surface* back = device_->backBuffer(0);
    device_->setRenderTarget(0, back);
    for (Resource* r : std::initializer_list<Resource*>{back, dest, texture, source}) r->release();
}

TEST_F(TargetTest, DepthCopiesTakeTheDepthOrAreRefused) {
    // Reads a depth surface's stored depth at its top-left pixel, 0..1.
    auto depthAt = [&](Surface* depth) {
        Surface* copy = device_->createOffscreenPlainSurface(8, 8, depth->format(), Pool::SystemMem);
        EXPECT_EQ(device_->getRenderTargetData(depth, copy), Result::Ok);
        LockedRect locked;
        EXPECT_EQ(copy->lockRect(locked, nullptr, Lock::ReadOnly), Result::Ok);
        // D16 is a 16-bit number over 65535. The other two formats hold depth in the upper 24
        // bits, so the low 8 bits are shifted away and the rest is divided by 16777215.
        const double value = depth->format() == Format::D16 ? *static_cast<uint16_t*>(locked.bits) / 65535.0
                                                            : (*static_cast<uint32_t*>(locked.bits) >> 8) / 16777215.0;
        copy->unlockRect();
        copy->release();
        return value;
    };
    Surface* colour = device_->createRenderTarget(8, 8, Format::A8R8G8B8);
    Surface* d24 = device_->createDepthStencilSurface(8, 8, Format::D24S8);
    Surface* d24x = device_->createDepthStencilSurface(8, 8, Format::D24X8);
    Surface* d16 = device_->createDepthStencilSurface(8, 8, Format::D16);
    Surface* mainDepth = device_->depthStencilSurface();
    // A colour target of the same 8 x 8 size, so that colour and depth agree while the depth
    // surfaces are cleared.
    device_->setRenderTarget(0, colour);
    // The source and the two destinations start with different depths, so a copy that did nothing
    // cannot pass for one that worked.
    for (auto [surface, z] : {std::pair{d24, 0.25f}, std::pair{d24x, 0.75f}, std::pair{d16, 0.75f}}) {
        device_->setDepthStencilSurface(surface);
        device_->clear(ClearFlags::ZBuffer | ClearFlags::Stencil, 0, z, 0);
    }
    device_->setDepthStencilSurface(mainDepth);
    EXPECT_EQ(device_->stretchRect(d24, nullptr, d24x, nullptr, Filter::Point), Result::Ok);
    // One step of 24-bit depth is about 6e-8, so 1e-6 allows for rounding but not for the old
    // 0.75.
    EXPECT_NEAR(depthAt(d24x), 0.25, 1e-6);
    // A D16 surface stores depth otherwise: nothing could be copied, and the copy says so.
    EXPECT_EQ(device_->stretchRect(d24, nullptr, d16, nullptr, Filter::Point), Result::InvalidCall);
    EXPECT_EQ(device_->stretchRect(d16, nullptr, d24, nullptr, Filter::Point), Result::InvalidCall);
    // Neither surface may have changed after the two refusals. The tolerance is wider here as one
    // step of 16-bit depth is about 1.5e-5.
    EXPECT_NEAR(depthAt(d16), 0.75, 1e-4);
    EXPECT_NEAR(depthAt(d24), 0.25, 1e-6);
    Surface* back = device_->backBuffer(0);
    device_->setRenderTarget(0, back);
    for (Resource* r : std::initializer_list<Resource*>{back, mainDepth, d16, d24x, d24, colour}) r->release();
}

TEST_F(TargetTest, DepthBiasMovesDepthByWholeRangeFractions) {
    useScreenProgram(false);
    device_->clear(ClearFlags::Target | ClearFlags::ZBuffer, 0xFF000000u, 1.0f, 0);
    drawRect(0, 0, 32, 32, 0.5f, 0xFFFF0000u);
    device_->setRenderState(RenderState::ZFunc, Cmp::Less);
    // The bias is a fraction of the whole depth range: 0.5 becomes 0.499 and passes LESS. Counted
    // in single depth steps, -0.001 would be a thousandth of one step and move nothing.
    float bias = -0.001f;  // pulls the second quad in front of the first at the same depth
    uint32_t bits;
    // A render state is a 32-bit integer, so the float travels as its bit pattern. Converting the
    // value instead would turn -0.001 into 0.
    std::memcpy(&bits, &bias, 4);
    device_->setRenderState(RenderState::DepthBias, bits);
    drawRect(0, 0, 16, 32, 0.5f, 0xFF00FF00u);
    device_->setRenderState(RenderState::DepthBias, 0);
    drawRect(16, 0, 32, 32, 0.5f, 0xFF0000FFu);  // no bias: fails LESS
    Picture p = readBack();
    EXPECT_EQ(p.at(4, 4), 0xFF00FF00u);
    EXPECT_EQ(p.at(20, 4), 0xFFFF0000u);
    keepIfFailed(p, "bias");
}

TEST_F(TargetTest, PresentFlipsTheBackBufferOntoTheBottomUpWindow) {
    device_->clear(ClearFlags::Target, 0xFF0000FFu, 1.0f, 0);
    // Only the top 8 rows turn red, so the picture has a different colour at each end and a
    // missing flip would show.
    device_->setViewport({0, 0, kSize, 8, 0.0f, 1.0f});
    device_->clear(ClearFlags::Target, 0xFFFF0000u, 1.0f, 0);  // the top rows are red
    ASSERT_EQ(device_->present(), Result::Ok);
    // The offscreen window is a pbuffer: its picture stays readable after the swap. GL reads
    // it bottom row first, so the top of the picture is GL's last row.
    GLint previous = 0;
    // The test calls GL directly here, so it remembers the read framebuffer and binds it again
    // afterwards; the device then finds the binding it left. Framebuffer 0 is the window itself.
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    uint8_t top[4] = {}, bottom[4] = {};
    glReadPixels(3, kSize - 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, top);
    glReadPixels(3, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, bottom);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previous));
    // The bytes come as R, G, B, A: red at the top has byte 0 full and byte 2 empty, and blue at
    // the bottom the reverse.
    EXPECT_EQ(top[0], 0xFF);
    EXPECT_EQ(top[2], 0x00);
    EXPECT_EQ(bottom[0], 0x00);
    EXPECT_EQ(bottom[2], 0xFF);
}

TEST_F(TargetTest, AnExtraWindowHasItsOwnBackBufferAndPresents) {
    SDL_Window* second = createWindow({"second", 32, 16, false, false});
    ASSERT_NE(second, nullptr);
    PresentParameters params;
    params.window = second;
    params.backBufferWidth = 32;
    params.backBufferHeight = 16;
    // The window is only cleared and presented, with no depth test, so the chain needs no depth
    // surface.
    params.autoDepthStencil = false;
    SwapChain* chain = device_->createAdditionalSwapChain(params);
    ASSERT_NE(chain, nullptr);
    Surface* secondBack = chain->backBuffer();
    EXPECT_EQ(secondBack->width(), 32u);
    device_->setRenderTarget(0, secondBack);
    device_->clear(ClearFlags::Target, 0xFF00FF00u, 1.0f, 0);
    EXPECT_EQ(chain->present(), Result::Ok);
    // The back buffer must still hold its picture after present. (31, 15) is the last pixel of 32
    // x 16, so the whole of it was cleared.
    EXPECT_EQ(readBack(secondBack).at(31, 15), 0xFF00FF00u);
    Surface* back = device_->backBuffer(0);
    device_->setRenderTarget(0, back);
    // The device's own back buffer gets another colour and is presented too, which shows that the
    // second chain did not take its place.
    device_->clear(ClearFlags::Target, 0xFFFF0000u, 1.0f, 0);
    EXPECT_EQ(device_->present(), Result::Ok);
    EXPECT_EQ(readBack().at(0, 0), 0xFFFF0000u);
    back->release();
    secondBack->release();
    // The chain goes before the window it presents to is destroyed.
    chain->release();
    destroyWindow(second);
}

}  // namespace Tolm::Gpu::Test
