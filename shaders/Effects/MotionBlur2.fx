// Reprojection blur: each pixel's world position is taken to last frame's screen with
// OldViewProj; the motion, scaled by BlurParams.z (scale / frame time), is faded in between
// the thresholds BlurParams.x and .y (lengths in screen units) and the picture is read at
// fixed taps along it.
#define GBUFFER_WORLD_POSITION
#include "Common.fxh"
#include "Screen.fxh"
#include "GBuffer.fxh"
//@param tex2d TexSrc
//@param mat4 OldViewProj
//@param vec4 BlurParams

#define MOTION_TAPS 8

#ifdef TOLM_VERTEX
void VShader() { ScreenVertex(); }
#else
void PShader() {
    vec2 pixel = tolmPixelPos();
    vec2 uv = (pixel + 0.5) * ScreenSize.zw;
    vec3 world = worldPosition(pixel, readViewDepth(TexDepth, uv));
    vec4 old = mul4(OldViewProj, vec4(world, 1.0));
    vec2 motion = vec2(0.0);
    if (old.w > 1e-4) {
        vec2 oldUv = vec2(old.x / old.w * 0.5 + 0.5, 0.5 - old.y / old.w * 0.5);
        // Pixel positions sit on whole coordinates; the old position is in the same frame.
        motion = (uv - 0.5 * ScreenSize.zw - oldUv) * BlurParams.z;
        float length_ = length(motion);
        float fade = BlurParams.y > BlurParams.x ? clamp((length_ - BlurParams.x) / (BlurParams.y - BlurParams.x), 0.0, 1.0)
                                                 : step(BlurParams.x, length_);
        motion *= fade;
    }
    vec4 sum = vec4(0.0);
    for (int i = 0; i < MOTION_TAPS; ++i) {
        float t = float(i) / float(MOTION_TAPS - 1) - 0.5;
        sum += texture(TexSrc, uv - motion * t);
    }
    outColor0 = sum / float(MOTION_TAPS);
}
#endif
