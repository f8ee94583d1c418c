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
uniform vec4 _Color;
out vec4 fragColor;
// The texture's colour times the material's, blended by its alpha (sprites and textured quads).
void main() { fragColor = texture(_MainTex, v_uv) * _Color; }
#endif
