#pragma once
// The renderer calls a scene load makes, answered by the device context, the renderer's meshes
// and materials: what the renderer front will do, for tests until it exists.
#include "render/IRender.h"

namespace Tolm_render::Test {

class DeviceRender final : public IRender {
public:
    explicit DeviceRender(const Tolm::RenderParams& params) : params_(params) { setRender(this); }
    ~DeviceRender() override { setRender(nullptr); }

    const Tolm::RenderParams& getParams() const override { return params_; }
    void shutdown() override {}
    void setTargetWindow(RenderWindow*) override {}
    void setTargetTexture(RenderTexture*, int32_t) override {}
    void renderQueue(RenderQueue*) override {}
    void present() override {}
    RenderWindow* getWindow(int32_t) override { return nullptr; }
    Material* createMaterial(const MaterialDesc& desc) override;
    IRenderTexture* createTextureFromFile(Tolm::IFile* file, int32_t flags) override;
    IRenderTexture* createTexture(const TextureDesc& desc) override;
    IRenderMesh* createMesh(const Loader::MeshData& data) override;
    RenderQueue* createRenderQueue() override { return nullptr; }
    const RenderCaps* getCaps() override { return &caps_; }
    int32_t bytesPerPixel(int32_t) override { return 4; }

private:
    Tolm::RenderParams params_;
    RenderCaps caps_{{1, 0, 1, 1, 1}};
};

}  // namespace Tolm_render::Test
