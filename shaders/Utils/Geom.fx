// Plain geometry, such as light volumes drawn into the stencil buffer.
#include "Common.fxh"

#ifdef TOLM_VERTEX
void VShader() { gl_Position = mul4(WVPMatrix, vec4(inPosition.xyz, 1.0)); }
#else
void PShader() { outColor0 = vec4(1.0); }
#endif
