/*
 * Finds the largest render target by opening a hidden 1x1 window with a temporary GL context,
 * reading the driver's limits and tearing both down again. The answer is worked out on the first
 * call and kept.
 */
#include "platform/gpu/TargetLimit.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdint>

#include "engine/core/Log.h"
#include "platform/gpu/GpuTypes.h"
#include "platform/gpu/Window.h"

namespace Tolm::Gpu {

namespace {

constexpr uint64_t kWidestTargetBytes = 8;  // A16B16G16R16F, the frame's light and colour targets

TargetLimit askDriver() {
    // 2147483647 / 8 gives 268435455 pixels, so a 16384x16384 target, at 268435456, is one pixel
    // too many.
    TargetLimit limit{kMaxTargetSize, uint64_t(INT32_MAX) / kWidestTargetBytes};
    WindowOptions options;
    options.title = "";
    options.width = options.height = 1;
    options.visible = false;
    SDL_Window* window = createWindow(options);
    SDL_GLContext context = window != nullptr ? SDL_GL_CreateContext(window) : nullptr;
    if (context == nullptr) {
        logWarning(engineLog, "gpu: the driver's largest render target is not known: %s\n", SDL_GetError());
        destroyWindow(window);
        return limit;
    }
    GLint texture = 0, renderbuffer = 0, viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    // The values start at 0 and only positive ones count, so a query that writes nothing leaves
    // the limit as it was.
    for (GLint side : {texture, renderbuffer, viewport[0], viewport[1]})
        if (side > 0) limit.side = std::min(limit.side, uint32_t(side));
    SDL_GL_MakeCurrent(window, nullptr);
    SDL_GL_DeleteContext(context);
    destroyWindow(window);
    return limit;
}

}  // namespace

TargetLimit largestRenderTarget() {
    static const TargetLimit limit = askDriver();
    return limit;
}

}  // namespace Tolm::Gpu
