// Debug ribbons: each vertex carries its point, colour, side (-1 or +1) in s0 and the segment
// vector in (t0, s1, t1); the ribbon is widened across the segment as seen from the camera.
#include "Common.fxh"

#ifdef TOLM_VERTEX
out vec4 lineColor;
void VShader() {
    vec3 viewPoint = mul3(ViewMatrix, vec4(inPosition.xyz, 1.0));
    vec3 viewAlong = mul3(ViewMatrix, vec4(inTexCoord0.y, inTexCoord1.xy, 0.0));
    vec3 across = cross(viewAlong, viewPoint);
    float len = length(across);
    across = len > 1e-6 ? across / len : vec3(0.0, 1.0, 0.0);
    float width = 0.002 * max(-viewPoint.z, 1.0);
    gl_Position = mul4(ProjMatrix, vec4(viewPoint + across * (width * inTexCoord0.x), 1.0));
    lineColor = quadColor(inColor0);
}
#else
in vec4 lineColor;
void PShader() { outColor0 = lineColor; }
#endif
