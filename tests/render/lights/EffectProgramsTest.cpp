// The light and effect program objects: what each variant asks the database for, that the
// built database holds every variant, preloading on and off, a database reloaded under fetched
// programs, a missing variant, and a set preloaded on one thread while another draws with it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include "PipelineFixture.h"
#include "render/DeferredRelease.h"
#include "render/programs/EffectPrograms.h"
#include "render/queue/LightList.h"
#include "render/shaders/GlobalDefines.h"
#include "render/shaders/RenderLock.h"
#include "render/shaders/ShaderDatabase.h"

namespace Tolm_render::Test {
namespace {

namespace Gpu = Tolm::Gpu;

using EffectProgramsTest = PipelineTest;

// Preloading switched on for the lifetime of the object.
class Precaching {
public:
    Precaching() { setGlobalShaderSettings({true, 3, 1.0f, true}); }
    ~Precaching() { setGlobalShaderSettings({true, 3, 1.0f}); }
};

std::string definesText(const ShaderDefineList& defines) {
    std::string text;
    for (const ShaderDefine& define : defines) text += define.name + "=" + define.value + " ";
    return text;
}

TEST(EffectProgramRequests, FollowTheTable) {
    struct Case {
        EffectProgram program;
        unsigned variant;
        const char* vertex;
        const char* pixel;
        const char* defines;
    };
    const Case cases[] = {
        {EffectProgram::SunLight, 13, "VShader", "PShader", "_NOSHADOWS= _PCF= _WORLDPROJ= "},
        {EffectProgram::SpotLight, 16, "VShader", "PShader", "_NOSPOTATTEN= "},
        {EffectProgram::PointLight, 6, "VShader", "PShader", "_HWSHADOWS= _PCF= "},
        {EffectProgram::ShadowMap, 0x50, "VShader", "PShader", "_DIRLIGHT= _PCF= "},
        {EffectProgram::ColorCorrection, 5, "VShader", "PShader", "_ColorCube= _OutputLuma= "},
        {EffectProgram::LightShafts, 11, "VShader", "PShader", "NUM_SAMPLES=4 FIRST_SAMPLE_BLEND=1 "},
        {EffectProgram::LightShafts, 7, "VShader", "PShader", "NUM_SAMPLES=8 "},
        {EffectProgram::BlurOps, 2, "VSBlur9xG", "PSBlur9xG", ""},
        {EffectProgram::BlurOps, 3, "VSBlur11xG", "PSBlur11xG", ""},
        {EffectProgram::DofBlurZ, 0, "V_BlurZ", "P_BlurZ", ""},
        {EffectProgram::ExpLuminance, 0, "VShader", "PShaderExpLuminance", ""},
    };
    for (const Case& c : cases) {
        const BuiltinProgram& record = effectProgram(c.program);
        const BuiltinVariantRequest request = builtinVariantRequest(record, c.variant);
        SCOPED_TRACE(std::string(record.file) + " variant " + std::to_string(c.variant));
        EXPECT_STREQ(request.vertexEntry, c.vertex);
        EXPECT_STREQ(request.pixelEntry, c.pixel);
        EXPECT_EQ(definesText(request.defines), c.defines);
    }

    // Variant counts, and one key per variant and per shared single program.
    const int counts[] = {32, 32, 8, 128, 8, 4, 16};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(builtinVariantCount(effectPrograms()[static_cast<std::size_t>(i)]), counts[i]);
    EXPECT_EQ(builtinVariantCount(cascadedSunLightProgram()), 64);
    EXPECT_EQ(cascadedSunLightProgram().paramNames.size(), 32u);
    EXPECT_EQ(lightShaftsVariant(4, true), 11);
    EXPECT_EQ(lightShaftsVariant(1, false), 0);
}

TEST_F(EffectProgramsTest, RequestsEndWithTheGlobalDefinesAndPc) {
    // A copy of the sun record over a file the database lacks, so the key it asks for is
    // left in the database's missed list.
    BuiltinProgram record = effectProgram(EffectProgram::SunLight);
    record.file = "Lighting/NoSuchSunLight.fx";
    ShaderVariantDesc set(record);
    ShaderProgram* program = set.get(13);
    ASSERT_NE(program, nullptr);
    EXPECT_FALSE(program->isReady());
    const std::vector<std::string> missed = ShaderDatabase::instance().missedKeys();
    ASSERT_EQ(missed.size(), 1u);
    ShaderDefineList globals;
    addGlobalDefines(globals);
    std::string defines = "_NOSHADOWS||_PCF||_WORLDPROJ||";
    for (const ShaderDefine& define : globals) defines += define.name + "|" + define.value + "|";
    defines += "_PC|1|PCFKernel|";  // binding names follow, last declared first
    EXPECT_NE(missed[0].find("Lighting/NoSuchSunLight.fx|VShader|PShader|" + defines), std::string::npos) << missed[0];
    ShaderDatabase::instance().clearMissedKeys();
}

// Every variant of every object is in the built database, and each distinct pair of shaders
// links through our device.
TEST_F(EffectProgramsTest, EveryVariantIsInTheDatabaseAndLinks) {
    std::set<std::pair<Gpu::VertexShader*, Gpu::PixelShader*>> pairs;
    std::set<std::string> keys;
    for (const BuiltinProgram& record : effectPrograms()) {
        ShaderVariantDesc set(record);
        for (int variant = 0; variant < set.variantCount(); ++variant) {
            BuiltinVariantRequest request = builtinVariantRequest(record, static_cast<unsigned>(variant));
            keys.insert(ShaderDatabase::makeKey(request.file, request.vertexEntry, request.pixelEntry, request.defines,
                                                set.bindingNames()));
            ShaderProgram* program = set.get(variant);
            ASSERT_NE(program, nullptr);
            EXPECT_TRUE(program->isReady()) << record.file << " " << request.pixelEntry << " variant " << variant;
            if (!program->isReady()) continue;
            program->apply();
            pairs.emplace(dx9Context->currentVertexShader(), dx9Context->currentPixelShader());
        }
    }
    EXPECT_EQ(keys.size(), 254u);
    const std::vector<std::string> missed = ShaderDatabase::instance().missedKeys();
    EXPECT_TRUE(missed.empty()) << missed.size() << " keys missing, first: " << missed.front();

    EXPECT_EQ(unlinkedPairs(pairs), 0);
    dx9Context->unbindAll();
}

TEST_F(EffectProgramsTest, PreloadingRecordsOnlyWhatItRequested) {
    // Off: nothing is requested or recorded, and each variant is still fetched on first use.
    ShaderVariantDesc blur(effectProgram(EffectProgram::BlurOps));
    blur.requestAll();
    blur.finishPreload();
    for (int v = 0; v < 4; ++v) EXPECT_EQ(blur.published(v), nullptr) << v;
    ASSERT_NE(blur.get(2), nullptr);
    EXPECT_TRUE(blur.get(2)->isReady());
    ShaderProgramDesc composite(effectProgram(EffectProgram::CompositeBlur));
    composite.preload();
    EXPECT_TRUE(composite.get()->isReady());

    // On: every variant is requested and recorded.
    {
        Precaching on;
        ShaderVariantDesc colour(effectProgram(EffectProgram::ColorCorrection));
        colour.requestAll();
        colour.finishPreload();
        for (int v = 0; v < 8; ++v) {
            ASSERT_NE(colour.published(v), nullptr) << v;
            EXPECT_TRUE(colour.published(v)->isReady());
        }
        preloadLightPrograms();
        for (ShaderVariantDesc* set : {&SunLightProgramSet, &SpotLightProgramSet, &PointLightProgramSet, &ShadowMapProgramSet}) {
            for (int v = 0; v < set->variantCount(); ++v) ASSERT_NE(set->published(v), nullptr) << v;
        }
    }
    // The declared cascaded set is never requested.
    EXPECT_EQ(CascadedSunLightProgramSet.variantCount(), 64);
    EXPECT_EQ(CascadedSunLightProgramSet.get(0), nullptr);
    EXPECT_TRUE(ShaderDatabase::instance().missedKeys().empty());
}

TEST_F(EffectProgramsTest, TheTwoDownsampleObjectsHoldSeparateHandles) {
    ShaderProgram* blur = BlurDown4xGProgram.get();
    ShaderProgram* glow = GlowDown4xGProgram.get();
    ASSERT_NE(blur, glow);
    EXPECT_TRUE(blur->isReady());
    EXPECT_TRUE(glow->isReady());
    // Released on its own (as at exit), one leaves the other working.
    ShaderProgramDesc first(effectProgram(EffectProgram::BlurDown4xG));
    ShaderProgramDesc second(effectProgram(EffectProgram::GlowDown4xG));
    first.get()->release();
    EXPECT_FALSE(first.get()->isReady());
    EXPECT_TRUE(second.get()->isReady());
}

// A reload frees the shader objects that programs fetched before it point at. Such a program,
// preloaded after the reload (as an effect made later does) or simply used again, draws with
// the new database's shaders; a set made after the reload keeps what it preloaded.
TEST_F(EffectProgramsTest, ProgramsFetchedBeforeAReloadDrawWithTheNewShaders) {
    constexpr const char* kCopyParams[] = {"TexSrc", "Color"};
    ShaderProgramDesc preloaded("Utils/Copy.fx", "VShader", "PShader", kCopyParams);
    ShaderProgramDesc used("Utils/Copy.fx", "VShader", "PShader", kCopyParams);
    ASSERT_TRUE(preloaded.get()->isReady());
    ASSERT_TRUE(used.get()->isReady());
    useShaderDatabase("shaders.cache");
    preloaded.preload();
    ShaderProgramDesc fresh("Utils/Copy.fx", "VShader", "PShader", kCopyParams);
    ASSERT_TRUE(fresh.get()->isReady());

    RenderTexture* white = solidTexture(0xFFFFFFFF);
    Gpu::Texture* target = renderTarget(Gpu::Format::A8R8G8B8);
    Gpu::Surface* surface = target->surfaceLevel(0);
    dx9Context->setRenderTargets(nullptr, surface, nullptr, nullptr, nullptr, false);
    dx9Context->setDepthTest(false, Gpu::Cmp::Always);
    dx9Context->setCullMode(kCullNone);
    const float uv[4] = {0, 0, 1, 1};
    const float green[4] = {0, 1, 0, 1};
    for (ShaderProgramDesc* desc : {&preloaded, &used}) {
        const char* which = desc == &preloaded ? "preloaded" : "used";
        ShaderProgram* program = desc->get();
        ASSERT_TRUE(program->isReady()) << which;
        EXPECT_EQ(program->vertexShader(), fresh.get()->vertexShader()) << which;
        EXPECT_EQ(program->pixelShader(), fresh.get()->pixelShader()) << which;
        dx9Context->clear(true, false, false, 0xFF000000u, 1.0f, 0);
        program->apply();
        program->setTexture(0, white->deviceTexture(), false, kFilterPoint, kAddressClamp);
        program->setConstants(1, green, 1);
        drawClipRect(-1, -1, 1, 1, 0.5f, uv);
        EXPECT_EQ(readSurface(surface)[kSize * kSize / 2 + 3], 0xFF00FF00u) << which;
    }
    dx9Context->unbindAll();
    surface->release();
    target->release();
    deferredRelease(white);

    Precaching on;
    ShaderVariantDesc blur(effectProgram(EffectProgram::BlurOps));
    blur.requestAll();
    blur.finishPreload();
    ASSERT_NE(blur.get(0), nullptr);
    for (int v = 0; v < blur.variantCount(); ++v) EXPECT_NE(blur.published(v), nullptr) << v;
}

// A light-shaft set whose variant 5 the database does not hold: drawing through the present
// variants colours the target, through the missing one (or one outside the set) it is skipped.
TEST_F(EffectProgramsTest, AMissingVariantSkipsItsDrawAndIsLookedUpOnce) {
    BuiltinProgram record = effectProgram(EffectProgram::LightShafts);
    record.valuedDefines = [](unsigned variant, ShaderDefineList& defines) {
        defines.emplace_back("NUM_SAMPLES", variant == 5 ? "99" : std::to_string((variant & 7u) + 1u));
        if ((variant & 8u) != 0) defines.emplace_back("FIRST_SAMPLE_BLEND", "1");
    };
    ShaderVariantDesc set(record);
    RenderTexture* white = solidTexture(0xFFFFFFFF);
    Gpu::Texture* target = renderTarget(Gpu::Format::A8R8G8B8);
    Gpu::Surface* surface = target->surfaceLevel(0);
    dx9Context->setRenderTargets(nullptr, surface, nullptr, nullptr, nullptr, false);
    dx9Context->setDepthTest(false, Gpu::Cmp::Always);
    dx9Context->setCullMode(kCullNone);
    const float uv[4] = {0, 0, 1, 1};

    struct Case {
        int samples;
        uint32_t argb;
        bool drawn;
    };
    const Case cases[] = {{5, 0xFFFF0000u, true}, {6, 0xFF00FF00u, false}, {6, 0xFF0000FFu, false}, {2, 0xFF0000FFu, true}};
    uint32_t expected = 0xFF000000u;
    dx9Context->clear(true, false, false, expected, 1.0f, 0);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        LightShaftsValues values;
        values.texture = white->deviceTexture();
        values.width = values.height = kSize;
        for (int k = 0; k < 3; ++k) values.color[k] = static_cast<float>(c.argb >> (16 - 8 * k) & 0xFF) / 255.0f;
        values.color[3] = 1.0f;
        values.samples = c.samples;
        const bool bound = bindLightShafts(values, set);
        EXPECT_EQ(bound, c.drawn) << "case " << i;
        if (bound) {
            drawClipRect(-1, -1, 1, 1, 0.5f, uv);
            expected = c.argb;
        }
        const std::vector<uint32_t> pixels = readSurface(surface);
        savePicture("light_shafts_" + std::to_string(i), pixels, kSize, kSize);
        EXPECT_EQ(pixels[kSize * kSize / 2 + 3], expected) << "case " << i;
    }
    EXPECT_EQ(ShaderDatabase::instance().missedKeys().size(), 1u) << "the missing key is logged once";
    ShaderDatabase::instance().clearMissedKeys();
    EXPECT_EQ(applyReadyVariant(set, 5), nullptr);
    EXPECT_TRUE(ShaderDatabase::instance().missedKeys().empty()) << "and never looked up again";
    EXPECT_EQ(applyReadyVariant(set, 16), nullptr);
    EXPECT_EQ(applyReadyVariant(set, -1), nullptr);

    dx9Context->unbindAll();
    surface->release();
    target->release();
    deferredRelease(white);
}

// The main thread preloads a set while the device thread draws with it, holding the render
// mutex for each frame as the frame pipeline does. Run under ThreadSanitizer this checks that
// the render mutex is all the hand-over of programs needs.
TEST_F(EffectProgramsTest, PreloadingWhileTheDeviceThreadDrawsIsClean) {
    Precaching on;
    ShaderVariantDesc set(effectProgram(EffectProgram::LightShafts));
    RenderTexture* white = solidTexture(0xFFFFFFFF);
    Gpu::Texture* target = renderTarget(Gpu::Format::A8R8G8B8);
    Gpu::Surface* surface = target->surfaceLevel(0);
    std::atomic<bool> preloaded{false};
    std::atomic<int> drawn{0};

    device_->releaseThread();
    std::thread deviceThread([&] {
        device_->acquireThread();
        dx9Context->setRenderTargets(nullptr, surface, nullptr, nullptr, nullptr, false);
        dx9Context->setCullMode(kCullNone);
        const float uv[4] = {0, 0, 1, 1};
        for (int frame = 0; frame < 200 && !(preloaded && frame > 40); ++frame) {
            RenderLock lock;
            LightShaftsValues values;
            values.texture = white->deviceTexture();
            values.width = values.height = kSize;
            values.color[0] = values.color[3] = 1.0f;
            values.samples = 1 + frame % 8;
            if (bindLightShafts(values, set)) {
                drawClipRect(-1, -1, 1, 1, 0.5f, uv);
                ++drawn;
            }
        }
        dx9Context->unbindAll();
        device_->releaseThread();
    });
    for (int round = 0; round < 3; ++round) {
        set.requestAll();
        set.finishPreload();
    }
    preloaded = true;
    deviceThread.join();
    device_->acquireThread();
    EXPECT_GT(drawn.load(), 40);
    for (int v = 0; v < 16; ++v) EXPECT_NE(set.published(v), nullptr) << v;
    surface->release();
    target->release();
    deferredRelease(white);
}

}  // namespace
}  // namespace Tolm_render::Test
