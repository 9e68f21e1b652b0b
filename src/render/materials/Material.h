#pragma once
// A material: one material shader's declaration bound to parameter values and render keys,
// its draw class and flags, and the table of shader variants every draw of it goes through.
// A material is invalid until a description reads successfully; an invalid one draws with the
// device context's error material and describes itself as "error.fx".
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/materials/IRenderMaterial.h"
#include "render/materials/MaterialDesc.h"
#include "render/materials/MaterialFrame.h"
#include "render/materials/MaterialVariants.h"
#include "render/shaders/ShaderDecl.h"

namespace Tolm_render {

class MaterialPrograms;

// Variant bits of the engine's depth, alpha and object-id programs, and the shadow bits.
struct MaterialFeatureFlags {
    std::uint32_t programBits = 0;  // 0x8 alpha-tested, 0x10 specular map, 0x20 normal map,
                                    // 0x40 vertex deformation, 0x80 UV deformation,
                                    // 0x100 decal, 0x200 UV transform
    std::uint32_t shadowBits = 0;   // 4 alpha-tested, 8 vertex deformation
};

class Material : public IRenderMaterial {
public:
    Material();
    // Releases the programs under the render mutex.
    ~Material() override;

    // Reads the material from a description (below); false leaves it invalid.
    //   "name", "shader" (first token names the declaration), "blend" op src dst [srcA dstA]
    //   (destination ONE: additive, ONE_MINUS_SRC_ALPHA: alpha), "alphatest" ref, "zwrite" ref,
    //   "twosided", "decal", "noshadowcast", "nolight", "#NAME" value (an extra define).
    [[nodiscard]] bool readDesc(const MaterialDesc& desc);
    bool setDesc(const MaterialDesc& desc) override { return readDesc(desc); }
    int getParams(MaterialParam* out) override;
    void getDesc(MaterialDesc& desc) override;
    void requestPrograms() override;
    void resolvePrograms() override;
    void preparePrograms() override;

    // Binds program, constants, textures and blending for one draw (device thread).
    void apply(const MaterialFrame& frame, const MaterialDraw& draw);

    [[nodiscard]] bool isValid() const { return !invalid_; }
    [[nodiscard]] const std::string& name() const { return name_; }
    [[nodiscard]] const ShaderDecl* decl() const { return decl_; }
    [[nodiscard]] int drawClass() const { return drawClass_; }
    [[nodiscard]] std::uint32_t flags() const { return flags_; }
    [[nodiscard]] float alphaReference() const { return alphaReference_; }
    [[nodiscard]] std::uint64_t presentMask() const { return presentMask_; }
    [[nodiscard]] std::uint64_t cubeMask() const { return cubeMask_; }
    [[nodiscard]] const ShaderDefineList& extraDefines() const { return extraDefines_; }
    [[nodiscard]] MaterialFeatureFlags featureFlags() const { return features_; }
    [[nodiscard]] MaterialPrograms* programs() const { return programs_.get(); }
    // The values in order with their declared parameter index.
    [[nodiscard]] int valueCount() const { return static_cast<int>(values_.size()); }
    [[nodiscard]] const MaterialParam& value(int i) const { return values_[static_cast<std::size_t>(i)].param; }
    [[nodiscard]] int valueDeclIndex(int i) const { return values_[static_cast<std::size_t>(i)].declIndex; }
    // The four floats of "MatParams" ({1, 1, 1, 0.3} without it).
    [[nodiscard]] const float* matParams() const { return matParams_; }
    // The value of a named feature parameter, or null.
    [[nodiscard]] const MaterialParam* featureParam(const char* name) const;

    // The defines of variant v (see buildVariantDefines).
    [[nodiscard]] ShaderDefineList variantDefines(int variant) const;

private:
    struct Value {
        MaterialParam param;
        int declIndex = -1;
    };
    [[nodiscard]] bool bindTemplate();
    void clear();

    std::string name_;
    const ShaderDecl* decl_ = nullptr;
    std::uint64_t presentMask_ = 0;
    std::uint64_t cubeMask_ = 0;
    std::vector<Value> values_;
    std::uint32_t flags_ = 0;
    int drawClass_ = kClassSolid;
    float alphaReference_ = 0.0f;
    ShaderDefineList extraDefines_;
    float matParams_[4] = {1, 1, 1, 0.3f};
    MaterialFeatureFlags features_;
    std::unique_ptr<MaterialPrograms> programs_;
    bool invalid_ = true;
};

// The variant bits of a material for the engine's depth, alpha and object-id programs.
[[nodiscard]] inline MaterialFeatureFlags templateFeatureFlags(const Material& material) { return material.featureFlags(); }

// What a mesh's vertex elements (up to kUsageEnd) select: tangents (usage 4) variant bit 1,
// colours (3) bit 2, skinning (7) bit 4, and the matching bits of the mesh's two other stream
// words (colour 1 and 2, skinning 2 and 4, tangent - and 1).
struct MeshStreamFlags {
    int variantBits = 0;
    int streamWordA = 0;
    int streamWordB = 0;
};
struct VertexElement;
[[nodiscard]] MeshStreamFlags meshStreamFlags(const VertexElement* elements);

// 8 when the declaration named by the description's "shader" key declares that parameter
// "gamma_coded", else 0.
[[nodiscard]] int32_t paramTextureFlags(const MaterialDesc& desc, const char* paramName);

}  // namespace Tolm_render
