#version 300 es
// The deferred reflections material. Pass 0 draws one reflection probe over the viewport into the
// reflections target: each pixel's specular colour (G-buffer target 1) times the probe's cube seen along
// the view reflected about its normal (target 2), at the position the camera's depth texture gives along
// the corner rays; its alpha is 1 inside the probe's box and 0 outside, so that the loop's blend lays the
// probes over one another. The default reflection's box is unbounded. Pass 1 (REFLECTIONS_ADD) brings the
// reflections into the light buffer: as 2^-reflection into the LDR one, which the loop multiplies in, or
// as they are into the HDR one (TORVO_HDR_ON), which it adds.
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform mat4 glstate_matrix_mvp;
out vec3 v_ray;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    v_ray = _glesNormal;
}
#endif
#ifdef FRAGMENT
precision highp float;
in vec3 v_ray;
out vec4 fragColor;
#ifdef REFLECTIONS_ADD
uniform highp sampler2D _CameraReflectionsTexture;
void main()
{
    vec3 reflection = texelFetch(_CameraReflectionsTexture, ivec2(gl_FragCoord.xy), 0).rgb;
#ifdef TORVO_HDR_ON
    fragColor = vec4(reflection, 0.0);
#else
    fragColor = vec4(exp2(-reflection), 1.0);
#endif
}
#else
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraGBufferTexture1;
uniform highp sampler2D _CameraGBufferTexture2;
uniform samplerCube torvo_SpecCube0;
uniform vec4 torvo_SpecCube0_HDR;
uniform vec4 torvo_SpecCube0_BoxMin;
uniform vec4 torvo_SpecCube0_BoxMax;
uniform vec4 _ZBufferParams;
uniform vec3 _WorldSpaceCameraPos;
uniform mat4 torvo_CameraToWorld;
void main()
{
    ivec2 pixel = ivec2(gl_FragCoord.xy);
    vec3 specular = texelFetch(_CameraGBufferTexture1, pixel, 0).rgb;
    vec3 n = normalize(texelFetch(_CameraGBufferTexture2, pixel, 0).xyz * 2.0 - 1.0);
    float depth = texelFetch(_CameraDepthTexture, pixel, 0).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 view = v_ray * (eyeDepth / max(abs(v_ray.z), 0.00001));
    vec3 world = (torvo_CameraToWorld * vec4(view, 1.0)).xyz;
    vec3 r = reflect(world - _WorldSpaceCameraPos, n);
    vec3 probe = textureLod(torvo_SpecCube0, r, 0.0).rgb * torvo_SpecCube0_HDR.x;
    bool inside = all(greaterThanEqual(world, torvo_SpecCube0_BoxMin.xyz)) &&
                  all(lessThanEqual(world, torvo_SpecCube0_BoxMax.xyz));
    fragColor = vec4(specular * probe, inside ? 1.0 : 0.0);
}
#endif
#endif
