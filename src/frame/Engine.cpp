#include "frame/Engine.h"

#include <utility>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/StaticOrder.h"
#include "engine/core/TaskRunner.h"
#include "render/RenderView.h"
#include "render/CreateRender.h"
#include "render/DeferredRelease.h"
#include "render/IRender.h"
#include "render/IRenderTexture.h"
#include "render/RenderWindow.h"
#include "render/queue/RenderQueue.h"
#include "scene/SceneArena.h"
#include "scene/SceneCamera.h"
#include "scene/SceneFrame.h"

namespace Tolm {

TOLM_STATIC_ORDER(kEngine) Engine engine;

namespace {

using Tolm_render::IRender;
using Tolm_render::IRenderQueue;

Engine::RenderFactory renderFactory = nullptr;
TOLM_STATIC_ORDER(kEngine) SceneArena frameArenas[2];
TOLM_STATIC_ORDER(kEngine) StaticNote engineNote("engine and frame arenas");

enum TaskFlags : int { kTaskRender = 2, kTaskOther = 4 };

void enqueueDeviceTask(void (*callback)(void*), void* data, const char16_t* name, int taskFlags) {
    deviceTaskRunner.enqueue({callback, data, name, taskFlags});
}

// "init A": the device runner takes the device the main thread made, then locks the first
// queue for filling.
void initFirstQueueTask(void* queue) {
    engine.render->takeDeviceThread();
    static_cast<IRenderQueue*>(queue)->lockBuffers();
}

void lockQueueTask(void* queue) { static_cast<IRenderQueue*>(queue)->lockBuffers(); }

// Draws a filled queue and leaves it locked and empty, ready to be filled again.
void renderQueueTask(void* data) {
    auto* queue = static_cast<IRenderQueue*>(data);
    queue->unlockBuffers();
    // Every queue the engine holds came from the renderer's createRenderQueue.
    engine.render->renderQueue(static_cast<Tolm_render::RenderQueue*>(queue));
    queue->reset();
    queue->lockBuffers();
}

void presentTask(void*) {
    engine.render->present();
    Tolm_render::deferredReleaseFrameDone();
}

void resetTask(void*) { engine.render->reset(); }

// The runner's last task: what the engine made, and what frames no longer in flight still
// park, goes before the device it lives on. Only the thread that holds the device may release
// anything on it, and before the first frame nobody does (the main thread made it and let it
// go): whoever shuts down takes it first, which changes nothing for a runner that holds it.
void shutdownTask(void* whiteTexture) {
    engine.render->takeDeviceThread();
    Tolm_render::deferredRelease(static_cast<Tolm_render::IRenderTexture*>(whiteTexture));
    delete engine.fillQueue;
    delete engine.secondQueue;
    Tolm_render::deferredReleaseAll();
    engine.render->shutdown();
}

struct ResizeRequest {
    Tolm_render::IRenderWindow* window;
    int width, height;
};
void resizeTask(void* data) {
    auto* request = static_cast<ResizeRequest*>(data);
    request->window->resize(request->width, request->height);
}

}  // namespace

void Engine::setRenderFactory(RenderFactory factory) { renderFactory = factory; }

void Engine::resetOrientation(int) { orientation = 1; }

bool Engine::start(const EngineConfig& config) {
    resetOrientation(config.orientation);
    renderParams.windows[0] = config.windows[0];
    renderParams.windows[1] = config.windows[1];
    renderParams.renderMode = config.rendererKind;
    renderParams.verticalSync = (flags & kEngineVerticalSync) != 0;
    renderParams.engineFlagBit2 = (flags & kEngineFlagBit2) != 0;
    renderParams.engineFlagBit1 = (flags & kEngineFlagBit1) != 0;
    renderParams.windows[0].windowed = (flags & kEngineFullScreen) ? 0 : 1;
    renderParams.preloadShaders = (flags & kEnginePreloadShaders) != 0;
    // Rendering is always threaded here: the device runner takes over at the first frame.
    threaded_ = false;
    pendingSwitch_ = true;

    render = (renderFactory ? renderFactory : Tolm_render::createRender)(renderParams);
    if (render == nullptr) {
        logError(engineLog, "The renderer could not be created\n");
        return false;
    }
    fillQueue = render->createRenderQueue();
    renderViews[0].setWindow(render->getWindow(0));
    renderViews[1].setWindow(render->getWindow(1));

    Tolm_render::TextureDesc white;
    white.format = 1;
    white.type = Tolm_render::kTexture2D;
    white.flags = Tolm_render::kTextureCpuWritable | Tolm_render::kTextureSingleLevel | Tolm_render::kTextureGammaCoded;
    white.width = white.height = 1;
    whiteTexture_ = render->createTexture(white);
    if (whiteTexture_ != nullptr) {
        const uint32_t pixel = 0xFFFFFFFFu;
        (void)whiteTexture_->writePixels(&pixel);  // a texture that refuses stays unwritten
    }

    const bool frameRunner = frameTaskRunner.start(false);
    const bool deviceRunner = deviceTaskRunner.start(false);
    if (!frameRunner || !deviceRunner) {
        // Every frame waits for the runners: without them the engine could not draw one.
        logError(engineLog, "The engine's worker threads could not be started\n");
        shutdown();
        return false;
    }
    return true;
}

void Engine::shutdown() {
    if (render == nullptr) return;
    if (deviceTaskRunner.started()) {
        deviceTaskRunner.waitIdle();
        enqueueDeviceTask(&shutdownTask, whiteTexture_, u"Shutdown", kTaskOther);
        deviceTaskRunner.waitIdle();
    } else {
        shutdownTask(whiteTexture_);
    }
    deviceTaskRunner.stop();
    frameTaskRunner.stop();
    whiteTexture_ = nullptr;
    fillQueue = secondQueue = currentQueue = nullptr;
    renderViews[0].setWindow(nullptr);
    renderViews[1].setWindow(nullptr);
    render = nullptr;
    // As before the first start, so that the engine can be started again.
    presentedSinceLastEnd_ = true;
    hasPresented_ = false;
    view = nullptr;
}

void Engine::selectFrameQueue() {
    if (currentQueue != nullptr) return;
    if (threaded_) std::swap(fillQueue, secondQueue);
    currentQueue = fillQueue;
    if (!pendingSwitch_) return;
    pendingSwitch_ = false;
    threaded_ = true;
    enqueueDeviceTask(&initFirstQueueTask, fillQueue, u"init A", kTaskOther);
    if (secondQueue == nullptr) {
        secondQueue = render->createRenderQueue();
        enqueueDeviceTask(&lockQueueTask, secondQueue, u"init B", kTaskOther);
    }
    deviceTaskRunner.waitIdle();
}

void Engine::resetDeviceIfNeeded() {
    if (!render->needsReset()) return;
    deviceTaskRunner.waitIdle();
    enqueueDeviceTask(&resetTask, nullptr, u"Reset", kTaskOther);
    deviceTaskRunner.waitIdle();
}

bool Engine::beginFrame(RenderView* frameView, int) {
    arenaIndex_ ^= 1;
    selectFrameQueue();
    if (threaded_) frameTaskRunner.waitIdle();
    resetDeviceIfNeeded();
    beginSceneFrame(&frameArenas[arenaIndex_], currentQueue);
    view = frameView;
    return true;
}

void Engine::endFrame(int endFlags) {
    if (view != nullptr && view->fade != 0.0f) {
        const float fade = view->fade;
        const float shade = fade > 0.0f ? 1.0f : 0.0f;
        const float opacity = fade < 0.0f ? -fade : fade;
        // Screen space is 0..1: the quad reaches well past every edge.
        const float corners[4][2] = {{2, -2}, {-2, -2}, {-2, 2}, {2, 2}};
        const float texCoords[4][4] = {};
        float colours[4][4];
        for (float* colour : colours) {
            colour[0] = colour[1] = colour[2] = shade;
            colour[3] = opacity;
        }
        // Blend 0 (no second texture) and flags 1.
        SimpleScene_Internal::SimpleFrame::addQuad2D(corners, 0.0f, texCoords, colours, whiteTexture_, nullptr, 1);
    }
    queueFlags = static_cast<uint16_t>((queueFlags & 0xFF00) | (endFlags & kFrameKeep));
    if (presentedSinceLastEnd_) {
        Tolm_render::deferredReleaseNextFrame();
        presentedSinceLastEnd_ = false;
    }
    submitFrame();
    if (endFlags & kFrameKeep) queueFlags = static_cast<uint16_t>((queueFlags & 0x00FF) | 0x0100);
    const bool presenting = (endFlags & kFramePresent) != 0 && view != nullptr;
    view = nullptr;
    if (presenting) present();
}

void Engine::endFrameOptions(bool presentNow, bool noKeep, int, int extra) {
    endFrame((presentNow ? kFramePresent : 0) | (noKeep ? 0 : kFrameKeep) | (extra > 0 ? kFrameUnused : 0));
}

void Engine::submitFrame() {
    IRenderQueue* queue = currentQueue;
    currentQueue = nullptr;
    int x = 0, y = 0, width = 1, height = 1;
    float pixelAspect = 1.0f;
    if (view != nullptr) view->letterbox(x, y, width, height, pixelAspect);
    const int32_t viewport[4] = {x, y, x + width, y + height};
    queue->setViewport(viewport);
    queue->setFlags(&queueFlags);
    queue->setTime(frameSeconds);
    endSceneFrame();
    deviceTaskRunner.waitIdle();
    // The renderer's target is read by the frame it draws, so it changes only once the device
    // runner has finished the previous one.
    if (view != nullptr) render->setTargetWindow(view->window());
    enqueueDeviceTask(&renderQueueTask, queue, u"Render current RQ", kTaskRender);
}

void Engine::present() {
    queueFlags &= 0x00FF;
    presentedSinceLastEnd_ = true;
    enqueueDeviceTask(&presentTask, nullptr, u"Remote Present", kTaskOther);
    const uint64_t now = clock();
    if (!hasPresented_) {
        hasPresented_ = true;
        lastPresentMicros_ = now;
    }
    const uint64_t elapsed = now - lastPresentMicros_;
    lastPresentMicros_ = now;
    frameSeconds += static_cast<float>(elapsed) * timeScale / 1000000.0f;
}

void Engine::viewportSize(int& width, int& height) const {
    (view != nullptr ? *view : renderViews[0]).renderSize(width, height);
}

void Engine::setCamera(const Matrix44& newProjection, const Matrix34& newView, const float pair[2]) {
    projection = newProjection;
    viewMatrix = newView;
    cameraPair[0] = pair[0];
    cameraPair[1] = pair[1];
    sceneCamera().set(viewMatrix, projection, {cameraPair[0], cameraPair[1]});
}

void Engine::setCameraLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, float fovDegrees,
                             const float pair[2], float zNear, float zFar) {
    int width = 1, height = 1;
    viewportSize(width, height);
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    setCamera(perspectiveDegrees(fovDegrees, aspect, zNear, zFar), lookAtMatrix34(eye, target, up), pair);
}

void Engine::setCameraLookAtFloats(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ,
                                   float upX, float upY, float upZ, float fovDegrees, const float pair[2]) {
    setCameraLookAt({eyeX, eyeY, eyeZ}, {targetX, targetY, targetZ}, {upX, upY, upZ}, fovDegrees, pair, 0.1f, 3000.0f);
}

void Engine::resizeWindow(Tolm_render::IRenderWindow* window, int width, int height) {
    if (window == nullptr) return;
    ResizeRequest request{window, width, height};
    if (!deviceTaskRunner.started()) {
        resizeTask(&request);
        return;
    }
    deviceTaskRunner.waitIdle();
    enqueueDeviceTask(&resizeTask, &request, u"Resize", kTaskOther);
    deviceTaskRunner.waitIdle();
}

}  // namespace Tolm
