// Light shafts: NUM_SAMPLES reads from the pixel toward the light's screen position, each
// weighted by the decay powers; Scale divides the step. FIRST_SAMPLE_BLEND keeps the
// pixel's own sample at full weight.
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
    vec2 step = (ScreenSpaceLightPos.xy - screenUv) * Scale.y / float(NUM_SAMPLES);
    vec4 sum = vec4(0.0);
    float weight = 1.0;
    for (int i = 0; i < NUM_SAMPLES; ++i) {
        sum += texture(TexIn, screenUv + step * float(i)) * weight;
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
