/*SHADER_DECL
# The default material of models: a diffuse texture, an optional normal-and-height map and
# specular-power map, lit through the light buffer.
texture TexDiffuse template
gamma_coded
ed_name = "Diffuse"
texture TexNormalHeight template
ed_name = "Normal and height"
texture TexSpecularPower template
ed_name = "Specular power"
float4 MatParams
ed_name = "Colour and specular"
ed_type = color
ed_x = Red 0 4
ed_y = Green 0 4
ed_z = Blue 0 4
ed_w = Specular 0 1
default = 1 1 1 0.3
SHADER_DECL_END
*/
#include "Common.fxh"
#include "Mesh.fxh"
#include "Lighting.fxh"

#ifdef TOLM_VERTEX
out vec2 uv;
out vec4 vertexColor;
out float viewDistance;
void VShader() {
    vec4 local = meshPosition();
    gl_Position = meshClipPosition(local);
    uv = meshUv();
#ifdef _COLOR
    vertexColor = inColor0;
#else
    vertexColor = vec4(1.0);
#endif
    viewDistance = length(mul3(WorldMatrix, local) - CameraPos.xyz);
}
#else
in vec2 uv;
in vec4 vertexColor;
in float viewDistance;
void PShader() {
    vec4 color = vertexColor * ObjectColor * vec4(MatParams.rgb, 1.0);
#ifdef _TexDiffuse
    color *= texture(TexDiffuse, uv);
#endif
#ifdef _DRAW_ALPHATEST
    if (color.a <= AlphaTestRef.x) discard;
#endif
    vec2 screen = screenTexCoord();
    color.rgb *= lightAt(screen);
    color.rgb = applyFog(color.rgb, screen, viewDistance);
#if defined(_DRAW_ALPHA) || defined(_DRAW_ALPHAZ) || defined(_DRAW_DECAL)
    color.rgb *= color.a;  // blended as premultiplied: ONE, ONE_MINUS_SRC_ALPHA
#endif
    outColor0 = toFrameBuffer(color);
}
#endif
