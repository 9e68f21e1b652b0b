#pragma once
// Builds a material's new description from a material file record over its old one: the
// record's properties and parameters replace the old ones, texture paths load through the
// texture map (the engine's missing-texture picture standing in for one that does not load),
// and an empty path keeps the old texture of that name.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "render/materials/MaterialDesc.h"
#include "scene/MaterialFile.h"

namespace Tolm_render {
class ITextureMap;
}

namespace Tolm {

struct SceneMaterial;

namespace SimpleScene_Internal {

class DefaultMaterialBuilder final : public SimpleMaterialBuilder {
public:
    DefaultMaterialBuilder(SceneMaterial& entry, Tolm_render::MaterialDesc& desc, Tolm_render::ITextureMap& textures);

    void begin(const char* materialName, const char* shaderName) override;
    void setProperty(const char* key, const char* value) override;
    void addTexture(const char* name, const char* path, std::int32_t flags, std::int32_t frameCount) override;
    void addVector(const char* name, const float value[4]) override;

    // Puts the collected parameters and properties into the description and releases the old
    // textures the new description does not keep.
    void finish();

private:
    SceneMaterial& entry_;
    Tolm_render::MaterialDesc& desc_;
    Tolm_render::ITextureMap& textures_;
    bool emulation_;
    Tolm_render::MaterialDesc next_;
    std::vector<Tolm_render::IRenderTexture*> kept_;
};

}  // namespace SimpleScene_Internal

}  // namespace Tolm
