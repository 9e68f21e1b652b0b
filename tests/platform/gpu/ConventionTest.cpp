// Each convention the device maps from its own rules onto GL, checked on pixels read back.
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "GpuFixture.h"

namespace Tolm::Gpu::Test {

using ConventionTest = GpuTest;

namespace {
// Colours are packed as 0xAARRGGBB with full alpha, so tests can compare whole pixels with == and
// a wrong alpha byte fails as well.
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFF0000FFu;

// Exact matches only, alpha included; a pixel that is one step off in one channel is not counted.
uint32_t countColor(const Picture& p, uint32_t color) {
    uint32_t n = 0;
    for (uint32_t c : p.pixels) n += c == color;
    return n;
}

// Makes a texture whose texels all differ, so a copy shifted by one texel shows up. Red is x * 4,
// green y * 4 and blue x ^ y: texel (3, 5) is 0xFF0C1406. That holds up to size 64, where 63 * 4 =
// 252 still fits a byte; larger sizes would carry into the next channel. The caller owns the
// reference and must release it.
Texture* patternTexture(Device& device, uint32_t size) {
    Texture* t = device.createTexture(size, size, 1, 0, Format::A8R8G8B8, Pool::Managed);
    LockedRect locked;
    EXPECT_EQ(t->lockRect(0, locked, nullptr, 0), Result::Ok);
    for (uint32_t y = 0; y < size; ++y) {
        // The pitch is in bytes and may exceed size * 4, so the row is found in bytes before the
        // cast to pixels.
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + y * locked.pitch);
        for (uint32_t x = 0; x < size; ++x) row[x] = 0xFF000000u | (x * 4) << 16 | (y * 4) << 8 | ((x ^ y) & 0xFF);
    }
    t->unlockRect(0);
    return t;
}
}  // namespace

// Pixel centres lie on integers here. An edge through a centre takes that pixel on the left and
// top and leaves it out on the right and bottom, so x 10 to 12 and y 20 to 23 give 2 * 3 = 6
// pixels.
TEST_F(ConventionTest, IntegerPixelRectangleCoversExactlyItsPixels) {
    device_->clear(ClearFlags::Target, kBlack, 1.0f, 0);
    useScreenProgram(false);
    device_->setRenderState(RenderState::CullMode, Cull::None);
    drawRect(10, 20, 12, 23, 0.5f, kRed);
    Picture p = readBack();
    // The count catches stray pixels away from the four corners probed below.
    EXPECT_EQ(countColor(p, kRed), 6u);
    EXPECT_EQ(p.at(10, 20), kRed);
    EXPECT_EQ(p.at(11, 22), kRed);
    EXPECT_EQ(p.at(12, 22), kBlack);
    EXPECT_EQ(p.at(11, 23), kBlack);
    keepIfFailed(p, "rect");
}

TEST_F(ConventionTest, FullScreenCopyWithHalfTexelOffsetIsTexelExact) {
    Texture* source = patternTexture(*device_, kSize);
    useScreenProgram(true);
    device_->setTexture(0, source);
    // Both draws must give pixel i the coordinate (i + 0.5) / kSize, the centre of texel i. The
    // first gets the half from the shifted positions, the second adds this value to i / kSize.
    const float half = 0.5f / kSize;
    // Pixel centres on integers: the quad from -0.5 to size - 0.5 puts texel centres on pixels.
    drawRect(-0.5f, -0.5f, kSize - 0.5f, kSize - 0.5f, 0.5f, 0xFFFFFFFFu, 0, 0, 1, 1);
    Picture p = readBack();
    // Mismatches are summed so that a shifted copy gives one failure with a count instead of one
    // per pixel.
    uint32_t wrong = 0;
    for (uint32_t y = 0; y < kSize; ++y) {
        for (uint32_t x = 0; x < kSize; ++x) wrong += p.at(x, y) != (0xFF000000u | (x * 4) << 16 | (y * 4) << 8 | ((x ^ y) & 0xFF));
    }
    EXPECT_EQ(wrong, 0u);
    keepIfFailed(p, "pixelquad");
    // The same copy the usual way: a quad on pixel edges with texture coordinates moved half a texel.
    drawRect(0, 0, kSize, kSize, 0.5f, 0xFFFFFFFFu, half, half, 1 + half, 1 + half);
    Picture q = readBack();
    // The first picture was already checked against the pattern, so equality proves the second
    // copy exact too.
    EXPECT_EQ(q.pixels, p.pixels);
    keepIfFailed(q, "halftexel");
    device_->setTexture(0, nullptr);
    source->release();
}

// GL's window origin is at the bottom, so a device with y down has to flip somewhere. Running the
// same draw on the back buffer and on a texture surface shows that both end up the same way round.
TEST_F(ConventionTest, ClipSpaceYUpIsTheTopOfWindowAndTextureTargets) {
    Texture* target = device_->createTexture(kSize, kSize, 1, Usage::RenderTarget, Format::A8R8G8B8, Pool::Default);
    Surface* surface = target->surfaceLevel(0);
    Surface* back = device_->backBuffer(0);
    for (Surface* s : {back, surface}) {
        device_->setRenderTarget(0, s);
        device_->clear(ClearFlags::Target, kBlack, 1.0f, 0);
        useScreenProgram(false);
        drawRect(0, 0, kSize, kSize / 2, 0.5f, kGreen);  // the upper half in pixels, y down
        Picture p = readBack(s);
        EXPECT_EQ(p.at(3, 0), kGreen);
        // The last green row and the first black row pin the edge exactly; a flipped picture would
        // also fail at row 0.
        EXPECT_EQ(p.at(3, kSize / 2 - 1), kGreen);
        EXPECT_EQ(p.at(3, kSize / 2), kBlack);
        keepIfFailed(p, s == back ? "window" : "texture");
    }
    // Sampling the target with v = 0 at the top reads what was drawn at the top.
    device_->setRenderTarget(0, back);
    device_->clear(ClearFlags::Target, kBlack, 1.0f, 0);
    useScreenProgram(true);
    // By now the back buffer is the render target again. The loop ended on this texture's own
    // surface, and sampling a texture while drawing into it is undefined in GL.
    device_->setTexture(0, target);
    drawRect(0, 0, kSize, kSize, 0.5f, 0xFFFFFFFFu, 0, 0, 1, 1);
    Picture p = readBack();
    // The probes sit well inside the two bands, so the missing half-texel offset in this quad
    // cannot change them.
    EXPECT_EQ(p.at(5, 2), kGreen);
    EXPECT_EQ(p.at(5, kSize - 3), kBlack);
    keepIfFailed(p, "sampled");
    device_->setTexture(0, nullptr);
    back->release();
    surface->release();
    target->release();
}

TEST_F(ConventionTest, DepthRunsFromZeroAtNearToOneAtFarWithinTheViewportRange) {
    useScreenProgram(false);
    // Depth starts at 1.0, so with Less the first draw at any smaller depth passes.
    device_->clear(ClearFlags::Target | ClearFlags::ZBuffer, kBlack, 1.0f, 0);
    device_->setRenderState(RenderState::ZEnable, 1);
    device_->setRenderState(RenderState::ZFunc, Cmp::Less);
    drawRect(0, 0, 16, 16, 0.5f, kGreen);
    drawRect(0, 0, 8, 16, 0.4f, kRed);    // nearer: drawn
    drawRect(8, 0, 16, 16, 0.6f, kBlue);  // farther: hidden
    drawRect(20, 0, 30, 10, -0.01f, kRed);  // before the near plane: clipped
    drawRect(20, 10, 30, 20, 0.0f, kGreen);  // on the near plane: drawn
    drawRect(40, 0, 50, 10, 1.01f, kRed);   // beyond the far plane: clipped
    // A viewport whose depth range is one value writes that value everywhere.
    device_->setViewport({0, 40, kSize, 24, 0.25f, 0.25f});
    // Positions are relative to the viewport, so this rectangle lands on target rows 40 to 49. Its
    // z of 0.9 is scaled by a range of zero width: 0.25 + 0.9 * 0 = 0.25.
    drawRect(0, 0, 10, 10, 0.9f, kBlue);   // depth 0.25
    // With the full viewport back, y is counted from the top of the target again and z passes
    // through unchanged, so the next two draws meet the stored 0.25 directly.
    device_->setViewport({0, 0, kSize, kSize, 0.0f, 1.0f});
    drawRect(0, 40, 5, 50, 0.3f, kRed);    // 0.3 is behind 0.25: hidden
    drawRect(5, 40, 10, 50, 0.2f, kGreen); // 0.2 is in front: drawn
    Picture p = readBack();
    EXPECT_EQ(p.at(2, 2), kRed);
    // Green survives because the later blue rectangle at 0.6 fails against the stored 0.5.
    EXPECT_EQ(p.at(12, 2), kGreen);
    EXPECT_EQ(p.at(25, 5), kBlack);
    EXPECT_EQ(p.at(25, 15), kGreen);
    EXPECT_EQ(p.at(45, 5), kBlack);
    EXPECT_EQ(p.at(2, 45), kBlue);
    EXPECT_EQ(p.at(7, 45), kGreen);
    keepIfFailed(p, "depth");
}

// The cull mode names the winding that is thrown away, judged with y down as on the finished
// picture. A y flip in the mapping to GL reverses the winding, so the device has to make up for
// it.
TEST_F(ConventionTest, CullModesNameTheWindingSeenOnTheTarget) {
    struct Case {
        uint32_t cull;
        bool clockwiseDrawn, counterClockwiseDrawn;
    };
    const Case cases[] = {{Cull::None, true, true}, {Cull::Clockwise, false, true}, {Cull::CounterClockwise, true, false}};
    useScreenProgram(false);
    for (const Case& c : cases) {
        // Each case starts from black, otherwise a triangle left by the case before would look
        // drawn.
        device_->clear(ClearFlags::Target, kBlack, 1.0f, 0);
        device_->setRenderState(RenderState::CullMode, c.cull);
        // The triangles bypass drawRect, so the pixel-to-clip constant it would set has to be set
        // here.
        Viewport vp = device_->viewport();
        float toClip[4] = {2.0f / float(vp.width), -2.0f / float(vp.height), -1.0f, 1.0f};
        device_->setVertexShaderConstantF(0, toClip, 1);
        // Clockwise on the target (y down): top-left, top-right, bottom-left.
        const ScreenVertex cw[3] = {{0, 0, 0.5f, kRed, 0, 0}, {30, 0, 0.5f, kRed, 0, 0}, {0, 30, 0.5f, kRed, 0, 0}};
        // Top-left, bottom-left, top-right: the same shape with its last two corners swapped. It
        // starts at x = 34, clear of the first triangle, so one picture answers for both windings.
        const ScreenVertex ccw[3] = {{34, 0, 0.5f, kGreen, 0, 0}, {34, 30, 0.5f, kGreen, 0, 0}, {64, 0, 0.5f, kGreen, 0, 0}};
        device_->drawPrimitiveUP(PrimitiveType::TriangleList, 1, cw, sizeof(ScreenVertex));
        device_->drawPrimitiveUP(PrimitiveType::TriangleList, 1, ccw, sizeof(ScreenVertex));
        Picture p = readBack();
        EXPECT_EQ(p.at(5, 5) == kRed, c.clockwiseDrawn) << "cull " << c.cull;
        EXPECT_EQ(p.at(38, 5) == kGreen, c.counterClockwiseDrawn) << "cull " << c.cull;
        keepIfFailed(p, "cull");
    }
}

// Runs the four combinations of decoding on read and encoding on write over one flat grey texture,
// so a switch that affects the wrong side gives a different grey.
TEST_F(ConventionTest, SrgbDecodeIsPerSamplerAndEncodeFollowsSrgbWrite) {
    Texture* grey = device_->createTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed);
    LockedRect locked;
    ASSERT_EQ(grey->lockRect(0, locked, nullptr, 0), Result::Ok);
    // Every texel is equal, so the result depends neither on texture coordinates nor on filtering.
    for (int i = 0; i < 16; ++i) static_cast<uint32_t*>(locked.bits)[i] = 0xFF808080u;
    grey->unlockRect(0);
    struct Case {
        uint32_t decode, encode;
        uint32_t expected;
    };
    // 128 decodes to 0.2158 (55 as a byte); 0.502 encodes to 188; decode then encode is 128 again.
    const Case cases[] = {{0, 0, 0xFF808080u}, {1, 0, 0xFF373737u}, {0, 1, 0xFFBCBCBCu}, {1, 1, 0xFF808080u}};
    // The textured program multiplies by the vertex colour; drawing in white leaves just the
    // sampled value.
    useScreenProgram(true);
    device_->setTexture(0, grey);
    for (const Case& c : cases) {
        device_->setSamplerState(0, SamplerState::SrgbTexture, c.decode);
        device_->setRenderState(RenderState::SrgbWriteEnable, c.encode);
        drawRect(0, 0, 8, 8, 0.5f, 0xFFFFFFFFu);
        Picture p = readBack();
        // In the expected colours 55 is 0x37 and 188 is 0xBC. The comparison allows for rounding
        // in the conversions, and alpha stays 0xFF because sRGB applies to colour only.
        EXPECT_TRUE(colorNear(p.at(4, 4), c.expected)) << "decode " << c.decode << " encode " << c.encode;
        keepIfFailed(p, "srgb");
    }
    // A clear is a write like any other: its colour is encoded too.
    device_->setRenderState(RenderState::SrgbWriteEnable, 1);
    device_->clear(ClearFlags::Target, 0xFF808080u, 1.0f, 0);
    EXPECT_TRUE(colorNear(readBack().at(1, 1), 0xFFBCBCBCu));
    device_->setRenderState(RenderState::SrgbWriteEnable, 0);
    device_->setTexture(0, nullptr);
    grey->release();
}

// References on both sides of 128 and equal to it tell each comparison from its neighbours. The
// last case, 0x17F, passes only if masked: 128 > 127 holds, 128 > 383 would not.
TEST_F(ConventionTest, AlphaTestComparesEightBitAlphaWithTheMaskedReference) {
    struct Case {
        uint32_t func, ref;
        bool drawn;
    };
    // The quad's alpha is 0x80: 128.
    const Case cases[] = {
        {Cmp::Greater, 127, true},  {Cmp::Greater, 128, false}, {Cmp::GreaterEqual, 128, true}, {Cmp::Less, 129, true},
        {Cmp::Equal, 128, true},    {Cmp::NotEqual, 128, false}, {Cmp::Never, 0, false},        {Cmp::Always, 255, true},
        {Cmp::Greater, 0x17F, true},  // only the low 8 bits count: 0x7F
    };
    useScreenProgram(false);
    device_->setRenderState(RenderState::AlphaTestEnable, 1);
    for (const Case& c : cases) {
        device_->clear(ClearFlags::Target, kBlack, 1.0f, 0);
        device_->setRenderState(RenderState::AlphaFunc, c.func);
        device_->setRenderState(RenderState::AlphaRef, c.ref);
        drawRect(0, 0, 8, 8, 0.5f, 0x80FF0000u);
        Picture p = readBack();
        // Alpha is left out of the comparison: over a black clear, red alone tells whether the
        // quad passed the test.
        EXPECT_EQ((p.at(4, 4) & 0xFFFFFF) == 0xFF0000u, c.drawn) << "func " << c.func << " ref " << c.ref;
    }
    device_->setRenderState(RenderState::AlphaTestEnable, 0);
    // Never would reject every pixel if the function still applied with the test switched off.
    device_->setRenderState(RenderState::AlphaFunc, Cmp::Never);
    device_->clear(ClearFlags::Target, kBlack, 1.0f, 0);
    drawRect(0, 0, 8, 8, 0.5f, 0x80FF0000u);
    EXPECT_EQ(readBack().at(4, 4) & 0xFFFFFF, 0xFF0000u) << "alpha test off draws whatever the function";
}

// Builds a map of stencil values with colour writes off, then reads it back through the stencil
// test: a full-target quad is drawn for each probe and one pixel tells whether the comparison
// passed there.
TEST_F(ConventionTest, StencilOperationsCountAndMaskLikeTheTarget) {
    useScreenProgram(false);
    // Starting from 128 keeps the counts far from 0 and 255, so neither clamping nor wrapping
    // comes into play.
    device_->clear(ClearFlags::Target | ClearFlags::ZBuffer | ClearFlags::Stencil, kBlack, 1.0f, 128);
    device_->setRenderState(RenderState::ZEnable, 0);
    device_->setRenderState(RenderState::CullMode, Cull::None);
    device_->setRenderState(RenderState::StencilEnable, 1);
    device_->setRenderState(RenderState::ColorWriteEnable, 0);
    device_->setRenderState(RenderState::StencilFunc, Cmp::Always);
    device_->setRenderState(RenderState::StencilPass, StencilOp::Incr);
    drawRect(0, 0, 32, 32, 0.5f, kRed);    // 129
    drawRect(16, 0, 48, 32, 0.5f, kRed);   // 130 where both
    device_->setRenderState(RenderState::StencilPass, StencilOp::Decr);
    drawRect(40, 0, 64, 32, 0.5f, kRed);   // 127 on the right, 128 where overlapping the second
    device_->setRenderState(RenderState::StencilPass, StencilOp::Replace);
    // Replace stores the reference value, so it has to be set before the draw that writes it.
    device_->setRenderState(RenderState::StencilRef, 7);
    drawRect(0, 40, 8, 48, 0.5f, kRed);    // 7
    device_->setRenderState(RenderState::ColorWriteEnable, 0xF);
    // Keep leaves the map unchanged by the probe draws, so every probe tests the same values and
    // their order does not matter.
    device_->setRenderState(RenderState::StencilPass, StencilOp::Keep);
    struct Probe {
        uint32_t func, ref;
        uint32_t x, y;
        bool drawn;
    };
    // Along row 8 the map holds 129 at x = 8, 130 at 20, 128 at 44 and 127 at 60. Pixel (4, 44)
    // holds 7, and (20, 60) was never touched and still holds 128.
    const Probe probes[] = {
        {Cmp::Equal, 129, 8, 8, true},     {Cmp::Equal, 130, 20, 8, true},  {Cmp::Equal, 128, 44, 8, true},
        {Cmp::Equal, 127, 60, 8, true},    {Cmp::Equal, 7, 4, 44, true},    {Cmp::Greater, 128, 60, 8, true},
        {Cmp::Greater, 128, 8, 8, false},  {Cmp::NotEqual, 128, 20, 60, false},
    };
    for (const Probe& probe : probes) {
        // Only the colour is cleared; clearing stencil here would wipe out the map.
        device_->clear(ClearFlags::Target, kBlack, 1.0f, 0);
        device_->setRenderState(RenderState::StencilFunc, probe.func);
        device_->setRenderState(RenderState::StencilRef, probe.ref);
        drawRect(0, 0, kSize, kSize, 0.5f, kGreen);
        Picture p = readBack();
        // Greater passes where ref > stored value, as the target compares ref against the buffer.
        EXPECT_EQ(p.at(probe.x, probe.y) == kGreen, probe.drawn)
            << "func " << probe.func << " ref " << probe.ref << " at " << probe.x << "," << probe.y;
        keepIfFailed(p, "stencil");
    }
}

// Draws the factor pairs for each operation on the GPU and compares every cell with the same
// formula worked out on the CPU.
TEST_F(ConventionTest, BlendFactorsAndOperationsGiveTheTargetFormula) {
    // Destination 0x40206080 (a, r, g, b); source colour 0x80C04020.
    const float dst[4] = {0x20 / 255.0f, 0x60 / 255.0f, 0x80 / 255.0f, 0x40 / 255.0f};
    // Both arrays are ordered r, g, b, a, so index 3 is alpha, unlike the packed colour, which has
    // alpha first.
    const float src[4] = {0xC0 / 255.0f, 0x40 / 255.0f, 0x20 / 255.0f, 0x80 / 255.0f};
    // For channel 3 the colour factors yield alpha, as src[channel] and dst[channel] are then the
    // alpha entries.
    auto factor = [&](uint32_t f, int channel) -> float {
        switch (f) {
        case Blend::Zero: return 0;
        case Blend::One: return 1;
        case Blend::SrcColor: return src[channel];
        case Blend::InvSrcColor: return 1 - src[channel];
        case Blend::SrcAlpha: return src[3];
        case Blend::InvSrcAlpha: return 1 - src[3];
        case Blend::DestColor: return dst[channel];
        case Blend::InvDestColor: return 1 - dst[channel];
        case Blend::DestAlpha: return dst[3];
        case Blend::InvDestAlpha: return 1 - dst[3];
        }
        // A factor without a case gives a negative weight instead of passing as a valid one.
        return -1;
    };
    auto apply = [](uint32_t op, float s, float d) -> float {
        switch (op) {
        case BlendOp::Add: return s + d;
        case BlendOp::Subtract: return s - d;
        case BlendOp::RevSubtract: return d - s;
        case BlendOp::Min: return std::min(s, d);
        default: return std::max(s, d);
        }
    };
    const uint32_t factors[] = {Blend::Zero, Blend::One, Blend::SrcColor, Blend::InvSrcColor, Blend::SrcAlpha,
                                Blend::InvSrcAlpha, Blend::DestColor, Blend::InvDestColor, Blend::DestAlpha, Blend::InvDestAlpha};
    const uint32_t ops[] = {BlendOp::Add, BlendOp::Subtract, BlendOp::RevSubtract, BlendOp::Min, BlendOp::Max};
    // A target with alpha: the back buffer's alpha reads as 1 (see the test below).
    Surface* target = device_->createRenderTarget(kSize, kSize, Format::A8R8G8B8);
    ASSERT_NE(target, nullptr);
    device_->setRenderTarget(0, target);
    useScreenProgram(false);
    device_->setRenderState(RenderState::AlphaBlendEnable, 1);
    device_->setRenderState(RenderState::SeparateAlphaBlendEnable, 1);
    // One frame per operation: each factor pair draws its own 2x2 cell.
    for (uint32_t op : ops) {
        device_->clear(ClearFlags::Target, 0x40206080u, 1.0f, 0);
        device_->setRenderState(RenderState::BlendOp, op);
        // The alpha channel takes the swapped factors, so separate alpha is checked too.
        device_->setRenderState(RenderState::BlendOpAlpha, op);
        uint32_t cell = 0;
        std::vector<std::pair<uint32_t, uint32_t>> drawn;
        for (uint32_t sf : factors) {
            for (uint32_t df : factors) {
                // GL ignores the factors for min and max, while the formula below multiplies by
                // them. One with One makes the factors neutral, so only that pair is drawn.
                if ((op == BlendOp::Min || op == BlendOp::Max) && (sf != Blend::One || df != Blend::One)) continue;
                device_->setRenderState(RenderState::SrcBlend, sf);
                device_->setRenderState(RenderState::DestBlend, df);
                device_->setRenderState(RenderState::SrcBlendAlpha, df);
                device_->setRenderState(RenderState::DestBlendAlpha, sf);
                // Sixteen cells fit in a row at a spacing of 4 pixels: cell 37 is column 5, row 2,
                // so it starts at (20, 8). The 2-pixel gaps keep neighbours from blending over
                // each other.
                float x = float(cell % 16) * 4, y = float(cell / 16) * 4;
                drawRect(x, y, x + 2, y + 2, 0.5f, 0x80C04020u);
                // Recording the pair ties each cell number to its factors even when pairs are
                // skipped.
                drawn.emplace_back(sf, df);
                ++cell;
            }
        }
        Picture p = readBack(target);
        for (uint32_t i = 0; i < drawn.size(); ++i) {
            auto [sf, df] = drawn[i];
            uint32_t got = p.at((i % 16) * 4, (i / 16) * 4);
            uint32_t expected = 0;
            for (int ch = 0; ch < 4; ++ch) {
                uint32_t sFactor = ch == 3 ? df : sf, dFactor = ch == 3 ? sf : df;
                // For Add with SrcAlpha and InvSrcAlpha, red is (192 * 128 + 96 * 127) / 255,
                // about 144. Alpha has the factors swapped: (128 * 127 + 64 * 128) / 255, about
                // 96.
                float v = apply(op, src[ch] * factor(sFactor, ch), dst[ch] * factor(dFactor, ch));
                // The target stores values from 0 to 1, so the sum is clamped first: One with One
                // gives red 192 + 96 = 288, stored as 255, and negative differences become 0.
                uint32_t byte = uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
                int shift = ch == 3 ? 24 : 16 - ch * 8;
                expected |= byte << shift;
            }
            EXPECT_TRUE(colorNear(got, expected, 2)) << "op " << op << " src " << sf << " dst " << df;
        }
        keepIfFailed(p, "blend");
    }
    // The back buffer is bound again before the test gives up its reference to the target.
    Surface* backBuffer = device_->backBuffer(0);
    device_->setRenderTarget(0, backBuffer);
    backBuffer->release();
    target->release();
}

TEST_F(ConventionTest, ColorWriteMasksKeepTheMaskedChannels) {
    useScreenProgram(false);
    // All channels, colour without alpha, alpha alone, red with blue, and none.
    const uint32_t masks[] = {0xF, 0x7, 0x8, 0x1 | 0x4, 0};
    for (uint32_t mask : masks) {
        // The full mask is set before the clear so the base colour reaches all four channels; the
        // mask under test then governs the quad alone.
        device_->setRenderState(RenderState::ColorWriteEnable, 0xF);
        device_->clear(ClearFlags::Target, 0x11223344u, 1.0f, 0);
        device_->setRenderState(RenderState::ColorWriteEnable, mask);
        drawRect(0, 0, 4, 4, 0.5f, 0xAABBCCDDu);
        uint32_t got = readBack().at(1, 1);
        uint32_t expected = 0;
        // Bits 1, 2, 4, 8 are red, green, blue, alpha.
        const uint32_t channelShift[4] = {16, 8, 0, 24};
        for (int ch = 0; ch < 4; ++ch) {
            // The eight bytes of the two colours all differ, so a swapped channel cannot go
            // unnoticed. Mask 5 takes red and blue from the quad: 0x11BB33DD.
            uint32_t from = (mask >> ch) & 1 ? 0xAABBCCDDu : 0x11223344u;
            expected |= from & (0xFFu << channelShift[ch]);
        }
        EXPECT_EQ(got, expected) << "mask " << mask;
    }
}

}  // namespace Tolm::Gpu::Test
