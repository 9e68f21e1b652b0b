/*
 * Maps the device's answers about formats to the configuration's device-dependent fields, in one
 * pass and without calling the device.
 */
#include "render/RenderConfig.h"



namespace Tolm_render {

using Tolm::Gpu::Format;

void chooseRenderConfig(const DeviceFormatSupport& support, RenderConfig& config) {
    if (support.a2r10g10b10Target) {
        config.hdrColorFormat = Format::A2R10G10B10;
        config.hdrScale = 32.0f;
        config.hdrMode = kHdrFixedPoint;
        config.lightBufferMode = kLightBufferLinear;
        // Tested only inside the 10-bit branch, so half-float support without 10-bit targets still
        // gives no HDR.
        if (support.a16b16g16r16fTarget) {
            config.lightBufferMode = kLightBufferRaw;
            config.lightFormat = Format::A16B16G16R16F;
            config.hdrMode = kHdrFloat;
            config.hdrColorFormat = Format::A16B16G16R16F;
            config.hdrScale = 1.0f;
        }
    } else {
        config.hdrMode = kHdrNone;
        // Reads ldrFormat, which must therefore be set before the call; the light buffer fields
        // keep their earlier values here.
        config.hdrColorFormat = config.ldrFormat;
        config.hdrScale = 1.0f;
    }
    const Tolm::Gpu::Format singleChannel = support.l8Target ? Format::L8 : Format::A8R8G8B8;
    config.singleChannelFormat = singleChannel;
    config.alphaAccumulationFormat = singleChannel;
    config.hwSrgb = support.srgbRead && support.srgbWrite;
}

}  // namespace Tolm_render
