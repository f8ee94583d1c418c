#version 300 es
// Diffuse lighting of the forward path; every pass that colours takes _Color times the base texture
// _MainTex at the first UV (white by default). The base pass: the ambient harmonics (L2; L0 and L1 from the
// object's light-probe proxy volume when it has one), the main directional light per pixel and the four
// vertex lights per vertex. The additive pass (FORWARD_ADD): one more light per pixel, a point or spot
// light attenuated by its distance in the light's own space. The shadow
// caster (SHADOWCASTER): depth pushed away from the light by the light's bias, and in colour the
// fragment's distance from the light over its range (_LightPositionRange), packed into four bytes: a
// point light's map is a cube of these distances, which a depth map's caster leaves unwritten. The shadow
// receiver (SHADOWS_DEPTH): the light's term is dimmed where the shadow map is nearer the light than the
// fragment, to the light's shadow strength; the main light's fades out towards the shadow distance, an
// additional spot light's (FORWARD_ADD) covers its range. The screen-space receiver (SHADOWS_SCREEN):
// the same, with the lit term read from the cascades' screen-space mask at the fragment's pixel. The
// cube receiver (FORWARD_ADD with SHADOWS_CUBE): an additional point light's term is dimmed where the
// distance stored towards the fragment is shorter than the fragment's own. The light pre-pass's base pass
// (PREPASSBASE) writes the normal and a specular power of 0 (diffuse only); its final pass (PREPASSFINAL)
// is the colour times the ambient harmonics plus the light buffer's light at the pixel, which the LDR
// buffer holds as 2^-light and the HDR one (HDR_LIGHT_PREPASS_ON) as it is. The deferred pass (DEFERRED)
// writes the G-buffer: albedo, no specular, the normal, and the light buffer's start, the colour times the
// ambient harmonics, as 2^-light in LDR and as it is in HDR (TORVO_HDR_ON). A lightmapped base pass
// (LIGHTMAP_ON) takes the baked lightmap at the second UV in place of the ambient and vertex lights.
#ifdef VERTEX
#if defined(META)
// The meta pass (META): the surface laid out in its lightmap's texture space, the position the first
// lightmap UV under torvo_LightmapST (torvo_MetaVertexControl.x) or the realtime one under
// torvo_DynamicLightmapST (.y); the draw's projection maps that space onto the target.
in vec4 _glesMultiTexCoord0;
in vec4 _glesMultiTexCoord1;
in vec4 _glesMultiTexCoord2;
uniform mat4 glstate_matrix_mvp;
uniform vec4 torvo_LightmapST;
uniform vec4 torvo_DynamicLightmapST;
uniform vec4 torvo_MetaVertexControl;
out vec2 v_uv;
void main()
{
    vec2 at = torvo_MetaVertexControl.x > 0.0 ? _glesMultiTexCoord1.xy * torvo_LightmapST.xy + torvo_LightmapST.zw
                                              : _glesMultiTexCoord2.xy * torvo_DynamicLightmapST.xy + torvo_DynamicLightmapST.zw;
    gl_Position = glstate_matrix_mvp * vec4(at, 0.0, 1.0);
    v_uv = _glesMultiTexCoord0.xy;
}
#elif defined(SHADOWCASTER)
in vec4 _glesVertex;
uniform mat4 glstate_matrix_mvp;
uniform mat4 torvo_ObjectToWorld;
uniform vec4 torvo_LightShadowBias;
out vec3 v_world;
void main()
{
    vec4 clip = glstate_matrix_mvp * _glesVertex;
    // The light's bias in clip depth: all of it under a directional light's orthographic projection
    // (w is 1), less with distance under a local light's perspective, whose depths crowd together.
    clip.z += clamp(torvo_LightShadowBias.x / clip.w, 0.0, 1.0);
    gl_Position = clip;
    v_world = (torvo_ObjectToWorld * _glesVertex).xyz;
}
#else
in vec4 _glesVertex;
in vec3 _glesNormal;
in vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
uniform mat4 torvo_ObjectToWorld;
#ifndef FORWARD_ADD
uniform vec4 torvo_4LightPosX0;
uniform vec4 torvo_4LightPosY0;
uniform vec4 torvo_4LightPosZ0;
uniform vec4 torvo_4LightAtten0;
uniform vec4 torvo_LightColor0;
uniform vec4 torvo_LightColor1;
uniform vec4 torvo_LightColor2;
uniform vec4 torvo_LightColor3;
uniform vec4 torvo_SHAr;
uniform vec4 torvo_SHAg;
uniform vec4 torvo_SHAb;
uniform vec4 torvo_SHBr;
uniform vec4 torvo_SHBg;
uniform vec4 torvo_SHBb;
uniform vec4 torvo_SHC;
// A light-probe proxy volume (torvo_ProbeVolumeParams.x 1): the L0 and L1 harmonics come from its grid at
// the vertex, three texels of four values per cell (red, green, blue blocks along x), in place of torvo_SHA*.
uniform vec4 torvo_ProbeVolumeParams;
uniform vec4 torvo_ProbeVolumeMin;
uniform vec4 torvo_ProbeVolumeSizeInv;
uniform mat4 torvo_ProbeVolumeWorldToObject;
uniform highp sampler3D torvo_ProbeVolumeSH;
#endif
#ifdef LIGHTMAP_ON
in vec4 _glesMultiTexCoord1;
uniform vec4 torvo_LightmapST;
out vec2 v_lightmapUV;
#endif
out vec3 v_world;
out vec3 v_normal;
out vec3 v_vertexLight;
out vec2 v_uv;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    v_uv = _glesMultiTexCoord0.xy;
    vec3 world = (torvo_ObjectToWorld * _glesVertex).xyz;
    vec3 n = normalize((torvo_ObjectToWorld * vec4(_glesNormal, 0.0)).xyz);
    v_world = world;
    v_normal = n;
    v_vertexLight = vec3(0.0);
#ifndef FORWARD_ADD
    vec4 n4 = vec4(n, 1.0);
    vec3 sh = vec3(dot(torvo_SHAr, n4), dot(torvo_SHAg, n4), dot(torvo_SHAb, n4));
    if (torvo_ProbeVolumeParams.x == 1.0)
    {
        vec3 p = torvo_ProbeVolumeParams.y == 1.0 ? world : (torvo_ProbeVolumeWorldToObject * vec4(world, 1.0)).xyz;
        vec3 t = (p - torvo_ProbeVolumeMin.xyz) * torvo_ProbeVolumeSizeInv.xyz;
        // Within the first block, half a texel from its edges, so that no block reads its neighbour.
        float edge = 0.5 * torvo_ProbeVolumeParams.z;
        t.x = clamp(t.x * 0.25, edge, 0.25 - edge);
        sh = vec3(dot(textureLod(torvo_ProbeVolumeSH, t, 0.0), n4),
                  dot(textureLod(torvo_ProbeVolumeSH, t + vec3(0.25, 0.0, 0.0), 0.0), n4),
                  dot(textureLod(torvo_ProbeVolumeSH, t + vec3(0.5, 0.0, 0.0), 0.0), n4));
    }
    vec4 b = n.xyzz * n.yzzx;
    sh += vec3(dot(torvo_SHBr, b), dot(torvo_SHBg, b), dot(torvo_SHBb, b));
    sh += torvo_SHC.rgb * (n.x * n.x - n.y * n.y);
    vec4 dx = torvo_4LightPosX0 - world.x;
    vec4 dy = torvo_4LightPosY0 - world.y;
    vec4 dz = torvo_4LightPosZ0 - world.z;
    vec4 lengthSq = max(dx * dx + dy * dy + dz * dz, vec4(0.000001));
    vec4 ndotl = max(vec4(0.0), (dx * n.x + dy * n.y + dz * n.z) * inversesqrt(lengthSq));
    vec4 diffuse = ndotl / (1.0 + lengthSq * torvo_4LightAtten0);
    v_vertexLight = max(sh, vec3(0.0)) + torvo_LightColor0.rgb * diffuse.x + torvo_LightColor1.rgb * diffuse.y +
                    torvo_LightColor2.rgb * diffuse.z + torvo_LightColor3.rgb * diffuse.w;
#if defined(PREPASSFINAL) || defined(DEFERRED)
    // The pre-pass's and the deferred path's lights are all in their light buffers.
    v_vertexLight = max(sh, vec3(0.0));
#endif
#ifdef LIGHTMAP_ON
    // The baked lightmap holds the ambient and the baked lights in their place.
    v_lightmapUV = _glesMultiTexCoord1.xy * torvo_LightmapST.xy + torvo_LightmapST.zw;
    v_vertexLight = vec3(0.0);
#endif
#endif
}
#endif
#endif
#ifdef FRAGMENT
#if defined(META)
precision highp float;
in vec2 v_uv;
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform vec4 torvo_MetaFragmentControl;
uniform float torvo_OneOverOutputBoost;
uniform float torvo_MaxOutputValue;
out vec4 fragColor;
// The meta pass's albedo (torvo_MetaFragmentControl.x): the colour raised to the inverse of the GI's albedo
// boost, capped at torvo_MaxOutputValue and rounded half up to the byte step, as the data builder rounds
// the precomputed albedo (the target's own conversion may round a value on the half step down). The
// surface emits nothing: its emission (.y) is black.
void main()
{
    vec4 result = vec4(0.0);
    if (torvo_MetaFragmentControl.x > 0.0)
    {
        vec3 albedo = _Color.rgb * texture(_MainTex, v_uv).rgb;
        float power = clamp(torvo_OneOverOutputBoost, 0.0, 1.0);
        if (power != 1.0)
            albedo = pow(albedo, vec3(power));
        albedo = clamp(albedo, 0.0, torvo_MaxOutputValue);
        result = vec4(floor(albedo * 255.0 + 0.5) / 255.0, 1.0);
    }
    fragColor = result;
}
#elif defined(PREPASSBASE)
precision highp float;
in vec3 v_normal;
out vec4 fragColor;
void main() { fragColor = vec4(normalize(v_normal) * 0.5 + 0.5, 0.0); }
#elif defined(PREPASSFINAL)
precision highp float;
in vec3 v_vertexLight;
in vec2 v_uv;
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform highp sampler2D _LightBuffer;
out vec4 fragColor;
void main()
{
    vec3 encoded = texelFetch(_LightBuffer, ivec2(gl_FragCoord.xy) % textureSize(_LightBuffer, 0), 0).rgb;
#ifdef HDR_LIGHT_PREPASS_ON
    vec3 light = encoded;
#else
    vec3 light = -log2(max(encoded, vec3(1.0 / 1024.0)));
#endif
    fragColor = vec4(_Color.rgb * texture(_MainTex, v_uv).rgb * (v_vertexLight + light), _Color.a);
}
#elif defined(DEFERRED)
precision highp float;
in vec3 v_normal;
in vec3 v_vertexLight;
in vec2 v_uv;
uniform vec4 _Color;
uniform sampler2D _MainTex;
// The reflection tint is the G-buffer's specular colour: the deferred reflections pass reads it.
uniform vec4 _ReflectColor;
layout(location = 0) out vec4 albedo;
layout(location = 1) out vec4 specular;
layout(location = 2) out vec4 normal;
layout(location = 3) out vec4 light;
void main()
{
    vec3 base = _Color.rgb * texture(_MainTex, v_uv).rgb;
    albedo = vec4(base, 1.0);
    specular = vec4(_ReflectColor.rgb, 0.0);
    normal = vec4(normalize(v_normal) * 0.5 + 0.5, 1.0);
    vec3 ambient = base * v_vertexLight;
#ifdef TORVO_HDR_ON
    light = vec4(ambient, 1.0);
#else
    light = vec4(exp2(-ambient), 1.0);
#endif
}
#elif defined(SHADOWCASTER)
precision highp float;
in vec3 v_world;
uniform vec4 _LightPositionRange;
out vec4 fragColor;
// A value of 0 to 1 in four bytes, the first the coarsest.
vec4 PackDistance(float value)
{
    vec4 bytes = fract(vec4(1.0, 255.0, 65025.0, 16581375.0) * value);
    return bytes - bytes.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);
}
void main()
{
    fragColor = PackDistance(min(length(v_world - _LightPositionRange.xyz) * _LightPositionRange.w, 0.999));
}
#else
precision highp float;
in vec3 v_world;
in vec3 v_normal;
in vec3 v_vertexLight;
in vec2 v_uv;
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
uniform mat4 torvo_WorldToLight;
#ifdef SHADOWS_DEPTH
uniform mat4 torvo_WorldToShadow0;
uniform vec4 _LightShadowData;
uniform vec4 torvo_ShadowFadeCenterAndType;
uniform highp sampler2DShadow _ShadowMapTexture;
#endif
#ifdef SHADOWS_CUBE
uniform vec4 _LightPositionRange;
uniform vec4 _LightShadowData;
uniform highp samplerCube _ShadowMapTexture;
#endif
#ifdef SHADOWS_SCREEN
uniform vec4 _LightShadowData;
uniform vec4 torvo_ShadowFadeCenterAndType;
uniform vec4 _ScreenParams;
uniform sampler2D _ShadowMapTexture;
#endif
#ifndef FORWARD_ADD
// The reflection term of the base pass: the node's two reflection probes seen along the view reflected
// about the normal, blended by slot 0's weight (torvo_SpecCube0_BoxMin.w), decoded by their HDR scale
// and tinted by _ReflectColor (black, the default, reflects nothing).
uniform vec4 _ReflectColor;
uniform vec3 _WorldSpaceCameraPos;
uniform samplerCube torvo_SpecCube0;
uniform samplerCube torvo_SpecCube1;
uniform vec4 torvo_SpecCube0_HDR;
uniform vec4 torvo_SpecCube1_HDR;
uniform vec4 torvo_SpecCube0_BoxMin;
#endif
#ifdef LIGHTMAP_ON
// The baked lightmap at the second UV (scaled and offset by the renderer's torvo_LightmapST), decoded by
// torvo_Lightmap_HDR's scale.
in vec2 v_lightmapUV;
uniform sampler2D torvo_Lightmap;
uniform vec4 torvo_Lightmap_HDR;
#endif
out vec4 fragColor;
void main()
{
    vec3 n = normalize(v_normal);
    vec3 toLight = _WorldSpaceLightPos0.xyz - v_world * _WorldSpaceLightPos0.w;
    float attenuation = 1.0;
#ifdef FORWARD_ADD
    if (_WorldSpaceLightPos0.w > 0.5)
    {
        vec3 l = (torvo_WorldToLight * vec4(v_world, 1.0)).xyz;
        float d = dot(l, l);
        attenuation = clamp((1.0 - d) / 0.36, 0.0, 1.0) / (1.0 + 25.0 * d);
    }
#endif
#ifdef SHADOWS_DEPTH
    vec4 shadowCoord = torvo_WorldToShadow0 * vec4(v_world, 1.0);
    float lit = texture(_ShadowMapTexture, shadowCoord.xyz / shadowCoord.w);
#ifdef FORWARD_ADD
    attenuation *= mix(_LightShadowData.x, 1.0, lit);
#else
    float fade = clamp(distance(v_world, torvo_ShadowFadeCenterAndType.xyz) * _LightShadowData.z +
                       _LightShadowData.w, 0.0, 1.0);
    attenuation *= max(mix(_LightShadowData.x, 1.0, lit), fade);
#endif
#endif
#ifdef SHADOWS_CUBE
    // The stored distance unpacked; the fragment's own is taken 3 % nearer, so that a surface does not
    // shadow itself.
    vec3 fromLight = v_world - _LightPositionRange.xyz;
    float stored = dot(texture(_ShadowMapTexture, fromLight),
                       vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    float cubeLit = length(fromLight) * _LightPositionRange.w * 0.97 < stored ? 1.0 : 0.0;
    attenuation *= mix(_LightShadowData.x, 1.0, cubeLit);
#endif
#ifdef SHADOWS_SCREEN
    float screenLit = texture(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r;
    float screenFade = clamp(distance(v_world, torvo_ShadowFadeCenterAndType.xyz) * _LightShadowData.z +
                             _LightShadowData.w, 0.0, 1.0);
    attenuation *= max(mix(_LightShadowData.x, 1.0, screenLit), screenFade);
#endif
    vec3 baked = v_vertexLight;
#ifdef LIGHTMAP_ON
    baked = texture(torvo_Lightmap, v_lightmapUV).rgb * torvo_Lightmap_HDR.x;
#endif
    vec3 light = baked + _LightColor0.rgb * max(0.0, dot(n, normalize(toLight))) * attenuation;
    vec3 colour = _Color.rgb * texture(_MainTex, v_uv).rgb * light;
#ifndef FORWARD_ADD
    vec3 r = reflect(v_world - _WorldSpaceCameraPos, n);
    vec3 probe0 = textureLod(torvo_SpecCube0, r, 0.0).rgb * torvo_SpecCube0_HDR.x;
    vec3 probe1 = textureLod(torvo_SpecCube1, r, 0.0).rgb * torvo_SpecCube1_HDR.x;
    colour += _ReflectColor.rgb * mix(probe1, probe0, torvo_SpecCube0_BoxMin.w);
#endif
    fragColor = vec4(colour, _Color.a);
}
#endif
#endif
