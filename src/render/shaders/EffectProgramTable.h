#pragma once
// The records of the light, shadow and post-effect programs: file, entries, variants and
// parameter names in binding-index order. The program objects are built over these records
// and the database build step makes a program for every variant of each, through the same
// request builder (builtinVariantRequest).
#include <span>

#include "render/shaders/BuiltinPrograms.h"

namespace Tolm_render {

enum class EffectProgram : int {
    SunLight,
    SpotLight,
    PointLight,
    ShadowMap,
    ColorCorrection,
    BlurOps,
    LightShafts,
    Dof,
    DofCoc,
    DofBlurZ,
    DofBlur,
    LogLuminance,
    DownsampleLuminance,
    ExpLuminance,
    Fxaa,
    MotionBlur1,
    MotionBlur2,
    BlurDown4xG,
    GlowDown4xG,
    CompositeBlur,
    AddColor,
    ApplyGlow,
    VolumetricFog,
    AO,
    AOBlur,
    Count
};

// Every record, in the order of EffectProgram.
[[nodiscard]] std::span<const BuiltinProgram> effectPrograms();
[[nodiscard]] const BuiltinProgram& effectProgram(EffectProgram which);

// The cascaded sun set is declared with 64 variants and its 32 parameter names but names no
// file: it is never requested.
[[nodiscard]] const BuiltinProgram& cascadedSunLightProgram();

// The occlusion set's variant count and the base sample count of a variant: (2 + (v & 1))
// shifted left by (v >> 1), 2 to 48.
inline constexpr int kAOVariantCount = 10;
[[nodiscard]] constexpr int aoBaseSamples(int variant) { return (2 + (variant & 1)) << (variant >> 1); }

}  // namespace Tolm_render
