#include "render/BenchContext.h"

#include <cstdlib>

#include "platform/gpu/Window.h"
#include "render/DX9Context.h"

namespace TolmBench {

bool ensureDeviceContext() {
    using Tolm_render::dx9Context;
    if (dx9Context != nullptr && dx9Context->device() != nullptr) return true;
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    SDL_Window* window = Tolm::Gpu::createWindow({"bench", 64, 64, false, false});
    if (!window) return false;
    Tolm::RenderParams params;
    params.windows[0].window = window;
    params.windows[0].width = params.windows[0].height = 64;
    dx9Context = new Tolm_render::DX9Context;
    return dx9Context->create(params);
}

}  // namespace TolmBench
