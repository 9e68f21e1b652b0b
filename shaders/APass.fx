// Alpha accumulation for blended geometry that writes depth: the diffuse alpha.
#include "Common.fxh"
#include "Mesh.fxh"
//@param tex2d TexDiffuse

#ifdef TOLM_VERTEX
out vec2 uv;
void VShader() {
    gl_Position = meshClipPosition(meshPosition());
    uv = meshUv();
}
#else
in vec2 uv;
void PShader() {
    float alpha = texture(TexDiffuse, uv).a;
    outColor0 = vec4(alpha, alpha, alpha, alpha);
}
#endif
