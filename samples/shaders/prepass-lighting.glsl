#version 300 es
// One light of the light pre-pass over the normals target and the camera's depth texture, drawn over the
// light's screen rectangle (_LightAsQuad 1), whose corners' normals are the camera-space points of those
// viewport corners, or as its sphere or pyramid, whose vertices' camera-space positions serve instead: the
// interpolated ray scaled to the pixel's linear depth gives its camera-space position. A directional light
// (DIRECTIONAL) lights along its direction, dimmed by its screen-space shadow mask when it casts shadows
// (SHADOWS_SCREEN); a point light (POINT) by the falloff of the lit shader's
// additive pass over its range; a spot light (SPOT) likewise, inside its cookie's cone. The diffuse term
// goes into the LDR light buffer as 2^-light (multiplied in), or into the HDR one as it is
// (HDR_LIGHT_PREPASS_ON, added).
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform mat4 glstate_matrix_mvp;
uniform mat4 torvo_ObjectToWorld;
uniform mat4 torvo_WorldToCamera;
uniform float _LightAsQuad;
out vec3 v_ray;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    v_ray = _LightAsQuad > 0.5 ? _glesNormal : (torvo_WorldToCamera * (torvo_ObjectToWorld * _glesVertex)).xyz;
}
#endif
#ifdef FRAGMENT
precision highp float;
in vec3 v_ray;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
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
    vec3 n = normalize(texelFetch(_CameraNormalsTexture, pixel, 0).xyz * 2.0 - 1.0);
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
    vec3 light = _LightColor.rgb * max(0.0, dot(n, normalize(toLight))) * attenuation;
#ifdef HDR_LIGHT_PREPASS_ON
    fragColor = vec4(light, 1.0);
#else
    fragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
