// One frame of 2,000 solid mesh items at 256 x 144 through the frame pipeline (sortQueue,
// renderFrame, endFrame), against BM_DeviceFrameReference: the same items drawn straight
// through the device (G-buffer and HDR targets bound and cleared, each item's depth and colour
// draw with its program and constants, one HDR-to-LDR copy). Both read back a pixel at the end.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/gpu/Window.h"
#include "render/BenchContext.h"
#include "render/DX9Context.h"
#include "render/PlainPasses.h"
#include "render/RenderMesh.h"
#include "render/RenderTexture.h"
#include "render/materials/Material.h"
#include "render/pipeline/FramePipeline.h"
#include "render/programs/FrameValues.h"
#include "render/queue/RenderQueue.h"
#include "render/shaders/NamePool.h"

namespace {

using namespace Tolm_render;
namespace Gpu = Tolm::Gpu;
namespace fs = std::filesystem;

constexpr int kItems = 2000;
constexpr int kWidth = 256;
constexpr int kHeight = 144;

// Both benchmarks share this one set of objects, made on first use and kept for the run. Each
// failure returns early with ready still false.
struct PipelineSetup {
    SDL_Window* window = nullptr;
    RenderMesh* mesh = nullptr;
    Material* material = nullptr;
    RenderTexture* diffuse = nullptr;
    RenderTexture* destination = nullptr;
    RenderQueue* queue = nullptr;
    Gpu::Surface* readBack = nullptr;
    std::vector<Tolm::Matrix34> worlds;
    bool ready = false;

    PipelineSetup() {
        // The shader database and the engine folder lie in the run folder beside bin.
        std::error_code error;
        const fs::path run = fs::read_symlink("/proc/self/exe", error).parent_path().parent_path() / "run";
        if (error || chdir(run.c_str()) != 0) return;
        // Has to come before createWindow, and the 0 leaves a driver the caller has set as it is.
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
        window = Gpu::createWindow({"bench", kWidth, kHeight, false, false});
        if (!window) return;
        Tolm::RenderParams params;
        params.windows[0].window = window;
        params.windows[0].width = kWidth;
        params.windows[0].height = kHeight;
        // The global that the textures, the pipeline and the mesh helper work through, so it is
        // made before any of them.
        dx9Context = new DX9Context;
        if (!dx9Context->create(params)) return;
        RenderConfig config;
        chooseRenderConfig(dx9Context->probeFormats(), config);
        framePipeline = new FramePipeline(config);

        mesh = TolmBench::buildCubeMesh();
        if (mesh == nullptr) return;

        diffuse = dx9Context->createTexture(kTexture2D, 1, kTextureCpuWritable, 1, 1, "white");
        const uint32_t white = 0xFFFFFFFF;
        if (diffuse == nullptr || !diffuse->writePixels(&white)) return;
        MaterialDesc desc;
        desc.properties = {{"shader", "mat_Common.fx"}, {"name", "bench"}};
        MaterialParam texture;
        texture.name = internName("TexDiffuse");
        texture.type = MaterialParam::kTexture;
        texture.texture.texture = diffuse;
        desc.params = {texture};
        material = new Material;
        if (!material->readDesc(desc)) return;
        material->requestPrograms();
        material->resolvePrograms();

        destination = dx9Context->createTexture(kTexture2D, 1, kTextureRenderTarget, kWidth, kHeight, "frame");
        // Has the destination's size, as the read-back needs, and lies in system memory where the
        // CPU can read it.
        readBack = dx9Context->device()->createOffscreenPlainSurface(kWidth, kHeight, Gpu::Format::A8R8G8B8,
                                                                     Gpu::Pool::SystemMem);
        queue = new RenderQueue(16, false);
        const Tolm::Matrix34 view;
        const Tolm::Matrix44 projection = Tolm::Matrix44::perspective(1.5707964f, float(kWidth) / kHeight, 1.0f, 200.0f);
        queue->setCamera(&view, &projection, nullptr);
        queue->setClearColor(0.1f, 0.2f, 0.3f, 1.0f);
        // Sized in full before the loop: the queue is given the address of each element, and later
        // growth would move them.
        worlds.resize(kItems);
        for (int i = 0; i < kItems; ++i) {
            // Five layers of 50 x 8 cubes, 4 units apart in depth. Item 1234 gets x = 34 x 2.5 -
            // 62 = 23, y = 0 x 2.5 - 9 = -9 (row 24 % 8 = 0) and z = -30 - 3 x 4 = -42. Cubes of
            // edge 2 at a step of 2.5 leave gaps of half a unit.
            worlds[i].setTranslation({static_cast<float>(i % 50) * 2.5f - 62.0f, static_cast<float>(i / 50 % 8) * 2.5f - 9.0f,
                                      -30.0f - static_cast<float>(i / 400) * 4.0f});
            queue->addMesh(&worlds[i], mesh, 0, material, nullptr, 1, 1, 1, 1, nullptr, 0);
        }
        // The two results not tested where they were made are tested here.
        ready = destination != nullptr && readBack != nullptr;
    }

    uint32_t readPixel() { return TolmBench::readFirstPixel(destination, readBack); }
};

PipelineSetup& setup() {
    static PipelineSetup instance;
    return instance;
}

void BM_PipelineFrame(benchmark::State& state) {
    PipelineSetup& s = setup();
    if (!s.ready) {
        state.SkipWithError("no GL device or shader database");
        return;
    }
    const ViewRect whole{0, 0, kWidth, kHeight};
    for (auto _ : state) {
        // Both this and the sort are repeated for each frame, because endFrame lets go of the
        // targets and the queue.
        framePipeline->setTargetTexture(s.destination, -1);
        framePipeline->sortQueue(s.queue);
        framePipeline->renderFrame(whole, whole);
        framePipeline->endFrame();
        // Within the timed part on purpose: the read cannot finish before the frame's drawing has,
        // so the time includes the device's work.
        benchmark::DoNotOptimize(s.readPixel());
    }
    // Reported as items per second, comparable with the reference because both count 2,000 for
    // each frame.
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_PipelineFrame)->Unit(benchmark::kMillisecond);

void BM_DeviceFrameReference(benchmark::State& state) {
    PipelineSetup& s = setup();
    if (!s.ready) {
        state.SkipWithError("no GL device or shader database");
        return;
    }
    // The pipeline's target set for the destination, made once.
    framePipeline->setTargetTexture(s.destination, -1);
    // The pointer is used for the whole loop, after the endFrame below has closed the frame that
    // selected it.
    FrameTargets* t = framePipeline->targets();
    framePipeline->endFrame();
    ShaderProgram* toLdr = hdrToLdrProgram().get();
    // Takes its camera from the queue at this point, before the clock starts.
    TolmBench::PlainPasses plain(*s.queue, kWidth, kHeight);
    for (auto _ : state) {
        // With no pipeline frame open, the final colour target has to be pointed at the
        // destination by hand; the end of the iteration detaches it again.
        t->finalColor->retarget(s.destination, -1, 0);
        plain.draw(*t);
        dx9Context->setRenderTargets(t->depth->surface(), t->finalColor->surface(), nullptr, nullptr, nullptr, false);
        dx9Context->setDepthTest(false, Gpu::Cmp::Always);
        // Without a ready program the copy is left out and the frame still ends with its
        // read-back, so the time then covers the two mesh passes alone.
        if (toLdr != nullptr && toLdr->isReady()) {
            toLdr->apply();
            toLdr->setTexture(0, t->hdrColor->texture(), false, kFilterLinear, kAddressClamp);
            toLdr->setTexture(1, t->hdrConfigTarget->texture(), false, kFilterPoint, kAddressClamp);
            // Shifts the texture coordinates by half a texel: 0.5 / 256 = 0.00195 across and 0.5 /
            // 144 = 0.00347 down. Both corners move alike, so the picture is not scaled.
            const float a[2] = {0.5f / kWidth, 0.5f / kHeight}, b[2] = {1 + a[0], 1 + a[1]};
            drawFullScreenQuad(0.5f, a, b);
        }
        benchmark::DoNotOptimize(s.readPixel());
        t->finalColor->retarget(nullptr, -1, 0);
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_DeviceFrameReference)->Unit(benchmark::kMillisecond);

}  // namespace
