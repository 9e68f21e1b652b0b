// 2D overlay quads: positions in screen units 0..1 (y down), a colour and two texture
// coordinates. _Tex1 multiplies a second texture; _DUDV offsets a copy of the screen by the
// first texture's red and green.
#include "Common.fxh"
//@param tex2d Tex0
//@param tex2d Tex1

#ifdef TOLM_VERTEX
out vec4 vertexColor;
out vec4 quadUv;
out vec2 screenPos;
void VShader() {
    // The 2D pass draws without a depth test, so a quad's depth decides nothing; images drawn
    // into a rectangle carry -1, which would fall outside the device's 0..1 depth range and be
    // clipped away.
    gl_Position = vec4(inPosition.x * 2.0 - 1.0, 1.0 - inPosition.y * 2.0, clamp(inPosition.z, 0.0, 1.0), 1.0);
    vertexColor = quadColor(inColor0);
    quadUv = vec4(inTexCoord0.xy, inTexCoord1.xy);
    screenPos = inPosition.xy;
}
#else
in vec4 vertexColor;
in vec4 quadUv;
in vec2 screenPos;
void PShader() {
#ifdef _DUDV
    vec2 offset = (texture(Tex0, quadUv.xy).rg * 2.0 - 1.0) * 0.05 * vertexColor.a;
    outColor0 = vec4(texture(TexScreenCopy, screenPos + offset).rgb, 1.0);
#else
    vec4 color = texture(Tex0, quadUv.xy) * vertexColor;
#ifdef _Tex1
    color *= texture(Tex1, quadUv.zw);
#endif
    outColor0 = color;
#endif
}
#endif
