// Shadow-map casters: the caster's view depth from the light, in world units. _DRAW_ALPHATEST
// drops texels of the diffuse texture at or below AlphaTestRef.
#include "Common.fxh"
#include "Mesh.fxh"
//@param tex2d TexDiffuse

#ifdef TOLM_VERTEX
out float lightDepth;
out vec2 uv;
void VShader() {
    vec4 local = meshPosition();
    vec3 world = mul3(WorldMatrix, local);
    lightDepth = -mul3(ViewMatrix, vec4(world, 1.0)).z;
    uv = meshUv();
    gl_Position = meshClipPosition(local);
}
#else
in float lightDepth;
in vec2 uv;
void PShader() {
    float alpha = 1.0;
#ifdef _DRAW_ALPHATEST
    alpha = texture(TexDiffuse, uv).a;
    if (alpha <= AlphaTestRef.x) discard;
#endif
    outColor0 = vec4(lightDepth, lightDepth, lightDepth, alpha);
}
#endif
