// Shadow-map casters: depth only, positioned exactly as the depth pass places the same mesh
// (meshPosition: skinning and plant sway), so shadows stay on their casters. _DRAW_ALPHATEST
// drops texels of the diffuse texture at or below AlphaTestRef. Colour writes are off while
// casters are drawn.
#include "Common.fxh"
#include "Mesh.fxh"
//@param tex2d TexDiffuse

#ifdef TOLM_VERTEX
#ifdef _DRAW_ALPHATEST
out vec2 uv;
#endif
void VShader() {
    vec4 local = meshPosition();
#ifdef _DRAW_ALPHATEST
    uv = meshUv();
#endif
    gl_Position = meshClipPosition(local);
}
#else
#ifdef _DRAW_ALPHATEST
in vec2 uv;
#endif
void PShader() {
#ifdef _DRAW_ALPHATEST
    if (texture(TexDiffuse, uv).a <= AlphaTestRef.x) discard;
#endif
    outColor0 = vec4(1.0);
}
#endif
