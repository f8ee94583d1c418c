#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
uniform mat4 _Object2World;
uniform mat4 _GUIClipTextureMatrix;
varying vec4 v_color;
varying vec2 v_uv;
varying vec2 v_clipUV;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    v_color = _glesColor;
    v_uv = _glesMultiTexCoord0.xy;
    v_clipUV = (_GUIClipTextureMatrix * (_Object2World * _glesVertex)).xy;
}
#endif
#ifdef FRAGMENT
precision mediump float;
varying vec4 v_color;
varying vec2 v_uv;
varying vec2 v_clipUV;
uniform sampler2D _MainTex;
uniform sampler2D _GUIClipTexture;
uniform vec4 _Color;
void main()
{
    vec4 color = v_color * _Color;
    color.a *= texture2D(_MainTex, v_uv).a * texture2D(_GUIClipTexture, v_clipUV).a;
    gl_FragColor = color;
}
#endif
