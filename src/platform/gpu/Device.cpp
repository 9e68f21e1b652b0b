/*
 * Creates the GL context and the objects that live on it, and brings GL work from other threads to
 * the one thread that owns the context. Most create calls build the C++ object at once and pass
 * its GL half to runOnDevice, which runs it directly on the device thread and queues it elsewhere.
 * runQueue drains that queue in order, and releaseThread and acquireThread hand the context from
 * one thread to another. DeviceImpl holds the state they share: the queue, the set of live objects
 * and the default pool count.
 */
#include "platform/gpu/Device.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/core/Log.h"
#include "platform/gpu/DeviceImpl.h"
#include "platform/gpu/Formats.h"
#include "platform/gpu/ShaderPrelude.h"

namespace Tolm::Gpu {

// ---- queue and threads --------------------------------------------------------------------

bool DeviceImpl::requireDeviceThread(const char* call) {
    if (onDeviceThread()) return true;
    std::lock_guard<std::mutex> guard(offThreadMutex);
    // Each call name is logged the first time only, so a call repeated every frame does not fill
    // the log. The list has its own mutex because the callers here are by definition on other
    // threads.
    if (std::find(offThreadCalls.begin(), offThreadCalls.end(), call) == offThreadCalls.end()) {
        offThreadCalls.push_back(call);
        logError(engineLog, "gpu: %s called off the device thread\n", call);
    }
    return false;
}

void DeviceImpl::applyWindowMode(const PresentParameters& p) {
    bool fullScreen = (SDL_GetWindowFlags(p.window) & SDL_WINDOW_FULLSCREEN) != 0;
    // True when the window is already in the wanted mode. A failed switch below is only logged,
    // and the device carries on in the mode the window has.
    if (fullScreen == !p.windowed) return;
    if (SDL_SetWindowFullscreen(p.window, p.windowed ? 0 : SDL_WINDOW_FULLSCREEN) != 0) {
        logWarning(engineLog, "gpu: window mode not changed: %s\n", SDL_GetError());
    }
}

void DeviceImpl::runOnDevice(std::function<void()> fn) {
    if (onDeviceThread()) {
        // Inside a run of the queue, work that the queue's own work starts runs at once: the
        // outer loop keeps the order of everything queued by other threads.
        if (!runningQueue) runQueue();
        fn();
        return;
    }
    std::lock_guard<std::mutex> guard(queueMutex);
    queue.push_back(std::move(fn));
    // Set under the queue's mutex, together with the push. runQueue clears it under the same mutex
    // when it takes the batch, so work added just after that raises it again and is not missed.
    queuePending.store(true, std::memory_order_release);
}

void DeviceImpl::runQueue() {
    assertDeviceThread();
    // A nested call returns here, leaving the rest to the outer loop. The flag check lets an idle
    // call skip the mutex.
    if (runningQueue || !queuePending.load(std::memory_order_acquire)) return;
    runningQueue = true;
    for (;;) {
        std::vector<std::function<void()>> work;
        {
            std::lock_guard<std::mutex> guard(queueMutex);
            // Takes the whole batch so that it runs with the mutex free; other threads can keep
            // queueing meanwhile. The loop then looks again and ends only when a swap brings back
            // nothing.
            work.swap(queue);
            queuePending.store(false, std::memory_order_release);
        }
        if (work.empty()) break;
        for (auto& fn : work) fn();
    }
    runningQueue = false;
}

// Lowers the default pool count at once, on whichever thread this is, but leaves the GL deletion
// and the delete to the device thread. Work this thread queued earlier for the object, such as its
// createGl, therefore runs before the object goes.
void DeviceImpl::destroy(Resource* resource) {
    if (resource->countedDefault_) liveDefaultPool.fetch_sub(1, std::memory_order_relaxed);
    runOnDevice([this, resource] {
        assertDeviceThread();
        resource->destroyGl();
        delete resource;
    });
}

void DeviceImpl::track(Resource* resource) {
    std::lock_guard<std::mutex> guard(liveMutex);
    live.insert(resource);
}

void DeviceImpl::untrack(Resource* resource) {
    std::lock_guard<std::mutex> guard(liveMutex);
    live.erase(resource);
}

void DeviceImpl::orphanSurvivors() {
    std::vector<Resource*> survivors;
    {
        std::lock_guard<std::mutex> guard(liveMutex);
        survivors.assign(live.begin(), live.end());
        live.clear();
    }
    if (!survivors.empty()) logWarning(engineLog, "gpu: %zu objects outlive their device\n", survivors.size());
    // GL storage goes first and the device pointers after it, in two passes, because a destroyGl
    // may still go through device(), as Buffer's does. The objects themselves stay alive for their
    // holders; a later Buffer unlock sees the null device and uploads nothing.
    for (Resource* resource : survivors) resource->destroyGl();
    for (Resource* resource : survivors) resource->device_ = nullptr;
}

// Marks the object as counted, so that destroy() takes off only what was added here. Objects of
// other pools never touch the count.
void DeviceImpl::adopt(Resource* resource, bool defaultPool) {
    if (defaultPool) {
        resource->countedDefault_ = true;
        liveDefaultPool.fetch_add(1, std::memory_order_relaxed);
    }
}

// ---- creation -----------------------------------------------------------------------------

Device::Device(std::unique_ptr<DeviceImpl> impl) : impl_(std::move(impl)) { impl_->self = this; }

Device* Device::create(const PresentParameters& params) {
    if (!params.window || params.backBufferWidth == 0 || params.backBufferHeight == 0) {
        logError(engineLog, "gpu: device needs a window and a back buffer size\n");
        return nullptr;
    }
    // SDL reads these attributes when it creates the context, so they have to be set before
    // SDL_GL_CreateContext.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    // TOLM_GL_DEBUG=1 asks for a debug context whose driver messages go to the log.
    bool debug = std::getenv("TOLM_GL_DEBUG") != nullptr;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, debug ? SDL_GL_CONTEXT_DEBUG_FLAG : 0);
    SDL_GLContext context = SDL_GL_CreateContext(params.window);
    if (!context) {
        logError(engineLog, "gpu: no OpenGL 3.3 core context: %s\n", SDL_GetError());
        return nullptr;
    }
    SDL_GL_MakeCurrent(params.window, context);
    const char* missing = nullptr;
    // The version and extension queries need a current context, so they come after
    // SDL_GL_MakeCurrent. A missing feature undoes the context again before returning null, and
    // only the first one found is logged.
    if (epoxy_gl_version() < 33) missing = "OpenGL 3.3";
    else if (!epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc")) missing = "GL_EXT_texture_compression_s3tc";
    else if (!epoxy_has_gl_extension("GL_EXT_texture_sRGB_decode")) missing = "GL_EXT_texture_sRGB_decode";
    if (missing) {
        logError(engineLog, "gpu: the GL driver lacks %s\n", missing);
        SDL_GL_MakeCurrent(params.window, nullptr);
        SDL_GL_DeleteContext(context);
        return nullptr;
    }

    if (debug && epoxy_has_gl_extension("GL_KHR_debug")) {
        glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
        glDebugMessageCallback(
            [](GLenum, GLenum type, GLuint, GLenum, GLsizei, const GLchar* message, const void*) {
                if (type == GL_DEBUG_TYPE_ERROR) logError(engineLog, "gpu: GL: %s\n", message);
                else logInfo(engineLog, "gpu: GL: %s\n", message);
            },
            nullptr);
    }

    auto impl = std::make_unique<DeviceImpl>();
    impl->window = params.window;
    impl->context = context;
    // The creating thread becomes the device thread. This has to be set before the first GL object
    // is made, since otherwise runOnDevice would queue that work.
    impl->owner.store(std::this_thread::get_id());
    impl->params = params;
    if (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") || epoxy_gl_version() >= 46) {
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &impl->maxAnisotropy);
    }
    impl->mirrorClampToEdge = epoxy_gl_version() >= 44 || epoxy_has_gl_extension("GL_ARB_texture_mirror_clamp_to_edge");

    // A core profile context cannot draw without a vertex array object, so one is made and bound
    // here.
    glGenVertexArrays(1, &impl->vao);
    glBindVertexArray(impl->vao);
    glGenFramebuffers(1, &impl->drawFbo);
    glGenFramebuffers(1, &impl->readFbo);
    glGenFramebuffers(1, &impl->blitFbo);
    // Rows are tightly packed in both directions. With GL's default alignment of 4, a row of 3
    // one-byte pixels would be taken as 4 bytes and the following rows would shift.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Flat shading takes the first vertex of a primitive.
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    // With rows stored top first, a triangle clockwise on the target is counter-clockwise
    // in GL's window coordinates: GL's front faces are the clockwise ones.
    glFrontFace(GL_CCW);
    SDL_GL_SetSwapInterval(params.vsync ? 1 : 0);
    impl->applyWindowMode(params);

    // The constructor sets impl->self, which makeTexture passes on as the owner of new objects, so
    // the swap chain can only be built after it.
    Device* device = new Device(std::move(impl));
    DeviceImpl& d = *device->impl_;
    SwapChain* chain = new SwapChain(device, params);
    d.swapChains.push_back(chain);
    d.autoDepth = chain->depthStencil_;
    // The device keeps its own reference beside the swap chain's; the destructor releases it.
    if (d.autoDepth) d.autoDepth->addRef();
    d.resetStates();
    return device;
}

// Must run on the device thread with the context current. Queued work goes first because it may
// still use objects released below, then bindings and swap chains let go of theirs. The second
// runQueue takes what other threads queued meanwhile. Survivors lose their GL storage before the
// context is deleted, which has to come last since every glDelete call needs it.
Device::~Device() {
    DeviceImpl& d = *impl_;
    d.runQueue();
    d.unbindAll();
    releaseAndNull(d.autoDepth);
    for (SwapChain* chain : d.swapChains) chain->release();
    d.swapChains.clear();
    d.runQueue();
    d.orphanSurvivors();
    for (auto& [key, program] : d.programs) glDeleteProgram(program.program);
    for (auto& [key, sampler] : d.samplers) glDeleteSamplers(1, &sampler);
    GLuint fbos[3] = {d.drawFbo, d.readFbo, d.blitFbo};
    glDeleteFramebuffers(3, fbos);
    d.userVertices.stores.destroy();
    d.userIndices.stores.destroy();
    glDeleteVertexArrays(1, &d.vao);
    SDL_GL_MakeCurrent(d.window, nullptr);
    SDL_GL_DeleteContext(d.context);
}

void Device::releaseThread() {
    if (!impl_->requireDeviceThread("releaseThread")) return;
    // Drains the queue while the context is still current. From here until acquireThread no thread
    // counts as the device thread, since a default thread id matches no running thread, and
    // runOnDevice queues from everywhere.
    impl_->runQueue();
    glFlush();
    SDL_GL_MakeCurrent(impl_->window, nullptr);
    impl_->owner.store(std::thread::id());
}

void Device::acquireThread() {
    // A context can be current on one thread at a time, so the former owner must have called
    // releaseThread first. Work queued in between is run at the end.
    SDL_GL_MakeCurrent(impl_->window, impl_->context);
    impl_->owner.store(std::this_thread::get_id());
    impl_->runQueue();
}

bool Device::isDeviceThread() const { return impl_->onDeviceThread(); }

void Device::runPendingWork() {
    if (impl_->requireDeviceThread("runPendingWork")) impl_->runQueue();
}

// ---- capabilities -------------------------------------------------------------------------

bool Device::checkFormat(uint32_t usage, ResourceType type, Format format) const {
    const FormatInfo* info = formatInfo(format);
    if (!info) return false;
    // Depth usage is judged before render target usage, so a format asked for with both counts as
    // depth only. Depth formats pass with no other usage, and Format::Null passes only as a render
    // target. Volumes can be neither kind of target.
    if (usage & Usage::DepthStencil) return info->depth && type != ResourceType::VolumeTexture;
    if (info->depth) return false;
    if (usage & Usage::RenderTarget) return info->renderTarget && type != ResourceType::VolumeTexture;
    if (format == Format::Null) return false;
    return true;
}

bool Device::supportsDeclType(DeclType type) const {
    // Relies on the order of the enumerators: a type inserted before Float16x4 would count as
    // supported.
    return type <= DeclType::Float16x4 && type != DeclType::UDec3;
}

uint32_t Device::maxAnisotropy() const { return uint32_t(impl_->maxAnisotropy); }

// ---- objects ------------------------------------------------------------------------------

namespace {

// levels is read and written: 0 asks for the full mip chain and comes back as its length, which
// the caller then builds the texture with. More levels than the full chain are refused.
bool textureArgumentsValid(const Device& device, ResourceType type, uint32_t w, uint32_t h, uint32_t d, uint32_t& levels,
                           uint32_t usage, Format format, Pool pool) {
    if (w == 0 || h == 0 || d == 0 || w > kMaxTargetSize || h > kMaxTargetSize || d > 2048) return false;
    // System-memory copies of depth formats receive depth read-backs.
    const FormatInfo* info = formatInfo(format);
    const bool depthCopy = info != nullptr && info->depth && usage == 0 && pool == Pool::SystemMem;
    // An unknown format fails checkFormat, so info is not null below this line.
    if (!depthCopy && !device.checkFormat(usage, type, format)) return false;
    if ((usage & (Usage::RenderTarget | Usage::DepthStencil)) && pool != Pool::Default) return false;
    // Image sizes, pitches and uploads are counted in 32 bits (lock pitches signed): an image
    // beyond that would be made far too small and locked past its end.
    // A volume of blocks is stored in GL decoded, four bytes a pixel.
    const bool decoded = info->compressed && type == ResourceType::VolumeTexture;
    // Computed in 64 bits so the product itself cannot wrap. A decoded volume of 1024 x 1024 x 512
    // takes 2147483648 bytes, one more than INT32_MAX, and is refused.
    const uint64_t largestImage = decoded ? uint64_t(w) * h * d * 4 : uint64_t(rowPitch(*info, w)) * rowCount(*info, h) * d;
    if (largestImage > uint64_t(INT32_MAX)) return false;
    uint32_t chain = fullChainLevels(w, h, d);
    if (levels == 0) levels = chain;
    return levels <= chain;
}

}  // namespace

// Shared by the texture creators and by standalone surfaces, which are stored as ordinary 2D
// textures. callerObject is false for a surface's backing texture: the surface is counted in its
// place, so one create call adds one to the default pool count. Off the device thread the texture
// is returned before its GL storage exists.
template <class T>
T* DeviceImpl::makeTexture(ResourceType type, uint32_t w, uint32_t h, uint32_t d, uint32_t levels, uint32_t usage,
                           Format format, Pool pool, bool callerObject) {
    Device* device = self;
    DeviceImpl& impl = *this;
    if (type == ResourceType::Surface) type = ResourceType::Texture;
    if (!textureArgumentsValid(*device, type, w, h, d, levels, usage, format, pool)) {
        logError(engineLog, "gpu: texture %ux%ux%u, format %u, usage %u, pool %u refused\n", w, h, d, uint32_t(format), usage,
                 uint32_t(pool));
        return nullptr;
    }
    T* texture = new T(device, type, w, h, d, levels, usage, format, pool);
    if (callerObject) impl.adopt(texture, pool == Pool::Default);
    impl.runOnDevice([texture, &impl] { texture->createGl(impl); });
    return texture;
}

Texture* Device::createTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format, Pool pool) {
    return impl_->makeTexture<Texture>(ResourceType::Texture, width, height, 1, levels, usage, format, pool, true);
}

CubeTexture* Device::createCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, Format format, Pool pool) {
    return impl_->makeTexture<CubeTexture>(ResourceType::CubeTexture, edge, edge, 1, levels, usage, format, pool, true);
}

VolumeTexture* Device::createVolumeTexture(uint32_t width, uint32_t height, uint32_t depth, uint32_t levels, uint32_t usage,
                                           Format format, Pool pool) {
    return impl_->makeTexture<VolumeTexture>(ResourceType::VolumeTexture, width, height, depth, levels, usage, format,
                                      pool, true);
}

Surface* DeviceImpl::makeStandaloneSurface(uint32_t w, uint32_t h, uint32_t usage, Format format, Pool pool) {
    Texture* texture = makeTexture<Texture>(ResourceType::Surface, w, h, 1, 1, usage, format, pool, false);
    if (!texture) return nullptr;
    Surface* surface = new Surface(self, texture, 0, 0, true);
    adopt(surface, pool == Pool::Default);
    return surface;
}

Surface* Device::createRenderTarget(uint32_t width, uint32_t height, Format format) {
    return impl_->makeStandaloneSurface(width, height, Usage::RenderTarget, format, Pool::Default);
}

Surface* Device::createDepthStencilSurface(uint32_t width, uint32_t height, Format format) {
    return impl_->makeStandaloneSurface(width, height, Usage::DepthStencil, format, Pool::Default);
}

Surface* Device::createOffscreenPlainSurface(uint32_t width, uint32_t height, Format format, Pool pool) {
    if (pool == Pool::Default || format == Format::Null) {
        logError(engineLog, "gpu: plain surfaces live in system memory\n");
        return nullptr;
    }
    // Usage 0 lets a depth format through only in Pool::SystemMem, as the target of a depth
    // read-back.
    return impl_->makeStandaloneSurface(width, height, 0, format, pool);
}

VertexBuffer* Device::createVertexBuffer(uint32_t size, uint32_t usage, Pool pool) {
    if (size == 0 || pool == Pool::SystemMem || pool == Pool::Scratch) {
        logError(engineLog, "gpu: vertex buffer of %u bytes, pool %u refused\n", size, uint32_t(pool));
        return nullptr;
    }
    auto* buffer = new VertexBuffer(this, size, usage, pool);
    impl_->adopt(buffer, pool == Pool::Default);
    DeviceImpl& impl = *impl_;
    // The caller may lock the buffer straight away, even when this is queued: a lock hands out the
    // system-memory copy, and the upload of its unlock queues behind createGl.
    impl_->runOnDevice([buffer, &impl] { buffer->createGl(impl); });
    return buffer;
}

IndexBuffer* Device::createIndexBuffer(uint32_t size, uint32_t usage, Format format, Pool pool) {
    // size is in bytes, not indices: six 16-bit indices need 12.
    if (size == 0 || (format != Format::Index16 && format != Format::Index32) || pool == Pool::SystemMem ||
        pool == Pool::Scratch) {
        logError(engineLog, "gpu: index buffer of %u bytes, format %u, pool %u refused\n", size, uint32_t(format), uint32_t(pool));
        return nullptr;
    }
    auto* buffer = new IndexBuffer(this, size, usage, format, pool);
    impl_->adopt(buffer, pool == Pool::Default);
    DeviceImpl& impl = *impl_;
    impl_->runOnDevice([buffer, &impl] { buffer->createGl(impl); });
    return buffer;
}

VertexDeclaration* Device::createVertexDeclaration(const VertexElement* elements) {
    if (!elements) return nullptr;
    std::vector<VertexElement> list;
    std::vector<int> locations;
    // The list ends at an element whose stream is 0xFF. One bad element refuses the whole
    // declaration, as do two elements that map to the same attribute location, since one location
    // can take only one input. 64 elements are accepted and a 65th is not.
    for (const VertexElement* e = elements; e->stream != 0xFF; ++e) {
        int location = attributeLocation(e->usage, e->usageIndex);
        if (e->stream >= kStreamCount || !supportsDeclType(e->type) || location < 0) return nullptr;
        if (std::find(locations.begin(), locations.end(), location) != locations.end()) return nullptr;
        list.push_back(*e);
        locations.push_back(location);
        if (list.size() > 64) return nullptr;
    }
    return new VertexDeclaration(this, std::move(list), std::move(locations));
}

VertexShader* Device::createVertexShader(std::string_view programText) {
    // Copies the text, because the compile may run after the caller's string is gone. For the same
    // reason a compile error cannot show in the return value: the shader comes back non-null
    // either way.
    auto* shader = new VertexShader(this, std::string(programText));
    impl_->runOnDevice([shader] { shader->compileGl(); });
    return shader;
}

PixelShader* Device::createPixelShader(std::string_view programText) {
    auto* shader = new PixelShader(this, std::string(programText));
    impl_->runOnDevice([shader] { shader->compileGl(); });
    return shader;
}

SwapChain* Device::createAdditionalSwapChain(const PresentParameters& params) {
    if (!impl_->requireDeviceThread("createAdditionalSwapChain")) return nullptr;
    if (!params.window || params.backBufferWidth == 0 || params.backBufferHeight == 0) return nullptr;
    auto* chain = new SwapChain(this, params);
    // The constructor cannot return a failure, so a missing back buffer is the sign that its
    // surface was refused. A chain made here is not added to swapChains: the caller owns it, and
    // swapChain() does not find it.
    if (!chain->backBuffer_) {
        chain->release();
        return nullptr;
    }
    return chain;
}

SwapChain* Device::swapChain(uint32_t index) {
    if (index >= impl_->swapChains.size()) return nullptr;
    // The caller gets a reference of its own and must release it; index 0 is the chain made by
    // create(). renderTarget() and depthStencilSurface() work the same way.
    impl_->swapChains[index]->addRef();
    return impl_->swapChains[index];
}

Surface* Device::backBuffer(uint32_t swapChain) {
    if (swapChain >= impl_->swapChains.size()) return nullptr;
    return impl_->swapChains[swapChain]->backBuffer();
}

Surface* Device::depthStencilSurface() {
    if (impl_->depth) impl_->depth->addRef();
    return impl_->depth;
}

Surface* Device::renderTarget(uint32_t index) {
    if (index >= kRenderTargetCount || !impl_->targets[index]) return nullptr;
    impl_->targets[index]->addRef();
    return impl_->targets[index];
}

DeviceCounters Device::counters() const { return impl_->counters; }

uint32_t Device::liveDefaultPoolObjects() const { return uint32_t(impl_->liveDefaultPool.load()); }

size_t Device::liveObjects() const {
    std::lock_guard<std::mutex> guard(impl_->liveMutex);
    return impl_->live.size();
}

// Only sets a flag, which testCooperativeLevel reports as DeviceNotReset; the GL context itself is
// untouched.
void Device::simulateDeviceLost() { impl_->lost = true; }
void Device::failNextReset() { impl_->failNextReset = true; }

void Device::setForceAllStates(bool on) {
    // Both switches must change together, as the device and its gl member each keep one.
    impl_->forceAll = on;
    impl_->gl.setForce(on);
}

Result Device::testCooperativeLevel() const { return impl_->lost ? Result::DeviceNotReset : Result::Ok; }

}  // namespace Tolm::Gpu
