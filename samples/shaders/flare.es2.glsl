#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
varying vec4 v_color;
varying vec2 v_uv;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    v_color = _glesColor;
    v_uv = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
precision mediump float;
varying vec4 v_color;
varying vec2 v_uv;
uniform sampler2D _FlareTexture;
void main() { gl_FragColor = vec4(v_color.rgb * texture2D(_FlareTexture, v_uv).a, 1.0); }
#endif
