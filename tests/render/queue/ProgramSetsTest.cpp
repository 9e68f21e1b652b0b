// Which variant each built-in program set picks, what it blends with, what it does when a
// variant or a blend mode is missing, and that every variant exists and links.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <utility>

#include "PipelineFixture.h"
#include "render/DeferredRelease.h"
#include "render/materials/Material.h"
#include "render/programs/BlendTable.h"
#include "render/programs/MeshPassPrograms.h"
#include "render/programs/QuadPrograms.h"
#include "render/programs/ScreenPrograms.h"
#include "render/queue/RenderQueue.h"
#include "render/shaders/GlobalDefines.h"
#include "render/shaders/NamePool.h"
#include "render/shaders/ShaderDatabase.h"

namespace Tolm_render::Test {
namespace {

namespace Gpu = Tolm::Gpu;

using ProgramSetsTest = PipelineTest;

// Checks the variant numbers as plain arithmetic, with no device: each choice adds its own bit,
// and the shader defines are picked by that number.
TEST(QuadVariants, FollowTexturesFlagsAndPass) {
    struct Case3D {
        bool secondTexture;
        int32_t flags;
        bool depthPass;
        int variant;
    };
    // A second texture adds 1, flag 0x2 adds 2, flag 0x8 adds 4, the depth pass adds 8 and flag
    // 0x10 adds 16. So 0x1A with a second texture in the depth pass gives 1 + 2 + 4 + 8 + 16 = 31,
    // while the flags 0x1, 0x4 and 0x20 leave the variant at 0.
    const Case3D cases3D[] = {
        {true, 0x10, false, 17},  {false, 0x2, false, 2},  {false, 0x8, false, 4},
        {false, 0, true, 8},      {true, 0x1A, true, 31},  {false, 0x1 | 0x4 | 0x20, false, 0},
    };
    for (const Case3D& c : cases3D)
        EXPECT_EQ(quad3DVariant(c.secondTexture, c.flags, c.depthPass), c.variant) << std::hex << c.flags;

    struct Case2D {
        bool secondTexture;
        int32_t mode;
        int variant;
    };
    // Mode 6 adds 2 and a second texture adds 1, so both give 3. The other modes tried here, such
    // as 5, add nothing.
    const Case2D cases2D[] = {{false, 0, 0}, {true, 1, 1}, {false, 6, 2}, {true, 6, 3}, {false, 5, 0}};
    for (const Case2D& c : cases2D) EXPECT_EQ(quad2DVariant(c.secondTexture, c.mode), c.variant) << c.mode;

    // The loop number doubles as the expected variant: 5 is 1 + 4, a frame with ambient and
    // distance fog but no fog map.
    for (int bits = 0; bits < 8; ++bits) {
        MaterialFrame frame;
        frame.ambient = bits & 1;
        frame.fogMap = bits & 2;
        frame.distanceFog = bits & 4;
        EXPECT_EQ(simpleDeferredVariant(frame), bits);
    }
}

TEST(QuadBlendTable, HasSevenModesAndRefusesOthers) {
    struct Case {
        int32_t mode;
        BlendState state;
    };
    const Case cases[] = {
        {0, {false, 0, 1, 0, 1, 0}}, {1, {true, 0, 4, 5, 4, 5}}, {2, {true, 0, 4, 1, 4, 1}}, {3, {true, 0, 6, 0, 8, 0}},
        {4, {true, 0, 6, 2, 8, 4}},  {5, {true, 0, 1, 5, 1, 5}}, {6, {false, 0, 1, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        BlendState state;
        // A refused mode ends the test here, since the comparisons below need a state that
        // quadBlendState has filled in.
        ASSERT_TRUE(quadBlendState(c.mode, state)) << c.mode;
        EXPECT_EQ(state.enable, c.state.enable) << c.mode;
        // Blend factors have no effect while blending is off, so for modes 0 and 6 only the enable
        // flag is part of the contract.
        if (!c.state.enable) continue;
        EXPECT_EQ(state.source, c.state.source) << c.mode;
        EXPECT_EQ(state.destination, c.state.destination) << c.mode;
        EXPECT_EQ(state.alphaSource, c.state.alphaSource) << c.mode;
        EXPECT_EQ(state.alphaDestination, c.state.alphaDestination) << c.mode;
    }
    BlendState state;
    // 7 and -1 are the nearest values outside the table's range of 0 to 6.
    EXPECT_FALSE(quadBlendState(7, state));
    EXPECT_FALSE(quadBlendState(-1, state));
    EXPECT_FALSE(quadBlendState(0x100, state));  // a 2D record's material flag
}

TEST(MeshPassParameters, OverrideMatUvWinsOnlyFromAnOverrideList) {
    MaterialParam own, overridden, other;
    // Both parameters share one interned name, so only their addresses tell which of them was
    // chosen.
    own.name = overridden.name = internName("MatUV");
    other.name = internName("TexDiffuse");
    const MaterialParam withMatUv[] = {other, overridden};
    const MaterialParam withoutMatUv[] = {other};
    const MaterialParamList listWith(withMatUv), listWithout(withoutMatUv);
    // The result must be the array element itself and not a copy, so the array has to outlive the
    // list and the returned pointer. The match sits at index 1 to show that the search goes past
    // the first entry.
    EXPECT_EQ(materialOrOverride(&own, &listWith, "MatUV"), &withMatUv[1]);
    // A list without the name, like no list at all, falls back to the material's own parameter.
    EXPECT_EQ(materialOrOverride(&own, &listWithout, "MatUV"), &own);
    EXPECT_EQ(materialOrOverride(&own, nullptr, "MatUV"), &own);
}

TEST_F(ProgramSetsTest, SecondTextureBillboardAdditiveQuadUsesVariant17) {
    RenderTexture* white = solidTexture(0xFFFFFFFF);
    Quad3DProgramSet quads(*dx9Context->programs().quad3D);
    // The second texture gives 1 and flag 0x10 gives 16, hence variant 17. Blend mode 2 is the
    // additive one, checked below as SrcAlpha and One.
    ASSERT_TRUE(quads.apply(frame_, white, white, kSize, kSize, 2, 0x10, false));
    // published only looks up a variant that was requested before and gives null otherwise, so it
    // has to follow apply.
    ShaderProgram* variant17 = dx9Context->programs().quad3D->published(17);
    ASSERT_NE(variant17, nullptr);
    EXPECT_TRUE(variant17->isCurrent());
    EXPECT_EQ(device_->renderState(Gpu::RenderState::AlphaBlendEnable), 1u);
    EXPECT_EQ(device_->renderState(Gpu::RenderState::SrcBlend), uint32_t(Gpu::Blend::SrcAlpha));
    EXPECT_EQ(device_->renderState(Gpu::RenderState::DestBlend), uint32_t(Gpu::Blend::One));
    EXPECT_EQ(device_->renderState(Gpu::RenderState::AlphaTestEnable), 0u);

    // Mode 6 draws 2D quads with the distortion variant, unblended.
    Quad2DProgramSet quads2D(*dx9Context->programs().quad2D);
    // The quad above left blending on, so this also shows that an unblended mode turns it off and
    // does not just leave the state alone.
    ASSERT_TRUE(quads2D.apply(white, nullptr, 6));
    EXPECT_TRUE(dx9Context->programs().quad2D->published(2)->isCurrent());
    EXPECT_EQ(device_->renderState(Gpu::RenderState::AlphaBlendEnable), 0u);
    deferredRelease(white);
}

TEST_F(ProgramSetsTest, MissingVariantsAndBadBlendModesSkipTheDraw) {
    RenderTexture* white = solidTexture(0xFFFFFFFF);
    Quad2DProgramSet quads2D(*dx9Context->programs().quad2D);
    ASSERT_TRUE(quads2D.apply(white, nullptr, 1));
    // Taken after a successful apply, so the later comparisons can tell a refused apply that left
    // the shader alone from one that replaced it.
    Gpu::VertexShader* before = dx9Context->currentVertexShader();
    EXPECT_FALSE(quads2D.apply(white, nullptr, 7));
    EXPECT_FALSE(quads2D.apply(white, nullptr, kQuad2DMaterial));
    EXPECT_EQ(dx9Context->currentVertexShader(), before);

    // Sets over a file the database does not hold: every apply refuses, nothing is bound.
    static const char* const kDefines[] = {"_A", "_B", "_C", "_D", "_E", "_F", "_G", "_H", "_I", "_J"};
    static const char* const kParams[] = {"WorldMatrix"};
    static const BuiltinProgram kMissing{"Missing.fx", "VShader", "PShader", nullptr, nullptr, 0, kDefines, kParams};
    ShaderVariantDesc missing(kMissing);
    // The missing file is tried through two kinds of program set, because each has its own apply
    // that must return false and not bind anything.
    ZPassProgramSet zPass(missing);
    DrawItem item;
    MaterialDesc desc;
    desc.properties = {{"shader", "mat_Common.fx"}, {"name", "m"}};
    Material material;
    ASSERT_TRUE(material.readDesc(desc));
    EXPECT_FALSE(zPass.apply(frame_, 0, &material, item));
    Quad3DProgramSet quads(missing);
    EXPECT_FALSE(quads.apply(frame_, white, nullptr, kSize, kSize, 0, 0, false));
    EXPECT_EQ(dx9Context->currentVertexShader(), before);
    // The misses here are expected, so they are not left behind in the shared database.
    ShaderDatabase::instance().clearMissedKeys();
    deferredRelease(white);
}

// LDR to HDR then HDR to LDR, through a half-float HDR target, for every 8-bit value.
TEST_F(ProgramSetsTest, LdrToHdrUndoesHdrToLdr) {
    // 16 * 16 = 256 texels, one for each 8-bit value.
    constexpr int kSide = 16;
    RenderTexture* source = dx9Context->createTexture(kTexture2D, 1, kTextureCpuWritable, kSide, kSide, "ldr");
    std::vector<uint32_t> pixels(kSide * kSide);
    // Each colour channel runs through all 256 values in its own order; 7 is odd, so i * 7 % 256
    // repeats none. Texel 37 has red 37, green 218 and blue 259 % 256 = 3, which makes 0xFF25DA03.
    for (uint32_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | i << 16 | (255 - i) << 8 | (i * 7 % 256);
    ASSERT_TRUE(source->writePixels(pixels.data()));
    Gpu::Texture* hdr = renderTarget(Gpu::Format::A16B16G16R16F, kSide, kSide);
    Gpu::Texture* ldr = renderTarget(Gpu::Format::A8R8G8B8, kSide, kSide);
    Gpu::Surface* hdrSurface = hdr->surfaceLevel(0);
    Gpu::Surface* ldrSurface = ldr->surfaceLevel(0);
    // With pixel centres on whole coordinates, as in Direct3D 9, the half-texel shift puts each
    // sample on a texel centre: pixel 3 reads at 3 / 16 + 0.5 / 16 = 3.5 / 16. Without it the
    // samples would fall on texel borders, where point filtering may pick the neighbour.
    const float texelExact[4] = {0.5f / kSide, 0.5f / kSide, 1 + 0.5f / kSide, 1 + 0.5f / kSide};
    dx9Context->setDepthTest(false, Gpu::Cmp::Always);
    dx9Context->setCullMode(kCullNone);

    for (uint32_t exposureByte : {0x10u, 0x80u, 0xFFu}) {
        // The exposure sits in the red channel: 0x80 gives the colour 0xFF800000, or about 0.502.
        // Both passes read this same texture, as the second can undo the first only with an equal
        // exposure.
        RenderTexture* config = solidTexture(0xFF000000u | exposureByte << 16);
        dx9Context->setRenderTargets(nullptr, hdrSurface, nullptr, nullptr, nullptr, false);
        ShaderProgram* toHdr = ldrToHdrProgram().get();
        ASSERT_TRUE(toHdr->isReady());
        toHdr->apply();
        toHdr->setTexture(0, source->deviceTexture(), false, kFilterPoint, kAddressClamp);
        toHdr->setTexture(1, config->deviceTexture(), false, kFilterPoint, kAddressClamp);
        drawClipRect(-1, -1, 1, 1, 0.5f, texelExact);

        // The target changes before hdr is bound as a texture below, because a surface must not be
        // drawn to and sampled at once.
        dx9Context->setRenderTargets(nullptr, ldrSurface, nullptr, nullptr, nullptr, false);
        ShaderProgram* toLdr = hdrToLdrProgram().get();
        ASSERT_TRUE(toLdr->isReady());
        toLdr->apply();
        toLdr->setTexture(0, hdr, false, kFilterPoint, kAddressClamp);
        toLdr->setTexture(1, config->deviceTexture(), false, kFilterPoint, kAddressClamp);
        drawClipRect(-1, -1, 1, 1, 0.5f, texelExact);

        const std::vector<uint32_t> back = readSurface(ldrSurface);
        savePicture("ldr_hdr_ldr_" + std::to_string(exposureByte), back, kSide, kSide);
        ASSERT_EQ(back.size(), pixels.size());
        int worst = 0;
        for (size_t i = 0; i < pixels.size(); ++i) {
            // Shifts 0, 8 and 16 cover blue, green and red; alpha is not compared.
            for (int shift = 0; shift < 24; shift += 8) {
                const int a = static_cast<int>(back[i] >> shift & 0xFF), e = static_cast<int>(pixels[i] >> shift & 0xFF);
                worst = std::max(worst, std::abs(a - e));
            }
        }
        // One step of 255 is allowed for rounding on the way through half floats and back to 8
        // bits.
        EXPECT_LE(worst, 1) << "exposure " << exposureByte / 255.0f;
        deferredRelease(config);
    }
    // Unbinding comes before the releases, so the context no longer refers to the targets. Each
    // surface from surfaceLevel holds a reference of its own and is released besides its texture.
    dx9Context->unbindAll();
    ldrSurface->release();
    hdrSurface->release();
    ldr->release();
    hdr->release();
    deferredRelease(source);
}

// Every variant of every built-in program is in the database, and each distinct pair of
// shaders links through our device on this driver (the database build checks each stage
// alone).
TEST_F(ProgramSetsTest, EveryBuiltinVariantResolvesAndLinks) {
    const auto start = std::chrono::steady_clock::now();
    int keys = 0;
    // Many variants may share both shaders; the set keeps each pair once, so it is drawn once.
    std::set<std::pair<Gpu::VertexShader*, Gpu::PixelShader*>> pairs;
    // The pairs hold raw shader pointers, so the sets they came from are kept alive until the
    // linking check is done.
    std::vector<std::unique_ptr<ShaderVariantDesc>> sets;
    for (const BuiltinProgram& record : builtinPrograms()) {
        sets.push_back(std::make_unique<ShaderVariantDesc>(record));
        ShaderVariantDesc& set = *sets.back();
        // keys counts in the loop header, so a variant skipped by the continue below is counted
        // too.
        for (int variant = 0; variant < set.variantCount(); ++variant, ++keys) {
            ShaderProgram* program = set.get(variant);
            ASSERT_NE(program, nullptr);
            EXPECT_TRUE(program->isReady()) << record.file << " " << record.pixelEntry << " variant " << variant;
            if (!program->isReady()) continue;
            // Applying the program binds its shaders, and the pair is then read back from the
            // context.
            program->apply();
            pairs.emplace(dx9Context->currentVertexShader(), dx9Context->currentPixelShader());
        }
    }
    const std::vector<std::string> missed = ShaderDatabase::instance().missedKeys();
    // The message is put together only when the check fails, so front is not called on an empty
    // list.
    EXPECT_TRUE(missed.empty()) << missed.size() << " keys missing, first: " << missed.front();

    EXPECT_EQ(unlinkedPairs(pairs), 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%d keys, %zu distinct vertex/pixel pairs linked in %.2f s\n", keys, pairs.size(), seconds);
    dx9Context->unbindAll();
}

TEST_F(ProgramSetsTest, QueuePreloadsItsProgramsOnlyWhilePrecachingIsOn) {
    const BuiltinProgramDescs& programs = dx9Context->programs();
    { RenderQueue queue(1, true); }  // precaching off: nothing requested ahead of use
    // A variant counts as published once it has been requested, so null shows that building the
    // queue asked for nothing.
    EXPECT_EQ(programs.zPass->published(5), nullptr);

    // The fourth setting turns precaching on. The settings are global, so they go back right after
    // the queue is built, before an assertion can end the test.
    setGlobalShaderSettings({true, 3, 1.0f, true});
    { RenderQueue queue(1, true); }
    setGlobalShaderSettings({true, 3, 1.0f});
    // Every variant is checked: 1024, 64 and 8 are powers of two, one per combination of on/off
    // choices, such as the three frame flags behind the 8 deferred variants.
    for (int v = 0; v < 1024; ++v) ASSERT_NE(programs.zPass->published(v), nullptr) << v;
    for (int v = 0; v < 64; ++v) ASSERT_NE(programs.quad3D->published(v), nullptr) << v;
    for (int v = 0; v < 8; ++v) ASSERT_NE(programs.simpleDeferred->published(v), nullptr) << v;
    EXPECT_EQ(programs.aPass->published(0), nullptr);  // not among the queue's programs
    // Being published shows only that the variant was requested; isReady shows that the last one
    // can also be used.
    EXPECT_TRUE(programs.zPass->published(1023)->isReady());
}

}  // namespace
}  // namespace Tolm_render::Test
