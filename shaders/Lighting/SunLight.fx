// Directional light over the lit pixels of a cascade box or the whole screen.
#include "Lighting/LightVolume.fxh"

#ifdef TOLM_PIXEL
void PShader() {
    LitPixel pixel = litPixel();
    outColor0 = encodeLight(LightColor.rgb * lambert(pixel, -LightDir.xyz));
}
#endif
