#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesColor;
uniform mat4 glstate_matrix_mvp;
out vec4 v_color;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; v_color = _glesColor; }
#endif
#ifdef FRAGMENT
precision mediump float;
in vec4 v_color;
out vec4 fragColor;
void main() { fragColor = v_color; }
#endif
