#pragma once
// The render configuration: texture formats and switches chosen when the device is created
// from what it supports. The frame pipeline, the shader defines, the render queue and the post
// effects read these fields. Formats here are Direct3D format codes, not engine codes.
#include <cstdint>

#include "platform/gpu/GpuTypes.h"

namespace Tolm_render {

enum HdrMode : int32_t { kHdrNone = 0, kHdrFixedPoint = 1, kHdrFloat = 3 };
enum LightBufferMode : int32_t { kLightBufferLinear = 0, kLightBufferLuv8888 = 1, kLightBufferRaw = 2 };

struct RenderConfig {
    bool shadowsEnabled = true;
    bool hwSrgb = false;
    int32_t hdrMode = kHdrNone;
    int32_t lightBufferMode = kLightBufferLinear;
    float hdrScale = 1.0f;
    Tolm::Gpu::Format ldrFormat = Tolm::Gpu::Format::A8R8G8B8;
    Tolm::Gpu::Format hdrColorFormat = Tolm::Gpu::Format::A8R8G8B8;
    Tolm::Gpu::Format floatDepthTargetFormat = Tolm::Gpu::Format::R32F;
    Tolm::Gpu::Format normalFormat = Tolm::Gpu::Format::A8R8G8B8;
    Tolm::Gpu::Format lightFormat = Tolm::Gpu::Format::A8R8G8B8;
    Tolm::Gpu::Format singleChannelFormat = Tolm::Gpu::Format::Unknown;
    Tolm::Gpu::Format alphaAccumulationFormat = Tolm::Gpu::Format::Unknown;
    // The first shadow-map size (sun cascades): shadowMapWidth; the height is kept for the
    // settings but the maps are square.
    int32_t shadowMapWidth = 1024;
    int32_t shadowMapHeight = 1024;
    // The second size (spot lights and the point-light atlas cells); 0 takes the first size,
    // and spot lights then share the sun's surface.
    int32_t secondShadowMapSize = 0;
    // Depth textures the light programs can sample with a depth comparison.
    bool hardwareShadowMaps = true;
    int32_t quadCapacity = 100000;
};

// What the device answered when asked about the formats the configuration depends on.
struct DeviceFormatSupport {
    bool a2r10g10b10Target = false;   // A2R10G10B10 render-target surfaces
    bool a16b16g16r16fTarget = false; // A16B16G16R16F render-target surfaces
    bool l8Target = false;            // L8 render-target surfaces
    bool srgbRead = false;            // sRGB reading of A8R8G8B8, DXT1 and DXT5 textures
    bool srgbWrite = false;           // sRGB writing to textures of the LDR format
};

// Fills the configuration's device-dependent fields: a fixed-point HDR frame buffer
// (A2R10G10B10, scale 32, mode 1, linear light buffer) when 10-bit targets render, upgraded to
// a half-float frame buffer and light buffer (mode 3, raw light buffer, scale 1) when half-float
// targets render too; without 10-bit targets no HDR at all. L8 (else A8R8G8B8) for the
// single-channel and alpha-accumulation targets; hardware sRGB when reading and writing work.
void chooseRenderConfig(const DeviceFormatSupport& support, RenderConfig& config);

}  // namespace Tolm_render
