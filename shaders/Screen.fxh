// Screen-space quads: positions 0..1 mapped to -1..1 with z = -depth, one texture coordinate.

#ifdef TOLM_VERTEX
out vec2 screenUv;
void ScreenVertex() {
    gl_Position = vec4(inPosition.xy, -inPosition.z, 1.0);
    screenUv = inTexCoord0.xy;
}
#else
in vec2 screenUv;
#endif
