// Conversions between the displayed picture and the HDR colour buffer, and the steps of the
// average-luminance chain (log of luminance, 2 x 2 means through linear filtering, back to
// luminance). TexHDRConfig holds the
// exposure in its red channel. HDR to LDR is the curve x e / (1 + x e); LDR to HDR is its
// exact inverse, so a picture taken through both comes back as it was.
#include "Common.fxh"
#include "Screen.fxh"
//@param tex2d TexSrc
//@param vec4 TexSize
//@param vec4 temporal_weights

#ifdef TOLM_VERTEX
void VShader() { ScreenVertex(); }
#elif defined(TOLM_ENTRY_PShaderLDRToHDR) || defined(TOLM_ENTRY_PShaderHDRToLDR)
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
#else
float luminance(vec3 color) { return dot(color, vec3(0.2126, 0.7152, 0.0722)); }

void PShaderLogLuminance() {
    float l = luminance(texture(TexSrc, screenUv).rgb);
    outColor0 = vec4(log(l + 1e-4));
}

void PShaderDownsampleLuminance() { outColor0 = texture(TexSrc, screenUv); }

void PShaderExpLuminance() { outColor0 = vec4(exp(texture(TexSrc, vec2(0.5)).r)); }
#endif
