// The final picture from the HDR colour buffer: a tone curve at the adapted exposure
// (_ToneMap), else the frame's own HDR-to-LDR curve; a colour cube lookup (_ColorCube); luma in
// alpha for the antialiasing pass (_OutputLuma).
#include "Common.fxh"
#include "Screen.fxh"
//@param tex2d TexSrc
//@param tex3d ColorCube
//@param tex2d TexCurLuminance
//@param vec4 TargetLuminance

#ifdef TOLM_VERTEX
void VShader() { ScreenVertex(); }
#else
void PShader() {
    vec3 color = max(texture(TexSrc, screenUv).rgb, vec3(0.0));
#ifdef _HDR_FRAMEBUFFER_FIXED
    color *= float(FRAMEBUFFER_HDR_SCALING);
#endif
#ifdef _ToneMap
    // TargetLuminance = (target, power); TexCurLuminance holds the exposure 1 / adapted.
    vec3 exposed = color * (TargetLuminance.x * texture(TexCurLuminance, vec2(0.5)).r);
    vec3 shaped = pow(exposed, vec3(TargetLuminance.y));
    color = toneCurve(shaped);
#elif defined(_HDR)
    vec3 exposed = color * max(texture(TexHDRConfig, vec2(0.5)).r, 1e-4);
    color = toneCurve(exposed);
#endif
#ifdef _ColorCube
    // Texel centres: 0 and 1 land on the first and last entries of the cube.
    vec3 size = vec3(textureSize(ColorCube, 0));
    color = texture(ColorCube, clamp(color, 0.0, 1.0) * ((size - 1.0) / size) + 0.5 / size).rgb;
#endif
    float alpha = 1.0;
#ifdef _OutputLuma
    alpha = dot(color, vec3(0.299, 0.587, 0.114));
#endif
    outColor0 = vec4(color, alpha);
}
#endif
