/*SHADER_DECL
# An ambient box for the frame tests: where the scene lies inside the box, the ambient buffer
# takes the box's colour instead of the frame's ambient colour.
float4 BoxColor
ed_name = "Box colour"
default = 1 1 1 1
shader_property AmbientBox 1
SHADER_DECL_END
*/
#include "Common.fxh"
#include "Mesh.fxh"

#ifdef TOLM_VERTEX
void VShader() {
    gl_Position = meshClipPosition(meshPosition());
}
#else
void PShader() {
    outColor0 = BoxColor;
}
#endif
