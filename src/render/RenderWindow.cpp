/*
 * Owns a window's device objects and carries a size change through to the device. Each setter
 * takes over one reference and drops the previous one, and the destructor releases whatever is
 * still held. resize stores the new size, runs the forget hook and then resets the device, in that
 * order.
 */
#include "render/RenderWindow.h"

#include <atomic>

#include "engine/core/Log.h"
#include "render/DX9Context.h"

namespace Tolm_render {

using Tolm::Gpu::releaseAndNull;

namespace {

// One hook shared by all windows, not one per window.
std::atomic<RenderWindow::ForgetHook> forgetHook{nullptr};

template <class T>
void replace(T*& held, T* replacement) {
    // Setting the pointer already held keeps its reference; releasing it first could destroy the
    // object about to be stored. Passing null simply lets the held object go.
    if (held != replacement) releaseAndNull(held);
    held = replacement;
}

}  // namespace

void RenderWindow::setForgetHook(ForgetHook hook) { forgetHook.store(hook); }

RenderWindow::~RenderWindow() {
    releaseAndNull(swapChain_);
    releaseAndNull(backBuffer_);
    releaseAndNull(depthStencil_);
    releaseAndNull(depthTexture_);
    releaseAndNull(emulationSwapChain_);
    releaseAndNull(emulationBackBuffer_);
    releaseAndNull(emulationTexture_);
}

void RenderWindow::resize(int32_t width, int32_t height) {
    // Avoids a full device reset when nothing would change.
    if (width == desc_.width && height == desc_.height) return;
    // The reset would let every target go and then find no back buffer to make: the window
    // keeps the size it has, its picture stretched to the new one when presented.
    const auto largest = static_cast<int32_t>(Tolm::Gpu::kMaxTargetSize);
    if (width <= 0 || height <= 0 || width > largest || height > largest) {
        Tolm::logWarning(Tolm::engineLog, "A window of %d x %d gets no back buffer; it stays %d x %d\n", width, height,
                         desc_.width, desc_.height);
        return;
    }
    // The description and the present parameters must agree, and both are updated before the reset
    // because the back buffer is rebuilt from the new size.
    desc_.width = width;
    desc_.height = height;
    present_.backBufferWidth = static_cast<uint32_t>(width);
    present_.backBufferHeight = static_cast<uint32_t>(height);
    // The hook must run before the reset, which fails while default-pool targets still exist.
    // Loading it once into a local makes the test and the call use the same pointer.
    if (ForgetHook hook = forgetHook.load()) hook(this);
    if (dx9Context) (void)dx9Context->reset();
}

void RenderWindow::setSwapChain(Tolm::Gpu::SwapChain* swapChain) { replace(swapChain_, swapChain); }
void RenderWindow::setBackBuffer(Tolm::Gpu::Surface* surface) { replace(backBuffer_, surface); }
void RenderWindow::setDepthStencil(Tolm::Gpu::Surface* surface) { replace(depthStencil_, surface); }
void RenderWindow::setDepthTexture(Tolm::Gpu::Texture* texture) { replace(depthTexture_, texture); }

void RenderWindow::setEmulationTexture(Tolm::Gpu::Texture* texture) { replace(emulationTexture_, texture); }

// Replaces all three emulation objects together; setEmulationTexture swaps the texture alone and
// leaves the swap chain and its back buffer in place.
void RenderWindow::setEmulation(Tolm::Gpu::SwapChain* swapChain, Tolm::Gpu::Surface* backBuffer,
                                Tolm::Gpu::Texture* texture) {
    replace(emulationSwapChain_, swapChain);
    replace(emulationBackBuffer_, backBuffer);
    replace(emulationTexture_, texture);
}

}  // namespace Tolm_render
