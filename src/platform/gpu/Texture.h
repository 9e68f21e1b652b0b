#pragma once
// Textures: 2D, cube and volume, with mip levels. The device makes them (Device::createTexture
// and friends) from any thread; the handle is usable at once.
//
// Pools: Managed and SystemMem textures keep a system-memory copy of every level, so they can
// be locked for reading and writing at any time; a Default-pool texture can be locked only
// when made with Usage::Dynamic (write, with Lock::Discard or not). Render targets and depth
// textures (Usage::RenderTarget / Usage::DepthStencil, always Default pool) cannot be locked;
// read them back with Device::getRenderTargetData. Unlocking uploads the level to GL (on the
// device thread, queued when called elsewhere); a Lock::ReadOnly lock uploads nothing.
// Rows of a lock run from the top row down. Block-compressed formats (Dxt1/3/5) are kept
// compressed: a locked row is a row of 4x4 blocks, rectangles must be block aligned. GL keeps
// S3TC in 2D images only, so a volume of blocks is locked as blocks and stored in GL decoded
// (8-bit sRGB-capable RGBA, sampled like the 2D ones).
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/gpu/GpuTypes.h"
#include "platform/gpu/Resource.h"

namespace Tolm::Gpu {

class Surface;
struct DeviceImpl;

class BaseTexture : public Resource {
public:
    ResourceType type() const { return type_; }
    Format format() const { return format_; }
    uint32_t usage() const { return usage_; }
    Pool pool() const { return pool_; }
    uint32_t levelCount() const { return levels_; }
    // Size of a level (at least 1); level 0 for an out-of-range level.
    uint32_t width(uint32_t level = 0) const;
    uint32_t height(uint32_t level = 0) const;
    uint32_t depth(uint32_t level = 0) const;
    uint32_t faceCount() const { return type_ == ResourceType::CubeTexture ? 6 : 1; }
    // A number no other texture content of the run had: taken at creation and at each upload
    // of a level, so that what kept pictures were drawn from can be told apart from what a
    // later texture at the same address holds. Draws into render targets do not change it.
    uint64_t contentSerial() const { return contentSerial_.load(std::memory_order_acquire); }

protected:
    BaseTexture(Device* device, ResourceType type, uint32_t width, uint32_t height, uint32_t depth, uint32_t levels,
                uint32_t usage, Format format, Pool pool);
    ~BaseTexture() override;
    void destroyGl() override;

    // Common lock of one image (face, level); false when not lockable or bad arguments.
    bool lockImage(uint32_t face, uint32_t level, const Box* box, uint32_t flags, LockedBox& out);
    void unlockImage(uint32_t face, uint32_t level);
    Surface* surfaceOf(uint32_t face, uint32_t level);
    bool hasShadow() const;

private:
    friend class Device;
    friend class Surface;
    friend struct DeviceImpl;
    friend class SwapChain;
    // Device thread: make the GL texture; upload one image (face-major index) from memory.
    void createGl(DeviceImpl& device);
    void uploadGl(DeviceImpl& device, uint32_t image, const uint8_t* data);
    // The upload of an unlock (none for read-only locks and system-memory pools).
    void uploadImage(uint32_t image);
    uint32_t glTarget() const;
    // Whether GL holds the image decoded from the blocks it is locked as.
    bool storedDecoded() const;

    ResourceType type_;
    uint32_t width_, height_, depth_, levels_, usage_;
    Format format_;
    Pool pool_;

    // System-memory copy, one image per face x level (face-major); empty when there is none.
    std::vector<std::vector<uint8_t>> shadow_;
    std::vector<uint32_t> lockFlags_;  // per image, while locked
    std::vector<bool> locked_;
    std::mutex lockMutex_;
    // Level surfaces, made on first request; they share this texture's reference count.
    std::vector<Surface*> surfaces_;

    std::atomic<uint64_t> contentSerial_;

    // Device thread only.
    uint32_t glName_ = 0;
};

class Texture : public BaseTexture {
public:
    // Locks a rectangle (or the whole level for null) of a level; Result::InvalidCall when the
    // texture cannot be locked, the level or rectangle is out of range or it is locked already.
    [[nodiscard]] Result lockRect(uint32_t level, LockedRect& out, const Rect* rect, uint32_t flags);
    void unlockRect(uint32_t level);
    // The level as a surface, with a reference added; null for a bad level.
    Surface* surfaceLevel(uint32_t level);
    SurfaceDesc levelDesc(uint32_t level) const;

private:
    friend class Device;
    friend struct DeviceImpl;
    using BaseTexture::BaseTexture;
};

class CubeTexture : public BaseTexture {
public:
    [[nodiscard]] Result lockRect(CubeFace face, uint32_t level, LockedRect& out, const Rect* rect, uint32_t flags);
    void unlockRect(CubeFace face, uint32_t level);
    Surface* cubeMapSurface(CubeFace face, uint32_t level);
    SurfaceDesc levelDesc(uint32_t level) const;

private:
    friend class Device;
    friend struct DeviceImpl;
    using BaseTexture::BaseTexture;
};

class VolumeTexture : public BaseTexture {
public:
    [[nodiscard]] Result lockBox(uint32_t level, LockedBox& out, const Box* box, uint32_t flags);
    void unlockBox(uint32_t level);

private:
    friend class Device;
    friend struct DeviceImpl;
    using BaseTexture::BaseTexture;
};

}  // namespace Tolm::Gpu
