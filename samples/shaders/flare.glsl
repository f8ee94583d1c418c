#version 300 es
// The lens flares' elements: the vertex colour times the flare texture's alpha at the first UV, added.
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesColor;
in vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
out vec4 v_color;
out vec2 v_uv;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    v_color = _glesColor;
    v_uv = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
precision mediump float;
in vec4 v_color;
in vec2 v_uv;
uniform sampler2D _FlareTexture;
out vec4 fragColor;
void main() { fragColor = vec4(v_color.rgb * texture(_FlareTexture, v_uv).a, 1.0); }
#endif
