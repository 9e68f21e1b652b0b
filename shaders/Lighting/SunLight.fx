// Directional light over the lit pixels of a cascade box or the whole screen. A shadowed
// cascade's LightMatrix already holds the move to texture coordinates.
#include "Lighting/LightVolume.fxh"

#ifdef TOLM_PIXEL
void PShader() {
    LitPixel pixel = litPixel();
    float lit = lambert(pixel, -LightDir.xyz);
#ifdef LIGHT_SHADOWED
    if (lit > 0.0) {
        vec3 shadow = mul4(LightMatrix, vec4(pixel.position, 1.0)).xyz;
        lit *= shadowLookup(shadow.xy, shadow.z);
    }
#endif
    outColor0 = encodeLight(LightColor.rgb * lit);
}
#endif
