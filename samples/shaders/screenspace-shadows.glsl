#version 300 es
// The screen-space shadow collector: a full-screen quad whose normals carry the far plane's corners in
// camera space (z forward). Each pixel's camera depth scales its ray to the visible point, which goes
// to world space and into the cascade its view depth falls in (with SHADOWS_SPLIT_SPHERES, the first
// cascade sphere holding it); the cascaded map's comparison gives 1
// where the point is lit, 0 where it is shadowed, and 1 past the last cascade. Receivers weigh the term
// by the light's shadow strength and fade.
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
in vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
out vec2 v_uv;
out vec3 v_ray;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    v_uv = _glesMultiTexCoord0.xy;
    v_ray = _glesNormal;
}
#endif
#ifdef FRAGMENT
precision highp float;
in vec2 v_uv;
in vec3 v_ray;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2DShadow _ShadowMapTexture;
uniform vec4 _ZBufferParams;
uniform mat4 torvo_CameraToWorld;
uniform mat4 torvo_WorldToShadow0;
uniform mat4 torvo_WorldToShadow1;
uniform mat4 torvo_WorldToShadow2;
uniform mat4 torvo_WorldToShadow3;
uniform vec4 _LightSplitsNear;
uniform vec4 _LightSplitsFar;
#ifdef SHADOWS_SPLIT_SPHERES
uniform vec4 torvo_ShadowSplitSpheres0;
uniform vec4 torvo_ShadowSplitSpheres1;
uniform vec4 torvo_ShadowSplitSpheres2;
uniform vec4 torvo_ShadowSplitSpheres3;
uniform vec4 torvo_ShadowSplitSqRadii;
#endif
out vec4 fragColor;
void main()
{
    float depth = texture(_CameraDepthTexture, v_uv).r;
    float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 view = v_ray * (eye / v_ray.z);
    vec4 world = torvo_CameraToWorld * vec4(view, 1.0);
#ifdef SHADOWS_SPLIT_SPHERES
    vec3 d0 = world.xyz - torvo_ShadowSplitSpheres0.xyz;
    vec3 d1 = world.xyz - torvo_ShadowSplitSpheres1.xyz;
    vec3 d2 = world.xyz - torvo_ShadowSplitSpheres2.xyz;
    vec3 d3 = world.xyz - torvo_ShadowSplitSpheres3.xyz;
    vec4 weights = vec4(lessThan(vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3)),
                                 torvo_ShadowSplitSqRadii));
    weights.yzw = clamp(weights.yzw - weights.xyz, 0.0, 1.0);
#else
    vec4 inNear = vec4(greaterThanEqual(vec4(eye), _LightSplitsNear));
    vec4 inFar = vec4(lessThan(vec4(eye), _LightSplitsFar));
    vec4 weights = inNear * inFar;
#endif
    vec4 coord = torvo_WorldToShadow0 * world * weights.x + torvo_WorldToShadow1 * world * weights.y +
                 torvo_WorldToShadow2 * world * weights.z + torvo_WorldToShadow3 * world * weights.w;
    float inside = dot(weights, vec4(1.0));
#ifdef SHADOWS_SOFT
    // The soft filter: 5 x 5 comparisons a quarter of a map texel apart around the point, averaged; each
    // is itself filtered over the four nearest texels (the map samples bilinearly), so the edge is graded
    // over about two texels. Taps a whole texel apart made slanted receivers shadow themselves here.
    vec3 at = coord.xyz / coord.w;
    vec2 texel = 0.25 / vec2(textureSize(_ShadowMapTexture, 0));
    float sum = 0.0;
    for (int y = -2; y <= 2; ++y)
        for (int x = -2; x <= 2; ++x)
            sum += texture(_ShadowMapTexture, vec3(at.xy + vec2(float(x), float(y)) * texel, at.z));
    float lit = inside > 0.5 ? sum / 25.0 : 1.0;
#else
    float lit = inside > 0.5 ? texture(_ShadowMapTexture, coord.xyz / coord.w) : 1.0;
#endif
    fragColor = vec4(lit, lit, lit, 1.0);
}
#endif
