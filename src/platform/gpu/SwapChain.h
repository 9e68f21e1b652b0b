#pragma once
// A window's swap chain: its back buffer (an offscreen target drawn the same way up as every
// other target) and, when asked for, its depth-stencil surface. Present copies the back buffer
// to the window, flipping it for GL's bottom-up window, and swaps.
#include "platform/gpu/GpuTypes.h"
#include "platform/gpu/Resource.h"

namespace Tolm::Gpu {

class Surface;

class SwapChain : public Resource {
public:
    // The back buffer, with a reference added.
    Surface* backBuffer();
    // The automatic depth-stencil surface (not referenced); null when not asked for.
    Surface* depthStencil() const { return depthStencil_; }
    const PresentParameters& presentParameters() const { return params_; }
    // Device thread only. Result::DeviceLost while the device is lost.
    [[nodiscard]] Result present();

private:
    friend class Device;
    friend struct DeviceImpl;
    SwapChain(Device* device, const PresentParameters& params);
    ~SwapChain() override;
    PresentParameters params_;
    Surface* backBuffer_ = nullptr;
    Surface* depthStencil_ = nullptr;
};

}  // namespace Tolm::Gpu
