/*
 * Defines the shared program objects from their table records and turns a variant number into an
 * applied program. A draw works out its variant, has it fetched and applied, and writes constants
 * only afterwards. When the program is not ready, the functions here return before binding
 * anything.
 */
#include "render/programs/EffectPrograms.h"

#include "render/queue/LightList.h"

namespace Tolm_render {

ShaderVariantDesc SunLightProgramSet(effectProgram(EffectProgram::SunLight));
ShaderVariantDesc SpotLightProgramSet(effectProgram(EffectProgram::SpotLight));
ShaderVariantDesc PointLightProgramSet(effectProgram(EffectProgram::PointLight));
ShaderVariantDesc ShadowMapProgramSet(effectProgram(EffectProgram::ShadowMap));
ShaderVariantDesc CascadedSunLightProgramSet(cascadedSunLightProgram());
ShaderVariantDesc ColorCorrectionProgramSet(effectProgram(EffectProgram::ColorCorrection));
ShaderVariantDesc BlurOpsProgramSet(effectProgram(EffectProgram::BlurOps));
ShaderVariantDesc LightShaftsProgramSet(effectProgram(EffectProgram::LightShafts));
ShaderVariantDesc AOProgramSet(effectProgram(EffectProgram::AO));

ShaderProgramDesc LogLuminanceProgram(effectProgram(EffectProgram::LogLuminance));
ShaderProgramDesc DownsampleLuminanceProgram(effectProgram(EffectProgram::DownsampleLuminance));
ShaderProgramDesc ExpLuminanceProgram(effectProgram(EffectProgram::ExpLuminance));
ShaderProgramDesc FxaaProgram(effectProgram(EffectProgram::Fxaa));
ShaderProgramDesc MotionBlur1Program(effectProgram(EffectProgram::MotionBlur1));
ShaderProgramDesc MotionBlur2Program(effectProgram(EffectProgram::MotionBlur2));
ShaderProgramDesc BlurDown4xGProgram(effectProgram(EffectProgram::BlurDown4xG));
ShaderProgramDesc GlowDown4xGProgram(effectProgram(EffectProgram::GlowDown4xG));
ShaderProgramDesc CompositeBlurProgram(effectProgram(EffectProgram::CompositeBlur));
ShaderProgramDesc AddColorProgram(effectProgram(EffectProgram::AddColor));
ShaderProgramDesc ApplyGlowProgram(effectProgram(EffectProgram::ApplyGlow));
ShaderProgramDesc VolumetricFogProgram(effectProgram(EffectProgram::VolumetricFog));
ShaderProgramDesc AOBlurProgram(effectProgram(EffectProgram::AOBlur));

namespace {

// These values are the parameter indices passed to setTexture and setConstants. They count up from
// 0, so inserting or reordering a name shifts the ones after it.
enum LightShaftsBinding : int { kLSScreenSize = 0, kLSTexIn, kLSLightPos, kLSScale, kLSDecay, kLSColor };

}  // namespace

ShaderProgram* applyReadyVariant(ShaderVariantDesc& set, int variant) {
    ShaderProgram* program = set.get(variant);
    if (program == nullptr || !program->isReady()) return nullptr;
    program->apply();
    return program;
}

// The low three bits hold the sample count less one and bit 3 the first-sample blend: 6 samples
// with the blend give 8 + 5 = 13. The mask wraps counts outside 1..8, so 9 samples select the same
// variant as 1.
int lightShaftsVariant(int samples, bool firstSampleBlend) { return (firstSampleBlend ? 8 : 0) + ((samples - 1) & 7); }

bool bindLightShafts(const LightShaftsValues& v, ShaderVariantDesc& set) {
    ShaderProgram* program = applyReadyVariant(set, lightShaftsVariant(v.samples, v.firstSampleBlend));
    if (program == nullptr) return false;
    const float f = v.scale;
    const float d = v.decay;
    // Width, height and scale are divided by as they stand, so they must not be 0.
    const float screen[4] = {v.width, v.height, 1.0f / v.width, 1.0f / v.height};
    const float position[4] = {v.lightX, v.lightY, 0.0f, 0.0f};
    // Four successive powers, starting at 1: a scale of 2 gives 1, 0.5, 0.25, 0.125, and a decay
    // of 0.5 gives the same four numbers.
    const float scale[4] = {1.0f, 1.0f / f, 1.0f / (f * f), 1.0f / (f * f * f)};
    const float decay[4] = {1.0f, d, d * d, d * d * d};
    program->setTexture(kLSTexIn, v.texture, false, kFilterPoint, kAddressBorder);
    program->setConstants(kLSScreenSize, screen, 1);
    program->setConstants(kLSLightPos, position, 1);
    program->setConstants(kLSScale, scale, 1);
    program->setConstants(kLSDecay, decay, 1);
    program->setConstants(kLSColor, v.color, 1);
    return true;
}

void preloadLightPrograms() {
    for (ShaderVariantDesc* set : {&SunLightProgramSet, &SpotLightProgramSet, &PointLightProgramSet, &ShadowMapProgramSet}) {
        // Each set's request is finished before the next set is requested. The cascaded sun set is
        // not in this list.
        set->requestAll();
        set->finishPreload();
    }
}

}  // namespace Tolm_render
