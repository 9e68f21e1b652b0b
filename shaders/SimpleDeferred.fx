// Deferred resolve of plain objects: diffuse at the pixel times the light buffer, with the
// ambient map and fog.
#include "Common.fxh"
#include "Screen.fxh"
#include "Lighting.fxh"
#include "GBuffer.fxh"
//@param tex2d TexDiffuse

#ifdef TOLM_VERTEX
void VShader() { ScreenVertex(); }
#else
void PShader() {
    vec2 screen = screenTexCoord();
    vec4 diffuse = texture(TexDiffuse, screenUv);
    float viewDistance = readViewDepth(TexDepth, screen);
    vec3 color = applyFog(diffuse.rgb * lightAt(screen), screen, viewDistance);
    outColor0 = toFrameBuffer(vec4(color, diffuse.a));
}
#endif
