#pragma once
// A renderer without a device: its meshes, materials, textures and effects keep only what they
// were made from, and it records the name of every call it receives (any thread). It installs
// itself as the renderer while it lives. Test and benchmark stand-ins derive from it and
// override only what they record or answer otherwise.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/math/Matrix34.h"
#include "engine/math/Vector.h"
#include "render/IRender.h"
#include "render/IRenderMesh.h"
#include "render/IRenderTexture.h"
#include "render/effects/RenderEffect.h"
#include "render/materials/Material.h"
#include "render/materials/MaterialDesc.h"

namespace Tolm_render {

class NullTexture final : public IRenderTexture {
public:
    int32_t getWidth() const override { return desc.width; }
    int32_t getHeight() const override { return desc.height; }
    int32_t getFormat() const override { return desc.format; }
    int32_t getType() const override { return desc.type; }
    bool readPixels(void*) override { return false; }
    bool writePixels(const void*) override { return false; }
    int64_t managedMemorySize() const override { return 0; }
    int64_t memorySize() const override { return static_cast<int64_t>(fileBytes.size()); }

    std::string fileName;
    std::vector<uint8_t> fileBytes;  // the file it was made from
    int32_t loadFlags = 0;
    TextureDesc desc;
};

class NullMesh final : public IRenderMesh {
public:
    void getInfo(int32_t& vertexCount, int32_t& partCount, uint32_t& usageMask) const override;
    void readStream(int32_t, float*) override {}
    int32_t getPartTriangleCount(int32_t part) const override;
    void readIndices(int32_t part, int32_t* destination) override;
    void readIndices16(int32_t part, int16_t* destination) override;
    int64_t managedMemorySize() const override { return 0; }
    int64_t memorySize() const override { return 0; }

    std::vector<Tolm::Vec3> positions;
    std::vector<Tolm::Vec3> tangents;
    std::vector<float> boneIndices;
    int32_t bonesPerVertex = 0;
    int32_t vertexCount = 0;
    std::vector<std::vector<int32_t>> parts;
};

class NullMaterial final : public Material {
public:
    explicit NullMaterial(const MaterialDesc& made) : desc(made) {}
    int getParams(MaterialParam* out) override;
    void getDesc(MaterialDesc& out) override { out = desc; }
    bool setDesc(const MaterialDesc& next) override {
        desc = next;
        ++setDescCount;
        return true;
    }
    void requestPrograms() override { ++programRequests; }
    void resolvePrograms() override {}
    void preparePrograms() override {}

    MaterialDesc desc;
    int setDescCount = 0;
    int programRequests = 0;
};

// Stands in for a post effect without a device: keeps the values it is given.
class NullEffect final : public RenderEffect {
public:
    // effectName must outlive the effect (the renderer's names are literals).
    explicit NullEffect(const char* effectName) : RenderEffect(effectName), name(effectName) {}
    void setValue(const char* parameter, float x, float y, float z, float w) override;

    std::string name;
    std::map<std::string, std::vector<float>> values;
};

class NullRender : public IRender {
public:
    NullRender();
    ~NullRender() override;

    const Tolm::RenderParams& getParams() const override { return params; }
    void shutdown() override { record("shutdown"); }
    void setTargetWindow(RenderWindow*) override { record("setTargetWindow"); }
    void setTargetTexture(RenderTexture*, int32_t) override { record("setTargetTexture"); }
    void renderQueue(RenderQueue*) override { record("renderQueue"); }
    void present() override { record("present"); }
    RenderWindow* getWindow(int32_t) override { return nullptr; }
    Material* createMaterial(const MaterialDesc& desc) override;
    int32_t getTextureFlags(const MaterialDesc&, int32_t) override { return 0; }
    IRenderTexture* createTextureFromFile(Tolm::IFile* file, int32_t flags) override;
    IRenderTexture* createTexture(const TextureDesc& desc) override;
    IRenderMesh* createMesh(const Loader::MeshData& data) override;
    RenderQueue* createRenderQueue() override {
        record("createRenderQueue");
        return nullptr;
    }
    // The effects the game knows by name; null for any other name.
    RenderEffect* createEffect(const char* name) override;
    const RenderCaps* getCaps() override { return &caps_; }
    int32_t bytesPerPixel(int32_t) override { return 4; }

    std::vector<std::string> calls() const;
    // Files that fail to load as textures: those whose name contains this text (none when empty).
    std::string failingTextureName;

    Tolm::RenderParams params;

protected:
    // For a renderer handed over some other way (an engine's render factory, or set by its
    // user): the installed renderer stays as it is, then and when this one goes.
    struct NotInstalled {};
    explicit NullRender(NotInstalled);

private:
    void record(const char* call);

    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    RenderCaps caps_{{1, 0, 1, 1, 1}};
    bool installed_ = true;
    IRender* previous_ = nullptr;
};

}  // namespace Tolm_render
