// Writes the stored view depth ("FloatDepth") back into the depth buffer. ZInfo is the depth
// range {near, far, near x far, near - far}.
#include "Common.fxh"
#include "Screen.fxh"
#include "GBuffer.fxh"
//@param tex2d SrcDepth
//@param vec4 ZInfo

#ifdef TOLM_VERTEX
void VShader() { ScreenVertex(); }
#else
void PShader() {
    vec2 uv = (tolmPixelPos() + vec2(0.5)) * ScreenSize.zw;
    float viewDepth = max(readViewDepth(SrcDepth, uv), ZInfo.x);
    gl_FragDepth = clamp(depthBufferValue(viewDepth, ZInfo), 0.0, 1.0);
    outColor0 = vec4(0.0);
}
#endif
