#pragma once
// A renderer stand-in that makes only textures: created at a size, reloaded from files that
// start with "TEX" followed by a width and a height byte. Every texture that goes counts.
#include <atomic>
#include <cstdint>

#include "nullrender/NullRender.h"
#include "render/IRenderTexture.h"

namespace TolmTest {

class FakeRenderTexture : public Tolm_render::IRenderTexture {
public:
    FakeRenderTexture(const Tolm_render::TextureDesc& desc, std::atomic<int>& destroyed)
        : desc_(desc), width_(desc.width), height_(desc.height), destroyed_(destroyed) {}
    ~FakeRenderTexture() override { ++destroyed_; }

    int32_t getWidth() const override { return width_; }
    int32_t getHeight() const override { return height_; }
    int32_t getFormat() const override { return desc_.format; }
    int32_t getType() const override { return desc_.type; }
    bool readPixels(void*) override { return false; }
    bool writePixels(const void*) override { return false; }
    int64_t managedMemorySize() const override { return int64_t{width_} * height_ * 4; }
    int64_t memorySize() const override { return 0; }
    bool reload(Tolm::IFile* file) override;
    int32_t flags() const { return desc_.flags; }

private:
    Tolm_render::TextureDesc desc_;
    std::atomic<int32_t> width_, height_;
    std::atomic<int>& destroyed_;
};

// Installed as the renderer while it lives.
class FakeRender : public Tolm_render::NullRender {
public:
    Tolm_render::IRenderTexture* createTexture(const Tolm_render::TextureDesc& desc) override {
        return new FakeRenderTexture(desc, destroyed);
    }

    std::atomic<int> destroyed{0};
};

}  // namespace TolmTest
