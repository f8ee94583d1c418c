#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
uniform mat4 glstate_matrix_mvp;
varying float v_top;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; v_top = _glesColor.r; }
#endif
#ifdef FRAGMENT
precision mediump float;
varying float v_top;
void main() { gl_FragColor = mix(vec4(0.33, 0.47, 0.22, 1.0), vec4(0.47, 0.74, 0.30, 1.0), v_top); }
#endif
