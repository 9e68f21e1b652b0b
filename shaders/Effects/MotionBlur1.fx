// Blur over time: the accumulation of the previous frames, drawn over the new frame with
// alpha blending at the weight in Color.a (k, which halves every half time).
#include "Common.fxh"
#include "Screen.fxh"
//@param tex2d TexSrc
//@param vec4 Color

#ifdef TOLM_VERTEX
void VShader() { ScreenVertex(); }
#else
void PShader() { outColor0 = vec4(texture(TexSrc, screenUv).rgb, Color.a); }
#endif
