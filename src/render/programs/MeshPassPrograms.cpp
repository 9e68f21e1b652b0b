/*
 * Readies the device for drawing one mesh in each of three passes. Each apply follows the same
 * path: settle on a usable material, pick the variant from its features and the vertex streams,
 * apply that program if it is not current, then upload constants and textures. Values shared by
 * the frame go up only when the program changed, values of the mesh on every call. The frame's
 * matrices must be filled in before the first apply. A false result means that nothing was bound
 * and the mesh must not be drawn.
 */
#include "render/programs/MeshPassPrograms.h"

#include "render/DX9Context.h"
#include "render/materials/Material.h"
#include "render/programs/FrameValues.h"
#include "render/programs/ProgramBinding.h"

namespace Tolm_render {

namespace {

// Binding indices, in the order of the programs' parameter-name lists.
enum ZPassBinding : int {
    kZWorldMatrix = 0,
    kZBonesMatrix = 1,
    // The numbers are positions in the programs' parameter lists, so the step from 1 to 4, found
    // in all three enums, must not be closed up.
    kZAlphaTestRef = 4,
    kZTexDiffuse = 5,
    kZTexNormalHeight = 6,
    kZTexSpecularPower = 7,
    kZMatParams = 8,
    kZTexNormalFit = 9,
    kZViewMatrix = 10,
    kZWorldViewProjMatrix = 11,
    kZCameraPos = 12,
    kZNearFarZRange = 13,
    kZTime = 14,
    kZVertexDeformParams = 15,
    kZUVDeform = 16,
    kZMatUV = 17,
};

// The same parameter has a different index in each pass: the view matrix is 10 in ZPassBinding, 5
// here and 7 in ObjectIDBinding. An index from the wrong enum would write to another parameter.
enum APassBinding : int {
    kAWorldMatrix = 0,
    kABonesMatrix = 1,
    kATexDiffuse = 4,
    kAViewMatrix = 5,
    kAWorldViewProjMatrix = 6,
    kATime = 7,
    kAVertexDeformParams = 8,
    kAUVDeform = 9,
    kAMatUV = 10,
};

enum ObjectIDBinding : int {
    kOWorldMatrix = 0,
    kOBonesMatrix = 1,
    kOAlphaTestRef = 4,
    kOTexDiffuse = 5,
    kOObjectID = 6,
    kOViewMatrix = 7,
    kOWorldViewProjMatrix = 8,
    kOTime = 9,
    kOVertexDeformParams = 10,
};

// A null or invalid material is replaced by the context's error material, so the mesh still shows.
// The result is null when that one is missing, invalid or of another type, and the callers then
// return false.
Material* usableMaterial(Material* material) {
    if (material != nullptr && material->isValid()) return material;
    auto* error = dynamic_cast<Material*>(dx9Context != nullptr ? dx9Context->errorMaterial() : nullptr);
    return error != nullptr && error->isValid() ? error : nullptr;
}

// The ready program of a variant, applied; null when it is not ready.
ShaderProgram* applyVariant(ShaderVariantDesc& variants, int variant, bool& changed) {
    ShaderProgram* program = variants.get(variant);
    if (program == nullptr || !program->isReady()) return nullptr;
    // Must be read before apply, which makes the program current. The callers use it to decide
    // whether the frame-wide constants need uploading again.
    changed = !program->isCurrent();
    if (changed) program->apply();
    return program;
}

void bindWorld(const ShaderProgram& program, const MaterialFrame& frame, const float* world, int worldBinding,
               int worldViewProjBinding) {
    static constexpr float kIdentity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    // A null world counts as the identity here and again inside worldViewProjection, so both
    // uploads agree. The world goes up as three rows and the product as four.
    program.setConstants(worldBinding, world != nullptr ? world : kIdentity, 3);
    float product[16];
    worldViewProjection(frame.viewProjMatrix, world, product);
    program.setConstants(worldViewProjBinding, product, 4);
}

const MaterialParam* overrideFirst(const Material& material, const MaterialParamList* overrides, const char* name) {
    return materialOrOverride(material.featureParam(name), overrides, name);
}

void bindVector(const ShaderProgram& program, int binding, const MaterialParam* value) {
    // A missing parameter or one of another type uploads nothing; it is not replaced by a default.
    if (value != nullptr && value->type == MaterialParam::kFloat4) program.setConstants(binding, value->vector, 1);
}

void bindTexture(const ShaderProgram& program, int binding, const MaterialParam* value, float seconds) {
    if (value != nullptr && value->type == MaterialParam::kTexture) bindMaterialTexture(program, binding, *value, seconds);
}

}  // namespace

const MaterialParam* materialOrOverride(const MaterialParam* materialValue, const MaterialParamList* overrides,
                                        const char* name) {
    if (overrides != nullptr) {
        // An override wins whenever its name is in the list, even if the material has no such
        // parameter. Callers that want it to count only for materials that have the parameter test
        // featureParam first.
        if (const MaterialParam* value = findMaterialParam(*overrides, name)) return value;
    }
    return materialValue;
}

int meshPassVariant(const Material& material, int streamBits) {
    // Bits 3 to 9 come from the material's features and bits 0 to 2 from the streams, so neither
    // can spill into the other. Feature bits 0x41D with stream bits 5 give 0x18 | 5 = 0x1D.
    return static_cast<int>(templateFeatureFlags(material).programBits & 0x3F8u) | (streamBits & 7);
}

bool ZPassProgramSet::apply(const MaterialFrame& frame, int streamBits, Material* requested, const DrawItem& item) {
    Material* material = usableMaterial(requested);
    if (material == nullptr) return false;
    bool changed = false;
    ShaderProgram* program = applyVariant(variants_, meshPassVariant(*material, streamBits), changed);
    if (program == nullptr) return false;
    const float seconds = frame.time[0];
    // These values are skipped while the program stays current, so consecutive draws with it must
    // share one view, camera position and time.
    if (changed) {
        program->setConstants(kZViewMatrix, frame.viewMatrix, 3);
        program->setTexture(kZTexNormalFit, dx9Context != nullptr ? dx9Context->defaultTextures().normalFit : nullptr,
                            false, kFilterPointMip, kAddressClamp);
        const float camera[4] = {frame.cameraPosition[0], frame.cameraPosition[1], frame.cameraPosition[2], 1.0f};
        program->setConstants(kZCameraPos, camera, 1);
        // The third value is 1 / far, held at 0 for a far distance of 0.
        const float range[4] = {frame.nearZ, frame.farZ, frame.farZ != 0.0f ? 1.0f / frame.farZ : 0.0f, 1.0f};
        program->setConstants(kZNearFarZRange, range, 1);
        program->setConstants(kZTime, frame.time, 1);
    }
    bindWorld(*program, frame, item.world.data(), kZWorldMatrix, kZWorldViewProjMatrix);
    bindBonePalette(*program, kZBonesMatrix, item.bones);
    bindTexture(*program, kZTexNormalHeight, material->featureParam("TexNormalHeight"), seconds);
    bindTexture(*program, kZTexSpecularPower, material->featureParam("TexSpecularPower"), seconds);
    program->setConstants(kZMatParams, material->matParams(), 1);

    const int drawClass = material->drawClass();
    if (dx9Context != nullptr) {
        // Decals blend by source alpha over what is there: factor 4 is SRC_ALPHA and 5 is
        // ONE_MINUS_SRC_ALPHA. Solid and alpha-tested meshes set the default state, which undoes a
        // decal drawn before them. Other draw classes keep the blending they find.
        if (drawClass == kClassDecal) dx9Context->setBlend({true, 0, 4, 5, 4, 5});
        if (drawClass == kClassSolid || drawClass == kClassAlphaTest) dx9Context->setBlend(BlendState{});
    }
    if (drawClass == kClassAlphaTest) {
        const float reference[4] = {material->alphaReference(), 0, 0, 0};
        program->setConstants(kZAlphaTestRef, reference, 1);
    }
    // Solid meshes get no diffuse texture in this pass; decals and alpha-tested meshes do, with
    // the item's override preferred.
    if (drawClass == kClassDecal || drawClass == kClassAlphaTest)
        bindTexture(*program, kZTexDiffuse, overrideFirst(*material, item.parameters, "TexDiffuse"), seconds);
    bindVector(*program, kZVertexDeformParams, material->featureParam("VertexDeformParams"));
    bindVector(*program, kZUVDeform, material->featureParam("UVDeform"));
    // The material must have MatUV itself before the item's override is considered.
    if (material->featureParam("MatUV") != nullptr)
        bindVector(*program, kZMatUV, overrideFirst(*material, item.parameters, "MatUV"));
    return true;
}

bool APassProgramSet::apply(const MaterialFrame& frame, int streamBits, Material* requested, const DrawItem& item) {
    Material* material = usableMaterial(requested);
    if (material == nullptr) return false;
    bool changed = false;
    ShaderProgram* program = applyVariant(variants_, meshPassVariant(*material, streamBits), changed);
    if (program == nullptr) return false;
    const float seconds = frame.time[0];
    if (changed) {
        // As in the Z pass, the view and time stay as uploaded until another program has been
        // applied.
        program->setConstants(kAViewMatrix, frame.viewMatrix, 3);
        program->setConstants(kATime, frame.time, 1);
    }
    bindWorld(*program, frame, item.world.data(), kAWorldMatrix, kAWorldViewProjMatrix);
    bindBonePalette(*program, kABonesMatrix, item.bones);
    // Unlike the Z pass, which goes by draw class, this pass binds the diffuse texture whenever
    // the material has one. An override alone does not bring it in.
    if (material->featureParam("TexDiffuse") != nullptr)
        bindTexture(*program, kATexDiffuse, overrideFirst(*material, item.parameters, "TexDiffuse"), seconds);
    bindVector(*program, kAVertexDeformParams, material->featureParam("VertexDeformParams"));
    bindVector(*program, kAUVDeform, material->featureParam("UVDeform"));
    if (material->featureParam("MatUV") != nullptr)
        bindVector(*program, kAMatUV, overrideFirst(*material, item.parameters, "MatUV"));
    return true;
}

bool ObjectIDProgramSet::apply(const MaterialFrame& frame, int streamBits, const float objectColor[4],
                               Material* requested, const float* world, const BonePalette* skin) {
    Material* material = usableMaterial(requested);
    if (material == nullptr) return false;
    bool changed = false;
    ShaderProgram* program = applyVariant(variants_, meshPassVariant(*material, streamBits), changed);
    if (program == nullptr) return false;
    if (changed) {
        program->setConstants(kOViewMatrix, frame.viewMatrix, 3);
        program->setConstants(kOTime, frame.time, 1);
    }
    // world may be null here, which draws the mesh with the identity transform.
    bindWorld(*program, frame, world, kOWorldMatrix, kOWorldViewProjMatrix);
    bindBonePalette(*program, kOBonesMatrix, skin);
    program->setConstants(kOObjectID, objectColor, 1);
    // Only alpha-tested materials need the diffuse texture and the reference value here; for the
    // others the colour given by the caller is enough.
    if (material->drawClass() == kClassAlphaTest) {
        bindTexture(*program, kOTexDiffuse, material->featureParam("TexDiffuse"), frame.time[0]);
        const float reference[4] = {material->alphaReference(), 0, 0, 0};
        program->setConstants(kOAlphaTestRef, reference, 1);
    }
    bindVector(*program, kOVertexDeformParams, material->featureParam("VertexDeformParams"));
    return true;
}

}  // namespace Tolm_render
