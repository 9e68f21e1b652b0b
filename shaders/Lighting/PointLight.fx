// Point light over the pixels inside its icosahedron. LightPosAndRange = (position,
// 1 / range). Its shadow map is an atlas of six cube faces, 3 cells wide and 2 high: face f in
// column f / 2, row f mod 2. The face is the one of the major axis of the light-to-pixel
// direction (+X, -X, +Y, -Y, +Z, -Z), each seen with the forward, up and right axes the light
// list gives its face views; ShadowProj is the faces' projection (clip depth 0..1).
#include "Lighting/LightVolume.fxh"
//@param vec4 LightPosAndRange
//@param texcube TexCubeIndirect
//@param texcube TexCubeVis
//@param mat4 ShadowProj

#ifdef TOLM_PIXEL
#ifdef LIGHT_SHADOWED
float pointShadow(vec3 fromLight) {
    vec3 a = abs(fromLight);
    int face;
    if (a.x >= a.y && a.x >= a.z) {
        face = fromLight.x >= 0.0 ? 0 : 1;
    } else if (a.y >= a.z) {
        face = fromLight.y >= 0.0 ? 2 : 3;
    } else {
        face = fromLight.z >= 0.0 ? 4 : 5;
    }
    const vec3 forward[6] = vec3[6](vec3(1, 0, 0), vec3(-1, 0, 0), vec3(0, 1, 0), vec3(0, -1, 0), vec3(0, 0, 1), vec3(0, 0, -1));
    const vec3 up[6] = vec3[6](vec3(0, 1, 0), vec3(0, 1, 0), vec3(0, 0, -1), vec3(0, 0, 1), vec3(0, 1, 0), vec3(0, 1, 0));
    const vec3 right[6] = vec3[6](vec3(0, 0, -1), vec3(0, 0, 1), vec3(1, 0, 0), vec3(1, 0, 0), vec3(1, 0, 0), vec3(-1, 0, 0));
    vec4 view = vec4(-dot(right[face], fromLight), dot(up[face], fromLight), -dot(forward[face], fromLight), 1.0);
    vec4 clip = mul4(ShadowProj, view);
    vec2 cell = clip.xy / clip.w * vec2(0.5, -0.5) + 0.5;
    vec2 size = vec2(textureSize(TexShadowMap, 0));
    vec2 cellSize = vec2(1.0 / 3.0, 0.5);
    vec2 place = vec2(float(face / 2), float(face % 2));  // the face's column and row
    vec2 uv = (place + cell) * cellSize + 0.5 / size;
    // The soft-shadow filter reaches further than the face's margin beyond its right angle
    // when its factor is large or the cells small: its taps stay in the face's own cell, far
    // enough inside that the hardware's 2 x 2 filter reads no texel of the next one.
    vec2 inset = (0.5 + 1.0 / 64.0) / size;
    return shadowLookupWithin(uv, clip.z / clip.w, place * cellSize + inset, (place + 1.0) * cellSize - inset);
}
#endif

void PShader() {
    LitPixel pixel = litPixel();
    vec3 toLight = LightPosAndRange.xyz - pixel.position;
    float lit = distanceFalloff(length(toLight), LightPosAndRange.w) * lambert(pixel, toLight);
#ifdef LIGHT_SHADOWED
    if (lit > 0.0) lit *= pointShadow(-toLight);
#endif
    outColor0 = encodeLight(LightColor.rgb * lit);
}
#endif
