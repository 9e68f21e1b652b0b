#pragma once
// How each device format is stored in GL and in system memory.
#include <cstdint>

#include "platform/gpu/GpuTypes.h"

namespace Tolm::Gpu {

struct FormatInfo {
    Format format;
    uint32_t blockBytes;   // bytes per pixel, or per 4x4 block when compressed
    bool compressed;
    uint32_t glInternal;   // 0: no GL storage (Format::Null)
    uint32_t glFormat;     // upload/read layout matching the system-memory bytes
    uint32_t glType;
    int32_t swizzle[4];    // GL swizzle of r, g, b, a (GL_RED... GL_ZERO, GL_ONE)
    bool depth;
    bool renderTarget;     // usable as a colour target
};

// Null for a format the device does not support.
const FormatInfo* formatInfo(Format format);

// Bytes of one row (of pixels, or of 4x4 blocks) and the number of rows of an image.
uint32_t rowPitch(const FormatInfo& info, uint32_t width);
uint32_t rowCount(const FormatInfo& info, uint32_t height);
uint32_t imageBytes(const FormatInfo& info, uint32_t width, uint32_t height, uint32_t depth);

// Level size: max(1, size >> level).
inline uint32_t levelSize(uint32_t size, uint32_t level) {
    uint32_t s = level < 32 ? size >> level : 0;
    return s ? s : 1;
}
uint32_t fullChainLevels(uint32_t width, uint32_t height, uint32_t depth);

}  // namespace Tolm::Gpu
