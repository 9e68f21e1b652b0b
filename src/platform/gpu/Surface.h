#pragma once
// A surface: one level (and face) of a texture, or a standalone surface made by the device
// (render target, depth-stencil surface, system-memory plain surface, a swap chain's back
// buffer). A texture's level surface shares the texture's reference count, so holding the
// surface keeps the texture alive; asking twice for the same level gives the same object.
#include <cstdint>

#include "platform/gpu/GpuTypes.h"
#include "platform/gpu/Resource.h"

namespace Tolm::Gpu {

class BaseTexture;

class Surface : public Resource {
public:
    SurfaceDesc desc() const;
    uint32_t width() const;
    uint32_t height() const;
    Format format() const;
    // The texture of a level surface; null for a standalone surface.
    BaseTexture* container() const { return standalone_ ? nullptr : texture_; }
    uint32_t face() const { return face_; }
    uint32_t level() const { return level_; }

    // As Texture::lockRect for this level; system-memory surfaces (the destination of
    // Device::getRenderTargetData) lock for reading with the top row first.
    [[nodiscard]] Result lockRect(LockedRect& out, const Rect* rect, uint32_t flags);
    void unlockRect();

private:
    friend class Device;
    friend struct DeviceImpl;
    friend class SwapChain;
    friend class BaseTexture;
    Surface(Device* device, BaseTexture* texture, uint32_t face, uint32_t level, bool standalone);
    ~Surface() override;

    BaseTexture* texture_;
    uint32_t face_;
    uint32_t level_;
    bool standalone_;  // owns texture_ (a private one-level texture)
    // The stencil value every pixel of a depth-stencil surface holds, while known: set by a
    // clear of the whole surface, forgotten by anything that may write stencil. -1 unknown.
    int32_t knownStencil_ = -1;
};

}  // namespace Tolm::Gpu
