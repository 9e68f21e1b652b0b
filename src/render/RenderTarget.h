#pragma once
// Render targets and depth-stencil surfaces of the frame pipeline and the effects. Each holds
// a device surface (and the texture it belongs to, when it made one or borrows one) and
// rebuilds it after a device reset.
#include <cstdint>

#include "platform/gpu/Device.h"
#include "render/UnmanagedResource.h"

namespace Tolm_render {

class RenderTexture;
class RenderWindow;

// Target flags.
enum TargetFlags : int32_t {
    kTargetOwnTexture = 1,   // the target made its texture
    kTargetOnWindow = 2,     // a window's back buffer or depth surface
    kTargetOnTexture = 4,    // level 0 (or a cube face) of a RenderTexture
    kTargetCubeFace = 8,
    kTargetSrgbWrite = 16,   // sRGB writing when bound as a colour target
    kTargetSrgbRead = 32,    // sRGB reading when bound as a texture
    kTargetDetached = 64,    // no surface
};

class RT_Common : public UnmanagedResource {
public:
    // Releases the surface and the texture.
    ~RT_Common() override;
    Tolm::Gpu::Surface* surface() const { return surface_; }
    Tolm::Gpu::BaseTexture* texture() const { return texture_; }
    int32_t flags() const { return flags_; }
    void onDeviceLost() override;

protected:
    void releaseDeviceObjects();
    Tolm::Gpu::Surface* surface_ = nullptr;
    Tolm::Gpu::BaseTexture* texture_ = nullptr;  // null when the surface belongs to a window
    int32_t flags_ = 0;
};

class RenderTarget final : public RT_Common {
public:
    // A target with its own one-level 2D texture of that size and format. The name only
    // labels the call.
    RenderTarget(int32_t width, int32_t height, Tolm::Gpu::Format format, const char* name, int32_t flags);
    // Level 0 of the texture (face < 0) or of one of its cube faces.
    RenderTarget(RenderTexture* texture, int32_t face, const char* name, int32_t flags);
    // The window's back buffer.
    RenderTarget(RenderWindow* window, const char* name, int32_t flags);
    ~RenderTarget() override;

    // Points the target at level 0 or a cube face of another texture (flags become 4, 12 for a
    // face, plus the extra flags), or with null detaches it (releases its objects, flag 64).
    void retarget(RenderTexture* texture, int32_t face, int32_t extraFlags);
    void onDeviceReset() override;

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    Tolm::Gpu::Format format() const { return format_; }
    RenderTexture* attachedTexture() const { return attachedTexture_; }
    RenderWindow* window() const { return window_; }
    int32_t face() const { return face_; }

private:
    void attach(RenderTexture* texture, int32_t face);
    void makeOwnTexture();

    int32_t width_ = 0;
    int32_t height_ = 0;
    Tolm::Gpu::Format format_ = Tolm::Gpu::Format::Unknown;
    RenderTexture* attachedTexture_ = nullptr;
    RenderWindow* window_ = nullptr;
    int32_t face_ = -1;
};

class DepthStencilSurface final : public RT_Common {
public:
    // A D24S8 depth texture of that size (the format argument is not used).
    DepthStencilSurface(int32_t width, int32_t height, Tolm::Gpu::Format ignoredFormat, const char* name);
    // The window's depth-stencil surface.
    explicit DepthStencilSurface(RenderWindow* window);
    ~DepthStencilSurface() override;
    void onDeviceReset() override;

    RenderWindow* window() const { return window_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

private:
    void makeOwnTexture();
    RenderWindow* window_ = nullptr;
    int32_t width_ = 0;
    int32_t height_ = 0;
};

}  // namespace Tolm_render
