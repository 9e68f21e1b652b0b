/*
 * Describes the shader programs of the lighting, shadow map and post effect passes as constant
 * records of the same type as the built-in ones, so the same variant functions can expand them.
 * Most passes are looked up by an enum value that is used directly as the row number, which ties
 * the order of the rows to the order of the enum. Variants come from define bits, from a pair of
 * entry tables, or from functions that write defines with values. The cascaded sun light record
 * stands apart from the table and has its own accessor.
 */
#include "render/shaders/EffectProgramTable.h"

#include <string>

namespace Tolm_render {

namespace {

constexpr const char* kNoNames[] = {"_"};
constexpr std::span<const char* const> none{kNoNames, 0};

// Five names make 32 variants. The first four bits mean the same as in kSpotDefines and the first
// three the same as in kPointDefines, but bit 4 differs: _TRANSFORMEDPOS here, _NOSPOTATTEN for
// the spot light.
constexpr const char* kSunDefines[] = {"_NOSHADOWS", "_HWSHADOWS", "_PCF", "_WORLDPROJ", "_TRANSFORMEDPOS"};
constexpr const char* kSunParams[] = {"CameraPos",    "ViewMatrix",   "ProjMatrix",    "NearFarZRange",
                                      "ScreenSize",   "LightColor",   "LightDir",      "TexDepth",
                                      "TexNormal",    "TexHDRConfig", "TexShadowMap",  "LightMatrix",
                                      "ShadowMapSize", "ShadowNearFarZRange", "TexRot", "PCFKernel"};
constexpr const char* kSpotDefines[] = {"_NOSHADOWS", "_HWSHADOWS", "_PCF", "_WORLDPROJ", "_NOSPOTATTEN"};
// The first six indices agree across the sun, spot and point lists, and later ones drift: TexDepth
// is 7 for sun and point but 9 here, after LightPosAndRange and LightAtt.
constexpr const char* kSpotParams[] = {"CameraPos",    "ViewMatrix",       "ProjMatrix",   "NearFarZRange",
                                       "ScreenSize",   "LightColor",       "LightDir",     "LightPosAndRange",
                                       "LightAtt",     "TexDepth",         "TexNormal",    "TexHDRConfig",
                                       "TexShadowMap", "LightMatrix",      "ShadowMapSize", "ShadowNearFarZRange",
                                       "TexRot",       "PCFKernel"};
constexpr const char* kPointDefines[] = {"_NOSHADOWS", "_HWSHADOWS", "_PCF"};
constexpr const char* kPointParams[] = {"CameraPos",     "ViewMatrix",   "ProjMatrix",       "NearFarZRange",
                                        "ScreenSize",    "LightColor",   "LightPosAndRange", "TexDepth",
                                        "TexNormal",     "TexHDRConfig", "TexShadowMap",     "TexCubeIndirect",
                                        "TexCubeVis",    "ShadowMapSize", "ShadowNearFarZRange", "ShadowProj",
                                        "TexRot",        "PCFKernel"};
// The bits differ from those of the light sets and of the mesh passes: _HWSHADOWS is bit 5 and
// _PCF bit 6 here, against bits 1 and 2 for the lights, so a variant mask must be built for this
// set and not copied from another. Seven names make 128 variants.
constexpr const char* kShadowMapDefines[] = {"_COLOR",    "_ANIM",       "_DRAW_ALPHATEST", "_PLANTVERTEXDEFORM",
                                             "_DIRLIGHT", "_HWSHADOWS", "_PCF"};
constexpr const char* kShadowMapParams[] = {"WorldMatrix", "BonesMatrix", "BonesTexture",        "BonesTextureOffset",
                                            "AlphaTestRef", "TexDiffuse", "ViewMatrix",          "WorldViewProjMatrix",
                                            "CameraPos",   "NearFarZRange", "Time",              "VertexDeformParams"};
// Names numbered 0 to 3 sit in consecutive runs, so number i is found at a base plus i:
// LightMatrix from 18, TexShadowMap from 22 and ShadowNearFarZRange from 26. Keep each run
// unbroken and in order.
constexpr const char* kCascadedSunParams[] = {
    "CameraPos",     "ViewMatrix",     "ProjMatrix",     "NearFarZRange",  "ScreenSize",           "TexHDRConfig",
    "TexDepth",      "TexNormal",      "LightColor",     "LightDir",       "ShadowMapSizes",       "LightView",
    "X0",            "X1",             "Y0",             "Y1",             "Z0",                   "Z1",
    "LightMatrix0",  "LightMatrix1",   "LightMatrix2",   "LightMatrix3",   "TexShadowMap0",        "TexShadowMap1",
    "TexShadowMap2", "TexShadowMap3",  "ShadowNearFarZRange0", "ShadowNearFarZRange1", "ShadowNearFarZRange2",
    "ShadowNearFarZRange3", "TexRot",  "PCFKernel"};
// Stops the build when a name is added or dropped, but does not notice two names that changed
// places.
static_assert(std::size(kCascadedSunParams) == 32);
constexpr const char* kCascadedSunDefines[] = {"", "", "", "", "", ""};  // 64 variants, no names
constexpr const char* kColorCorrectionDefines[] = {"_ColorCube", "_ToneMap", "_OutputLuma"};
constexpr const char* kColorCorrectionParams[] = {"TexSrc", "ColorCube", "TexHDRConfig", "TexCurLuminance",
                                                  "TargetLuminance"};
// Indexed by variant together with kBlurOpsPixel: variant 0 takes the 5xG pair and variant 3 the
// 11xG pair. The two arrays must keep the same order and length, and the size of 4 in the
// BlurOps.fx row must follow them.
constexpr const char* kBlurOpsVertex[] = {"VSBlur5xG", "VSBlur7xG", "VSBlur9xG", "VSBlur11xG"};
constexpr const char* kBlurOpsPixel[] = {"PSBlur5xG", "PSBlur7xG", "PSBlur9xG", "PSBlur11xG"};
constexpr const char* kBlurOpsParams[] = {"TexSize", "TexIn", "texel_offset"};
constexpr const char* kLightShaftsParams[] = {"ScreenSize", "TexIn", "ScreenSpaceLightPos", "Scale", "Decay", "Color"};

// The digit in a name is not its index: TexSrc4 is bound at 3, as there is no TexSrc3. The four
// Dof1.fx passes have separate layouts, so TexDepth is 6 here but 0 in the three lists below, and
// DOFConfig is 10 here, 2 in kDofCocParams and 3 in kDofBlurParams.
constexpr const char* kDofParams[] = {"TexSrc0",  "TexSrc1",       "TexSrc2",   "TexSrc4", "TexCoC",    "TexCoC_Blur",
                                      "TexDepth", "TexDepth_Blur", "TexRandom", "ZInfo",   "DOFConfig", "ScreenSize"};
constexpr const char* kDofCocParams[] = {"TexDepth", "ZInfo", "DOFConfig", "SourceSize", "TargetSize"};
constexpr const char* kDofBlurZParams[] = {"TexDepth", "ZInfo", "SourceSize", "TargetSize"};
constexpr const char* kDofBlurParams[] = {"TexDepth", "ZInfo", "TexSrc", "DOFConfig", "SourceSize", "TargetSize"};
constexpr const char* kLogLuminanceParams[] = {"TexSrc", "TexHDRConfig"};
constexpr const char* kDownsampleLuminanceParams[] = {"TexSrc", "TexSize"};
constexpr const char* kExpLuminanceParams[] = {"TexSrc", "TexHDRConfig", "temporal_weights"};
constexpr const char* kFxaaParams[] = {"TexSrc",
                                       "TexSrc2",
                                       "TexSrc3",
                                       "fxaaQualityRcpFrame",
                                       "fxaaConsoleRcpFrameOpt",
                                       "fxaaConsoleRcpFrameOpt2",
                                       "fxaaConsole360RcpFrameOpt2",
                                       "fxaaQualitySubpix",
                                       "fxaaQualityEdgeThreshold",
                                       "fxaaQualityEdgeThresholdMin",
                                       "fxaaConsoleEdgeSharpness",
                                       "fxaaConsoleEdgeThreshold",
                                       "fxaaConsoleEdgeThresholdMin",
                                       "fxaaConsole360ConstDir"};
constexpr const char* kMotionBlur1Params[] = {"TexSrc", "TexDst", "Color"};
// TexSrc and TexDst are 5 and 9 here but 0 and 1 in kMotionBlur1Params.
constexpr const char* kMotionBlur2Params[] = {"CameraPos", "ViewMatrix", "ProjMatrix", "NearFarZRange", "ScreenSize",
                                              "TexSrc",    "TexDepth",   "OldViewProj", "BlurParams",   "TexDst"};
constexpr const char* kDown4xGParams[] = {"TexSize", "TexIn", "TexHDRConfig"};
constexpr const char* kCompositeBlurParams[] = {"TexIn", "Color"};
constexpr const char* kAddColorParams[] = {"TexIn", "TexHDRConfig", "LuminanceParam"};
constexpr const char* kApplyGlowParams[] = {"TexIn", "TexDst", "Color", "TexHDRConfig"};
constexpr const char* kVolumetricFogParams[] = {"CameraPos",  "ViewMatrix", "ProjMatrix", "NearFarZRange",
                                                "TexDepth",   "ScreenSize", "FogParams"};
// AOInfo and TexDepth are 14 and 7 here but 4 and 2 in kAOBlurParams, so the two AO passes cannot
// share bindings by index.
constexpr const char* kAOParams[] = {"CameraPos",     "ViewMatrix", "ProjMatrix", "OldViewProj",      "CacheSequence",
                                     "AOParams",      "NearFarZRange", "TexDepth", "TexNormal",       "TexOldAO",
                                     "TexOldDepth",   "ScreenSize", "TexRandomVectors", "Viewport", "AOInfo"};
constexpr const char* kAOBlurParams[] = {"ScreenSize", "TexIn", "TexDepth", "NearFarZRange", "AOInfo"};

// Writes the sample count into the define as decimal text, so this set always has one define and
// its variants differ only in the value. The count comes from aoBaseSamples, so a change there
// changes what the variants ask for.
void aoDefines(unsigned variant, ShaderDefineList& defines) {
    defines.emplace_back("BASE_NUM_SAMPLES", std::to_string(aoBaseSamples(static_cast<int>(variant))));
}

// Variant v: (v & 7) + 1 samples, and the first sample blended in when v & 8.
void lightShaftsDefines(unsigned variant, ShaderDefineList& defines) {
    // Variant 0 gives 1 sample and variant 7 gives 8; variant 12 gives (12 & 7) + 1 = 5 samples
    // plus the blend define. Three bits of count and one of blend make the 16 variants stated in
    // the table row.
    defines.emplace_back("NUM_SAMPLES", std::to_string((variant & 7u) + 1u));
    // The define is left out, not set to 0, when the bit is clear, so variants 0 to 7 carry
    // NUM_SAMPLES alone.
    if ((variant & 8u) != 0) defines.emplace_back("FIRST_SAMPLE_BLEND", "1");
}

// Builds a record with exactly one variant: no define names, no depth-pass entries, and the table
// fields left at their null defaults.
constexpr BuiltinProgram single(const char* file, const char* vertex, const char* pixel,
                                std::span<const char* const> params) {
    return {file, vertex, pixel, nullptr, nullptr, 0, none, params};
}

// Builds a record whose variants are the bit combinations of the given defines, with the entries
// fixed to VShader and PShader. The zero zPassBit means that a set bit changes only the defines,
// never the entries.
constexpr BuiltinProgram set(const char* file, std::span<const char* const> defines,
                             std::span<const char* const> params) {
    return {file, "VShader", "PShader", nullptr, nullptr, 0, defines, params};
}

// Row n belongs to the EffectProgram value n, so a new row goes at the place of its enum value.
// The BlurOps.fx row with tables leaves its single entries null, so code that walks the table must
// get entries through builtinVariantRequest rather than read them from the record.
constexpr BuiltinProgram kEffectPrograms[] = {
    set("Lighting/SunLight.fx", kSunDefines, kSunParams),
    set("Lighting/SpotLight.fx", kSpotDefines, kSpotParams),
    set("Lighting/PointLight.fx", kPointDefines, kPointParams),
    set("ShadowMap.fx", kShadowMapDefines, kShadowMapParams),
    set("Effects/ColorCorrection.fx", kColorCorrectionDefines, kColorCorrectionParams),
    {"Utils/BlurOps.fx", nullptr, nullptr, nullptr, nullptr, 0, none, kBlurOpsParams, kBlurOpsVertex, kBlurOpsPixel, 4},
    {"Effects/LightShafts2.fx", "VShader", "PShader", nullptr, nullptr, 0, none, kLightShaftsParams, nullptr, nullptr,
     16, lightShaftsDefines},
    single("Effects/Dof1.fx", "VShader", "PShader", kDofParams),
    single("Effects/Dof1.fx", "V_COC", "P_COC", kDofCocParams),
    single("Effects/Dof1.fx", "V_BlurZ", "P_BlurZ", kDofBlurZParams),
    single("Effects/Dof1.fx", "V_BlurDOF", "P_BlurDOF", kDofBlurParams),
    single("Effects/HDROps.fx", "VShader", "PShaderLogLuminance", kLogLuminanceParams),
    single("Effects/HDROps.fx", "VShader", "PShaderDownsampleLuminance", kDownsampleLuminanceParams),
    single("Effects/HDROps.fx", "VShader", "PShaderExpLuminance", kExpLuminanceParams),
    single("Effects/FXAA.fx", "VShader", "PShader", kFxaaParams),
    single("Effects/MotionBlur1.fx", "VShader", "PShader", kMotionBlur1Params),
    single("Effects/MotionBlur2.fx", "VShader", "PShader", kMotionBlur2Params),
    single("Utils/BlurOps.fx", "VSDown4xG", "PSDown4xG", kDown4xGParams),
    single("Utils/BlurOps.fx", "VSDown4xG", "PSDown4xG", kDown4xGParams),
    single("Utils/BlurOps.fx", "VSCompositeBlur", "PSCompositeBlur", kCompositeBlurParams),
    single("Effects/GlowOps.fx", "VSAddColor", "PSAddColor", kAddColorParams),
    single("Effects/GlowOps.fx", "VSApplyGlow", "PSApplyGlow", kApplyGlowParams),
    single("Effects/VolumetricFog.fx", "VShader", "PShader", kVolumetricFogParams),
    {"Effects/AO.fx", "VShader", "PShader", nullptr, nullptr, 0, none, kAOParams, nullptr, nullptr, kAOVariantCount,
     aoDefines},
    single("Effects/AOBlur.fx", "VShader", "PShader", kAOBlurParams),
};
// Catches a row or enum value added on one side only. Rows in the wrong order still compile and
// would hand out another program's record.
static_assert(std::size(kEffectPrograms) == static_cast<std::size_t>(EffectProgram::Count));

// File and entries are null, so the record supplies only the parameter layout and, through its six
// define slots, a count of 1 << 6 = 64 variants. A request built from it has null names as well,
// which the user of the record has to supply. Being outside kEffectPrograms, it is not met by
// loops over effectPrograms().
constexpr BuiltinProgram kCascadedSunLight = {nullptr, nullptr, nullptr, nullptr, nullptr, 0, kCascadedSunDefines,
                                          kCascadedSunParams};

}  // namespace

std::span<const BuiltinProgram> effectPrograms() { return kEffectPrograms; }

// The value is used as an index without a check, so Count is not a valid argument. The reference
// is to static data and can be kept.
const BuiltinProgram& effectProgram(EffectProgram which) { return kEffectPrograms[static_cast<int>(which)]; }

const BuiltinProgram& cascadedSunLightProgram() { return kCascadedSunLight; }

}  // namespace Tolm_render
