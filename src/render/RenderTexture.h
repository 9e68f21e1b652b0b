#pragma once
// The renderer's texture: a 2D, cube or volume device texture with its engine format, flags
// and name. Render-target textures live in the device's default pool, so a device reset makes
// them release and rebuild their device texture.
#include <atomic>
#include <cstdint>
#include <string>

#include "platform/gpu/Texture.h"
#include "render/IRenderTexture.h"
#include "render/UnmanagedResource.h"

namespace Tolm_render {

class RenderTexture final : public IRenderTexture, public UnmanagedResource {
public:
    RenderTexture(int32_t type, int32_t engineFormat, int32_t flags, std::string name);
    ~RenderTexture() override;

    int64_t managedMemorySize() const override;
    int64_t memorySize() const override;
    int32_t getWidth() const override { return width_; }
    int32_t getHeight() const override { return height_; }
    int32_t getFormat() const override { return format_; }
    int32_t getType() const override { return type_; }
    [[nodiscard]] bool readPixels(void* destination) override;
    [[nodiscard]] bool writePixels(const void* source) override;
    [[nodiscard]] bool reload(Tolm::IFile* file) override;
    int32_t getDepth() const { return depth_; }

    void onDeviceLost() override;
    void onDeviceReset() override;

    int32_t flags() const { return flags_; }
    const std::string& name() const { return name_; }
    // Any thread: a (re)load on the loader thread swaps it while the device thread draws.
    Tolm::Gpu::BaseTexture* deviceTexture() const { return texture_.load(std::memory_order_acquire); }

    // Used by the device context when it creates or loads the device texture; the texture
    // takes over the reference. The old one, if any, goes through the deferred release, as a
    // frame in flight may still draw with it.
    void setDeviceTexture(Tolm::Gpu::BaseTexture* texture, int32_t type, int32_t engineFormat, int32_t width,
                          int32_t height, int32_t depth);
    void setName(std::string name) { name_ = std::move(name); }

private:
    [[nodiscard]] bool readByRenderTarget(void* destination);
    [[nodiscard]] bool ownsDefaultPoolTexture() const;

    int32_t type_;
    int32_t flags_;
    int32_t format_;
    std::atomic<Tolm::Gpu::BaseTexture*> texture_{nullptr};
    std::string name_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t depth_ = 0;
};

// Bytes of one level of a device format as the memory accounting counts them (0 for formats
// it does not count).
int64_t textureLevelBytes(Tolm::Gpu::Format format, int32_t width, int32_t height);

}  // namespace Tolm_render
