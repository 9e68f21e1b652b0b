/*SHADER_DECL
# The sky around a level: its colour shines unlit and casts no shadow, and it neither glows
# nor streams light shafts, so that it stays a backdrop behind the lit world.
texture TexDiffuse template
gamma_coded
ed_name = "Diffuse"
float4 GlowColor
ed_name = "Colour and brightness"
ed_type = color
ed_x = Red 0 1
ed_y = Green 0 1
ed_z = Blue 0 1
ed_w = Brightness 0 100
default = 1 1 1 1
shader_property NoShadowCast 1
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
    vec4 color = vertexColor * ObjectColor * vec4(GlowColor.rgb * GlowColor.w, 1.0);
#ifdef _TexDiffuse
    color *= texture(TexDiffuse, uv);
#endif
#ifdef _DRAW_ALPHATEST
    if (color.a <= AlphaTestRef.x) discard;
#endif
#if defined(_GLOWPASS) || defined(_LIGHTSHAFTSPASS)
    // The glow and shaft buffers hold plain HDR light, whatever the frame buffer's encoding.
    outColor0 = vec4(color.rgb, 1.0);
#else
    color.rgb = applyFog(color.rgb, screenTexCoord(), viewDistance);
#if defined(_DRAW_ALPHA) || defined(_DRAW_ALPHAZ) || defined(_DRAW_DECAL)
    color.rgb *= color.a;  // blended as premultiplied: ONE, ONE_MINUS_SRC_ALPHA
#endif
    outColor0 = toFrameBuffer(color);
#endif
}
#endif
