// Spot light over the pixels inside its pyramid. LightPosAndRange = (position, 1 / range);
// LightAtt = (ci, co, -co / (ci - co), 1 / (ci - co)), the cosines of half the inner and
// outer angles; LightMatrix is the spot camera's view-projection (clip depth 0..1).
#include "Lighting/LightVolume.fxh"
//@param vec4 LightPosAndRange
//@param vec4 LightAtt

#ifdef TOLM_PIXEL
void PShader() {
    LitPixel pixel = litPixel();
    vec3 toLight = LightPosAndRange.xyz - pixel.position;
    float distance = length(toLight);
    float lit = distanceFalloff(distance, LightPosAndRange.w) * lambert(pixel, toLight);
#ifndef _NOSPOTATTEN
    float cosAngle = dot(-toLight / max(distance, 1e-6), normalize(LightDir.xyz));
    lit *= clamp(cosAngle * LightAtt.w + LightAtt.z, 0.0, 1.0);
#endif
#ifdef LIGHT_SHADOWED
    if (lit > 0.0) {
        vec4 clip = mul4(LightMatrix, vec4(pixel.position, 1.0));
        vec2 size = vec2(textureSize(TexShadowMap, 0));
        vec2 uv = clip.xy / clip.w * vec2(0.5, -0.5) + 0.5 + 0.5 / size;
        lit *= shadowLookup(uv, clip.z / clip.w);
    }
#endif
    outColor0 = encodeLight(LightColor.rgb * lit);
}
#endif
