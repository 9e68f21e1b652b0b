/*SHADER_DECL
# A volume of its own ambient light: where the scene lies inside the box (a closed mesh), the
# ambient buffer takes the box's colour in place of the frame's ambient colour. The box itself
# is never drawn as scene, nor does it cast shadows.
float4 BoxColor
ed_name = "Ambient colour"
ed_type = color
ed_x = Red 0 1
ed_y = Green 0 1
ed_z = Blue 0 1
default = 1 1 1 1
shader_property AmbientBox 1
shader_property NoShadowCast 1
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
