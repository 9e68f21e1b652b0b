/*
 * Drives the device context and the frame pipeline behind the renderer interface. A setter picks
 * the target, renderQueue or renderQueueSimple draws a queue into it, and present shows the
 * result; a present that finds the device lost sets a flag that needsReset and reset act on. init
 * must succeed before anything is created, since the factory methods depend on the global context
 * and the configuration it sets up. The emulation variants add a final copy onto emulated screens,
 * and createRender chooses the class and undoes a failed start.
 */
#include "render/Render_DX9.h"

#include <SDL.h>

#include "engine/core/Log.h"
#include "render/CreateRender.h"
#include "render/DX9Context.h"
#include "render/DrawStats.h"
#include "render/RenderMesh.h"
#include "render/RenderTexture.h"
#include "render/RenderWindow.h"
#include "render/TextureFormat.h"
#include "render/effects/RenderEffect.h"
#include "render/materials/Material.h"
#include "render/pipeline/FramePipeline.h"
#include "render/queue/RenderQueue.h"

namespace Tolm_render {

namespace Gpu = Tolm::Gpu;

namespace {

// Present failures other than a lost device are logged at most this often (in frames).
constexpr uint32_t kPresentLogInterval = 300;

}  // namespace

// The order matters: formats can be probed only once the device exists, and the pipeline is built
// from the configuration chosen from that probe. On failure the context stays allocated, and
// shutdown cleans it up.
bool Render_DX9::init(const Tolm::RenderParams& params) {
    dx9Context = new DX9Context;
    params_ = params;
    if (!dx9Context->create(params)) return false;
    chooseRenderConfig(dx9Context->probeFormats(), config);
    framePipeline = new FramePipeline(config);
    return true;
}

// The pipeline goes first, while the device its targets belong to still exists. It also copes with
// a partly finished init, as deleting a null pipeline does nothing.
void Render_DX9::shutdown() {
    delete framePipeline;
    framePipeline = nullptr;
    if (dx9Context == nullptr) return;
    dx9Context->shutdown();
    delete dx9Context;
    dx9Context = nullptr;
}

// Counterpart of the releaseThread call in createRender: the thread that will draw claims the
// device here.
void Render_DX9::takeDeviceThread() {
    if (dx9Context != nullptr && dx9Context->device() != nullptr) dx9Context->device()->acquireThread();
}

// Window and texture targets exclude each other, so each setter clears the other. Passing null
// leaves neither, and selectTarget then falls back to the previous frame's targets.
void Render_DX9::setTargetWindow(RenderWindow* window) {
    targetWindow_ = window;
    targetTexture_ = nullptr;
    targetFace_ = -1;
}

void Render_DX9::setTargetTexture(RenderTexture* texture, int32_t face) {
    targetTexture_ = texture;
    targetFace_ = face;
    targetWindow_ = nullptr;
}

// A texture target wins over a window. Neither field is cleared here, so a chosen target also
// serves later frames until a setter changes it.
bool Render_DX9::selectTarget() {
    if (framePipeline == nullptr) return false;
    if (targetTexture_ != nullptr) {
        framePipeline->setTargetTexture(targetTexture_, targetFace_);
    } else if (targetWindow_ != nullptr) {
        return framePipeline->setTargetWindow(targetWindow_);
    } else if (!framePipeline->reuseTargets()) {
        // Logged once per renderer, as the condition could otherwise repeat on every frame.
        if (!loggedNoTarget_) {
            loggedNoTarget_ = true;
            Tolm::logWarning(Tolm::engineLog, "A frame was drawn before any target was chosen; it is skipped\n");
        }
        return false;
    }
    return true;
}

// The statistics are reset before the early return, so a skipped frame does not keep the previous
// frame's counts. endFrame is called only when selectTarget succeeded.
void Render_DX9::renderQueue(RenderQueue* queue) {
    resetDrawStats();
    if (queue == nullptr || !selectTarget()) return;
    // A locked vertex buffer cannot be drawn from.
    if (queue->locked()) queue->unlockBuffers();
    // Sorting comes after the unlock and before the passes, which draw the queue in its sorted
    // order.
    framePipeline->sortQueue(queue);
    const int32_t* rect = queue->viewport();
    ViewRect viewport{rect[0], rect[1], rect[2], rect[3]};
    // A queue that never set its viewport draws over the whole target.
    if (viewport.x1 <= viewport.x0 || viewport.y1 <= viewport.y0)
        viewport = {0, 0, static_cast<int32_t>(framePipeline->width()), static_cast<int32_t>(framePipeline->height())};
    framePipeline->renderFrame(viewport, viewport);
    framePipeline->endFrame();
}

// Follows the same steps as renderQueue but runs a single pass and does not use the queue's
// viewport.
void Render_DX9::renderQueueSimple(RenderQueue* queue) {
    resetDrawStats();
    if (queue == nullptr || !selectTarget()) return;
    if (queue->locked()) queue->unlockBuffers();
    framePipeline->sortQueue(queue);
    framePipeline->renderSimple();
    framePipeline->endFrame();
}

Gpu::Result Render_DX9::presentDevice() {
    if (dx9Context == nullptr || dx9Context->device() == nullptr) return Gpu::Result::InvalidCall;
    return dx9Context->device()->present();
}

Gpu::Result Render_DX9::cooperativeLevel() {
    if (dx9Context == nullptr || dx9Context->device() == nullptr) return Gpu::Result::InvalidCall;
    return dx9Context->device()->testCooperativeLevel();
}

bool Render_DX9::resetContext() { return dx9Context != nullptr && dx9Context->reset(); }

void Render_DX9::sleepWhileLost() { SDL_Delay(100); }

void Render_DX9::present() {
    const Gpu::Result result = presentDevice();
    if (result == Gpu::Result::DeviceLost) {
        deviceLost_ = true;
    } else if (result != Gpu::Result::Ok) {
        // The counter is tested before it is raised, so failures 1, 301 and 601 are logged, and
        // the message already includes the current one.
        if (presentFailures_++ % kPresentLogInterval == 0)
            Tolm::logError(Tolm::engineLog, "Present failed (%d), %u times so far\n", static_cast<int>(result),
                           presentFailures_);
    }
    // Tests the flag instead of this call's result, so a loss recorded by an earlier present also
    // slows the loop.
    if (deviceLost_) sleepWhileLost();
}

// The device is asked only after a present has recorded a loss. On DeviceNotReset the flag stays
// set until reset succeeds, so a failed reset is tried again on a later frame.
bool Render_DX9::needsReset() {
    if (!deviceLost_) return false;
    if (cooperativeLevel() == Gpu::Result::DeviceNotReset) return true;
    deviceLost_ = false;
    return false;
}

void Render_DX9::reset() {
    if (resetContext()) deviceLost_ = false;
}

RenderWindow* Render_DX9::getWindow(int32_t index) {
    return dx9Context != nullptr ? dx9Context->getWindow(index) : nullptr;
}

// The result of readDesc is dropped, so the caller receives a material object either way.
Material* Render_DX9::createMaterial(const MaterialDesc& desc) {
    auto* material = new Material;
    (void)material->readDesc(desc);
    return material;
}

// Turns the index into the parameter's name, which is what paramTextureFlags looks up in the
// description.
int32_t Render_DX9::getTextureFlags(const MaterialDesc& desc, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= desc.params.size()) return 0;
    return paramTextureFlags(desc, desc.params[static_cast<size_t>(index)].name);
}

IRenderTexture* Render_DX9::createTextureFromFile(Tolm::IFile* file, int32_t flags) {
    return dx9Context->createTextureFromFile(file, flags);
}

IRenderTexture* Render_DX9::createTexture(const TextureDesc& desc) {
    return dx9Context->createTexture(desc.type, desc.format, desc.flags, desc.width, desc.height, nullptr);
}

// A failed build is logged and the mesh is still returned, so a non-null result does not mean that
// it has geometry.
IRenderMesh* Render_DX9::createMesh(const Loader::MeshData& data) {
    auto* mesh = new RenderMesh;
    if (!mesh->build(data)) Tolm::logError(Tolm::engineLog, "A mesh could not be built\n");
    return mesh;
}

// Reads the configuration filled in by init, so a queue made earlier would get a capacity and
// shadow map size not matched to the device.
RenderQueue* Render_DX9::createRenderQueue() {
    auto* queue = new RenderQueue(config.quadCapacity, params_.preloadShaders);
    // Sun cascades snap to the texels of the surface they are drawn into.
    queue->lightList().setMainShadowMapSize(config.shadowMapWidth);
    return queue;
}

RenderEffect* Render_DX9::createEffect(const char* name) { return Tolm_render::createEffect(name); }

// The values are fixed and not queried from the device. The pointer refers to a member, so it is
// valid only as long as the renderer.
const RenderCaps* Render_DX9::getCaps() {
    caps_ = {{1, 0, 1, 1, 1}};
    return &caps_;
}

int32_t Render_DX9::bytesPerPixel(int32_t engineFormat) { return engineBytesPerPixel(engineFormat); }

// Both pictures are drawn before either is presented. The state cache is reset last, so the next
// frame does not skip state changes on the strength of values from before these draws.
void Render_3DSEmu::presentEmulated(RenderWindow* first, RenderWindow* second, int32_t rotation) {
    drawEmulatedScreen(first, rotation);
    if (second != nullptr) drawEmulatedScreen(second, rotation);
    presentEmulatedScreens(first, second, rotation);
    dx9Context->resetStateCache();
}

// Only the first window is shown; the second is ignored.
void Render_GenericEmu::presentEmulated(RenderWindow* first, RenderWindow*, int32_t rotation) {
    drawEmulatedScreen(first, rotation);
    presentEmulatedScreen(first, rotation);
    dx9Context->resetStateCache();
}

IRender* createRender(const Tolm::RenderParams& params) {
    // Modes 0 and 1 get the plain renderer, 4 the two-screen one, and any other value, such as 2,
    // the generic one. The cast gives the branches a common pointer type.
    Render_DX9* render = params.renderMode == 0 || params.renderMode == 1 ? new Render_DX9
                         : params.renderMode == 4                         ? static_cast<Render_DX9*>(new Render_3DSEmu)
                                                                          : new Render_GenericEmu;
    setRender(render);
    if (render->init(params)) {
        // The device was made on this thread, which must let go of it before another can claim it
        // through takeDeviceThread.
        dx9Context->device()->releaseThread();
        return render;
    }
    // A renderer without a device must not stay reachable.
    setRender(nullptr);
    // shutdown is needed before the delete because the context made by init is a global that the
    // renderer's destructor does not free.
    render->shutdown();
    delete render;
    return nullptr;
}

}  // namespace Tolm_render
