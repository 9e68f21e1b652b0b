// Copies a texture, tinted by a colour.
#include "Common.fxh"
#include "Screen.fxh"
//@param tex2d TexSrc
//@param vec4 Color

#ifdef TOLM_VERTEX
void VShader() { ScreenVertex(); }
#else
void PShader() { outColor0 = texture(TexSrc, screenUv) * Color; }
#endif
