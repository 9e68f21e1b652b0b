// Blur of the half-size occlusion, weighted by how near each tap's depth lies to the
// centre's, written for a multiplication into "Ambient". ScreenSize is the half-size
// target's (w, h, 1/w, 1/h); depths come packed as in GBuffer.fxh.
#include "Common.fxh"
#include "Screen.fxh"
#include "GBuffer.fxh"
//@param tex2d TexIn
//@param vec4 AOInfo

#ifdef TOLM_VERTEX
// Drawn as a bare clip-space rectangle over the whole target; the pixel shader reads by its
// pixel position.
void VShader() {
    gl_Position = vec4(inPosition.xy, -inPosition.z, 1.0);
    screenUv = vec2(0.0);
}
#else
void PShader() {
    vec2 centreUv = (tolmPixelPos() + 0.5) * ScreenSize.zw;
    float centre = unpackAODepth(texture(TexDepth, centreUv), AOInfo);
    float tolerance = max(0.02 * centre, AOInfo.y / 255.0);
    float sum = 0.0;
    float total = 0.0;
    for (int y = -2; y <= 2; ++y) {
        for (int x = -2; x <= 2; ++x) {
            vec2 uv = centreUv + vec2(float(x), float(y)) * ScreenSize.zw;
            float depth = unpackAODepth(texture(TexDepth, uv), AOInfo);
            float w = 1.0 / (1.0 + abs(depth - centre) / tolerance);
            w *= w;
            sum += texture(TexIn, uv).r * w;
            total += w;
        }
    }
    float visibility = sum / total;
    outColor0 = vec4(visibility, visibility, visibility, 1.0);
}
#endif
