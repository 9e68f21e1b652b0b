// Glow: the scene's own bright colours added to the glow buffer (VSAddColor / PSAddColor), and
// the blurred glow added over the frame, tinted by Color (VSApplyGlow / PSApplyGlow, drawn with
// additive blending).
#include "Common.fxh"
#include "Screen.fxh"
//@param tex2d TexIn
//@param vec4 LuminanceParam
//@param vec4 Color

#ifdef TOLM_VERTEX
void VSAddColor() { ScreenVertex(); }
void VSApplyGlow() { ScreenVertex(); }
#elif defined(TOLM_ENTRY_PSAddColor)
// LuminanceParam = (gamma - 1, amount): the colour weighted by its exposed luminance raised to
// gamma - 1, so brighter parts glow more than in proportion.
void PSAddColor() {
    vec4 color = max(texture(TexIn, screenUv), vec4(0.0));
    float l = dot(color.rgb, vec3(0.2126, 0.7152, 0.0722)) * texture(TexHDRConfig, vec2(0.5)).r;
    outColor0 = vec4(color.rgb * (LuminanceParam.y * pow(min(l, 64.0), LuminanceParam.x)), 0.0);
}
#else
void PSApplyGlow() { outColor0 = toFrameBuffer(texture(TexIn, screenUv) * Color); }
#endif
