// Targets without alpha (X8R8G8B8, the window's format) read as alpha 1 in every blend factor
// and copy, whatever byte their storage keeps in the unused channel.
#include <algorithm>
#include <cmath>
#include <vector>

#include "GpuFixture.h"

namespace Tolm::Gpu::Test {

using OpaqueTargetTest = GpuTest;

namespace {

// The destination is cleared green with alpha 0; the source is red with alpha 0x40.
constexpr uint32_t kCleared = 0x0000FF00u;
constexpr uint32_t kSource = 0x40FF0000u;

float channel(uint32_t argb, int ch) {
    const int shift[4] = {16, 8, 0, 24};
    return float((argb >> shift[ch]) & 0xFF) / 255.0f;
}

// The blend of kSource over kCleared as the target defines it; destAlpha is what the
// target's alpha reads as.
uint32_t expectedBlend(uint32_t sf, uint32_t df, float destAlpha) {
    auto factor = [&](uint32_t f, int ch) -> float {
        float sa = channel(kSource, 3);
        float s = channel(kSource, ch), d = ch == 3 ? destAlpha : channel(kCleared, ch);
        switch (f) {
        case Blend::Zero: return 0;
        case Blend::One: return 1;
        case Blend::SrcColor: return s;
        case Blend::InvSrcColor: return 1 - s;
        case Blend::SrcAlpha: return sa;
        case Blend::InvSrcAlpha: return 1 - sa;
        case Blend::DestColor: return d;
        case Blend::InvDestColor: return 1 - d;
        case Blend::DestAlpha: return destAlpha;
        case Blend::InvDestAlpha: return 1 - destAlpha;
        case Blend::SrcAlphaSat: return ch == 3 ? 1 : std::min(sa, 1 - destAlpha);
        }
        return -1;
    };
    uint32_t result = 0;
    const int shift[4] = {16, 8, 0, 24};
    for (int ch = 0; ch < 4; ++ch) {
        float d = ch == 3 ? destAlpha : channel(kCleared, ch);
        float v = channel(kSource, ch) * factor(sf, ch) + d * factor(df, ch);
        result |= uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)) << shift[ch];
    }
    return result;
}

}  // namespace

// Every factor, once as the source factor (against ZERO) and once as the destination factor
// (against ONE), on a target with alpha and on one without.
TEST_F(OpaqueTargetTest, EveryBlendFactorReadsAlphaOneFromATargetWithoutAlpha) {
    const uint32_t factors[] = {Blend::Zero,      Blend::One,         Blend::SrcColor,  Blend::InvSrcColor,
                                Blend::SrcAlpha,  Blend::InvSrcAlpha, Blend::DestColor, Blend::InvDestColor,
                                Blend::DestAlpha, Blend::InvDestAlpha, Blend::SrcAlphaSat};
    struct Kind {
        Format format;
        const char* name;
        float destAlpha;
    };
    for (const Kind& kind : {Kind{Format::A8R8G8B8, "A8R8G8B8", 0.0f}, Kind{Format::X8R8G8B8, "X8R8G8B8", 1.0f}}) {
        SCOPED_TRACE(kind.name);
        Surface* target = device_->createRenderTarget(kSize, kSize, kind.format);
        ASSERT_NE(target, nullptr);
        device_->setRenderTarget(0, target);
        device_->clear(ClearFlags::Target, kCleared, 1.0f, 0);
        useScreenProgram(false);
        device_->setRenderState(RenderState::AlphaBlendEnable, 1);
        std::vector<std::pair<uint32_t, uint32_t>> drawn;
        for (uint32_t f : factors) {
            drawn.emplace_back(f, Blend::Zero);
            drawn.emplace_back(Blend::One, f);
        }
        for (uint32_t cell = 0; cell < drawn.size(); ++cell) {
            device_->setRenderState(RenderState::SrcBlend, drawn[cell].first);
            device_->setRenderState(RenderState::DestBlend, drawn[cell].second);
            float x = float(cell % 8) * 8, y = float(cell / 8) * 8;
            drawRect(x + 1, y + 1, x + 7, y + 7, 0.5f, kSource);
        }
        device_->setRenderState(RenderState::AlphaBlendEnable, 0);
        Picture p = readBack(target);
        for (uint32_t cell = 0; cell < drawn.size(); ++cell) {
            auto [sf, df] = drawn[cell];
            uint32_t got = p.at((cell % 8) * 8 + 4, (cell / 8) * 8 + 4);
            uint32_t expected = expectedBlend(sf, df, kind.destAlpha);
            // What the unused byte of an opaque target holds is nobody's business.
            if (kind.destAlpha == 1.0f) {
                got |= 0xFF000000u;
                expected |= 0xFF000000u;
            }
            EXPECT_TRUE(colorNear(got, expected, 2)) << "source factor " << sf << ", destination factor " << df;
        }
        keep(p, kind.name);
        Surface* backBuffer = device_->backBuffer(0);
        device_->setRenderTarget(0, backBuffer);
        backBuffer->release();
        target->release();
    }
}

// A copy from a target without alpha onto one with alpha gives alpha 1, not the stored byte.
TEST_F(OpaqueTargetTest, CopyOntoATargetWithAlphaGivesAlphaOne) {
    Surface* opaque = device_->createRenderTarget(kSize, kSize, Format::X8R8G8B8);
    Surface* withAlpha = device_->createRenderTarget(kSize, kSize, Format::A8R8G8B8);
    ASSERT_TRUE(opaque && withAlpha);
    device_->setRenderTarget(0, withAlpha);
    device_->clear(ClearFlags::Target, 0x20000000u, 1.0f, 0);
    device_->setRenderTarget(0, opaque);
    device_->clear(ClearFlags::Target, kSource, 1.0f, 0);
    const Rect half = {0, 0, int32_t(kSize / 2), int32_t(kSize)};
    ASSERT_EQ(device_->stretchRect(opaque, &half, withAlpha, &half, Filter::Point), Result::Ok);
    Picture p = readBack(withAlpha);
    EXPECT_EQ(p.at(4, 4), 0xFFFF0000u) << "copied half";
    EXPECT_EQ(p.at(kSize - 4, 4), 0x20000000u) << "the rest keeps its alpha";
    keep(p, "copy");
    Surface* backBuffer = device_->backBuffer(0);
    device_->setRenderTarget(0, backBuffer);
    backBuffer->release();
    opaque->release();
    withAlpha->release();
}

}  // namespace Tolm::Gpu::Test
