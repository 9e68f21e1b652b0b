/*
 * Obtains the surfaces that colour and depth targets draw into, from a texture of their own, a
 * window or, for colour, a RenderTexture. The constructors record that source in the flags, fetch
 * the surface and then enroll. Losing the device drops the held references, and the reset handlers
 * use the flags to fetch the same source again. Each held surface and texture carries its own
 * reference, so one release routine serves every source.
 */
#include "render/RenderTarget.h"

#include "render/DX9Context.h"
#include "render/RenderTexture.h"
#include "render/RenderWindow.h"

namespace Tolm_render {

using Tolm::Gpu::releaseAndNull;

namespace {

Tolm::Gpu::Device* device() { return dx9Context ? dx9Context->device() : nullptr; }

// Level 0 of a 2D texture or of one cube face, with a reference added; null on a mismatch.
Tolm::Gpu::Surface* levelZeroSurface(Tolm::Gpu::BaseTexture* texture, int32_t face) {
    if (!texture) return nullptr;
    if (face < 0) {
        if (texture->type() != Tolm::Gpu::ResourceType::Texture) return nullptr;
        return static_cast<Tolm::Gpu::Texture*>(texture)->surfaceLevel(0);
    }
    if (texture->type() != Tolm::Gpu::ResourceType::CubeTexture || face > 5) return nullptr;
    return static_cast<Tolm::Gpu::CubeTexture*>(texture)->cubeMapSurface(static_cast<Tolm::Gpu::CubeFace>(face), 0);
}

}  // namespace

RT_Common::~RT_Common() { releaseDeviceObjects(); }

// Nulling the pointers matters as much as releasing: the reset handlers fetch again only where
// they find null.
void RT_Common::releaseDeviceObjects() {
    releaseAndNull(surface_);
    releaseAndNull(texture_);
}

void RT_Common::onDeviceLost() { releaseDeviceObjects(); }

RenderTarget::RenderTarget(int32_t width, int32_t height, Tolm::Gpu::Format format, const char*, int32_t flags)
    : width_(width), height_(height), format_(format) {
    // Width, height and format are stored before the texture is made, because makeOwnTexture reads
    // them now and again after a reset.
    flags_ = flags | kTargetOwnTexture;
    makeOwnTexture();
    enroll();
}

RenderTarget::RenderTarget(RenderTexture* texture, int32_t face, const char*, int32_t flags) {
    flags_ = flags | kTargetOnTexture | (face >= 0 ? kTargetCubeFace : 0);
    attach(texture, face);
    enroll();
}

RenderTarget::RenderTarget(RenderWindow* window, const char*, int32_t flags) : window_(window) {
    flags_ = flags | kTargetOnWindow;
    if (window && window->backBuffer()) {
        surface_ = window->backBuffer();
        // The window keeps its own reference; this one pays for the release in
        // releaseDeviceObjects.
        surface_->addRef();
        width_ = static_cast<int32_t>(surface_->width());
        height_ = static_cast<int32_t>(surface_->height());
        format_ = surface_->format();
    }
    enroll();
}

// The target withdraws while its device objects still exist; the base destructor releases them
// afterwards.
RenderTarget::~RenderTarget() { withdraw(); }

// Without a device, or when creation fails, the surface stays null and the stored size allows
// another attempt at the next reset.
void RenderTarget::makeOwnTexture() {
    Tolm::Gpu::Device* dev = device();
    if (!dev) return;
    Tolm::Gpu::Texture* texture = dev->createTexture(static_cast<uint32_t>(width_), static_cast<uint32_t>(height_), 1,
                                                     Tolm::Gpu::Usage::RenderTarget, format_, Tolm::Gpu::Pool::Default);
    if (!texture) return;
    texture_ = texture;
    surface_ = texture->surfaceLevel(0);
}

// The texture and face are recorded before the checks, so a RenderTexture with no device texture
// yet can be tried again at a reset. Only a plain pointer to it is kept, so it must live until the
// target is pointed elsewhere or destroyed.
void RenderTarget::attach(RenderTexture* texture, int32_t face) {
    attachedTexture_ = texture;
    face_ = face < 0 ? -1 : face;
    if (!texture || !texture->deviceTexture()) return;
    surface_ = levelZeroSurface(texture->deviceTexture(), face_);
    // On a mismatch, such as a face number for a 2D texture, texture_ is left null as well, so the
    // two are held together or not at all.
    if (!surface_) return;
    texture_ = texture->deviceTexture();
    texture_->addRef();
    width_ = static_cast<int32_t>(surface_->width());
    height_ = static_cast<int32_t>(surface_->height());
    format_ = surface_->format();
}

// Attaching replaces the old flags, so sRGB bits must be passed again: face 2 with extra flag 16
// gives 4 + 8 + 16 = 28. It also clears the detached bit. Detaching keeps the old bits and adds
// 64.
void RenderTarget::retarget(RenderTexture* texture, int32_t face, int32_t extraFlags) {
    releaseDeviceObjects();
    if (!texture) {
        flags_ |= kTargetDetached;
        attachedTexture_ = nullptr;
        return;
    }
    flags_ = kTargetOnTexture | (face >= 0 ? kTargetCubeFace : 0) | extraFlags;
    attach(texture, face);
}

void RenderTarget::onDeviceReset() {
    // Tested first because a detached target still has its former source bit set.
    if (flags_ & kTargetDetached) return;
    if (flags_ & kTargetOnWindow) {
        // The null test prevents a second reference when the surface was not dropped before the
        // reset.
        if (window_ && window_->backBuffer() && !surface_) {
            surface_ = window_->backBuffer();
            surface_->addRef();
        }
    } else if (flags_ & kTargetOnTexture) {
        // The RenderTexture must have its device texture back by now; otherwise the surface stays
        // null.
        if (!surface_) attach(attachedTexture_, face_);
    } else if ((flags_ & kTargetOwnTexture) && !texture_) {
        makeOwnTexture();
    }
}

DepthStencilSurface::DepthStencilSurface(int32_t width, int32_t height, Tolm::Gpu::Format, const char*)
    : width_(width), height_(height) {
    flags_ = kTargetOwnTexture;
    makeOwnTexture();
    enroll();
}

DepthStencilSurface::DepthStencilSurface(RenderWindow* window) : window_(window) {
    flags_ = kTargetOnWindow;
    if (window && window->depthStencil()) {
        surface_ = window->depthStencil();
        // Takes a reference as for a back buffer; texture_ stays null for a window's surface.
        surface_->addRef();
        width_ = static_cast<int32_t>(surface_->width());
        height_ = static_cast<int32_t>(surface_->height());
    }
    enroll();
}

DepthStencilSurface::~DepthStencilSurface() { withdraw(); }

void DepthStencilSurface::makeOwnTexture() {
    Tolm::Gpu::Device* dev = device();
    if (!dev) return;
    Tolm::Gpu::Texture* texture = dev->createTexture(static_cast<uint32_t>(width_), static_cast<uint32_t>(height_), 1,
                                                     Tolm::Gpu::Usage::DepthStencil, Tolm::Gpu::Format::D24S8,
                                                     Tolm::Gpu::Pool::Default);
    if (!texture) return;
    texture_ = texture;
    surface_ = texture->surfaceLevel(0);
}

void DepthStencilSurface::onDeviceReset() {
    // The window case tests surface_ because texture_ is null there by design; the other case can
    // test texture_.
    if (flags_ & kTargetOnWindow) {
        if (window_ && window_->depthStencil() && !surface_) {
            surface_ = window_->depthStencil();
            surface_->addRef();
        }
    } else if (!texture_) {
        makeOwnTexture();
    }
}

}  // namespace Tolm_render
