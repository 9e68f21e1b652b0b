// Light shafts: a radial smear towards the light's screen position. Sample k reads the point
// pulled towards the light by Scale.y^k and weighs it by Decay.y^k; the passes compound, each
// raising the step to the power of the samples before it. FIRST_SAMPLE_BLEND keeps the pixel's
// own sample at full weight. ScreenSpaceLightPos has y up, texture v runs down.
#include "Common.fxh"
#include "Screen.fxh"
//@param tex2d TexIn
//@param vec4 ScreenSpaceLightPos
//@param vec4 Scale
//@param vec4 Decay
//@param vec4 Color

#ifdef TOLM_VERTEX
void VShader() { ScreenVertex(); }
#else
void PShader() {
    vec2 light = vec2(ScreenSpaceLightPos.x, 1.0 - ScreenSpaceLightPos.y);
    vec2 fromLight = screenUv - light;
    vec4 sum = vec4(0.0);
    float scale = 1.0;
    float weight = 1.0;
    for (int i = 0; i < NUM_SAMPLES; ++i) {
        sum += texture(TexIn, light + fromLight * scale) * weight;
        scale *= Scale.y;
        weight *= Decay.y;
    }
#ifdef FIRST_SAMPLE_BLEND
    sum = max(sum / float(NUM_SAMPLES), texture(TexIn, screenUv));
#else
    sum /= float(NUM_SAMPLES);
#endif
    outColor0 = sum * Color;
}
#endif
