/*
 * Makes the offscreen back buffer and optional depth-stencil surface of one window, and copies the
 * back buffer to that window on present. Presenting runs the device's queued work first, then
 * blits with raw GL calls and swaps. Because those calls change bindings the device also manages,
 * it ends by marking that state dirty.
 */
#include "platform/gpu/SwapChain.h"

#include "engine/core/Log.h"
#include "platform/gpu/DeviceImpl.h"

namespace Tolm::Gpu {

SwapChain::SwapChain(Device* device, const PresentParameters& params) : Resource(device), params_(params) {
    backBuffer_ = device->createRenderTarget(params.backBufferWidth, params.backBufferHeight, params.backBufferFormat);
    if (params.autoDepthStencil) {
        depthStencil_ = device->createDepthStencilSurface(params.backBufferWidth, params.backBufferHeight,
                                                          params.autoDepthStencilFormat);
    }
    // The swap chain's own surfaces are the device's, not the caller's: they never hold up a reset.
    DeviceImpl& impl = *device->impl_;
    // Flag and count change together, so a surface no longer marked is no longer in the total. The
    // null test covers a depth-stencil surface that was not asked for.
    for (Surface* s : {backBuffer_, depthStencil_}) {
        if (s && s->countedDefault_) {
            s->countedDefault_ = false;
            impl.liveDefaultPool.fetch_sub(1, std::memory_order_relaxed);
        }
    }
}

SwapChain::~SwapChain() {
    releaseAndNull(backBuffer_);
    releaseAndNull(depthStencil_);
}

Surface* SwapChain::backBuffer() {
    if (backBuffer_) backBuffer_->addRef();
    return backBuffer_;
}

Result SwapChain::present() {
    if (!device()) return Result::InvalidCall;
    DeviceImpl& d = *device()->impl_;
    if (!d.requireDeviceThread("present")) return Result::InvalidCall;
    d.runQueue();
    if (d.lost) return Result::DeviceLost;
    if (!backBuffer_) return Result::InvalidCall;
    // Framebuffer 0 means the window the context is current on, so the context moves to this
    // chain's window for the blit and back to the device's own afterwards.
    if (params_.window != d.window) SDL_GL_MakeCurrent(params_.window, d.context);
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(params_.window, &width, &height);
    d.gl.readFramebuffer(d.readFbo);
    GLuint texture = backBuffer_->texture_->glName_;
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    d.gl.drawFramebuffer(0);
    // A blit obeys the scissor box and, with sRGB writes on, may convert colours; both are off so
    // that the whole picture arrives unchanged.
    d.gl.enable(GL_SCISSOR_TEST, false);
    d.gl.enable(GL_FRAMEBUFFER_SRGB, false);
    // The only flip of the device: the window's GL rows run bottom up.
    glBlitFramebuffer(0, 0, GLint(params_.backBufferWidth), GLint(params_.backBufferHeight), 0, height, width, 0,
                      GL_COLOR_BUFFER_BIT,
                      (uint32_t(width) == params_.backBufferWidth && uint32_t(height) == params_.backBufferHeight) ? GL_NEAREST
                                                                                                                     : GL_LINEAR);
    // Detached so that the shared read framebuffer does not go on referring to this back buffer's
    // texture.
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    SDL_GL_SwapWindow(params_.window);
    if (params_.window != d.window) SDL_GL_MakeCurrent(d.window, d.context);
    d.dirty |= Dirty::Framebuffer | Dirty::ViewportScissor | Dirty::Srgb;
    return Result::Ok;
}

}  // namespace Tolm::Gpu
