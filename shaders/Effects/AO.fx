// Ambient occlusion at half resolution over the texel depth and normal of "Downsampled2x Z"
// (GBuffer.fxh). Visibility, 1 unoccluded: BASE_NUM_SAMPLES points of the hemisphere around
// each pixel's normal, within AOParams.x, turned per pixel by TexRandomVectors and per frame
// by CacheSequence.yzw, each counted occluded when the surface seen through it lies in front
// of it, above the pixel's tangent plane and within twice the radius. The previous frame's
// result, found through OldViewProj, is mixed in by AOParams.z where the previous depth agrees.
//   AOParams     (scale, power, history weight, 0)
//   Viewport     (0, 0, viewport width / target width, viewport height / target height)
//   ScreenSize   the half-size target's (w, h, 1/w, 1/h)
#include "Common.fxh"
#include "Screen.fxh"
#include "GBuffer.fxh"
//@param mat4 OldViewProj
//@param vec4 CacheSequence
//@param vec4 AOParams
//@param tex2d TexOldAO
//@param tex2d TexOldDepth
//@param tex2d TexRandomVectors
//@param vec4 Viewport
//@param vec4 AOInfo

#ifndef BASE_NUM_SAMPLES
#define BASE_NUM_SAMPLES 8
#endif

#ifdef TOLM_VERTEX
void VShader() { ScreenVertex(); }
#else
vec3 viewPoint(vec2 uv, float depth) {
    vec2 ndc = (uv - Viewport.xy) / Viewport.zw;
    ndc = vec2(ndc.x * 2.0 - 1.0, 1.0 - ndc.y * 2.0);
    return vec3(ndc.x / REG(ProjMatrix).x, ndc.y / REG(ProjMatrix + 1).y, -1.0) * depth;
}

// The point a packed texel holds. Its depth is the nearest of a 2 x 2 block of full-size
// pixels, which at a grazing angle lies metres in front of the block's centre: put at the
// centre it would stand off its own surface and hide from or poke out of its neighbours.
// On a plane the nearest pixel is the corner towards which the normal turns the view rays
// (the largest n . ray), so the point goes there and planes stay flat.
vec3 texelPoint(vec2 texelUv, vec4 texel, out vec3 normal) {
    normal = unpackAONormal(texel);
    vec2 corner = vec2(normal.x > 0.0 ? -0.25 : 0.25, normal.y > 0.0 ? 0.25 : -0.25) * ScreenSize.zw;
    return viewPoint(texelUv + corner, unpackAODepth(texel, AOInfo));
}

vec2 screenOf(vec4 clip) {
    vec2 ndc = clip.xy / clip.w;
    return Viewport.xy + vec2(ndc.x * 0.5 + 0.5, 0.5 - ndc.y * 0.5) * Viewport.zw;
}

void PShader() {
    // Texel centres of the half-size targets, which this pass covers one to one.
    vec2 uv = (tolmPixelPos() + 0.5) * ScreenSize.zw;
    vec4 texel = texture(TexDepth, uv);
    float depth = unpackAODepth(texel, AOInfo);
    // Past the range, or at the far distance the depth pass leaves where nothing was drawn.
    if (depth >= min(AOInfo.x, NearFarZRange.y * 0.999)) {
        outColor0 = vec4(1.0);
        return;
    }
    vec3 normal;
    vec3 position = texelPoint(uv, texel, normal);
    float radius = AOParams.x;

    vec3 pixelTurn = texture(TexRandomVectors, tolmPixelPos() / 64.0).rgb * 2.0 - 1.0;
    vec3 frameTurn = CacheSequence.yzw;
    const float n = float(BASE_NUM_SAMPLES);
    float occluded = 0.0;
    for (int i = 0; i < BASE_NUM_SAMPLES; ++i) {
        // A spiral over the sphere with lengths spread over the radius, then mirrored twice.
        float fi = float(i) + 0.5;
        float z = 1.0 - 2.0 * fi / n;
        float r = sqrt(max(1.0 - z * z, 0.0));
        float phi = float(i) * 2.3999632;
        // Lengths spread evenly over the radius, down to a tenth of it.
        float t = fract(float(i) * 0.618034 + 0.3);
        float len = mix(0.1, 1.0, t);
        vec3 dir = vec3(r * cos(phi), r * sin(phi), z);
        if (dot(pixelTurn, pixelTurn) > 1e-4) dir = reflect(dir, normalize(pixelTurn));
        if (dot(frameTurn, frameTurn) > 1e-4) dir = reflect(dir, normalize(frameTurn));
        float facing = dot(dir, normal);
        if (facing < 0.0) dir -= 2.0 * facing * normal;
        vec3 probe = position + normalize(dir + normal * 0.15) * len * radius;
        vec2 probeUv = screenOf(mul4(ProjMatrix, vec4(probe, 1.0)));
        // The surface seen through the probe, read whole from its texel.
        vec2 seenUv = (floor(probeUv * ScreenSize.xy) + 0.5) * ScreenSize.zw;
        vec4 seenTexel = texture(TexDepth, seenUv);
        vec3 seenNormal;
        vec3 seen = texelPoint(seenUv, seenTexel, seenNormal);
        // It hides the probe when it lies in front of it along the probe's own ray (the texel's
        // plane carried over to that ray), and it occludes when it also rises above this
        // pixel's tangent plane within reach: a texel spans a long stretch of a grazing floor,
        // so depth alone would let a flat floor hide its own probes.
        vec3 ray = probe / -probe.z;
        float along = dot(seenNormal, ray);
        float seenDepth = along < -1e-3 ? dot(seenNormal, seen) / along : unpackAODepth(seenTexel, AOInfo);
        float front = -probe.z - seenDepth;
        vec3 towards = seen - position;
        float rise = dot(towards, normal);
        occluded += (front > 0.0 && rise > 0.05 * radius && dot(towards, towards) < 4.0 * radius * radius) ? 1.0 : 0.0;
    }
    float visibility = 1.0 - AOParams.y * occluded / n;

    // History: this pixel in the previous frame, where the depth found there agrees.
    vec3 world = CameraPos.xyz + position.x * REG(ViewMatrix).xyz + position.y * REG(ViewMatrix + 1).xyz +
                 position.z * REG(ViewMatrix + 2).xyz;
    vec4 oldClip = mul4(OldViewProj, vec4(world, 1.0));
    float weight = 0.0;
    float history = visibility;
    if (oldClip.w > 0.0) {
        // The texel the point was kept in, read whole: a filtered read between texels would
        // wash each frame's neighbours into the history.
        vec2 oldUv = (floor(screenOf(oldClip) * ScreenSize.xy) + 0.5) * ScreenSize.zw;
        float oldDepth = unpackAODepth(texture(TexOldDepth, oldUv), AOInfo);
        if (abs(oldDepth - oldClip.w) < 0.03 * oldClip.w + 2.0 * AOInfo.y / 255.0) {
            weight = AOParams.z;
            history = texture(TexOldAO, oldUv).r;
        }
    }
    outColor0 = vec4(mix(visibility, history, weight));
}
#endif
