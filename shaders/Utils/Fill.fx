// Fills the target with one colour.
#include "Common.fxh"
#include "Screen.fxh"
//@param vec4 FillColor

#ifdef TOLM_VERTEX
void VShader() { ScreenVertex(); }
#else
void PShader() { outColor0 = FillColor; }
#endif
