#pragma once
// The device's private state: the work queue of other threads, the states the caller set and
// the GL state last sent. Only the device's own source files include this.
#include <SDL.h>

#include <atomic>
#include <cassert>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/gpu/Device.h"
#include "platform/gpu/GlState.h"
#include "platform/gpu/RingStores.h"

namespace Tolm::Gpu {

constexpr uint32_t kTextureUnitCount = kPixelSamplerCount + kVertexSamplerCount;
// The unit used for uploads, so that they never disturb a sampler's binding.
constexpr uint32_t kUploadUnit = kTextureUnitCount;

// Groups of states marked dirty by the setters and applied together at the next draw.
struct Dirty {
    enum : uint32_t {
        Framebuffer = 1u << 0,
        ViewportScissor = 1u << 1,
        Depth = 1u << 2,
        Stencil = 1u << 3,
        Blend = 1u << 4,
        ColorMask = 1u << 5,
        Raster = 1u << 6,  // cull, fill, depth bias
        Srgb = 1u << 7,
        Program = 1u << 8,
        VertexInput = 1u << 9,
        Indices = 1u << 10,
        AlphaTest = 1u << 11,
        All = (1u << 12) - 1,
    };
};

struct LinkedProgram {
    uint32_t program = 0;
    bool failed = false;
    int vcLocation = -1, vcCount = 0;
    int pcLocation = -1, pcCount = 0;
    int pixelShiftLocation = -1;
    int alphaTestLocation = -1;
    // Values last uploaded to this program's prelude uniforms.
    float pixelShift[2] = {-1.0f, -1.0f};
    int alphaTest[2] = {-1, -1};
};

struct SamplerKey {
    uint32_t values[kSamplerStateCount];
    // Depth textures are sampled with a less-or-equal comparison (shadow maps).
    bool depthCompare = false;
    bool operator<(const SamplerKey& other) const {
        if (depthCompare != other.depthCompare) return depthCompare < other.depthCompare;
        return std::lexicographical_compare(std::begin(values), std::end(values), std::begin(other.values), std::end(other.values));
    }
};

struct StreamBinding {
    VertexBuffer* buffer = nullptr;
    uint32_t offset = 0;
    uint32_t stride = 0;
};

// The storage that draws from user memory copy their data into: written as a ring that moves
// to its other store when a draw's data no longer fits before its end (RingStores).
struct StreamRing {
    RingStores stores;
    uint32_t capacity = 0, cursor = 0;
    [[nodiscard]] uint32_t name() const { return stores.name(); }
    // Copies bytes in past what earlier draws may still read; answers their offset.
    uint32_t put(struct DeviceImpl& device, const void* data, uint32_t bytes);
};

struct DeviceImpl {
    Device* self = nullptr;
    DeviceCounters counters;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::atomic<std::thread::id> owner;

    // Work queued by other threads, run in order on the device thread.
    std::mutex queueMutex;
    std::vector<std::function<void()>> queue;
    std::atomic<bool> queuePending{false};

    float maxAnisotropy = 1.0f;
    bool mirrorClampToEdge = false;

    std::vector<SwapChain*> swapChains;
    Surface* autoDepth = nullptr;
    PresentParameters params;

    // Written on the device thread; testCooperativeLevel reads it from any thread.
    std::atomic<bool> lost{false};
    bool failNextReset = false;
    std::atomic<int> liveDefaultPool{0};

    // What the caller set (references held on every bound object).
    Surface* targets[kRenderTargetCount] = {};
    Surface* depth = nullptr;
    BaseTexture* textures[kTextureUnitCount] = {};
    VertexShader* vertexShader = nullptr;
    PixelShader* pixelShader = nullptr;
    VertexDeclaration* declaration = nullptr;
    StreamBinding streams[kStreamCount];
    IndexBuffer* indices = nullptr;
    uint32_t renderStates[kRenderStateCount] = {};
    uint32_t samplerStates[kTextureUnitCount][kSamplerStateCount] = {};
    Viewport viewport = {};
    Rect scissor = {};
    float vertexConstants[kVertexConstantCount * 4] = {};
    float pixelConstants[kPixelConstantCount * 4] = {};
    uint32_t vertexDirtyLow = kVertexConstantCount, vertexDirtyHigh = 0;
    uint32_t pixelDirtyLow = kPixelConstantCount, pixelDirtyHigh = 0;
    bool inScene = false;

    uint32_t dirty = Dirty::All;
    uint32_t dirtyUnits = (1u << kTextureUnitCount) - 1;
    bool forceAll = false;
    std::vector<bool> unknownStateLogged = std::vector<bool>(kRenderStateCount, false);

    // GL objects and the GL state last sent.
    GlState gl{&counters.glStateCalls};
    uint32_t vao = 0, drawFbo = 0, readFbo = 0;
    StreamRing userVertices, userIndices;
    std::unordered_map<uint64_t, LinkedProgram> programs;
    LinkedProgram* currentProgram = nullptr;
    std::map<SamplerKey, uint32_t> samplers;
    uint32_t enabledAttributes = 0;
    bool attributesKnown = false;

    bool onDeviceThread() const { return owner.load(std::memory_order_relaxed) == std::this_thread::get_id(); }
    // Debug builds stop at any GL work attempted without the context.
    void assertDeviceThread() const { assert(onDeviceThread() && "gpu: GL called on a thread that does not own the context"); }
    // Answers false off the device thread, logging once per call name.
    bool requireDeviceThread(const char* call);
    std::mutex offThreadMutex;
    std::vector<const char*> offThreadCalls;
    // Full screen or windowed, as the parameters ask.
    void applyWindowMode(const PresentParameters& params);
    // Runs fn now on the device thread (after the queue), else queues it.
    void runOnDevice(std::function<void()> fn);
    void runQueue();
    bool runningQueue = false;

    // Destroys a resource whose count reached zero (on the device thread, queued from others).
    void destroy(Resource* resource);
    // Every object of the device not yet deleted, so that the device's end can reach them.
    std::mutex liveMutex;
    std::unordered_set<Resource*> live;
    void track(Resource* resource);
    void untrack(Resource* resource);
    // At the device's end: frees the GL objects of every survivor and cuts it loose.
    void orphanSurvivors();
    // Makes a texture (type Surface: the private one-level texture of a standalone surface).
    template <class T>
    T* makeTexture(ResourceType type, uint32_t w, uint32_t h, uint32_t d, uint32_t levels, uint32_t usage, Format format,
                   Pool pool, bool callerObject);
    Surface* makeStandaloneSurface(uint32_t w, uint32_t h, uint32_t usage, Format format, Pool pool);
    // Registers a new object made for the caller.
    void adopt(Resource* resource, bool defaultPool);

    // Drawing helpers (DeviceDraw.cpp).
    bool prepareDraw(GLuint userVertexBuffer, uint32_t userStride, uint32_t userOffset = 0);
    // The states a clear reads (targets, viewport and scissor, sRGB), applied; false off the
    // device thread.
    bool prepareClear(const char* call);
    void clearColorTargets(const float rgba[4]);
    // Whether a draw with the current states may write the bound surface's stencil.
    bool stencilWritable() const;
    // Whether the viewport, cut by the scissor when it is on, covers the whole of a surface.
    bool clearCoversWhole(const Surface& surface) const;
    void applyFramebuffer();
    void applyViewportScissor();
    void applyDepth();
    void applyStencil();
    void applyBlend();
    void applyColorMask();
    void applyRaster();
    bool applyProgram();
    void applyConstants(bool programChanged);
    void applyPreludeUniforms();
    void applyTextures();
    void applyVertexInput(GLuint userVertexBuffer, uint32_t userStride, uint32_t userOffset);
    GLuint samplerObject(const uint32_t* states, bool depthCompare);
    LinkedProgram* linkProgram(Shader* vs, Shader* ps);
    void forgetTexture(GLuint name);
    void forgetShader(GLuint name);
    void resetStates();
    void unbindAll();
    float depthUnitsScale() const;

    struct Attachment {
        GLuint name = 0xFFFFFFFFu;
        GLenum target = 0;
        GLint level = 0;
    };
    Attachment attached[kRenderTargetCount + 1];
    GLenum drawBuffers[kRenderTargetCount] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    GLuint blitFbo = 0;
};

}  // namespace Tolm::Gpu
