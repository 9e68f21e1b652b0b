/*
 * Keeps one device texture behind an atomic pointer and moves pixels between it and tightly packed
 * memory supplied by the caller. setDeviceTexture installs the texture together with its type,
 * format and size, and the pixel copies rely on those stored values, while the memory figures come
 * from the device texture's own levels. Reading locks the texture directly and falls back to a
 * copy through a render target; writing is open only to textures flagged CPU-writable. Device loss
 * and reset work as a pair: the first drops a render-target texture, the second rebuilds it from
 * the size, format and flags that stayed behind.
 */
#include "render/RenderTexture.h"

#include <algorithm>
#include <cstring>

#include "render/DX9Context.h"
#include "render/DeferredRelease.h"
#include "render/RenderTarget.h"
#include "render/TextureFormat.h"
#include "render/image/Image.h"

namespace Tolm_render {

using Tolm::Gpu::Format;

// Sides are raised to at least 1 before the size is computed, so a level given as 8 x 0 counts as
// 8 x 1 instead of vanishing from the total.
int64_t textureLevelBytes(Format format, int32_t width, int32_t height) {
    return static_cast<int64_t>(imageSliceSize(format, std::max(1, width), std::max(1, height)));
}

// Starts without a device texture and with a size of 0 x 0 x 0; until setDeviceTexture supplies
// one, memorySize returns 0 and pixel access fails.
RenderTexture::RenderTexture(int32_t type, int32_t engineFormat, int32_t flags, std::string name)
    : type_(type), flags_(flags), format_(engineFormat), name_(std::move(name)) {
    enroll();
}

// The reference still held is released directly here, not through the deferred release that
// setDeviceTexture uses for a replaced texture.
RenderTexture::~RenderTexture() {
    withdraw();
    if (Tolm::Gpu::BaseTexture* texture = texture_.load(std::memory_order_acquire)) texture->release();
}

namespace {

// A device texture replaced while a frame in flight may still draw with it: released once
// that frame is done (at once when none is in flight), on the device thread's terms.
class RetiredDeviceTexture final : public IRenderResource_Base {
public:
    // Takes over the caller's reference without adding one; the destructor gives it back, so
    // deleting this object is what frees the old texture's reference.
    explicit RetiredDeviceTexture(Tolm::Gpu::BaseTexture* texture) : texture_(texture) {}
    ~RetiredDeviceTexture() override { texture_->release(); }

private:
    Tolm::Gpu::BaseTexture* texture_;
};

}  // namespace

void RenderTexture::setDeviceTexture(Tolm::Gpu::BaseTexture* texture, int32_t type, int32_t engineFormat,
                                     int32_t width, int32_t height, int32_t depth) {
    // The exchange publishes the new texture and fetches the old one in a single step, so a thread
    // calling deviceTexture sees one or the other and no reference is dropped twice.
    Tolm::Gpu::BaseTexture* old = texture_.exchange(texture, std::memory_order_acq_rel);
    // Installing the pointer that is already held must not retire it, as that would release the
    // texture still in use.
    if (old != nullptr && old != texture) deferredRelease(new RetiredDeviceTexture(old));
    type_ = type;
    format_ = engineFormat;
    width_ = width;
    height_ = height;
    depth_ = depth;
}

// Only a texture with no flag bits at all is counted as managed; with any flag set this gives 0,
// although memorySize still reports the full size.
int64_t RenderTexture::managedMemorySize() const { return flags_ == 0 ? memorySize() : 0; }

// Sums every mip level. A volume level counts its slice once per depth layer, so a level 4 deep
// adds four slices, and a cube level counts its six equal faces.
int64_t RenderTexture::memorySize() const {
    if (!deviceTexture()) return 0;
    int64_t total = 0;
    for (uint32_t level = 0; level < deviceTexture()->levelCount(); ++level) {
        int64_t bytes = textureLevelBytes(deviceTexture()->format(), static_cast<int32_t>(deviceTexture()->width(level)),
                                          static_cast<int32_t>(deviceTexture()->height(level)));
        if (deviceTexture()->type() == Tolm::Gpu::ResourceType::VolumeTexture) bytes *= deviceTexture()->depth(level);
        if (deviceTexture()->type() == Tolm::Gpu::ResourceType::CubeTexture) bytes *= 6;
        total += bytes;
    }
    return total;
}

namespace {

// Copies packed rows out of (or into) a lock. Block-compressed levels have a row per four
// pixel rows, so only the rows the lock holds are copied and a packed row never reads past
// the locked pitch.
void copyRows(uint8_t* packed, const Tolm::Gpu::LockedRect& locked, int32_t width, int32_t height, int32_t bytesPerPixel,
              Format format, bool toLock) {
    // Packed rows follow each other without padding, while locked rows are a pitch apart. At width
    // 100 and 4 bytes per pixel, row 2 starts at byte 800 in packed memory, but at byte 1024 in a
    // lock with a pitch of 512.
    const size_t packedRow = static_cast<size_t>(width) * static_cast<size_t>(bytesPerPixel);
    // Rounding up keeps a partial last block: a height of 10 gives (10 + 3) / 4 = 3 block rows.
    const int32_t rows = isBlockCompressed(format) ? (height + 3) / 4 : height;
    // A pitch smaller than the packed row limits the copy to the pitch, and a negative pitch
    // becomes 0, so the conversion to size_t cannot turn it into a huge length.
    const size_t copied = std::min(packedRow, static_cast<size_t>(std::max(0, locked.pitch)));
    auto* bits = static_cast<uint8_t*>(locked.bits);
    for (int32_t y = 0; y < rows; ++y) {
        uint8_t* lockedRow = bits + static_cast<size_t>(y) * static_cast<size_t>(locked.pitch);
        uint8_t* packedAt = packed + static_cast<size_t>(y) * packedRow;
        if (toLock)
            std::memcpy(lockedRow, packedAt, copied);
        else
            std::memcpy(packedAt, lockedRow, copied);
    }
}

}  // namespace

// Copies level 0 of a 2D texture. The destination must have room for width x height x bytes per
// pixel, since no size is passed to check against.
bool RenderTexture::readPixels(void* destination) {
    const int32_t bytesPerPixel = engineBytesPerPixel(format_);
    // Formats without a size per pixel have no packed form to copy.
    if (type_ != kTexture2D || !deviceTexture() || bytesPerPixel <= 0) return false;
    auto* texture = static_cast<Tolm::Gpu::Texture*>(deviceTexture());
    Tolm::Gpu::LockedRect locked{};
    // Default-pool textures that are not dynamic refuse a lock, so a failure here is an expected
    // case and leads to the render-target path.
    if (texture->lockRect(0, locked, nullptr, Tolm::Gpu::Lock::ReadOnly) == Tolm::Gpu::Result::Ok) {
        copyRows(static_cast<uint8_t*>(destination), locked, width_, height_, bytesPerPixel, texture->format(), false);
        texture->unlockRect(0);
        return true;
    }
    return readByRenderTarget(destination);
}

// Fetches the pixels in two steps: the device copies the texture's surface into a system-memory
// surface, which can then be locked and read.
bool RenderTexture::readByRenderTarget(void* destination) {
    if (!dx9Context || !dx9Context->device()) return false;
    Tolm::Gpu::Device* device = dx9Context->device();
    RenderTarget target(this, -1, "readPixels", 0);
    // The copy takes the texture's own size and device format because getRenderTargetData requires
    // both surfaces to match and does no conversion.
    Tolm::Gpu::Surface* copy = device->createOffscreenPlainSurface(static_cast<uint32_t>(width_), static_cast<uint32_t>(height_),
                                                                  deviceTexture()->format(), Tolm::Gpu::Pool::SystemMem);
    // Either object may be missing, so a copy that was made must be released before leaving.
    if (!copy || !target.surface()) {
        Tolm::Gpu::releaseAndNull(copy);
        return false;
    }
    bool ok = false;
    Tolm::Gpu::LockedRect locked{};
    if (device->getRenderTargetData(target.surface(), copy) == Tolm::Gpu::Result::Ok &&
        copy->lockRect(locked, nullptr, Tolm::Gpu::Lock::ReadOnly | Tolm::Gpu::Lock::NoDirtyUpdate) == Tolm::Gpu::Result::Ok) {
        copyRows(static_cast<uint8_t*>(destination), locked, width_, height_, engineBytesPerPixel(format_),
                 deviceTexture()->format(), false);
        copy->unlockRect();
        ok = true;
    }
    // Reached whether or not the transfer and lock worked, so the temporary surface is released on
    // both outcomes.
    copy->release();
    return ok;
}

// Overwrites level 0 only, for 2D and volume textures; a cube returns false. The source must hold
// every packed row, and for a volume every slice.
bool RenderTexture::writePixels(const void* source) {
    const int32_t bytesPerPixel = engineBytesPerPixel(format_);
    if (!(flags_ & kTextureCpuWritable) || !deviceTexture() || bytesPerPixel <= 0) return false;
    // The const is cast away only because copyRows serves both directions through one pointer;
    // with toLock true it just reads from it.
    auto* packed = static_cast<uint8_t*>(const_cast<void*>(source));
    if (type_ == kTexture2D) {
        auto* texture = static_cast<Tolm::Gpu::Texture*>(deviceTexture());
        Tolm::Gpu::LockedRect locked{};
        // Discard is valid only on dynamic textures. It lets the driver hand out fresh memory
        // instead of waiting for pending draws, but leaves the old contents undefined, so the
        // whole level has to be rewritten.
        const uint32_t lockFlags = texture->usage() & Tolm::Gpu::Usage::Dynamic ? Tolm::Gpu::Lock::Discard : 0u;
        if (texture->lockRect(0, locked, nullptr, lockFlags) != Tolm::Gpu::Result::Ok) return false;
        copyRows(packed, locked, width_, height_, bytesPerPixel, texture->format(), true);
        texture->unlockRect(0);
        return true;
    }
    if (type_ == kTextureVolume) {
        auto* texture = static_cast<Tolm::Gpu::VolumeTexture*>(deviceTexture());
        Tolm::Gpu::LockedBox locked{};
        if (texture->lockBox(0, locked, nullptr, 0) != Tolm::Gpu::Result::Ok) return false;
        // Packed slices carry no padding, unlike the locked box with its slicePitch. At 16 x 16
        // and 4 bytes per pixel a slice is 1024 bytes, so slice 2 is read from offset 2048.
        const size_t sliceBytes = static_cast<size_t>(width_) * height_ * bytesPerPixel;
        for (int32_t z = 0; z < depth_; ++z) {
            // Each depth layer is presented as an ordinary 2D lock, which lets copyRows handle its
            // row pitch.
            Tolm::Gpu::LockedRect slice{locked.rowPitch, static_cast<uint8_t*>(locked.bits) + static_cast<size_t>(z) * locked.slicePitch};
            copyRows(packed + z * sliceBytes, slice, width_, height_, bytesPerPixel, texture->format(), true);
        }
        texture->unlockBox(0);
        return true;
    }
    return false;
}

bool RenderTexture::reload(Tolm::IFile* file) { return dx9Context && dx9Context->loadRenderTexture(this, file); }

bool RenderTexture::ownsDefaultPoolTexture() const {
    // Render-target textures of every kind live in the default pool; a reset must see them
    // released, cubes included, or it would fail for as long as one exists.
    return (flags_ & kTextureRenderTarget) && (type_ == kTexture2D || type_ == kTextureCube);
}

// The pointer is cleared before the release so that deviceTexture gives null from then on. The
// release is immediate, as the device cannot be reset while a default-pool texture exists.
void RenderTexture::onDeviceLost() {
    if (!ownsDefaultPoolTexture()) return;
    if (Tolm::Gpu::BaseTexture* texture = texture_.exchange(nullptr, std::memory_order_acq_rel)) texture->release();
}

void RenderTexture::onDeviceReset() {
    // A texture that is already present is kept, so a repeated call does not create a second one
    // and lose the first.
    if (!ownsDefaultPoolTexture() || deviceTexture() || !dx9Context || !dx9Context->device()) return;
    Tolm::Gpu::Device* device = dx9Context->device();
    // Depth formats need their own usage: a texture cannot be created as both a depth-stencil and
    // a colour target.
    const uint32_t usage = format_ == kFormatD24S8 ? Tolm::Gpu::Usage::DepthStencil : Tolm::Gpu::Usage::RenderTarget;
    const uint32_t dynamic = (flags_ & kTextureCpuWritable) ? Tolm::Gpu::Usage::Dynamic : 0u;
    if (type_ == kTexture2D)
        texture_ = device->createTexture(static_cast<uint32_t>(width_), static_cast<uint32_t>(height_), 1, usage | dynamic,
                                         toD3DFormat(format_), Tolm::Gpu::Pool::Default);
    else
        texture_ = device->createCubeTexture(static_cast<uint32_t>(width_), 1, usage | dynamic, toD3DFormat(format_),
                                             Tolm::Gpu::Pool::Default);
}

}  // namespace Tolm_render
