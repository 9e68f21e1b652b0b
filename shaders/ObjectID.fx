// Single-pass path: every object drawn flat in its id colour.
#include "Common.fxh"
// This program has no texture-coordinate parameters: its variants ignore those bits.
#undef _UVDeform
#undef _MatUV
#include "Mesh.fxh"
//@param tex2d TexDiffuse
//@param vec4 ObjectID

#ifdef TOLM_VERTEX
out vec2 uv;
void VShader() {
    gl_Position = meshClipPosition(meshPosition());
    uv = meshUv();
}
#else
in vec2 uv;
void PShader() {
#ifdef _DRAW_ALPHATEST
    if (texture(TexDiffuse, uv).a <= AlphaTestRef.x) discard;
#endif
    outColor0 = ObjectID;
}
#endif
