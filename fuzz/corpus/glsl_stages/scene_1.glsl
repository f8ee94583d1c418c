#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesColor;
uniform mat4 glstate_matrix_mvp;
out vec4 v_color;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    v_color = _glesColor;
}
#endif
#ifdef FRAGMENT
in vec4 v_color;
uniform vec4 _Tint;
out vec4 fragColor;
void main()
{
    fragColor = v_color * _Tint;
}
#endif
