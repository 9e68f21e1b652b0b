#pragma once
// A renderer stand-in that makes only textures: created at a size, reloaded from files that
// start with "TEX" followed by a width and a height byte. Every texture that goes counts.
#include <atomic>
#include <cstdint>

#include "render/IRender.h"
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
class FakeRender : public Tolm_render::IRender {
public:
    FakeRender();
    ~FakeRender() override;

    Tolm_render::IRenderTexture* createTexture(const Tolm_render::TextureDesc& desc) override {
        return new FakeRenderTexture(desc, destroyed);
    }

    const Tolm::RenderParams& getParams() const override { return params_; }
    void shutdown() override {}
    void setTargetWindow(Tolm_render::RenderWindow*) override {}
    void setTargetTexture(Tolm_render::RenderTexture*, int32_t) override {}
    void renderQueue(Tolm_render::RenderQueue*) override {}
    void present() override {}
    Tolm_render::RenderWindow* getWindow(int32_t) override { return nullptr; }
    Tolm_render::Material* createMaterial(const Tolm_render::MaterialDesc&) override { return nullptr; }
    Tolm_render::IRenderTexture* createTextureFromFile(Tolm::IFile*, int32_t) override { return nullptr; }
    Tolm_render::IRenderMesh* createMesh(const Loader::MeshData&) override { return nullptr; }
    Tolm_render::RenderQueue* createRenderQueue() override { return nullptr; }
    const Tolm_render::RenderCaps* getCaps() override { return &caps_; }
    int32_t bytesPerPixel(int32_t) override { return 4; }

    std::atomic<int> destroyed{0};

private:
    Tolm::RenderParams params_;
    Tolm_render::RenderCaps caps_{};
};

}  // namespace TolmTest
