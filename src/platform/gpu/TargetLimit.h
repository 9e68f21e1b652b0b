#pragma once
// The largest render target the device can make, asked of the GL driver before the device
// exists, so that a window can be opened no larger than its own back buffer and frame targets.
#include <cstdint>

namespace Tolm::Gpu {

struct TargetLimit {
    // Each side at most this many pixels: the driver's texture, renderbuffer and viewport
    // limits, and the device's own.
    uint32_t side = 0;
    // At most this many pixels in all: a target of the frame's widest format, 8 bytes a pixel,
    // stays within the 2 GiB less a byte that the device lets one image take.
    uint64_t pixels = 0;
};

// Asked once through a hidden window of its own and kept; the device's own limits alone when
// the driver cannot be asked (logged).
TargetLimit largestRenderTarget();

}  // namespace Tolm::Gpu
