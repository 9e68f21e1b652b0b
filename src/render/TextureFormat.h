#pragma once
// The engine's texture format codes, used by every texture interface, and their translation to
// and from the Direct3D format codes that render targets and the device layer use. The two
// numberings differ (engine 1 is Direct3D 21); keep them apart.
#include <cstdint>

#include "platform/gpu/GpuTypes.h"

namespace Tolm_render {

enum EngineFormat : int32_t {
    kFormatNone = 0,
    kFormatA8R8G8B8 = 1,
    kFormatR8G8B8 = 2,
    kFormatR5G6B5 = 5,
    kFormatA8L8 = 8,
    kFormatX8R8G8B8 = 15,
    kFormatDXT1 = 16,
    kFormatDXT3 = 17,
    kFormatDXT5 = 18,
    kFormatA16B16G16R16 = 19,
    kFormatA16B16G16R16F = 20,
    kFormatA32B32G32R32F = 21,
    kFormatD24S8 = 22,
    kFormatR16F = 23,
    kFormatG16R16F = 24,
};

// Device (Direct3D) format of an engine format; Unknown for a code outside the table.
Tolm::Gpu::Format toD3DFormat(int32_t engineFormat);
// Engine format of a device format; 0 for a format outside the table.
int32_t toEngineFormat(Tolm::Gpu::Format d3dFormat);
// Bytes per pixel the renderer reports for an engine format: 1 -> 4, 2 -> 3, 15 -> 4,
// 16/17/18 -> 1, 19 -> 8, 23 -> 2, 24 -> 4, everything else (5, 8, 20, 21, 22 too) 0.
int32_t engineBytesPerPixel(int32_t engineFormat);

}  // namespace Tolm_render
