// Writes a stored linear depth back into the depth buffer. ZInfo: x far distance,
// y and z the projection terms mapping view depth to depth-buffer values.
#include "Common.fxh"
#include "Screen.fxh"
//@param tex2d SrcDepth
//@param vec4 ZInfo

#ifdef TOLM_VERTEX
void VShader() { ScreenVertex(); }
#else
void PShader() {
    vec2 uv = (tolmPixelPos() + vec2(0.5)) * ScreenSize.zw;
    float viewDepth = max(texture(SrcDepth, uv).r * ZInfo.x, 1e-4);
    gl_FragDepth = clamp(ZInfo.y + ZInfo.z / viewDepth, 0.0, 1.0);
    outColor0 = vec4(0.0);
}
#endif
