// Edge antialiasing over the tone-mapped picture, whose alpha holds its luma: along an edge
// stronger than the thresholds the pixel is blended with its neighbours across the edge.
#include "Common.fxh"
#include "Screen.fxh"
//@param tex2d TexSrc
//@param tex2d TexSrc2
//@param tex2d TexSrc3
//@param vec4 fxaaQualityRcpFrame
//@param vec4 fxaaConsoleRcpFrameOpt
//@param vec4 fxaaConsoleRcpFrameOpt2
//@param vec4 fxaaConsole360RcpFrameOpt2
//@param vec4 fxaaQualitySubpix
//@param vec4 fxaaQualityEdgeThreshold
//@param vec4 fxaaQualityEdgeThresholdMin
//@param vec4 fxaaConsoleEdgeSharpness
//@param vec4 fxaaConsoleEdgeThreshold
//@param vec4 fxaaConsoleEdgeThresholdMin
//@param vec4 fxaaConsole360ConstDir

#ifdef TOLM_VERTEX
void VShader() { ScreenVertex(); }
#else
void PShader() {
    vec2 t = fxaaQualityRcpFrame.xy;
    vec4 centre = texture(TexSrc, screenUv);
    float n = texture(TexSrc, screenUv + vec2(0.0, -t.y)).a;
    float s = texture(TexSrc, screenUv + vec2(0.0, t.y)).a;
    float w = texture(TexSrc, screenUv + vec2(-t.x, 0.0)).a;
    float e = texture(TexSrc, screenUv + vec2(t.x, 0.0)).a;
    float high = max(max(n, s), max(max(w, e), centre.a));
    float low = min(min(n, s), min(min(w, e), centre.a));
    float contrast = high - low;
    if (contrast < max(fxaaQualityEdgeThresholdMin.x, high * fxaaQualityEdgeThreshold.x)) {
        outColor0 = centre;
        return;
    }
    vec2 across = abs(n + s - 2.0 * centre.a) >= abs(w + e - 2.0 * centre.a) ? vec2(0.0, t.y) : vec2(t.x, 0.0);
    vec4 blurred = 0.5 * (texture(TexSrc, screenUv + across) + texture(TexSrc, screenUv - across));
    outColor0 = mix(centre, blurred, 0.5 * fxaaQualitySubpix.x);
}
#endif
