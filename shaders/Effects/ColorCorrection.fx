// Colour correction of the HDR frame: exposure toward TargetLuminance from the current
// luminance (_ToneMap), a colour cube lookup (_ColorCube), and luma in alpha for the
// antialiasing pass (_OutputLuma).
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
    vec3 color = texture(TexSrc, screenUv).rgb;
#ifdef _ToneMap
    float current = max(texture(TexCurLuminance, vec2(0.5)).r, 1e-4);
    vec3 exposed = color * (TargetLuminance.x / current);
    color = exposed / (vec3(1.0) + exposed);
#endif
#ifdef _ColorCube
    color = texture(ColorCube, clamp(color, 0.0, 1.0)).rgb;
#endif
    float alpha = 1.0;
#ifdef _OutputLuma
    alpha = dot(color, vec3(0.299, 0.587, 0.114));
#endif
    outColor0 = vec4(color, alpha);
}
#endif
