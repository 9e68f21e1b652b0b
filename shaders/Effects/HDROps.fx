// Conversions between the displayed picture and the HDR colour buffer. TexHDRConfig holds the
// exposure in its red channel. HDR to LDR is the curve x e / (1 + x e); LDR to HDR is its
// exact inverse, so a picture taken through both comes back as it was.
#include "Common.fxh"
#include "Screen.fxh"
//@param tex2d TexSrc

#ifdef TOLM_VERTEX
void VShader() { ScreenVertex(); }
#else
float exposure() { return max(texture(TexHDRConfig, vec2(0.5)).r, 1e-4); }

void PShaderLDRToHDR() {
    vec4 color = texture(TexSrc, screenUv);
    // Full white would need infinite light: stop half a step below it, which still maps back
    // to 255.
    vec3 ldr = min(color.rgb, vec3(1.0 - 0.5 / 255.0));
    vec3 exposed = ldr / (vec3(1.0) - ldr);
    outColor0 = toFrameBuffer(vec4(exposed / exposure(), color.a));
}

void PShaderHDRToLDR() {
    vec4 color = texture(TexSrc, screenUv);
#ifdef _HDR_FRAMEBUFFER_FIXED
    color.rgb *= float(FRAMEBUFFER_HDR_SCALING);
#endif
    vec3 exposed = max(color.rgb, vec3(0.0)) * exposure();
    outColor0 = vec4(exposed / (vec3(1.0) + exposed), color.a);
}
#endif
