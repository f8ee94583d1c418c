#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
varying vec2 v_uv;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    v_uv = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
precision mediump float;
varying vec2 v_uv;
uniform sampler2D _MainTex;
void main()
{
    vec4 c = texture2D(_MainTex, v_uv);
    gl_FragColor = vec4(1.0 - c.rgb, c.a);
}
#endif
