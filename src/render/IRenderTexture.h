#pragma once
// The texture interface every texture user sees: size, engine format and type, pixel read and
// write, the cached pixel lookup, YUV upload and reload from a file. Textures are destroyed
// through deferredRelease.
#include <cstdint>

#include "render/RenderResource.h"

namespace Tolm {
class IFile;
}

namespace Tolm_render {

// Texture types: 0 none (no device texture), 1 2D, 2 cube, 3 volume.
enum TextureType : int32_t { kTextureNone = 0, kTexture2D = 1, kTextureCube = 2, kTextureVolume = 3 };

// Texture flags.
enum TextureFlags : int32_t {
    kTextureRenderTarget = 1,  // default pool; depth-stencil usage for engine format 22
    kTextureCpuWritable = 2,   // writePixels allowed; with kTextureRenderTarget the texture is dynamic
    kTextureSingleLevel = 4,   // one mip level only when loaded from a file
    kTextureGammaCoded = 8,    // sRGB: bound with sRGB reading
};

class IRenderTexture : public IRenderResource<IRenderTexture> {
public:
    // Forgets this texture in the pixel cache.
    ~IRenderTexture() override;

    virtual int32_t getWidth() const = 0;
    virtual int32_t getHeight() const = 0;
    virtual int32_t getFormat() const = 0;  // engine format
    virtual int32_t getType() const = 0;
    // Size of the picture (the texture's own size unless a texture says otherwise).
    virtual int32_t getImageWidth() const { return getWidth(); }
    virtual int32_t getImageHeight() const { return getHeight(); }
    // Level 0 packed row after row into the destination (height rows of width x bytes per
    // pixel); false when the texture cannot be read.
    [[nodiscard]] virtual bool readPixels(void* destination) = 0;
    // ARGB of pixel (x, y) through a four-texture cache (read once per texture); 0 outside the
    // image. Without alpha in the format the alpha byte reads 0xFF. One thread at a time.
    virtual uint32_t getPixel(int32_t x, int32_t y);
    // Level 0 (every slice of a volume) from packed rows; false unless the texture is
    // CPU-writable and can be locked.
    [[nodiscard]] virtual bool writePixels(const void* source) = 0;
    // Converts 4:2:0 planes of the image size to RGB and writes them (writePixels).
    virtual void uploadYuv(const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t lumaStride,
                           int32_t chromaStride);
    virtual void emptyHook(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}
    // Replaces the picture from a file; base: false.
    [[nodiscard]] virtual bool reload(Tolm::IFile* file);
};

// Converts 4:2:0 planes to packed pixels: 3 bytes (R, G, B) per pixel, or 4 bytes (B, G, R,
// 255: the A8R8G8B8 layout) when bytesPerPixel is 4. BT.601 studio swing, 16.16 fixed point.
void convertYuv420(const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t lumaStride, int32_t chromaStride,
                   int32_t width, int32_t height, int32_t bytesPerPixel, uint8_t* out);

}  // namespace Tolm_render
