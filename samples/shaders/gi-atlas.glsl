#version 300 es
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
#else
in vec4 _glesVertex;
in vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
uniform vec4 _MainTex_ST;
out vec2 v_uv;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    v_uv = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
}
#endif
#endif
#ifdef FRAGMENT
#if defined(META)
precision highp float;
in vec2 v_uv;
uniform vec4 _Color;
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
        vec3 albedo = _Color.rgb;
        float power = clamp(torvo_OneOverOutputBoost, 0.0, 1.0);
        if (power != 1.0)
            albedo = pow(albedo, vec3(power));
        albedo = clamp(albedo, 0.0, torvo_MaxOutputValue);
        result = vec4(floor(albedo * 255.0 + 0.5) / 255.0, 1.0);
    }
    fragColor = result;
}
#else
precision highp float;
in vec2 v_uv;
uniform sampler2D _MainTex;
uniform vec4 _MainTex_ST;
uniform vec4 _MainTex_TexelSize;
uniform vec4 _Color;
out vec4 fragColor;
// One texel of the surface's GI output (RGBM: colour times alpha times 8), by its texel coordinates.
vec3 Decode(vec2 texel)
{
    vec4 rgbm = texture(_MainTex, (texel + 0.5) * _MainTex_TexelSize.xy);
    return rgbm.rgb * rgbm.a * 8.0;
}
// The four texels around the point decoded first and then mixed (mixing RGBM before decoding would
// draw rings where the shared multiplier steps), kept inside the surface's rectangle of the atlas; the
// light times the surface's colour.
void main()
{
    vec2 size = 1.0 / _MainTex_TexelSize.xy;
    vec2 low = _MainTex_ST.zw * size;
    vec2 high = (_MainTex_ST.zw + _MainTex_ST.xy) * size - 1.0;
    vec2 at = clamp(v_uv * size - 0.5, low, high);
    vec2 base = floor(at);
    vec2 f = at - base;
    vec2 next = min(base + 1.0, high);
    vec3 light = mix(mix(Decode(base), Decode(vec2(next.x, base.y)), f.x),
                     mix(Decode(vec2(base.x, next.y)), Decode(next), f.x), f.y);
    fragColor = vec4(_Color.rgb * light, 1.0);
}
#endif
#endif
