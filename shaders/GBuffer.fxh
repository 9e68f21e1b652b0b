// The G-buffer the depth pass writes and every later pass reads. Light passes extend this
// file; nothing else encodes or decodes these targets.
//
//   "Normal"      colour target 0: view-space normal in rgb (encodeNormal), specular power
//                 in alpha.
//   "FloatDepth"  colour target 1: linear view depth in world units (the distance along
//                 the view axis) in red; pixels nothing covers keep the far distance.
//   depth buffer  Direct3D depth 0..1 of a perspective projection with near n and far f:
//                 depthBufferValue.
//
// Programs that take the depth range bind it as {near, far, near x far, near - far}.
//@param tex2d TexNormalFit

// The depth-buffer value of a view depth z: (n f / z - f) / (n - f), 0 at the near plane and
// 1 at the far one. range = {n, f, n f, n - f}.
float depthBufferValue(float viewDepth, vec4 range) {
    return (range.z / viewDepth - range.y) / range.w;
}

#ifdef TOLM_PIXEL
// The stored form of a unit normal scaled by fit / (its largest component); fit 1 stores the
// normal with its largest component at full range.
vec3 packNormal(vec3 n, float fit) {
    vec3 a = abs(n);
    return n * (fit / max(a.x, max(a.y, a.z))) * 0.5 + 0.5;
}

#ifdef GBUFFER_NORMAL_FIT
// Scales the normal so that its 8-bit encoding points as close as it can to the true
// direction: the normal-fit texture holds, for the two minor components over the major one,
// the best length of the major component. Without the texture (it reads 0) the normal is
// stored as it is, which decodes the same way, only less precisely.
// Programs that write normals define GBUFFER_NORMAL_FIT and bind "TexNormalFit".
vec3 encodeNormal(vec3 n) {
    n = normalize(n);
    vec3 a = abs(n);
    float major = max(a.x, max(a.y, a.z));
    float minor = min(a.x, min(a.y, a.z));
    float middle = a.x + a.y + a.z - major - minor;
    vec2 lookup = vec2(middle, middle > 0.0 ? minor / middle : 0.0);
    float fit = texture(TexNormalFit, lookup).a;
    return packNormal(n, fit > 0.0 ? fit : 1.0);
}
#endif

vec3 decodeNormal(vec4 stored) { return normalize(stored.rgb * 2.0 - 1.0); }

float readViewDepth(sampler2D floatDepth, vec2 uv) { return texture(floatDepth, uv).r; }

// The half-size depth and normal the occlusion passes read ("Downsampled2x Z", 8 bits a
// channel). AOInfo = {range, range / 255, 1 / range, 0}.
//   r, g  view depth over the range in 16 bits: d = r range + g range / 255. White decodes
//         just past the range (nothing there occludes), black as 0.
//   b, a  the view-space normal, octahedral over the hemisphere that faces the camera.
vec4 packAODepth(float viewDepth, vec3 viewNormal, vec4 aoInfo) {
    float steps = clamp(viewDepth * aoInfo.z, 0.0, 1.0) * 255.0;
    float hi = floor(steps);
    vec3 n = normalize(vec3(viewNormal.xy, max(viewNormal.z, 0.0) + 1e-6));
    vec2 p = n.xy / (abs(n.x) + abs(n.y) + n.z);
    return vec4(hi / 255.0, steps - hi, vec2(p.x + p.y, p.x - p.y) * 0.5 + 0.5);
}

float unpackAODepth(vec4 texel, vec4 aoInfo) { return texel.r * aoInfo.x + texel.g * aoInfo.y; }

vec3 unpackAONormal(vec4 texel) {
    vec2 q = texel.ba * 2.0 - 1.0;
    vec2 p = vec2(q.x + q.y, q.x - q.y) * 0.5;
    return normalize(vec3(p, max(1.0 - abs(p.x) - abs(p.y), 0.0)));
}
#endif

// Light passes rebuild each pixel's position from "FloatDepth": the view ray through the pixel
// (view space, z = -1) scaled by the view depth, then moved to the world with the camera's
// axes (the rows of ViewMatrix) and "CameraPos". ProjMatrix is the 0..1-depth projection and
// ScreenSize the target's. Pixel centres lie on whole pixel positions (tolmPixelPos), as the
// passes that wrote the G-buffer placed them.
#if defined(TOLM_PIXEL) && defined(GBUFFER_WORLD_POSITION)
vec3 viewRay(vec2 pixel) {
    vec2 ndc = vec2(pixel.x * 2.0 * ScreenSize.z - 1.0, 1.0 - pixel.y * 2.0 * ScreenSize.w);
    return vec3(ndc.x / REG(ProjMatrix).x, ndc.y / REG(ProjMatrix + 1).y, -1.0);
}

vec3 viewPosition(vec2 pixel, float viewDepth) { return viewRay(pixel) * viewDepth; }

vec3 worldPosition(vec2 pixel, float viewDepth) {
    vec3 v = viewPosition(pixel, viewDepth);
    return CameraPos.xyz + v.x * REG(ViewMatrix).xyz + v.y * REG(ViewMatrix + 1).xyz + v.z * REG(ViewMatrix + 2).xyz;
}
#endif

#ifdef TOLM_PIXEL
// The light buffer's stored form; the colour pass reads it back with lightAt (Lighting.fxh),
// which squares a linear buffer, so a linear buffer stores the square root.
vec4 encodeLight(vec3 light) {
    light = max(light, vec3(0.0));
#ifdef _LIGHTBUFFER_LINEAR
    light = sqrt(light);
#endif
    return vec4(light, 0.0);
}
#endif
