#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
out vec2 v_uv;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    v_uv = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
precision mediump float;
in vec2 v_uv;
uniform sampler2D _MainTex;
uniform vec4 _Decode_HDR;
out vec4 fragColor;
// A GI texture as the view shows it: RGBM (range _Decode_HDR.x above 0) decoded, other kinds as stored.
void main()
{
    vec4 t = texture(_MainTex, v_uv);
    vec3 c = _Decode_HDR.x > 0.0 ? t.rgb * (t.a * _Decode_HDR.x) : t.rgb;
    fragColor = vec4(c, 1.0);
}
#endif
