// Debug lines: world-space points with a colour each.
#include "Common.fxh"

#ifdef TOLM_VERTEX
out vec4 lineColor;
void VShader() {
    gl_Position = mul4(WorldViewProjMatrix, vec4(inPosition.xyz, 1.0));
    lineColor = quadColor(inColor0);
}
#else
in vec4 lineColor;
void PShader() { outColor0 = lineColor; }
#endif
