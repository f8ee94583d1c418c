#version 300 es
// The deferred shading material. Pass 0 adds one light into the light buffer from the G-buffer (albedo in
// target 0, the normal in target 2) and the camera's depth texture, drawn as the light's screen rectangle
// (_LightAsQuad 1), whose corners' normals are the camera-space points of those viewport corners, or as its
// sphere or pyramid, whose vertices' camera-space positions serve instead: the interpolated ray scaled to
// the pixel's linear depth gives its position. A directional light (DIRECTIONAL) lights along its
// direction, dimmed by its screen-space shadow mask when it casts shadows (SHADOWS_SCREEN); a point light
// (POINT) by the falloff of the lit shader's additive pass over its range; a spot light (SPOT) likewise,
// inside its cookie's cone. The lit albedo goes into the LDR buffer as 2^-light (multiplied in) or into
// the HDR one as it is (TORVO_HDR_ON, added). Pass 1 (DEFERRED_FINAL) turns the LDR buffer into the
// camera's image.
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform mat4 glstate_matrix_mvp;
#ifndef DEFERRED_FINAL
uniform mat4 torvo_ObjectToWorld;
uniform mat4 torvo_WorldToCamera;
uniform float _LightAsQuad;
out vec3 v_ray;
#endif
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
#ifndef DEFERRED_FINAL
    v_ray = _LightAsQuad > 0.5 ? _glesNormal : (torvo_WorldToCamera * (torvo_ObjectToWorld * _glesVertex)).xyz;
#endif
}
#endif
#ifdef FRAGMENT
precision highp float;
#ifdef DEFERRED_FINAL
uniform highp sampler2D _LightBuffer;
out vec4 fragColor;
void main()
{
    vec3 encoded = texelFetch(_LightBuffer, ivec2(gl_FragCoord.xy), 0).rgb;
    fragColor = vec4(-log2(max(encoded, vec3(1.0 / 1024.0))), 1.0);
}
#else
in vec3 v_ray;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraGBufferTexture0;
uniform highp sampler2D _CameraGBufferTexture2;
uniform highp sampler2D _LightTexture0;
#ifdef SHADOWS_SCREEN
uniform highp sampler2D _ShadowMapTexture;
#endif
uniform vec4 _ZBufferParams;
uniform mat4 torvo_CameraToWorld;
uniform mat4 torvo_WorldToLight;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
out vec4 fragColor;
void main()
{
    ivec2 pixel = ivec2(gl_FragCoord.xy);
    vec3 albedo = texelFetch(_CameraGBufferTexture0, pixel, 0).rgb;
    vec3 n = normalize(texelFetch(_CameraGBufferTexture2, pixel, 0).xyz * 2.0 - 1.0);
    float depth = texelFetch(_CameraDepthTexture, pixel, 0).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 view = v_ray * (eyeDepth / max(abs(v_ray.z), 0.00001));
    vec3 world = (torvo_CameraToWorld * vec4(view, 1.0)).xyz;
    vec3 toLight = -_LightDir.xyz;
    float attenuation = 1.0;
#if defined(POINT) || defined(SPOT)
    toLight = _LightPos.xyz - world;
    float d = dot(toLight, toLight) * _LightPos.w;
    attenuation = clamp((1.0 - d) / 0.36, 0.0, 1.0) / (1.0 + 25.0 * d);
#endif
#ifdef SPOT
    vec4 cookie = torvo_WorldToLight * vec4(world, 1.0);
    attenuation *= cookie.w > 0.0 ? texture(_LightTexture0, cookie.xy / cookie.w).a : 0.0;
#endif
#ifdef SHADOWS_SCREEN
    attenuation *= texelFetch(_ShadowMapTexture, pixel, 0).r;
#endif
    vec3 light = albedo * _LightColor.rgb * max(0.0, dot(n, normalize(toLight))) * attenuation;
#ifdef TORVO_HDR_ON
    fragColor = vec4(light, 1.0);
#else
    fragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
#endif
