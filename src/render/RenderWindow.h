#pragma once
// A render window: a platform window with its swap chain, back buffer and depth-stencil
// surface. Window 0 is the device's own swap chain; a second window gets an additional swap
// chain and a depth texture of its own.
#include <cstdint>

#include "platform/gpu/Device.h"
#include "render/RenderParams.h"
#include "render/RenderResource.h"

namespace Tolm_render {

class IRenderWindow : public IRenderResource_Base {
public:
    virtual const RenderWindowDesc& getDesc() const = 0;
    // Changes the back-buffer size; see RenderWindow::resize.
    virtual void resize(int32_t width, int32_t height) = 0;
};

class RenderWindow : public IRenderWindow {
public:
    RenderWindow() = default;
    // Releases the swap chain, its surfaces and the emulation objects.
    ~RenderWindow() override;

    const RenderWindowDesc& getDesc() const override { return desc_; }
    // Nothing when the size is the current one, or one the device cannot make a back buffer of
    // (a side of 0 or less, or beyond Gpu::kMaxTargetSize; logged); else stores it, lets the
    // frame pipeline drop the window's targets and resets the device, which rebuilds the back
    // buffer at that size.
    void resize(int32_t width, int32_t height) override;

    RenderWindowDesc& desc() { return desc_; }
    Tolm::Gpu::PresentParameters& presentParameters() { return present_; }
    Tolm::Gpu::SwapChain* swapChain() const { return swapChain_; }
    Tolm::Gpu::Surface* backBuffer() const { return backBuffer_; }
    Tolm::Gpu::Surface* depthStencil() const { return depthStencil_; }

    // The device context attaches and detaches the device objects; each setter takes over the
    // caller's reference and releases the one it held.
    void setSwapChain(Tolm::Gpu::SwapChain* swapChain);
    void setBackBuffer(Tolm::Gpu::Surface* surface);
    void setDepthStencil(Tolm::Gpu::Surface* surface);
    void setDepthTexture(Tolm::Gpu::Texture* texture);
    void setEmulation(Tolm::Gpu::SwapChain* swapChain, Tolm::Gpu::Surface* backBuffer, Tolm::Gpu::Texture* texture);
    void setEmulationTexture(Tolm::Gpu::Texture* texture);
    Tolm::Gpu::SwapChain* emulationSwapChain() const { return emulationSwapChain_; }
    Tolm::Gpu::Texture* emulationTexture() const { return emulationTexture_; }
    Tolm::Gpu::Surface* emulationBackBuffer() const { return emulationBackBuffer_; }

    // Called by resize before the reset, so that the frame pipeline drops the window's targets.
    using ForgetHook = void (*)(RenderWindow* window);
    static void setForgetHook(ForgetHook hook);

private:
    RenderWindowDesc desc_;
    Tolm::Gpu::PresentParameters present_;
    Tolm::Gpu::SwapChain* swapChain_ = nullptr;
    Tolm::Gpu::Surface* backBuffer_ = nullptr;
    Tolm::Gpu::Surface* depthStencil_ = nullptr;
    Tolm::Gpu::Texture* depthTexture_ = nullptr;
    Tolm::Gpu::SwapChain* emulationSwapChain_ = nullptr;
    Tolm::Gpu::Texture* emulationTexture_ = nullptr;
    Tolm::Gpu::Surface* emulationBackBuffer_ = nullptr;
};

}  // namespace Tolm_render
