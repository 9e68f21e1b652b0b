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
    outColor0 = vec4(toneCurve(exposed), color.a);
}
#else
// The exposure texture: red the exposure, green the adapted luminance it came from.
float luminance(vec3 color) { return dot(color, vec3(0.2126, 0.7152, 0.0722)); }

// One texel of the 64 x 64 log-luminance image: the mean log luminance of 4 x 4 taps spread
// over the part of the picture the texel covers. The colour buffer is not pre-exposed.
#if defined(TOLM_ENTRY_PShaderLogLuminance)
void PShaderLogLuminance() {
    vec2 footprint = vec2(dFdx(screenUv).x, dFdy(screenUv).y);
    // A tap that is NaN or infinite (a bad pixel, an overflow, and the taps the filtering mixes
    // them into) measures nothing: it counts as the luminance adapted so far. Dropping the whole measurement instead would stop the adaptation for as
    // long as such pixels are on screen, whatever the rest of the picture shows.
    float adapted = log(max(texture(TexHDRConfig, vec2(0.5)).g, 1e-6));
    float sum = 0.0;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            vec2 offset = (vec2(x, y) + vec2(0.5)) * 0.25 - vec2(0.5);
            float l = luminance(texture(TexSrc, screenUv + offset * footprint).rgb);
            sum += isnan(l) || isinf(l) ? adapted : log(max(l, 1e-6));
        }
    }
    outColor0 = vec4(sum / 16.0);
}
#endif

#if defined(TOLM_ENTRY_PShaderDownsampleLuminance)
// Bilinear filtering at the corner of four texels gives their mean.
void PShaderDownsampleLuminance() { outColor0 = texture(TexSrc, screenUv); }
#endif

// Adapts the luminance towards the measured log average: temporal_weights = (k, 1 - k, min,
// max). A measurement that is not finite all the same keeps the old exposure, which would
// otherwise stay broken in every later frame.
#if defined(TOLM_ENTRY_PShaderExpLuminance)
void PShaderExpLuminance() {
    vec2 current = texture(TexHDRConfig, vec2(0.5)).rg;
    float measured = exp(texture(TexSrc, screenUv).r);
    if (isnan(measured) || isinf(measured)) {
        outColor0 = vec4(current, 0.0, 1.0);
        return;
    }
    float adapted = temporal_weights.x * current.g + temporal_weights.y * measured;
    adapted = max(clamp(adapted, temporal_weights.z, temporal_weights.w), 1e-4);
    outColor0 = vec4(1.0 / adapted, adapted, 0.0, 1.0);
}
#endif
#endif
