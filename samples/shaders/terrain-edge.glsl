#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesColor;
uniform mat4 glstate_matrix_mvp;
out float v_top;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; v_top = _glesColor.r; }
#endif
#ifdef FRAGMENT
precision mediump float;
in float v_top;
out vec4 fragColor;
// The terrain's edge strip: the red channel of its vertex colours is 1 on the curve and 0 on the strip's
// inner side, a band of grass fading into the soil below.
void main() { fragColor = mix(vec4(0.33, 0.47, 0.22, 1.0), vec4(0.47, 0.74, 0.30, 1.0), v_top); }
#endif
