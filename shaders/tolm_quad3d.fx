// Batched quads of the render queue (particles, flares, billboards): world-space corners,
// a colour and two texture coordinates; lit through the light buffer with _USE_LIGHTING.
// The ZPass entries write depth and a camera-facing normal for quads drawn in the depth pass.
#include "Common.fxh"
#include "Lighting.fxh"
//@param tex2d Tex0
//@param tex2d Tex1

#ifdef TOLM_VERTEX
out vec4 quadColor;
out vec4 quadUv;
out float viewDistance;
void VShader() {
    vec4 p = vec4(inPosition.xyz, 1.0);
    gl_Position = mul4(WorldViewProjMatrix, p);
    quadColor = inColor0;
    quadUv = vec4(inTexCoord0.xy, inTexCoord1.xy);
    viewDistance = length(p.xyz - CameraPos.xyz);
}
void VShaderZPass() {
    VShader();
}
#else
in vec4 quadColor;
in vec4 quadUv;
in float viewDistance;

vec4 quadTexel() {
    vec4 color = texture(Tex0, quadUv.xy) * quadColor;
#ifdef _TEX1
    color *= texture(Tex1, quadUv.zw);
#endif
    return color;
}

void PShader() {
    vec4 color = quadTexel();
#ifdef _DRAW_ALPHATEST
    if (color.a < 0.5) discard;
#endif
    vec2 screen = screenTexCoord();
#ifdef _USE_LIGHTING
    color.rgb *= lightAt(screen);
#endif
#ifdef _PARTICLEPASS
    // Soft edges where the particle meets the scene behind it.
    float sceneDistance = texture(TexDepth, screen).r * NearFarZRange.y;
    color.a *= clamp((sceneDistance - viewDistance) * 2.0, 0.0, 1.0);
#endif
    color.rgb = applyFog(color.rgb, screen, viewDistance);
    outColor0 = toFrameBuffer(color);
}

void PShaderZPass() {
    vec4 color = quadTexel();
    if (color.a < 0.5) discard;
    outColor0 = vec4(0.5, 0.5, 1.0, 0.0);
    outColor1 = vec4(viewDistance / NearFarZRange.y, 0.0, 0.0, 1.0);
}
#endif
