// Reprojection blur: each pixel's world position is taken to last frame's screen with
// OldViewProj, and the picture is read along the motion in BlurParams.x steps scaled by
// BlurParams.y.
#define GBUFFER_WORLD_POSITION
#include "Common.fxh"
#include "Screen.fxh"
#include "GBuffer.fxh"
//@param tex2d TexSrc
//@param mat4 OldViewProj
//@param vec4 BlurParams

#ifdef TOLM_VERTEX
void VShader() { ScreenVertex(); }
#else
void PShader() {
    vec3 world = worldPosition(tolmPixelPos(), readViewDepth(TexDepth, screenUv));
    vec4 old = mul4(OldViewProj, vec4(world, 1.0));
    vec2 oldUv = vec2(old.x / old.w * 0.5 + 0.5, 0.5 - old.y / old.w * 0.5);
    vec2 motion = (screenUv - oldUv) * BlurParams.y;
    int steps = clamp(int(BlurParams.x), 1, 16);
    vec4 sum = vec4(0.0);
    for (int i = 0; i < steps; ++i) sum += texture(TexSrc, screenUv - motion * (float(i) / float(steps)));
    outColor0 = sum / float(steps);
}
#endif
