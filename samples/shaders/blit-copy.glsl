#version 300 es
#ifdef VERTEX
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
#ifdef FRAGMENT
precision highp float;
in vec2 v_uv;
uniform sampler2D _MainTex;
out vec4 fragColor;
// The source texel as it is: blits copy textures into render textures and the screen.
void main() { fragColor = texture(_MainTex, v_uv); }
#endif
