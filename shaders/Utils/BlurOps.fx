// Separable Gaussian blurs of 5, 7, 9 and 11 taps along texel_offset.xy (the step between
// taps in texture units), a 4 x 4 Gaussian downsample and the blend of a blurred picture back.
// The device places texels as Direct3D does, so the half-texel terms of texel_offset.zw are
// not needed.
#include "Common.fxh"
#include "Screen.fxh"
//@param vec4 TexSize
//@param tex2d TexIn
//@param vec4 texel_offset
//@param vec4 Color

#ifdef TOLM_VERTEX
void VSBlur5xG() { ScreenVertex(); }
void VSBlur7xG() { ScreenVertex(); }
void VSBlur9xG() { ScreenVertex(); }
void VSBlur11xG() { ScreenVertex(); }
void VSDown4xG() { ScreenVertex(); }
void VSCompositeBlur() { ScreenVertex(); }
#else
#if defined(TOLM_ENTRY_PSBlur5xG) || defined(TOLM_ENTRY_PSBlur7xG) || defined(TOLM_ENTRY_PSBlur9xG) || defined(TOLM_ENTRY_PSBlur11xG)
// Binomial weights C(taps - 1, k) / 2^(taps - 1): a Gaussian of variance (taps - 1) / 4 steps
// that sums to exactly 1.
vec4 gaussian(int taps) {
    int half_ = taps / 2;
    vec4 sum = vec4(0.0);
    float weight = 1.0;  // C(taps - 1, 0)
    for (int k = 0; k < taps; ++k) {
        sum += weight * texture(TexIn, screenUv + float(k - half_) * texel_offset.xy);
        weight = weight * float(taps - 1 - k) / float(k + 1);
    }
    return sum / exp2(float(taps - 1));
}
void PSBlur5xG() { outColor0 = gaussian(5); }
void PSBlur7xG() { outColor0 = gaussian(7); }
void PSBlur9xG() { outColor0 = gaussian(9); }
void PSBlur11xG() { outColor0 = gaussian(11); }
#endif

#ifdef TOLM_ENTRY_PSDown4xG
// A quarter-size texel from the 8 x 8 source texels around its 4 x 4 block, with the tent
// weights 1 3 5 7 7 5 3 1 (of 32) on each axis: a smooth filter under which every source texel
// gives the same total weight, so the picture keeps its energy. Each pair of texels is one
// linear read; the source texel size comes from the texture itself, since callers give TexSize
// of either the source or the destination.
void PSDown4xG() {
    vec2 t = 1.0 / vec2(textureSize(TexIn, 0));
    const float offsets[4] = float[](-2.75, -11.0 / 12.0, 11.0 / 12.0, 2.75);
    const float weights[4] = float[](0.125, 0.375, 0.375, 0.125);
    vec4 sum = vec4(0.0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            sum += weights[x] * weights[y] * texture(TexIn, screenUv + vec2(offsets[x], offsets[y]) * t);
    outColor0 = sum;
}
#endif

#ifdef TOLM_ENTRY_PSCompositeBlur
// Color.a is the weight of the blurred picture over the one below (blended by source alpha);
// the colour itself is not scaled again, which would weigh it by the square.
void PSCompositeBlur() { outColor0 = vec4(texture(TexIn, screenUv).rgb, Color.a); }
#endif
#endif
