// Shared by every program: register access for the stage being compiled, matrix helpers and
// the kinds of the engine's parameters.
//
//@param mat3 WorldMatrix
//@param mat4 WorldViewProjMatrix
//@param mat4 ViewProjMatrix
//@param mat3 ViewMatrix
//@param mat4 ProjMatrix
//@param mat4 WVPMatrix
//@param vec4 CameraPos
//@param vec4 NearFarZRange
//@param vec4 Time
//@param array96 BonesMatrix
//@param tex2d BonesTexture
//@param vec4 BonesTextureOffset
//@param vec4 AlphaTestRef
//@param vec4 ObjectColor
//@param vec4 ScreenSize
//@param vec4 VFogColor
//@param vec4 VFogParams
//@param vec4 AmbientParams
//@param vec4 SunLightColor
//@param vec4 SunLightDir
//@param tex2d TexLightBuffer
//@param tex2d TexNormal
//@param tex2d TexScreenCopy
//@param tex2d TexHDRConfig
//@param tex2d TexDst
//@param tex2d TexFog
//@param tex2d TexDepth
//@param tex2d TexAlpha
//@param tex2d TexAmbientMap

#ifdef TOLM_VERTEX
#define REG(r) vc[r]
#else
#define REG(r) pc[r]
#endif

// A 4-row matrix at register r applied to p (rows stored first to last).
vec4 mul4(int r, vec4 p) {
    return vec4(dot(REG(r), p), dot(REG(r + 1), p), dot(REG(r + 2), p), dot(REG(r + 3), p));
}

// A 3-row matrix at register r applied to a point (w = 1) or a direction (w = 0).
vec3 mul3(int r, vec4 p) {
    return vec3(dot(REG(r), p), dot(REG(r + 1), p), dot(REG(r + 2), p));
}

// A vertex colour packed as an ARGB word (the queue's quads) and read through a UBYTE4N
// element arrives as (b, g, r, a).
vec4 quadColor(vec4 bgra) { return bgra.zyxw; }

// The tone curve x / (1 + x) from an exposed HDR colour to 0..1. An overflowed channel (a
// 16-bit float target reaches infinity under additive blending) would give infinity over
// infinity, NaN, stored as black; past 1e30 the curve is 1 to the last bit anyway, and the
// division stays clear of denormal reciprocals that a GPU flushes to 0.
vec3 toneCurve(vec3 exposed) {
    vec3 x = min(exposed, vec3(1e30));
    return x / (vec3(1.0) + x);
}

// Colour written to an HDR target: a fixed-point target stores colour divided by its scale.
vec4 toFrameBuffer(vec4 color) {
#ifdef _HDR_FRAMEBUFFER_FIXED
    return vec4(color.rgb / float(FRAMEBUFFER_HDR_SCALING), color.a);
#else
    return color;
#endif
}
