// Half-resolution copy of depth and normal: the nearest of four depths with its normal.
// ZInfo.x is the far distance.
#include "Common.fxh"
#include "Screen.fxh"
//@param tex2d TexZ
//@param tex2d TexN
//@param vec4 ZInfo
//@param vec4 AOInfo

#ifdef TOLM_VERTEX
void VShader() { ScreenVertex(); }
#else
void PShader() {
    vec2 texel = ScreenSize.zw;
    vec2 base = screenUv - 0.5 * texel;
    float best = 1e30;
    vec3 normal = vec3(0.0, 0.0, 1.0);
    for (int i = 0; i < 4; ++i) {
        vec2 uv = base + vec2(float(i & 1), float(i >> 1)) * texel;
        float depth = texture(TexZ, uv).r;
        if (depth < best) {
            best = depth;
            normal = texture(TexN, uv).xyz * 2.0 - 1.0;
        }
    }
    outColor0 = vec4(normalize(mul3(ViewMatrix, vec4(normal, 0.0))) * 0.5 + 0.5, best * ZInfo.x);
}
#endif
