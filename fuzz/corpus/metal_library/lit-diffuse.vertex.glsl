#version 310 es
#pragma torvo_function xlatMtlMain vertex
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
layout(location = 0) in vec4 _glesVertex;
layout(location = 1) in vec3 _glesNormal;
layout(std140, binding = 0) uniform VGlobals
{
    mat4 glstate_matrix_mvp;
    mat4 torvo_ObjectToWorld;
    vec4 torvo_4LightPosX0;
    vec4 torvo_4LightPosY0;
    vec4 torvo_4LightPosZ0;
    vec4 torvo_4LightAtten0;
    vec4 torvo_LightColor0;
    vec4 torvo_LightColor1;
    vec4 torvo_LightColor2;
    vec4 torvo_LightColor3;
    vec4 torvo_SHAr;
    vec4 torvo_SHAg;
    vec4 torvo_SHAb;
    vec4 torvo_SHBr;
    vec4 torvo_SHBg;
    vec4 torvo_SHBb;
    vec4 torvo_SHC;
    vec4 torvo_ProbeVolumeParams;
    vec4 torvo_ProbeVolumeMin;
    vec4 torvo_ProbeVolumeSizeInv;
    mat4 torvo_ProbeVolumeWorldToObject;
};
// A light-probe proxy volume (torvo_ProbeVolumeParams.x 1): the L0 and L1 harmonics come from its grid at
// the vertex, three texels of four values per cell (red, green, blue blocks along x), in place of torvo_SHA*.
layout(binding = 0) uniform highp sampler3D torvo_ProbeVolumeSH;
out vec3 v_world;
out vec3 v_normal;
out vec3 v_vertexLight;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    vec3 world = (torvo_ObjectToWorld * _glesVertex).xyz;
    vec3 n = normalize((torvo_ObjectToWorld * vec4(_glesNormal, 0.0)).xyz);
    v_world = world;
    v_normal = n;
    v_vertexLight = vec3(0.0);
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
}
#pragma torvo_function xlatMtlFragment fragment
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
