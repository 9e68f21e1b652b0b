// Half-resolution depth and normal: of each 2 x 2 block of "FloatDepth", the nearest view
// depth with its view-space normal, packed for the occlusion passes (packAODepth) into the
// colour target, and that depth as a depth-buffer value, so that the half-size depth surface
// holds it too. ZInfo is the depth range {near, far, near x far, near - far}.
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
    // The block of full-size pixels under this half-size pixel, each read at its texel
    // centre (ScreenSize is the full size), so that even a filtered read gives that texel.
    vec2 block = floor(tolmPixelPos()) * 2.0;
    float best = 1e30;
    vec2 bestUv = (block + 0.5) * ScreenSize.zw;
    for (int i = 0; i < 4; ++i) {
        vec2 uv = (block + vec2(float(i & 1), float(i >> 1)) + 0.5) * ScreenSize.zw;
        float depth = readViewDepth(TexZ, uv);
        if (depth < best) {
            best = depth;
            bestUv = uv;
        }
    }
    vec3 normal = decodeNormal(texture(TexN, bestUv));
    outColor0 = packAODepth(best, normal, AOInfo);
    gl_FragDepth = clamp(depthBufferValue(max(best, ZInfo.x), ZInfo), 0.0, 1.0);
}
#endif
