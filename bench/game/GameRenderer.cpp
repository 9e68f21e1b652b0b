/*
 * Gives benchmarks a real render device behind a hidden window. The constructor creates the
 * window, then the renderer on it, and takes the device thread; at the first step that fails it
 * stores a reason in failure_ and stops. Only one renderer or device context may exist at a time.
 */
#include "game/GameRenderer.h"

#include <cstdlib>

#include "platform/gpu/Window.h"
#include "render/CreateRender.h"
#include "render/DX9Context.h"
#include "render/IRender.h"

namespace BenchGame {

namespace {

// The flow runs' window size.
constexpr int kWidth = 320;
constexpr int kHeight = 180;

}  // namespace

GameRenderer::GameRenderer() {
    if (Tolm_render::getRender() != nullptr || Tolm_render::dx9Context != nullptr) {
        failure_ = "another renderer or device context is alive";
        return;
    }
    // The final 0 keeps an SDL_VIDEODRIVER that is already set.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    Tolm::Gpu::WindowOptions options;
    options.title = "bench";
    options.width = kWidth;
    options.height = kHeight;
    options.visible = false;
    window_ = Tolm::Gpu::createWindow(options);
    if (window_ == nullptr) {
        failure_ = "no window for the render device";
        return;
    }
    Tolm::RenderParams params;
    params.windows[0] = {window_, 1, kWidth, kHeight, 1.0f, 0};
    params.windows[1] = {nullptr, 1, 0, 0, 1.0f, 0};
    render_ = Tolm_render::createRender(params);
    if (render_ == nullptr) {
        failure_ = "no render device";
        return;
    }
    render_->takeDeviceThread();
}

// Order matters: queued work needs the live device, the global pointer is cleared before the
// renderer is deleted, and the window outlasts both.
GameRenderer::~GameRenderer() {
    if (render_ != nullptr) {
        runQueuedWork();
        render_->shutdown();
        Tolm_render::setRender(nullptr);
        delete render_;
    }
    Tolm::Gpu::destroyWindow(window_);
}

void GameRenderer::runQueuedWork() {
    if (Tolm_render::dx9Context != nullptr && Tolm_render::dx9Context->device() != nullptr)
        Tolm_render::dx9Context->device()->runPendingWork();
}

}  // namespace BenchGame
