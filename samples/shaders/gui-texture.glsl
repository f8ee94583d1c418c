#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesColor;
in vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
uniform vec4 _MainTex_ST;
out vec4 v_color;
out vec2 v_uv;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    v_color = _glesColor;
    v_uv = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
}
#endif
#ifdef FRAGMENT
precision highp float;
in vec4 v_color;
in vec2 v_uv;
uniform sampler2D _MainTex;
out vec4 fragColor;
// GUI textures: the texture times twice the element's colour, so the default grey (0.5) shows it as it is.
void main() { fragColor = texture(_MainTex, v_uv) * v_color * 2.0; }
#endif
