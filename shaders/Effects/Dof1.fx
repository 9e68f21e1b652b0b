// Depth of field. The circle of confusion (V_COC / P_COC) grows with the distance from the
// focus: 0 sharp, 1 the widest blur level. V_BlurZ / P_BlurZ blur a single-channel image
// (the circle of confusion or the depth), V_BlurDOF / P_BlurDOF the picture, each over 3 x 3
// taps a target texel apart; VShader / PShader compose the sharp picture and the three blur
// levels by the circle of confusion, where the blurred circle spills over a farther
// background.
//   ZInfo      the depth range {near, far, near x far, near - far}
//   DOFConfig  (focus distance, focal length, size, 0)
//   SourceSize, TargetSize, ScreenSize   (w, h, 1/w, 1/h)
#include "Common.fxh"
#include "Screen.fxh"
#include "GBuffer.fxh"
//@param tex2d TexSrc
//@param tex2d TexSrc0
//@param tex2d TexSrc1
//@param tex2d TexSrc2
//@param tex2d TexSrc4
//@param tex2d TexCoC
//@param tex2d TexCoC_Blur
//@param tex2d TexDepth_Blur
//@param tex2d TexRandom
//@param vec4 ZInfo
//@param vec4 DOFConfig
//@param vec4 SourceSize
//@param vec4 TargetSize

#ifdef TOLM_VERTEX
void VShader() { ScreenVertex(); }
void V_COC() { ScreenVertex(); }
void V_BlurZ() { ScreenVertex(); }
void V_BlurDOF() { ScreenVertex(); }
#else

vec4 blur3x3(sampler2D source, vec2 step) {
    vec4 sum = vec4(0.0);
    for (int y = -1; y <= 1; ++y) {
        for (int x = -1; x <= 1; ++x) sum += texture(source, screenUv + vec2(float(x), float(y)) * step);
    }
    return sum / 9.0;
}

#ifdef TOLM_ENTRY_P_COC
float confusion(float depth) {
    float away = abs(depth - DOFConfig.x) / max(depth, 1e-4);
    return clamp(away * DOFConfig.y * DOFConfig.z, 0.0, 1.0);
}

void P_COC() {
    // The nearest depth under the quarter-size pixel decides, so that thin near objects count.
    vec2 step = 0.25 * TargetSize.zw;
    float depth = 1e30;
    for (int i = 0; i < 4; ++i) {
        vec2 offset = vec2(float(i & 1) - 0.5, float(i >> 1) - 0.5) * step;
        depth = min(depth, readViewDepth(TexDepth, screenUv + offset));
    }
    outColor0 = vec4(confusion(depth));
}
#endif

#ifdef TOLM_ENTRY_P_BlurZ
void P_BlurZ() { outColor0 = vec4(blur3x3(TexDepth, TargetSize.zw).r); }
#endif

#ifdef TOLM_ENTRY_P_BlurDOF
void P_BlurDOF() { outColor0 = blur3x3(TexSrc, TargetSize.zw); }
#endif

#ifdef TOLM_ENTRY_PShader
void PShader() {
    vec2 uv = (tolmPixelPos() + 0.5) * ScreenSize.zw;
    float coc = texture(TexCoC, uv).r;
    // A blurred near object spills over what lies behind it.
    float depth = readViewDepth(TexDepth, uv);
    if (texture(TexDepth_Blur, uv).r < depth * 0.95) coc = max(coc, texture(TexCoC_Blur, uv).r);
    vec4 sharp = texture(TexSrc0, uv);
    vec4 full = texture(TexSrc1, uv);
    vec4 half_ = texture(TexSrc2, uv);
    vec4 quarter = texture(TexSrc4, uv);
    float level = coc * 3.0;
    vec4 color = level < 1.0 ? mix(sharp, full, level)
               : level < 2.0 ? mix(full, half_, level - 1.0)
                             : mix(half_, quarter, level - 2.0);
    outColor0 = color;
}
#endif
#endif
