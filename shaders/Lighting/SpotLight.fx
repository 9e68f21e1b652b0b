// Spot light over the pixels inside its pyramid. LightPosAndRange = (position, range);
// LightAtt = (cosine of half the outer angle, 1 / (cosine of half the inner angle - that)).
#include "Lighting/LightVolume.fxh"
//@param vec4 LightPosAndRange
//@param vec4 LightAtt

#ifdef TOLM_PIXEL
void PShader() {
    LitPixel pixel = litPixel();
    vec3 toLight = LightPosAndRange.xyz - pixel.position;
    float distance = length(toLight);
    float falloff = clamp(1.0 - distance / LightPosAndRange.w, 0.0, 1.0);
#ifndef _NOSPOTATTEN
    float cosAngle = dot(-toLight / max(distance, 1e-6), normalize(LightDir.xyz));
    falloff *= clamp((cosAngle - LightAtt.x) * LightAtt.y, 0.0, 1.0);
#endif
    outColor0 = encodeLight(LightColor.rgb * falloff * lambert(pixel, toLight));
}
#endif
