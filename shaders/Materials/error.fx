/*SHADER_DECL
# The material drawn in place of one that could not be made: plain magenta.
SHADER_DECL_END
*/
#include "Common.fxh"
#include "Mesh.fxh"

#ifdef TOLM_VERTEX
void VShader() { gl_Position = meshClipPosition(meshPosition()); }
#else
void PShader() {
#if defined(_GLOWPASS) || defined(_LIGHTSHAFTSPASS)
    outColor0 = vec4(0.0, 0.0, 0.0, 1.0);
#else
    outColor0 = toFrameBuffer(vec4(1.0, 0.0, 1.0, 1.0));
#endif
}
#endif
