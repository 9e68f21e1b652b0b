/*
 * Presents one image of a texture as a surface: sizes, format and locks are forwarded to the
 * texture with the stored face and level, so no pixels are held here. The standalone flag decides
 * whether the surface owns that texture or counts on it.
 */
#include "platform/gpu/Surface.h"

#include "platform/gpu/Texture.h"

namespace Tolm::Gpu {

Surface::Surface(Device* device, BaseTexture* texture, uint32_t face, uint32_t level, bool standalone)
    : Resource(device), texture_(texture), face_(face), level_(level), standalone_(standalone) {
    if (!standalone_) countOwner_ = texture;
}

Surface::~Surface() {
    if (standalone_) texture_->release();
}

uint32_t Surface::width() const { return texture_->width(level_); }
uint32_t Surface::height() const { return texture_->height(level_); }
Format Surface::format() const { return texture_->format(); }

SurfaceDesc Surface::desc() const {
    return {texture_->format(), ResourceType::Surface, texture_->usage(), texture_->pool(), width(), height()};
}

Result Surface::lockRect(LockedRect& out, const Rect* rect, uint32_t flags) {
    out = {};
    Box box = {};
    // A negative right or bottom wraps to a huge unsigned value here, which lockImage then refuses
    // as outside the level.
    if (rect) {
        if (rect->left < 0 || rect->top < 0) return Result::InvalidCall;
        box = {uint32_t(rect->left), uint32_t(rect->top), uint32_t(rect->right), uint32_t(rect->bottom), 0, 1};
    }
    LockedBox locked;
    if (!texture_->lockImage(face_, level_, rect ? &box : nullptr, flags, locked)) return Result::InvalidCall;
    out = {locked.rowPitch, locked.bits};
    return Result::Ok;
}

void Surface::unlockRect() { texture_->unlockImage(face_, level_); }

}  // namespace Tolm::Gpu
