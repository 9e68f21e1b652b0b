#pragma once
// The static program objects of the lights, shadow maps and post effects, built over the
// records of EffectProgramTable before the program entry and released at exit. Each fetches
// its programs from the shader database on first use (or at preloading) and keeps them.
// The depth-of-field programs are made where the depth of field draws, on its first frame.
//
// Drawing code fetches through a bind operation that reports whether the program is ready;
// on false nothing is bound and the caller skips the draw (a variant the database lacks is
// looked up and logged once, then stays not ready).
#include "render/shaders/EffectProgramTable.h"
#include "render/shaders/ShaderProgram.h"

namespace Tolm::Gpu {
class BaseTexture;
}

namespace Tolm_render {

extern ShaderVariantDesc SunLightProgramSet;
extern ShaderVariantDesc SpotLightProgramSet;
extern ShaderVariantDesc PointLightProgramSet;
extern ShaderVariantDesc ShadowMapProgramSet;
extern ShaderVariantDesc CascadedSunLightProgramSet;
extern ShaderVariantDesc ColorCorrectionProgramSet;
extern ShaderVariantDesc BlurOpsProgramSet;
extern ShaderVariantDesc LightShaftsProgramSet;
extern ShaderVariantDesc AOProgramSet;

extern ShaderProgramDesc LogLuminanceProgram;
extern ShaderProgramDesc DownsampleLuminanceProgram;
extern ShaderProgramDesc ExpLuminanceProgram;
extern ShaderProgramDesc FxaaProgram;
extern ShaderProgramDesc MotionBlur1Program;
extern ShaderProgramDesc MotionBlur2Program;
extern ShaderProgramDesc BlurDown4xGProgram;
extern ShaderProgramDesc GlowDown4xGProgram;
extern ShaderProgramDesc CompositeBlurProgram;
extern ShaderProgramDesc AddColorProgram;
extern ShaderProgramDesc ApplyGlowProgram;
extern ShaderProgramDesc VolumetricFogProgram;
extern ShaderProgramDesc AOBlurProgram;

// The fetched program of a variant, applied; null (nothing applied) when it is not ready or
// the variant is outside the set.
ShaderProgram* applyReadyVariant(ShaderVariantDesc& set, int variant);

// The light-shaft variant of a sample count (1..8) and the first-sample blend.
[[nodiscard]] int lightShaftsVariant(int samples, bool firstSampleBlend);

struct LightShaftsValues {
    Tolm::Gpu::BaseTexture* texture = nullptr;
    float width = 0.0f, height = 0.0f;  // the frame's targets
    float lightX = 0.0f, lightY = 0.0f;  // the light's screen position
    float scale = 1.0f;
    float decay = 1.0f;
    float color[4] = {};
    int samples = 1;
    bool firstSampleBlend = false;
};
// Applies the light-shaft program and writes its parameters: "TexIn" (point, border),
// "ScreenSize" (W, H, 1/W, 1/H), "ScreenSpaceLightPos" (x, y, 0, 0), "Scale" (1, 1/f, 1/f², 1/f³),
// "Decay" (1, d, d², d³), "Color". False, with nothing bound, when the program is not ready.
// set is the program set to draw with (the engine's unless a test gives another).
[[nodiscard]] bool bindLightShafts(const LightShaftsValues& values, ShaderVariantDesc& set = LightShaftsProgramSet);

}  // namespace Tolm_render
