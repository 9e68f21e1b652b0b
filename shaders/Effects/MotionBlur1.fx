// Blur over time: the new picture blended over the previous one by Color's alpha.
#include "Common.fxh"
#include "Screen.fxh"
//@param tex2d TexSrc
//@param vec4 Color

#ifdef TOLM_VERTEX
void VShader() { ScreenVertex(); }
#else
void PShader() {
    vec4 current = texture(TexSrc, screenUv);
    vec4 previous = texture(TexDst, screenUv);
    outColor0 = vec4(mix(current.rgb, previous.rgb, Color.a) * Color.rgb, 1.0);
}
#endif
