// A frame's dynamic uploads: the render queue's quad buffer (100,000 quads of 32-byte
// vertices, 12.8 MB) locked with Discard, 600 quads written and the written part unlocked, and
// the 2D overlay's 40 user-memory strips of 64 vertices, each drawn; against
// BM_SubDataReference: glBufferSubData of the same bytes into two buffers made once and never
// reallocated, with the same draws. The uploads should cost at most 1.3 times the reference;
// BM_DynamicUploads runs a reference frame between each two of its own and prints the ratio of
// the two as its counter "ratio". Runs headless (SDL's offscreen driver) when there is no
// display.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/gpu/Device.h"
#include "platform/gpu/Window.h"

namespace {

using namespace Tolm::Gpu;

constexpr uint32_t kVertexSize = 32;
constexpr uint32_t kQuadCapacity = 100000;
constexpr uint32_t kQuadsWritten = 600;
constexpr uint32_t kStrips = 40;
constexpr uint32_t kStripVertices = 64;

double secondsNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct UploadSetup {
    SDL_Window* window = nullptr;
    Device* device = nullptr;
    VertexBuffer* quads = nullptr;
    std::vector<uint8_t> quadBytes = std::vector<uint8_t>(kQuadsWritten * 4 * kVertexSize);
    std::vector<uint8_t> stripBytes = std::vector<uint8_t>(kStripVertices * kVertexSize);

    UploadSetup() {
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
        window = createWindow({"bench", 64, 64, false, false});
        if (!window) return;
        PresentParameters params;
        params.window = window;
        params.backBufferWidth = 64;
        params.backBufferHeight = 64;
        device = Device::create(params);
        if (!device) return;
        // Every vertex at the origin: the draws fetch the data and rasterise nothing, so the
        // uploads are what is measured.
        VertexShader* vs = device->createVertexShader("void main() { gl_Position = vec4(inPosition.xyz, 1.0); }\n");
        PixelShader* ps = device->createPixelShader("void main() { outColor0 = vec4(1.0); }\n");
        const VertexElement elements[] = {{0, 0, DeclType::Float3, 0, DeclUsage::Position, 0}, kDeclEnd};
        VertexDeclaration* declaration = device->createVertexDeclaration(elements);
        device->setVertexShader(vs);
        device->setPixelShader(ps);
        device->setVertexDeclaration(declaration);
        device->setRenderState(RenderState::CullMode, Cull::None);
        vs->release();
        ps->release();
        declaration->release();
        quads = device->createVertexBuffer(kQuadCapacity * 4 * kVertexSize, Usage::Dynamic | Usage::WriteOnly,
                                           Pool::Default);
    }
};

UploadSetup& setup() {
    static UploadSetup instance;
    return instance;
}

// Two buffers made once and never reallocated, written with glBufferSubData as the reference.
struct ReferenceBuffers {
    GLuint names[2] = {};
    explicit ReferenceBuffers(UploadSetup& s) {
        glGenBuffers(2, names);
        glBindBuffer(GL_ARRAY_BUFFER, names[0]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(kQuadCapacity) * 4 * kVertexSize, nullptr, GL_DYNAMIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, names[1]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(kStrips) * s.stripBytes.size(), nullptr, GL_DYNAMIC_DRAW);
        // The device bound its program and vertex layout at its last draw.
        s.device->drawPrimitiveUP(PrimitiveType::TriangleStrip, kStripVertices - 2, s.stripBytes.data(), kVertexSize);
        glFinish();
    }
    ~ReferenceBuffers() { glDeleteBuffers(2, names); }
};

// The reference frame; afterwards the device's record of what is bound no longer holds, and
// is dropped.
void referenceFrame(UploadSetup& s, const ReferenceBuffers& b) {
    glBindBuffer(GL_ARRAY_BUFFER, b.names[0]);
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(s.quadBytes.size()), s.quadBytes.data());
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kVertexSize, nullptr);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindBuffer(GL_ARRAY_BUFFER, b.names[1]);
    for (uint32_t i = 0; i < kStrips; ++i) {
        const GLintptr at = GLintptr(i) * GLintptr(s.stripBytes.size());
        glBufferSubData(GL_ARRAY_BUFFER, at, GLsizeiptr(s.stripBytes.size()), s.stripBytes.data());
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kVertexSize, reinterpret_cast<const void*>(at));
        glDrawArrays(GL_TRIANGLE_STRIP, 0, kStripVertices);
    }
    glFinish();
    s.device->setStreamSource(0, nullptr, 0, 0);
}

// The device's frame; false when the lock failed.
bool dynamicFrame(UploadSetup& s) {
    void* out = s.quads->lock(0, 0, Lock::Discard);
    if (out == nullptr) return false;
    std::memcpy(out, s.quadBytes.data(), s.quadBytes.size());
    s.quads->unlock(uint32_t(s.quadBytes.size()));
    s.device->setStreamSource(0, s.quads, 0, kVertexSize);
    s.device->drawPrimitive(PrimitiveType::TriangleStrip, 0, 2);
    for (uint32_t i = 0; i < kStrips; ++i)
        s.device->drawPrimitiveUP(PrimitiveType::TriangleStrip, kStripVertices - 2, s.stripBytes.data(), kVertexSize);
    glFinish();
    return true;
}

int64_t frameBytes(const UploadSetup& s) { return int64_t(s.quadBytes.size() + kStrips * s.stripBytes.size()); }

void BM_SubDataReference(benchmark::State& state) {
    UploadSetup& s = setup();
    if (!s.device || !s.quads) {
        state.SkipWithError("no GL device");
        return;
    }
    const ReferenceBuffers buffers(s);
    for (auto _ : state) referenceFrame(s, buffers);
    state.SetBytesProcessed(int64_t(state.iterations()) * frameBytes(s));
}
BENCHMARK(BM_SubDataReference)->Unit(benchmark::kMillisecond);

// Times the device's frames; a reference frame runs between each two, timed apart, so that the
// ratio compares frames run side by side on the same machine state.
void BM_DynamicUploads(benchmark::State& state) {
    UploadSetup& s = setup();
    if (!s.device || !s.quads) {
        state.SkipWithError("no GL device");
        return;
    }
    const ReferenceBuffers buffers(s);
    const uint64_t orphansBefore = s.device->counters().bufferOrphans;
    double dynamicSeconds = 0.0, referenceSeconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        const double referenceStart = secondsNow();
        referenceFrame(s, buffers);
        referenceSeconds += secondsNow() - referenceStart;
        state.ResumeTiming();
        const double start = secondsNow();
        if (!dynamicFrame(s)) {
            state.SkipWithError("lock failed");
            return;
        }
        dynamicSeconds += secondsNow() - start;
    }
    if (referenceSeconds > 0.0) state.counters["ratio"] = dynamicSeconds / referenceSeconds;
    state.counters["orphansPerFrame"] =
        double(s.device->counters().bufferOrphans - orphansBefore) / static_cast<double>(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * frameBytes(s));
}
BENCHMARK(BM_DynamicUploads)->Unit(benchmark::kMillisecond);

}  // namespace
