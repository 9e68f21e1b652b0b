// What every light program shares: the light volume's vertex stage and the G-buffer reads of
// the pixel it covers. Light volumes arrive in world positions; full-screen quads
// (_TRANSFORMEDPOS) arrive in clip space with z stored as minus the depth.
#define GBUFFER_WORLD_POSITION
#include "Common.fxh"
#include "GBuffer.fxh"
//@param vec4 LightColor
//@param vec4 LightDir
//@param tex2d TexShadowMap
//@param mat4 LightMatrix
//@param vec4 ShadowMapSize
//@param vec4 ShadowNearFarZRange
//@param tex2d TexRot
//@param array8 PCFKernel

#ifdef TOLM_VERTEX
void VShader() {
#ifdef _TRANSFORMEDPOS
    gl_Position = vec4(inPosition.xy, -inPosition.z, 1.0);
#else
    vec4 view = vec4(mul3(ViewMatrix, vec4(inPosition.xyz, 1.0)), 1.0);
    gl_Position = mul4(ProjMatrix, view);
#endif
}
#else
struct LitPixel {
    vec2 uv;
    vec3 normal;    // view space
    vec3 position;  // world
};

LitPixel litPixel() {
    LitPixel pixel;
    pixel.uv = (tolmPixelPos() + vec2(0.5)) * ScreenSize.zw;
    pixel.normal = decodeNormal(texture(TexNormal, pixel.uv));
    pixel.position = worldPosition(tolmPixelPos(), readViewDepth(TexDepth, pixel.uv));
    return pixel;
}

// A world direction in view space.
vec3 toView(vec3 direction) { return mul3(ViewMatrix, vec4(direction, 0.0)); }

float lambert(LitPixel pixel, vec3 toLightWorld) { return max(dot(pixel.normal, normalize(toView(toLightWorld))), 0.0); }
#endif
