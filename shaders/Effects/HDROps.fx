// Conversions between the displayed picture and the HDR colour buffer. TexHDRConfig holds the
// exposure in its red channel.
#include "Common.fxh"
#include "Screen.fxh"
//@param tex2d TexSrc

#ifdef TOLM_VERTEX
void VShader() { ScreenVertex(); }
#else
float exposure() { return max(texture(TexHDRConfig, vec2(0.5)).r, 1e-4); }

void PShaderLDRToHDR() {
    vec4 color = texture(TexSrc, screenUv);
    outColor0 = toFrameBuffer(vec4(color.rgb / exposure(), color.a));
}

void PShaderHDRToLDR() {
    vec4 color = texture(TexSrc, screenUv);
#ifdef _HDR_FRAMEBUFFER_FIXED
    color.rgb *= float(FRAMEBUFFER_HDR_SCALING);
#endif
    vec3 exposed = color.rgb * exposure();
    outColor0 = vec4(exposed / (vec3(1.0) + exposed), color.a);
}
#endif
