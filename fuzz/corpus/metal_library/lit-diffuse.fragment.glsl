#version 310 es
#pragma torvo_function xlatMtlMain fragment
// Diffuse lighting of the forward path. The base pass: the ambient harmonics (L2; L0 and L1 from the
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
// distance stored towards the fragment is shorter than the fragment's own.
precision highp float;
in vec3 v_world;
in vec3 v_normal;
in vec3 v_vertexLight;
layout(std140, binding = 16) uniform FGlobals
{
    vec4 _Color;
    vec4 _WorldSpaceLightPos0;
    vec4 _LightColor0;
    mat4 torvo_WorldToLight;
    vec4 _ReflectColor;
    vec3 _WorldSpaceCameraPos;
    vec4 torvo_SpecCube0_HDR;
    vec4 torvo_SpecCube1_HDR;
    vec4 torvo_SpecCube0_BoxMin;
};
// The reflection term of the base pass: the node's two reflection probes seen along the view reflected
// about the normal, blended by slot 0's weight (torvo_SpecCube0_BoxMin.w), decoded by their HDR scale
// and tinted by _ReflectColor (black, the default, reflects nothing).
layout(binding = 16) uniform samplerCube torvo_SpecCube0;
layout(binding = 17) uniform samplerCube torvo_SpecCube1;
layout(location = 0) out vec4 fragColor;
void main()
{
    vec3 n = normalize(v_normal);
    vec3 toLight = _WorldSpaceLightPos0.xyz - v_world * _WorldSpaceLightPos0.w;
    float attenuation = 1.0;
    vec3 light = v_vertexLight + _LightColor0.rgb * max(0.0, dot(n, normalize(toLight))) * attenuation;
    vec3 colour = _Color.rgb * light;
    vec3 r = reflect(v_world - _WorldSpaceCameraPos, n);
    vec3 probe0 = textureLod(torvo_SpecCube0, r, 0.0).rgb * torvo_SpecCube0_HDR.x;
    vec3 probe1 = textureLod(torvo_SpecCube1, r, 0.0).rgb * torvo_SpecCube1_HDR.x;
    colour += _ReflectColor.rgb * mix(probe1, probe0, torvo_SpecCube0_BoxMin.w);
    fragColor = vec4(colour, _Color.a);
}
