// Blur over time: the accumulation of the previous frames, drawn over the new frame with
// alpha blending at the weight in Color.a (k, which halves every half time).
#include "Common.fxh"
#include "Screen.fxh"
//@param tex2d TexSrc
//@param vec4 Color

#ifdef TOLM_VERTEX
void VShader() { ScreenVertex(); }
#else
void PShader() {
    vec3 accumulated = texture(TexSrc, screenUv).rgb;
    // A NaN or an infinity that one frame left in the accumulation would be copied on with
    // every frame it is mixed into, and the filtered reads would spread it a pixel further
    // each time: where the accumulation is not finite the new frame is taken alone (drawing
    // nothing under alpha blending).
    bool finite = !any(isnan(accumulated)) && !any(isinf(accumulated));
    outColor0 = finite ? vec4(accumulated, Color.a) : vec4(0.0);
}
#endif
