#pragma once
// How a material's shader variants are named: the draw classes and flags, the binding-name
// list, which of the 256 variant indices exist and the defines of each. The material and the
// database build step share these, so the keys they build are the same.
#include <cstdint>
#include <vector>

#include "render/shaders/ShaderDecl.h"
#include "render/shaders/ShaderDefine.h"
#include "render/shaders/ShaderKey.h"

namespace Tolm_render {

enum MaterialClass : int {
    kClassSolid = 0,
    kClassAlpha = 1,
    kClassDecal = 2,
    kClassAlphaZ = 3,
    kClassAdditive = 4,
    kClassAlphaTest = 5,
    kClassDuDv = 6,
};

enum MaterialFlag : std::uint32_t {
    kMaterialTwoSided = 0x1,
    kMaterialCustomZ = 0x100,
    kMaterialNoShadowCast = 0x200,
    kMaterialLightShafts = 0x400,
    kMaterialGlowPass = 0x800,
    kMaterialAmbientBox = 0x1000,
    kMaterialDeferred = 0x2000,
    kMaterialNoLight = 0x4000,
    kMaterialUseSunLight = 0x8000,
};

// Variant index bits: mesh streams, ambient map, fog map, distance fog, and the pass.
enum MaterialVariantBit : int {
    kVariantTangent = 0x1,
    kVariantColor = 0x2,
    kVariantSkinned = 0x4,
    kVariantAmbientMap = 0x8,
    kVariantFogMap = 0x10,
    kVariantDistanceFog = 0x20,
    kVariantGlowPass = 0x40,
    kVariantLightShaftPass = 0x80,
    kVariantDepthPass = 0xC0,
    kVariantPassMask = 0xC0,
};

inline constexpr int kMaterialVariantCount = 256;
inline constexpr int kEngineBindingCount = 27;
// The engine's parameters, binding indices 0 to 26; the declaration's follow from 27.
extern const char* const kEngineBindingNames[kEngineBindingCount];

// The binding-name list of a declaration: the engine names, then its parameters in order.
// The nodes live in the returned vector; the head is its last element (null when empty).
std::vector<ShaderBindingName> materialBindingNames(const ShaderDecl& decl);
inline const ShaderBindingName* bindingListHead(const std::vector<ShaderBindingName>& nodes) {
    return nodes.empty() ? nullptr : &nodes.back();
}

// The template properties of the declaration for the present parameters, in order: "DuDv"
// class 6, "GlowPass", "UseSunLight", "CustomZ", "LightShafts", "NoShadowCast", "NoLight",
// "Deferred" (and class 5), "AmbientBox" (and class 0).
void applyTemplateProperties(const ShaderDecl& decl, std::uint64_t presentMask, std::uint32_t& flags, int& drawClass);

// Depth-pass variants exist only with CustomZ, glow-pass ones only with GlowPass and
// light-shaft ones only with LightShafts.
[[nodiscard]] bool materialVariantAllowed(std::uint32_t flags, int variant);

// "VShaderZPass" / "PShaderZPass" for depth-pass variants, "VShader" / "PShader" otherwise.
const char* materialVertexEntry(int variant);
const char* materialPixelEntry(int variant);

// The defines of a variant, in order: the extra defines; "_TANGENT", "_COLOR", "_ANIM",
// "_AMBMAP", "_FOGMAP", "_DISTANCE_FOG" for bits 0 to 5; the pass define "_GLOWPASS",
// "_LIGHTSHAFTSPASS" or "_ZPASS" = "1.000000"; "_<name>" (and "_<name>_CUBE") for each
// present template parameter; "_TWOSIDED"; the class define = "1".
ShaderDefineList buildVariantDefines(const ShaderDefineList& extraDefines, const ShaderDecl& decl,
                                     std::uint64_t presentMask, std::uint64_t cubeMask, std::uint32_t flags,
                                     int drawClass, int variant);

}  // namespace Tolm_render
