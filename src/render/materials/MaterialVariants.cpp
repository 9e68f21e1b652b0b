/*
 * Defines how a material's variants are numbered, which of them exist and what they are compiled
 * with. The binding list fixes the parameter indices, the template properties settle flags and
 * draw class, and these in turn decide the allowed variants and their defines. Names, order and
 * define values are part of the shader keys, so a change here makes keys differ from those already
 * built.
 */
#include "render/materials/MaterialVariants.h"

#include <string>

namespace Tolm_render {

const char* const kEngineBindingNames[kEngineBindingCount] = {
    "WorldMatrix",  "WorldViewProjMatrix", "ViewProjMatrix",
    "AlphaTestRef", "CameraPos",           "ViewMatrix",
    "NearFarZRange", "Time",               "BonesMatrix",
    "BonesTexture", "BonesTextureOffset",  "TexLightBuffer",
    "TexNormal",    "TexScreenCopy",       "TexHDRConfig",
    "TexDst",       "ObjectColor",         "TexFog",
    "VFogColor",    "VFogParams",          "TexDepth",
    "TexAlpha",     "ScreenSize",          "SunLightColor",
    "SunLightDir",  "TexAmbientMap",       "AmbientParams",
};

std::vector<ShaderBindingName> materialBindingNames(const ShaderDecl& decl) {
    std::vector<ShaderBindingName> nodes;
    nodes.reserve(kEngineBindingCount + decl.params.size());
    for (int i = 0; i < kEngineBindingCount; ++i) nodes.push_back({kEngineBindingNames[i], i, nullptr});
    for (const ShaderDeclParam& param : decl.params) {
        // The running size is the index, so the first declared parameter gets 27 and the next 28.
        nodes.push_back({param.name, static_cast<int>(nodes.size()), nullptr});
    }
    // Links are made once the vector is full, so that no growth can move a node already pointed
    // at. The list runs backwards from the last element to index 0, whose next stays null. Copying
    // the vector would leave the links pointing into the original.
    for (std::size_t i = 1; i < nodes.size(); ++i) nodes[i].next = &nodes[i - 1];
    return nodes;
}

void applyTemplateProperties(const ShaderDecl& decl, std::uint64_t presentMask, std::uint32_t& flags, int& drawClass) {
    auto has = [&](const char* name) { return decl.findProperty(name, presentMask) != nullptr; };
    // Later properties win the draw class: DuDv with Deferred ends as alpha-tested, and AmbientBox
    // on top of both ends as solid. Flags are only added, and the class passed in stays when none
    // of the three is present.
    if (has("DuDv")) drawClass = kClassDuDv;
    if (has("GlowPass")) flags |= kMaterialGlowPass;
    if (has("UseSunLight")) flags |= kMaterialUseSunLight;
    if (has("CustomZ")) flags |= kMaterialCustomZ;
    if (has("LightShafts")) flags |= kMaterialLightShafts;
    if (has("NoShadowCast")) flags |= kMaterialNoShadowCast;
    if (has("NoLight")) flags |= kMaterialNoLight;
    if (has("Deferred")) {
        flags |= kMaterialDeferred;
        drawClass = kClassAlphaTest;
    }
    if (has("AmbientBox")) {
        flags |= kMaterialAmbientBox;
        drawClass = kClassSolid;
    }
}

bool materialVariantAllowed(std::uint32_t flags, int variant) {
    if (variant < 0 || variant >= kMaterialVariantCount) return false;
    // The depth pass uses both pass bits, so the masked value is compared as a whole; testing
    // single bits would take a depth variant for a glow one. Variant 0x85 masks to 0x80 and needs
    // LightShafts.
    switch (variant & kVariantPassMask) {
        case kVariantDepthPass:
            return (flags & kMaterialCustomZ) != 0;
        case kVariantGlowPass:
            return (flags & kMaterialGlowPass) != 0;
        case kVariantLightShaftPass:
            return (flags & kMaterialLightShafts) != 0;
        default:
            return true;
    }
}

// Glow and light-shaft variants share the normal entry points and differ only by their pass
// define.
const char* materialVertexEntry(int variant) {
    return (variant & kVariantPassMask) == kVariantDepthPass ? "VShaderZPass" : "VShader";
}

const char* materialPixelEntry(int variant) {
    return (variant & kVariantPassMask) == kVariantDepthPass ? "PShaderZPass" : "PShader";
}

ShaderDefineList buildVariantDefines(const ShaderDefineList& extraDefines, const ShaderDecl& decl,
                                     std::uint64_t presentMask, std::uint64_t cubeMask, std::uint32_t flags,
                                     int drawClass, int variant) {
    static const char* const kStreamDefines[] = {"_TANGENT", "_COLOR", "_ANIM", "_AMBMAP", "_FOGMAP", "_DISTANCE_FOG"};
    static const char* const kClassDefines[] = {"_DRAW_SOLID",    "_DRAW_ALPHA",     "_DRAW_DECAL", "_DRAW_ALPHAZ",
                                                "_DRAW_ADDITIVE", "_DRAW_ALPHATEST", "_DRAW_DUDV"};
    ShaderDefineList defines = extraDefines;
    for (int bit = 0; bit < 6; ++bit) {
        if ((variant & (1 << bit)) != 0) defines.emplace_back(kStreamDefines[bit], "");
    }
    switch (variant & kVariantPassMask) {
        case kVariantGlowPass:
            defines.emplace_back("_GLOWPASS", 1.0f);
            break;
        case kVariantLightShaftPass:
            defines.emplace_back("_LIGHTSHAFTSPASS", 1.0f);
            break;
        case kVariantDepthPass:
            defines.emplace_back("_ZPASS", 1.0f);
            break;
        default:
            break;
    }
    // The masks have 64 bits, one per declared parameter, and a shift by 64 or more would be
    // undefined. Parameters past the 64th therefore add no define.
    for (std::size_t k = 0; k < decl.params.size() && k < 64; ++k) {
        const std::uint64_t bit = std::uint64_t{1} << k;
        if (!decl.params[k].isTemplate() || (presentMask & bit) == 0) continue;
        const std::string name = std::string("_") + decl.params[k].name;
        defines.emplace_back(name, "");
        if ((cubeMask & bit) != 0) defines.emplace_back(name + "_CUBE", "");
    }
    if ((flags & kMaterialTwoSided) != 0) defines.emplace_back("_TWOSIDED", "");
    // The range check guards the table index; a class outside 0 to 6 adds no define.
    if (drawClass >= kClassSolid && drawClass <= kClassDuDv) defines.emplace_back(kClassDefines[drawClass], "1");
    return defines;
}

}  // namespace Tolm_render
