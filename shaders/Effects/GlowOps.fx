// Glow: the bright part of the picture above LuminanceParam.x (VSAddColor / PSAddColor), and
// the blurred glow added over the frame, tinted by Color (VSApplyGlow / PSApplyGlow).
#include "Common.fxh"
#include "Screen.fxh"
//@param tex2d TexIn
//@param vec4 LuminanceParam
//@param vec4 Color

#ifdef TOLM_VERTEX
void VSAddColor() { ScreenVertex(); }
void VSApplyGlow() { ScreenVertex(); }
#elif defined(TOLM_ENTRY_PSAddColor)
void PSAddColor() {
    vec4 color = texture(TexIn, screenUv);
    float l = dot(color.rgb, vec3(0.2126, 0.7152, 0.0722));
    outColor0 = vec4(color.rgb * step(LuminanceParam.x, l), color.a);
}
#else
void PSApplyGlow() { outColor0 = toFrameBuffer(texture(TexDst, screenUv) + texture(TexIn, screenUv) * Color); }
#endif
