// The fog map: how much of each pixel's colour the fog hides, in alpha. The fog's density
// falls off with height, d e^(-a z) + o; along the ray from the camera to the pixel's surface
// it integrates in closed form. FogParams = (a, d e^(-a z_camera) / ln 2, d, o).
#define GBUFFER_WORLD_POSITION
#include "Common.fxh"
#include "GBuffer.fxh"
//@param vec4 FogParams

#ifdef TOLM_VERTEX
void VShader() { gl_Position = vec4(inPosition.xy, -inPosition.z, 1.0); }
#else
void PShader() {
    vec2 uv = (tolmPixelPos() + vec2(0.5)) * ScreenSize.zw;
    vec3 ray = worldPosition(tolmPixelPos(), readViewDepth(TexDepth, uv)) - CameraPos.xyz;
    float len = length(ray);
    // The mean of e^(-a t) over the rise; its limit is 1 on a level ray or without falloff.
    float rise = FogParams.x * ray.z;
    float mean = abs(rise) < 1e-4 ? 1.0 - 0.5 * rise : (1.0 - exp(-rise)) / rise;
    float falloff = FogParams.y * len * mean;
    if (isnan(falloff)) {
        // From high up the density at the camera is below the smallest float and the mean over
        // a long fall above the largest: 0 times infinity. The same integral from the densities
        // at both ends of the ray stays finite; without density it is 0.
        float rayEnd = CameraPos.z + ray.z;
        falloff = FogParams.z == 0.0 ? 0.0
                                     : FogParams.z / log(2.0) * len *
                                           (exp(-FogParams.x * CameraPos.z) - exp(-FogParams.x * rayEnd)) / rise;
    }
    float opticalDepth = falloff + FogParams.w * len / log(2.0);
    outColor0 = vec4(0.0, 0.0, 0.0, clamp(1.0 - exp2(-opticalDepth), 0.0, 1.0));
}
#endif
