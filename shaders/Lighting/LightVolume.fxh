// What every light program shares: the light volume's vertex stage, the G-buffer reads of the
// pixel it covers, the lighting model and the shadow-map lookups. Light volumes arrive in
// world positions; full-screen quads (_TRANSFORMEDPOS) arrive in clip space with z stored as
// minus the depth.
//
// Lighting model: Lambert, N.L x LightColor.rgb, N the G-buffer's view-space normal; spots
// and point lights fade linearly with distance to 0 at their range (LightPosAndRange.w holds
// 1 / range); spots also fade across their cone between the outer and the inner angle.
// The light buffer holds unexposed light (encodeLight); exposure is applied where it is read.
//
// Shadows (without _NOSHADOWS, with _HWSHADOWS): LightMatrix takes a world position to the
// shadow map's texture coordinates (x, y) and depth (z); TexShadowMap compares with the
// hardware 2 x 2 filter; with _PCF, 16 taps of PCFKernel (in texels) are rotated per pixel by
// TexRot and scaled by ShadowMapSize.y (filter / size). Our lookups always project world
// positions, so _WORLDPROJ changes nothing. Without hardware shadow maps the light is drawn
// unshadowed.
#define GBUFFER_WORLD_POSITION
// Light passes never run with the alpha test; without its discard the stencil and depth
// tests reject pixels before they are shaded.
#define TOLM_NO_ALPHA_TEST
#include "Common.fxh"
#include "GBuffer.fxh"
//@param vec4 LightColor
//@param vec4 LightDir
//@param tex2dshadow TexShadowMap
//@param mat4 LightMatrix
//@param vec4 ShadowMapSize
//@param vec4 ShadowNearFarZRange
//@param tex2d TexRot
//@param array16 PCFKernel

#if !defined(_NOSHADOWS) && defined(_HWSHADOWS)
#define LIGHT_SHADOWED
#endif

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

// 1 - distance / range, down to 0 at the range.
float distanceFalloff(float distance, float inverseRange) { return clamp(1.0 - distance * inverseRange, 0.0, 1.0); }

#ifdef LIGHT_SHADOWED
// The lit share of a shadow-map point: uv in texture units, depth to compare. Without _PCF
// one hardware-filtered tap. Every tap is held within lo..hi (texture units), so that a map
// sharing its texture with others reads only its own texels.
float shadowLookupWithin(vec2 uv, float depth, vec2 lo, vec2 hi) {
#ifdef _PCF
    vec4 rotation = texture(TexRot, tolmPixelPos() / vec2(textureSize(TexRot, 0))) * 2.0 - 1.0;
    mat2 rotate = mat2(rotation.x, rotation.y, rotation.z, rotation.w);
    float lit = 0.0;
    for (int i = 0; i < 16; ++i) {
        vec2 offset = rotate * REG(PCFKernel + i).xy * ShadowMapSize.y;
        lit += texture(TexShadowMap, vec3(clamp(uv + offset, lo, hi), depth));
    }
    return lit * (1.0 / 16.0);
#else
    return texture(TexShadowMap, vec3(clamp(uv, lo, hi), depth));
#endif
}

// A map that fills its texture: the sampler's edge clamp holds its taps.
float shadowLookup(vec2 uv, float depth) { return shadowLookupWithin(uv, depth, vec2(-1.0e30), vec2(1.0e30)); }
#endif
#endif
