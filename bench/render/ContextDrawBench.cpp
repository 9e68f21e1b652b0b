// The renderer's own draw path: 10,000 draws of a mesh part with unchanged state through the
// device context's state cache. Compare with BM_RawGlDraws (the same draws straight to GL).
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <vector>

#include "platform/gpu/Window.h"
#include "render/DX9Context.h"
#include "render/RenderMesh.h"

namespace {

using namespace Tolm_render;
namespace Gpu = Tolm::Gpu;

constexpr int kDraws = 10000;

// One context for the whole run, with a one-triangle mesh and its program bound.
struct ContextSetup {
    SDL_Window* window = nullptr;
    // Stays null when the window or the device could not be made, which is how the benchmark
    // learns to skip itself.
    RenderMesh* mesh = nullptr;

    ContextSetup() {
        // The last argument 0 keeps a video driver the caller has already chosen. This has to come
        // before the window is made, since SDL picks its driver when video starts.
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
        window = Gpu::createWindow({"bench", 64, 64, false, false});
        if (!window) return;
        Tolm::RenderParams params;
        params.windows[0].window = window;
        params.windows[0].width = params.windows[0].height = 64;
        dx9Context = new DX9Context;
        if (!dx9Context->create(params)) return;
        Gpu::Device* device = dx9Context->device();
        // The vertex shader passes these straight to gl_Position, so they are clip coordinates:
        // 0.03 is 0.03 x 32 = 0.96 pixels on the 64-pixel window. A triangle this small leaves
        // next to no fill work in the measurement.
        static const Tolm::Vec3 positions[3] = {{0.0f, 0.0f, 0.5f}, {0.03f, 0.0f, 0.5f}, {0.0f, -0.03f, 0.5f}};
        static const int32_t indices[3] = {0, 1, 2};
        static const Loader::MeshPart part{indices, 3};
        Loader::MeshData data;
        data.positions = positions;
        data.vertexCount = 3;
        data.parts = &part;
        data.partCount = 1;
        mesh = new RenderMesh;
        if (!mesh->build(data)) return;
        Gpu::VertexShader* vs = device->createVertexShader("void main() { gl_Position = vec4(inPosition.xyz, 1.0); }\n");
        Gpu::PixelShader* ps = device->createPixelShader("void main() { outColor0 = pc[0]; }\n");
        const float one[4] = {1, 1, 1, 1};
        device->setPixelShaderConstantF(0, one, 1);
        dx9Context->setVertexShader(vs);
        dx9Context->setPixelShader(ps);
        dx9Context->setCullMode(kCullNone);
        (void)device->beginScene();
        // One draw and a full wait here keep first-use work out of the timed loop.
        mesh->drawPart(0);
        glFinish();
    }
};

ContextSetup& setup() {
    static ContextSetup instance;
    return instance;
}

void BM_ContextDrawSameState(benchmark::State& state) {
    RenderMesh* mesh = setup().mesh;
    if (!mesh || !dx9Context || !dx9Context->device()) {
        state.SkipWithError("no GL device");
        return;
    }
    const uint64_t before = dx9Context->device()->counters().glStateCalls;
    for (auto _ : state) {
        for (int i = 0; i < kDraws; ++i) mesh->drawPart(0);
        // Inside the loop, so an iteration also covers the time GL needs to finish its draws.
        glFinish();
    }
    // The difference spans the whole timed run, not one iteration: after 5 iterations it covers
    // 50,000 draws.
    state.counters["glStateCalls"] = static_cast<double>(dx9Context->device()->counters().glStateCalls - before);
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_ContextDrawSameState)->Unit(benchmark::kMillisecond);

}  // namespace
