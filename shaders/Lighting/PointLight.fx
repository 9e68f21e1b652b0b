// Point light over the pixels inside its icosahedron. LightPosAndRange = (position, range).
#include "Lighting/LightVolume.fxh"
//@param vec4 LightPosAndRange
//@param texcube TexCubeIndirect
//@param texcube TexCubeVis
//@param mat4 ShadowProj

#ifdef TOLM_PIXEL
void PShader() {
    LitPixel pixel = litPixel();
    vec3 toLight = LightPosAndRange.xyz - pixel.position;
    float falloff = clamp(1.0 - length(toLight) / LightPosAndRange.w, 0.0, 1.0);
    outColor0 = encodeLight(LightColor.rgb * falloff * lambert(pixel, toLight));
}
#endif
