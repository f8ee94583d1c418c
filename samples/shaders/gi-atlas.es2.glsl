#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
uniform vec4 _MainTex_ST;
varying vec2 v_uv;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    v_uv = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
}
#endif
#ifdef FRAGMENT
precision highp float;
varying vec2 v_uv;
uniform sampler2D _MainTex;
uniform vec4 _MainTex_ST;
uniform vec4 _MainTex_TexelSize;
uniform vec4 _Color;
// One texel of the surface's GI output (RGBM: colour times alpha times 8), by its texel coordinates.
vec3 Decode(vec2 texel)
{
    vec4 rgbm = texture2D(_MainTex, (texel + 0.5) * _MainTex_TexelSize.xy);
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
    gl_FragColor = vec4(_Color.rgb * light, 1.0);
}
#endif
