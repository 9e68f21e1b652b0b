// One ambient-occlusion frame at 1280 x 720 (default quality, 8 samples, with history): the
// occlusion pass over packed half-size depths of boxes on a plane and the blur into the
// ambient buffer. Reference BM_SsaoReference: two full-size RGBA8 copies through the device
// and the copy program, the second reading the first. Both end with a one-pixel read-back,
// so each iteration waits for its own drawing.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "render/BenchContext.h"
#include "render/DX9Context.h"
#include "render/RenderTarget.h"
#include "render/effects/FXSSAO.h"
#include "render/pipeline/FrameTargets.h"
#include "render/pipeline/ScreenQuads.h"
#include "render/programs/ScreenPrograms.h"
#include "render/queue/RenderQueue.h"

namespace {

using namespace Tolm_render;
namespace Gpu = Tolm::Gpu;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

bool deviceFromRunFolder() {
    // The shader database lies in the run folder beside bin.
    std::error_code error;
    const auto run = std::filesystem::read_symlink("/proc/self/exe", error).parent_path().parent_path() / "run";
    if (error || chdir(run.c_str()) != 0) return false;
    return TolmBench::ensureDeviceContext();
}

// A system-memory surface that each iteration reads one pixel into, so that it waits for its
// own drawing.
struct PixelReader {
    Gpu::Surface* readBack = nullptr;
    explicit PixelReader(int w, int h) {
        readBack = dx9Context->device()->createOffscreenPlainSurface(w, h, Gpu::Format::A8R8G8B8, Gpu::Pool::SystemMem);
    }
    ~PixelReader() {
        if (readBack != nullptr) readBack->release();
    }
    uint32_t read(Gpu::Surface* surface) const { return TolmBench::readFirstPixel(surface, readBack); }
};

// A G-buffer seen straight down from 20 units: a floor with a grid of 2-unit-high boxes.
struct BoxGBuffer {
    Gpu::Texture* depth = nullptr;
    Gpu::Texture* normal = nullptr;
    BoxGBuffer() {
        depth = dx9Context->device()->createTexture(kWidth, kHeight, 1, 0, Gpu::Format::R32F, Gpu::Pool::Managed);
        normal = dx9Context->device()->createTexture(kWidth, kHeight, 1, 0, Gpu::Format::A8R8G8B8, Gpu::Pool::Managed);
        Gpu::LockedRect d{}, n{};
        if (depth->lockRect(0, d, nullptr, 0) != Gpu::Result::Ok || normal->lockRect(0, n, nullptr, 0) != Gpu::Result::Ok)
            return;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                // World units on the floor: 1 unit = 32 pixels at the floor's depth.
                const float wx = static_cast<float>(x) / 32.0f, wy = static_cast<float>(y) / 32.0f;
                const bool box = std::fmod(wx, 6.0f) < 3.0f && std::fmod(wy, 6.0f) < 3.0f;
                reinterpret_cast<float*>(static_cast<uint8_t*>(d.bits) + y * d.pitch)[x] = box ? 18.0f : 20.0f;
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(n.bits) + y * n.pitch)[x] = 0xFF8080FFu;
            }
        }
        depth->unlockRect(0);
        normal->unlockRect(0);
    }
    ~BoxGBuffer() {
        if (depth != nullptr) depth->release();
        if (normal != nullptr) normal->release();
    }
};

void BM_Ssao(benchmark::State& state) {
    if (!deviceFromRunFolder()) {
        state.SkipWithError("no device");
        return;
    }
    FrameTargets targets;
    targets.width = kWidth;
    targets.height = kHeight;
    targets.ambient = new RenderTarget(kWidth / 2, kHeight / 2, Gpu::Format::A8R8G8B8, "Ambient", 0);
    RenderQueue queue(16, false);
    const Tolm::Matrix34 view;
    const Tolm::Matrix44 projection = Tolm::Matrix44::perspective(1.0f, 16.0f / 9.0f, 1.0f, 200.0f);
    queue.setCamera(&view, &projection, nullptr);
    FXSSAO ssao;
    BoxGBuffer gbuffer;
    PixelReader reader(kWidth / 2, kHeight / 2);
    // The first pass makes the targets; then both depth targets are packed from the G-buffer.
    ssao.beginFrame(queue, targets);
    ssao.render(queue, targets);
    MaterialFrame frame;
    frame.nearZ = 1.0f;
    frame.farZ = 200.0f;
    for (RenderTarget* packed : {ssao.depth(), ssao.previousDepth()}) {
        dx9Context->setRenderTargets(nullptr, packed->surface(), nullptr, nullptr, nullptr, false);
        dx9Context->setViewport({0, 0, kWidth / 2, kHeight / 2}, 0.0f, 1.0f);
        dx9Context->setDepthTest(false, Gpu::Cmp::Always);
        if (!applyDownsampleProgram(frame, gbuffer.depth, gbuffer.normal, queue.settings().ambientOcclusion, kWidth,
                                    kHeight)) {
            state.SkipWithError("no depth packing program");
            return;
        }
        const float a[2] = {0, 0}, b[2] = {1, 1};
        drawFullScreenQuad(0.0f, a, b);
    }
    for (auto _ : state) {
        ssao.render(queue, targets);
        benchmark::DoNotOptimize(reader.read(targets.ambient->surface()));
    }
    dx9Context->unbindAll();
}
BENCHMARK(BM_Ssao)->Unit(benchmark::kMillisecond);

void BM_SsaoReference(benchmark::State& state) {
    if (!deviceFromRunFolder()) {
        state.SkipWithError("no device");
        return;
    }
    auto source = std::make_unique<RenderTarget>(kWidth, kHeight, Gpu::Format::A8R8G8B8, "source", 0);
    auto first = std::make_unique<RenderTarget>(kWidth, kHeight, Gpu::Format::A8R8G8B8, "first", 0);
    auto second = std::make_unique<RenderTarget>(kWidth, kHeight, Gpu::Format::A8R8G8B8, "second", 0);
    dx9Context->setRenderTargets(nullptr, source->surface(), nullptr, nullptr, nullptr, false);
    dx9Context->clear(true, false, false, 0xFF336699u, 1.0f, 0);
    ShaderProgramDesc* copy = dx9Context->programs().copy.get();
    PixelReader reader(kWidth, kHeight);
    const float white[4] = {1, 1, 1, 1};
    for (auto _ : state) {
        for (auto [from, to] : {std::pair{source.get(), first.get()}, std::pair{first.get(), second.get()}}) {
            dx9Context->setRenderTargets(nullptr, to->surface(), nullptr, nullptr, nullptr, false);
            dx9Context->setViewport({0, 0, kWidth, kHeight}, 0.0f, 1.0f);
            copy->applyTextureVector(from->texture(), kFilterPoint, white);
            const float a[2] = {0.5f / kWidth, 0.5f / kHeight}, b[2] = {1 + a[0], 1 + a[1]};
            drawFullScreenQuad(0.5f, a, b);
        }
        benchmark::DoNotOptimize(reader.read(second->surface()));
    }
    dx9Context->unbindAll();
}
BENCHMARK(BM_SsaoReference)->Unit(benchmark::kMillisecond);

}  // namespace
