// One 1280 x 720 frame of the post chain alone: the hooks of colour correction (HDR, a 16^3
// colour cube, FXAA), glow (defaults, a sun in view, one glowing cube) and volumetric fog,
// added in that order, run in frame order over fixed synthetic targets (a scene of hard-edged
// bright blocks under a sky, a depth ramp with nearer blocks, flat normals) and the sorted
// queue holding only the cube; the frame ends with a pixel read back. Glow adds into the HDR
// buffer, so each frame starts from the same picture, put back while the clock is stopped.
// Against BM_PostChainReference: five 1280 x 720 RGBA16F copies through the device and the
// copy program, each reading the one before, with the same read-back. Counters per frame:
// the draws and GL state calls the device made (read-back included) and the shader changes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "render/BenchContext.h"
#include "render/DX9Context.h"
#include "render/DrawStats.h"
#include "render/RenderMesh.h"
#include "render/RenderTexture.h"
#include "render/effects/ColorCorrection.h"
#include "render/effects/FogEffects.h"
#include "render/effects/Glow.h"
#include "render/pipeline/ScreenQuads.h"
#include "render/materials/Material.h"
#include "render/pipeline/FramePipeline.h"
#include "render/queue/RenderQueue.h"
#include "render/shaders/NamePool.h"

namespace {

using namespace Tolm_render;
namespace Gpu = Tolm::Gpu;
namespace fs = std::filesystem;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

struct ChainSetup {
    RenderTexture* destination = nullptr;
    RenderTexture* cube = nullptr;
    RenderQueue* queue = nullptr;
    Gpu::Surface* readBack = nullptr;
    FXColorCorrection* correction = nullptr;
    FXGlow* glow = nullptr;
    FXFog* fog = nullptr;
    RenderMesh* lampMesh = nullptr;
    Material* lamp = nullptr;
    Tolm::Matrix34 lampWorld;
    Tolm::LightDesc sun;
    Gpu::Texture* sceneSource = nullptr;
    Gpu::Texture* depthSource = nullptr;
    Gpu::Surface* hdrReadBack = nullptr;
    bool ready = false;

    ChainSetup() {
        std::error_code error;
        const fs::path run = fs::read_symlink("/proc/self/exe", error).parent_path().parent_path() / "run";
        if (error || chdir(run.c_str()) != 0) return;
        if (!TolmBench::ensureDeviceContext()) return;
        RenderConfig config;
        chooseRenderConfig(dx9Context->probeFormats(), config);
        if (framePipeline == nullptr) framePipeline = new FramePipeline(config);

        std::vector<uint32_t> texels(16 * 16 * 16);
        for (int b = 0; b < 16; ++b)
            for (int g = 0; g < 16; ++g)
                for (int r = 0; r < 16; ++r)
                    texels[static_cast<std::size_t>((b * 16 + g) * 16 + r)] =
                        0xFF000000u | static_cast<uint32_t>(r * 17) << 16 | static_cast<uint32_t>(g * 17) << 8 |
                        static_cast<uint32_t>(b * 17);
        cube = dx9Context->createTexture(kTextureVolume, 1, kTextureCpuWritable, 16, 16, "cube");
        if (cube == nullptr || !cube->writePixels(texels.data())) return;
        correction = new FXColorCorrection;
        correction->setValue("HDR.enabled", 1, 0, 0, 0);
        correction->setValue("FXAA.enabled", 1, 0, 0, 0);
        correction->setTexture("color_cube", cube);
        glow = new FXGlow;
        fog = new FXFog;
        fog->setValue("volume.enabled", 1, 0, 0, 0);

        lampMesh = TolmBench::buildCubeMesh();
        if (lampMesh == nullptr) return;
        MaterialDesc desc;
        desc.properties = {{"shader", "mat_SelfLit.fx"}, {"name", "lamp"}};
        MaterialParam color;
        color.name = internName("GlowColor");
        color.type = MaterialParam::kFloat4;
        const float bright[4] = {1.0f, 0.8f, 0.5f, 20.0f};
        std::copy(bright, bright + 4, color.vector);
        desc.params = {color};
        lamp = new Material;
        if (!lamp->readDesc(desc)) return;
        lamp->requestPrograms();
        lamp->resolvePrograms();
        lampWorld.setTranslation({0.0f, 0.0f, -20.0f});

        destination = dx9Context->createTexture(kTexture2D, 1, kTextureRenderTarget, kWidth, kHeight, "frame");
        readBack = dx9Context->device()->createOffscreenPlainSurface(kWidth, kHeight, Gpu::Format::A8R8G8B8,
                                                                     Gpu::Pool::SystemMem);
        queue = new RenderQueue(16, false);
        sun.type = Tolm::LightDesc::Directional;
        sun.directional = 1;
        sun.direction = {0.0f, -0.3f, 1.0f};  // ahead of the camera, which looks down -Z
        sun.color = {1.0f, 0.9f, 0.8f};
        sun.intensity = 1.0f;
        ready = destination != nullptr && readBack != nullptr && makeSources() && fillTargets();
    }

    // The picture and the depths every frame starts from, in managed textures.
    bool makeSources() {
        Gpu::Device* device = dx9Context->device();
        sceneSource = device->createTexture(kWidth, kHeight, 1, 0, Gpu::Format::A8R8G8B8, Gpu::Pool::Managed);
        depthSource = device->createTexture(kWidth, kHeight, 1, 0, Gpu::Format::R32F, Gpu::Pool::Managed);
        if (sceneSource == nullptr || depthSource == nullptr) return false;
        Gpu::LockedRect colour{}, depth{};
        if (sceneSource->lockRect(0, colour, nullptr, 0) != Gpu::Result::Ok ||
            depthSource->lockRect(0, depth, nullptr, 0) != Gpu::Result::Ok)
            return false;
        for (int y = 0; y < kHeight; ++y) {
            auto* c = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(colour.bits) + y * colour.pitch);
            auto* d = reinterpret_cast<float*>(static_cast<uint8_t*>(depth.bits) + y * depth.pitch);
            const float below = static_cast<float>(y) / kHeight;  // 0 at the top row
            for (int x = 0; x < kWidth; ++x) {
                const bool block = y > kHeight / 3 && (x / 96) % 2 == 0 && (y / 80) % 2 == 1;
                const uint32_t sky = static_cast<uint32_t>(255.0f * (1.0f - below * 0.7f));
                c[x] = block ? 0xFFF0E0C0u : y < kHeight / 3 ? 0xFF000000u | sky << 16 | sky << 8 | 0xFFu : 0xFF404850u;
                d[x] = block ? 15.0f : y < kHeight / 3 ? 500.0f : 10.0f + 150.0f * (1.0f - below);
            }
        }
        sceneSource->unlockRect(0);
        depthSource->unlockRect(0);
        hdrReadBack = device->createOffscreenPlainSurface(kWidth, kHeight, framePipeline->config().hdrColorFormat,
                                                          Gpu::Pool::SystemMem);
        return hdrReadBack != nullptr;
    }

    // Copies a source into a target through the copy program, each channel times scale.
    static void copyInto(Gpu::Texture* source, RenderTarget* target, float scale) {
        ShaderProgram* copy = dx9Context->programs().copy->get();
        dx9Context->setRenderTargets(nullptr, target->surface(), nullptr, nullptr, nullptr, false);
        dx9Context->setViewport({0, 0, kWidth, kHeight}, 0.0f, 1.0f);
        dx9Context->setBlend(BlendState{});
        dx9Context->setDepthTest(false, Gpu::Cmp::Always);
        dx9Context->setDepthWrite(false);
        copy->apply();
        copy->setTexture(0, source, false, kFilterPoint, kAddressClamp);
        const float tint[4] = {scale, scale, scale, 1.0f};
        copy->setConstants(1, tint, 1);
        const float a[2] = {0.5f / kWidth, 0.5f / kHeight}, b[2] = {1 + a[0], 1 + a[1]};
        drawFullScreenQuad(0.5f, a, b);
    }

    // Selects the frame's targets, sorts the queue and fills the targets the chain only reads.
    bool fillTargets() {
        ShaderProgram* copy = dx9Context->programs().copy ? dx9Context->programs().copy->get() : nullptr;
        if (copy == nullptr || !copy->isReady()) return false;
        fillQueue();
        framePipeline->setTargetTexture(destination, -1);
        framePipeline->sortQueue(queue);
        FrameTargets* t = framePipeline->targets();
        copyInto(depthSource, t->floatDepth, 1.0f);
        dx9Context->setRenderTargets(nullptr, t->normal->surface(), nullptr, nullptr, nullptr, false);
        dx9Context->clear(true, false, false, 0xFF8080FFu, 1.0f, 0);
        for (DepthStencilSurface* depth : {t->depth, t->downsampledDepth}) {
            if (depth == nullptr) continue;
            dx9Context->setRenderTargets(depth->surface(), nullptr, nullptr, nullptr, nullptr, false);
            dx9Context->clear(false, true, true, 0, 1.0f, 0);
        }
        dx9Context->unbindAll();
        framePipeline->endFrame();
        return true;
    }

    // Selects the targets and sorts the queue (the frame's end lets go of both), then puts the
    // starting picture, brightened into HDR, back into the HDR buffer and waits for it.
    void startFrame() {
        framePipeline->setTargetTexture(destination, -1);
        framePipeline->sortQueue(queue);
        FrameTargets* t = framePipeline->targets();
        copyInto(sceneSource, t->hdrColor, 4.0f);
        dx9Context->unbindAll();
        benchmark::DoNotOptimize(TolmBench::readFirstPixel(t->hdrColor->surface(), hdrReadBack));
    }

    void fillQueue() {
        queue->reset();
        const Tolm::Matrix34 view;
        const Tolm::Matrix44 projection = Tolm::Matrix44::perspective(1.0f, float(kWidth) / kHeight, 1.0f, 500.0f);
        queue->setCamera(&view, &projection, nullptr);
        Tolm::Frustum views[8];
        int32_t count = 0;
        (void)queue->addShadowLight(&sun, views, &count);
        queue->addMesh(&lampWorld, lampMesh, 0, lamp, nullptr, 1, 1, 1, 1, nullptr, 0);
        queue->addEffect(correction);
        queue->addEffect(glow);
        queue->addEffect(fog);
    }
};

ChainSetup& setup() {
    static ChainSetup instance;
    return instance;
}

// What a frame cost, summed over the timed frames.
struct FrameCounts {
    uint64_t draws = 0;
    uint64_t stateCalls = 0;
    uint64_t shaderChanges = 0;
};

// Runs one frame and adds what the device and the context counted during it.
template <typename Frame>
void countFrame(FrameCounts& total, Frame&& frame) {
    resetDrawStats();
    const Gpu::DeviceCounters before = dx9Context->device()->counters();
    frame();
    const Gpu::DeviceCounters after = dx9Context->device()->counters();
    total.draws += after.drawCalls - before.drawCalls;
    total.stateCalls += after.glStateCalls - before.glStateCalls;
    total.shaderChanges += drawStats.vertexShaderChanges + drawStats.pixelShaderChanges;
}

void reportCounts(benchmark::State& state, const FrameCounts& total) {
    const double frames = static_cast<double>(state.iterations());
    state.counters["draws"] = static_cast<double>(total.draws) / frames;
    state.counters["gl_state_calls"] = static_cast<double>(total.stateCalls) / frames;
    state.counters["shader_changes"] = static_cast<double>(total.shaderChanges) / frames;
}

void BM_PostChain(benchmark::State& state) {
    ChainSetup& s = setup();
    if (!s.ready) {
        state.SkipWithError("no GL device or shader database");
        return;
    }
    const ViewRect whole{0, 0, kWidth, kHeight};
    FrameCounts total;
    for (auto _ : state) {
        state.PauseTiming();
        s.startFrame();
        state.ResumeTiming();
        countFrame(total, [&] {
            framePipeline->runEffectHooks(whole);
            framePipeline->endFrame();
            benchmark::DoNotOptimize(TolmBench::readFirstPixel(s.destination, s.readBack));
        });
    }
    reportCounts(state, total);
}
BENCHMARK(BM_PostChain)->Unit(benchmark::kMillisecond);

void BM_PostChainReference(benchmark::State& state) {
    ChainSetup& s = setup();
    if (!s.ready) {
        state.SkipWithError("no GL device or shader database");
        return;
    }
    std::vector<RenderTarget*> chain;
    for (int i = 0; i < 6; ++i) chain.push_back(new RenderTarget(kWidth, kHeight, Gpu::Format::A16B16G16R16F, "copy", 0));
    RenderTarget output(s.destination, -1, "frame", 0);
    ShaderProgram* copy = dx9Context->programs().copy->get();
    const float white[4] = {1, 1, 1, 1};
    const float a[2] = {0.5f / kWidth, 0.5f / kHeight}, b[2] = {1 + a[0], 1 + a[1]};
    FrameCounts total;
    for (auto _ : state) {
        countFrame(total, [&] {
            dx9Context->resetStateCache();
            dx9Context->setBlend(BlendState{});
            dx9Context->setDepthTest(false, Gpu::Cmp::Always);
            dx9Context->setDepthWrite(false);
            for (int i = 1; i <= 5; ++i) {
                RenderTarget* target = i == 5 ? &output : chain[static_cast<std::size_t>(i)];
                dx9Context->setRenderTargets(nullptr, target->surface(), nullptr, nullptr, nullptr, false);
                dx9Context->setViewport({0, 0, kWidth, kHeight}, 0.0f, 1.0f);
                copy->apply();
                copy->setTexture(0, chain[static_cast<std::size_t>(i - 1)]->texture(), false, kFilterPoint, kAddressClamp);
                copy->setConstants(1, white, 1);
                drawFullScreenQuad(0.5f, a, b);
            }
            dx9Context->unbindAll();
            benchmark::DoNotOptimize(TolmBench::readFirstPixel(s.destination, s.readBack));
        });
    }
    reportCounts(state, total);
    for (RenderTarget* target : chain) delete target;
}
BENCHMARK(BM_PostChainReference)->Unit(benchmark::kMillisecond);

}  // namespace
