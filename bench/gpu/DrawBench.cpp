// The cost of the device's state handling: the same 10,000 unchanged-state draws through the
// device and straight to GL. Runs headless (SDL's offscreen driver) when there is no display.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>

#include "platform/gpu/Device.h"
#include "platform/gpu/Window.h"

namespace {

using namespace Tolm::Gpu;

constexpr int kDraws = 10000;

struct Vertex {
    float x, y, z;
};

// One device for the whole run, with a one-pixel triangle bound and ready to draw.
struct DrawSetup {
    SDL_Window* window = nullptr;
    Device* device = nullptr;
    VertexBuffer* buffer = nullptr;

    DrawSetup() {
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
        window = createWindow({"bench", 64, 64, false, false});
        if (!window) return;
        PresentParameters params;
        params.window = window;
        params.backBufferWidth = 64;
        params.backBufferHeight = 64;
        device = Device::create(params);
        if (!device) return;
        VertexShader* vs = device->createVertexShader(
            "void main() { gl_Position = vec4(inPosition.xyz * vc[0].xyz, 1.0); }\n");
        PixelShader* ps = device->createPixelShader("void main() { outColor0 = pc[0]; }\n");
        const VertexElement elements[] = {{0, 0, DeclType::Float3, 0, DeclUsage::Position, 0}, kDeclEnd};
        VertexDeclaration* decl = device->createVertexDeclaration(elements);
        buffer = device->createVertexBuffer(3 * sizeof(Vertex), 0, Pool::Managed);
        auto* v = static_cast<Vertex*>(buffer->lock(0, 0, 0));
        v[0] = {0.0f, 0.0f, 0.5f};
        v[1] = {0.03f, 0.0f, 0.5f};
        v[2] = {0.0f, -0.03f, 0.5f};
        buffer->unlock();
        const float one[4] = {1, 1, 1, 1};
        device->setVertexShader(vs);
        device->setPixelShader(ps);
        device->setVertexDeclaration(decl);
        device->setStreamSource(0, buffer, 0, sizeof(Vertex));
        device->setVertexShaderConstantF(0, one, 1);
        device->setPixelShaderConstantF(0, one, 1);
        device->setRenderState(RenderState::CullMode, Cull::None);
        // The device holds its own references to what is bound.
        vs->release();
        ps->release();
        decl->release();
        device->drawPrimitive(PrimitiveType::TriangleList, 0, 1);
        glFinish();
    }
};

DrawSetup& setup() {
    static DrawSetup instance;
    return instance;
}

void BM_DrawSameState(benchmark::State& state) {
    Device* device = setup().device;
    if (!device) {
        state.SkipWithError("no GL device");
        return;
    }
    uint64_t before = device->counters().glStateCalls;
    for (auto _ : state) {
        for (int i = 0; i < kDraws; ++i) device->drawPrimitive(PrimitiveType::TriangleList, 0, 1);
        glFinish();
    }
    state.counters["glStateCalls"] = double(device->counters().glStateCalls - before);
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_DrawSameState)->Unit(benchmark::kMillisecond);

void BM_RawGlDraws(benchmark::State& state) {
    Device* device = setup().device;
    if (!device) {
        state.SkipWithError("no GL device");
        return;
    }
    // The device has bound program, buffers and states; these are the same draws without it.
    device->drawPrimitive(PrimitiveType::TriangleList, 0, 1);
    for (auto _ : state) {
        for (int i = 0; i < kDraws; ++i) glDrawArrays(GL_TRIANGLES, 0, 3);
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_RawGlDraws)->Unit(benchmark::kMillisecond);

}  // namespace
