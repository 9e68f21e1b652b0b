// Depth of field: circle of confusion from depth (V_COC / P_COC), a blurred depth
// (V_BlurZ / P_BlurZ), the blurred picture (V_BlurDOF / P_BlurDOF) and the blend of the
// sharp and blurred pictures by the circle of confusion (VShader / PShader).
// ZInfo is the depth range; DOFConfig = (focus distance, focus range, blur scale, 0).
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
#elif defined(TOLM_ENTRY_P_COC)
float confusion(float depth) { return clamp(abs(depth - DOFConfig.x) / max(DOFConfig.y, 1e-4), 0.0, 1.0); }

void P_COC() { outColor0 = vec4(confusion(readViewDepth(TexDepth, screenUv))); }
#else

vec4 box(sampler2D source, vec2 texel) {
    return 0.25 * (texture(source, screenUv - 0.5 * texel) + texture(source, screenUv + vec2(0.5, -0.5) * texel) +
                   texture(source, screenUv + vec2(-0.5, 0.5) * texel) + texture(source, screenUv + 0.5 * texel));
}

#ifdef TOLM_ENTRY_P_BlurZ
void P_BlurZ() { outColor0 = box(TexDepth, SourceSize.zw); }
#endif

#ifdef TOLM_ENTRY_P_BlurDOF
void P_BlurDOF() { outColor0 = box(TexSrc, SourceSize.zw * DOFConfig.z); }
#endif

#ifdef TOLM_ENTRY_PShader
void PShader() {
    float coc = max(texture(TexCoC, screenUv).r, texture(TexCoC_Blur, screenUv).r);
    outColor0 = mix(texture(TexSrc0, screenUv), texture(TexSrc1, screenUv), coc);
}
#endif
#endif
