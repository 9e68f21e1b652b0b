// Mesh vertices: skinning (_ANIM), plant deformation (_PLANTVERTEXDEFORM), texture-coordinate
// scrolling (_UVDeform) and transform (_MatUV).
//@param vec4 VertexDeformParams
//@param vec4 UVDeform
//@param vec4 MatUV

#ifdef TOLM_VERTEX
#ifdef _ANIM
// Up to four bones per vertex, each bone three rows from BonesMatrix on.
vec3 skinned(vec4 p) {
    ivec4 bones = ivec4(inBlendIndices + 0.5);
    vec3 sum = vec3(0.0);
    for (int i = 0; i < 4; ++i) {
        int r = BonesMatrix + 3 * clamp(bones[i], 0, 31);
        sum += inBlendWeight[i] * vec3(dot(vc[r], p), dot(vc[r + 1], p), dot(vc[r + 2], p));
    }
    return sum;
}
#endif

vec4 meshPosition() {
    vec4 p = vec4(inPosition.xyz, 1.0);
#ifdef _ANIM
    p = vec4(skinned(p), 1.0);
#endif
#ifdef _PLANTVERTEXDEFORM
    // Sway grows with height: amplitude x, frequency y, phase from the position.
    float sway = sin(Time.x * VertexDeformParams.y + dot(p.xyz, vec3(0.37, 0.11, 0.53))) * VertexDeformParams.x;
    p.xz += vec2(sway, sway * 0.5) * max(p.y, 0.0);
#endif
    return p;
}

// Every program that draws meshes takes its clip position from here, so that passes drawing the
// same mesh at depth EQUAL get bit-identical depths (gl_Position is invariant as well).
vec4 meshClipPosition(vec4 local) { return mul4(WorldViewProjMatrix, local); }

vec3 meshNormal() {
    vec4 n = vec4(inNormal.xyz, 0.0);
#ifdef _ANIM
    n = vec4(skinned(n), 0.0);
#endif
    return n.xyz;
}

vec2 meshUv() {
    vec2 uv = inTexCoord0.xy;
#ifdef _MatUV
    uv = uv * MatUV.xy + MatUV.zw;
#endif
#ifdef _UVDeform
    uv += UVDeform.xy * Time.x;
#endif
    return uv;
}
#endif
