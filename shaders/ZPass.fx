// Depth and normal pass: the G-buffer's "Normal" (view-space normal, specular power) into
// target 0 and "FloatDepth" (view depth) into target 1. Alpha-tested and decal materials read
// their diffuse alpha.
#define GBUFFER_NORMAL_FIT
#include "Common.fxh"
#include "Mesh.fxh"
#include "GBuffer.fxh"
//@param tex2d TexDiffuse
//@param tex2d TexNormalHeight
//@param tex2d TexSpecularPower
//@param vec4 MatParams

#ifdef TOLM_VERTEX
out vec2 uv;
out vec3 viewNormal;
out vec3 viewTangent;
out float viewDepth;
void VShader() {
    vec4 local = meshPosition();
    vec3 world = mul3(WorldMatrix, local);
    gl_Position = meshClipPosition(local);
    vec3 worldNormal = mul3(WorldMatrix, vec4(meshNormal(), 0.0));
    viewNormal = mul3(ViewMatrix, vec4(worldNormal, 0.0));
#ifdef _TANGENT
    viewTangent = mul3(ViewMatrix, vec4(mul3(WorldMatrix, vec4(inTangent.xyz, 0.0)), 0.0));
#else
    viewTangent = vec3(1.0, 0.0, 0.0);
#endif
    viewDepth = -mul3(ViewMatrix, vec4(world, 1.0)).z;
    uv = meshUv();
}
#else
in vec2 uv;
in vec3 viewNormal;
in vec3 viewTangent;
in float viewDepth;
void PShader() {
    float alpha = 1.0;
#if defined(_DRAW_ALPHATEST) || defined(_DRAW_DECAL)
    alpha = texture(TexDiffuse, uv).a;
#endif
#ifdef _DRAW_ALPHATEST
    if (alpha <= AlphaTestRef.x) discard;
#endif
    vec3 n = normalize(viewNormal);
#if defined(_TEXNORMALHEIGHT) && defined(_TANGENT)
    vec3 t = normalize(viewTangent - n * dot(n, viewTangent));
    vec3 b = cross(n, t);
    vec3 m = texture(TexNormalHeight, uv).xyz * 2.0 - 1.0;
    n = normalize(t * m.x + b * m.y + n * m.z);
#endif
    float specular = MatParams.w;
#ifdef _TEXSPECULARPOWER
    specular *= texture(TexSpecularPower, uv).r;
#endif
    outColor0 = vec4(encodeNormal(n), specular);
    outColor1 = vec4(viewDepth, 0.0, 0.0, alpha);
}
#endif
