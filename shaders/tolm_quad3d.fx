// Batched quads of the render queue (particles, flares, billboards): world-space corners,
// a colour and two texture coordinates; lit through the light buffer with _USE_LIGHTING.
// The ZPass entries write the G-buffer for quads drawn in the depth pass: a camera-facing
// normal and the view depth.
#include "Common.fxh"
#include "Lighting.fxh"
#include "GBuffer.fxh"
//@param tex2d Tex0
//@param tex2d Tex1

#ifdef TOLM_VERTEX
out vec4 vertexColor;
out vec4 quadUv;
out float viewDepth;
void VShader() {
    vec4 p = vec4(inPosition.xyz, 1.0);
    gl_Position = mul4(WorldViewProjMatrix, p);
    vertexColor = quadColor(inColor0);
    quadUv = vec4(inTexCoord0.xy, inTexCoord1.xy);
    viewDepth = -mul3(ViewMatrix, p).z;
}
void VShaderZPass() {
    VShader();
}
#else
in vec4 vertexColor;
in vec4 quadUv;
in float viewDepth;

vec4 quadTexel() {
    vec4 color = texture(Tex0, quadUv.xy) * vertexColor;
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
    float sceneDepth = readViewDepth(TexDepth, screen);
    color.a *= clamp((sceneDepth - viewDepth) * 2.0, 0.0, 1.0);
#endif
    color.rgb = applyFog(color.rgb, screen, viewDepth);
    outColor0 = toFrameBuffer(color);
}

void PShaderZPass() {
    vec4 color = quadTexel();
    if (color.a < 0.5) discard;
    outColor0 = vec4(packNormal(vec3(0.0, 0.0, 1.0), 1.0), 0.0);
    outColor1 = vec4(viewDepth, 0.0, 0.0, 1.0);
}
#endif
