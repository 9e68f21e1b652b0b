// Half-resolution depth and normal: of each 2 x 2 block of "FloatDepth", the nearest view
// depth with its normal into the colour target (view normal in rgb, view depth in alpha), and
// that depth as a depth-buffer value, so that the half-size depth surface holds it too.
// ZInfo is the depth range {near, far, near x far, near - far}.
#include "Common.fxh"
#include "Screen.fxh"
#include "GBuffer.fxh"
//@param tex2d TexZ
//@param tex2d TexN
//@param vec4 ZInfo
//@param vec4 AOInfo

#ifdef TOLM_VERTEX
void VShader() { ScreenVertex(); }
#else
void PShader() {
    // screenUv lies on the shared corner of the block's four full-size pixels.
    vec2 texel = ScreenSize.zw;
    vec2 base = screenUv - 0.5 * texel;
    float best = 1e30;
    vec3 normal = vec3(0.0, 0.0, 1.0);
    for (int i = 0; i < 4; ++i) {
        vec2 uv = base + vec2(float(i & 1), float(i >> 1)) * texel;
        float depth = readViewDepth(TexZ, uv);
        if (depth < best) {
            best = depth;
            normal = decodeNormal(texture(TexN, uv));
        }
    }
    outColor0 = vec4(normal * 0.5 + 0.5, best);
    gl_FragDepth = clamp(depthBufferValue(max(best, ZInfo.x), ZInfo), 0.0, 1.0);
}
#endif
