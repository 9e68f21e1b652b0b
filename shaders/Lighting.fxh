// The colour pass's shared terms: the light buffer and ambient light at this pixel, and fog.

#ifdef TOLM_PIXEL
vec2 screenTexCoord() { return (tolmPixelPos() + vec2(0.5)) * ScreenSize.zw; }

vec3 lightAt(vec2 screen) {
    vec3 light = texture(TexLightBuffer, screen).rgb;
#ifdef _LIGHTBUFFER_LINEAR
    light *= light;
#endif
#ifdef _AMBMAP
    light += texture(TexAmbientMap, screen).rgb * AmbientParams.rgb;
#endif
    return light;
}

vec3 applyFog(vec3 color, vec2 screen, float viewDistance) {
#ifdef _FOGMAP
    // The fog map holds only the amount; the colour is the frame's fog colour.
    color = mix(color, VFogColor.rgb, texture(TexFog, screen).a);
#endif
#ifdef _DISTANCE_FOG
    float amount = clamp((viewDistance - VFogParams.x) * VFogParams.z, 0.0, VFogParams.w);
    color = mix(color, VFogColor.rgb, amount);
#endif
    return color;
}
#endif
