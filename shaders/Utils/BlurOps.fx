// Separable Gaussian blurs of 5, 7, 9 and 11 taps along texel_offset (one texel step in
// texture units), the 4 x 4 box downsample and the blend of a blurred picture back.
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
// Weights from exp(-x² / (2 sigma²)) with sigma = taps / 4, normalised.
vec4 gaussian(int taps) {
    float sigma = float(taps) * 0.25;
    int half_ = taps / 2;
    vec4 sum = vec4(0.0);
    float total = 0.0;
    for (int i = -half_; i <= half_; ++i) {
        float w = exp(-float(i * i) / (2.0 * sigma * sigma));
        sum += w * texture(TexIn, screenUv + float(i) * texel_offset.xy);
        total += w;
    }
    return sum / total;
}
void PSBlur5xG() { outColor0 = gaussian(5); }
void PSBlur7xG() { outColor0 = gaussian(7); }
void PSBlur9xG() { outColor0 = gaussian(9); }
void PSBlur11xG() { outColor0 = gaussian(11); }
#endif

#ifdef TOLM_ENTRY_PSDown4xG
// Four linear reads at the centres of the 2 x 2 blocks of a 4 x 4 source block.
void PSDown4xG() {
    vec2 t = TexSize.zw;
    outColor0 = 0.25 * (texture(TexIn, screenUv + vec2(-t.x, -t.y)) + texture(TexIn, screenUv + vec2(t.x, -t.y)) +
                        texture(TexIn, screenUv + vec2(-t.x, t.y)) + texture(TexIn, screenUv + vec2(t.x, t.y)));
}

#endif

#ifdef TOLM_ENTRY_PSCompositeBlur
void PSCompositeBlur() { outColor0 = texture(TexIn, screenUv) * Color; }
#endif
#endif
