#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
uniform mat4 glstate_matrix_mvp;
varying vec4 v_color;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; v_color = _glesColor; }
#endif
#ifdef FRAGMENT
precision mediump float;
varying vec4 v_color;
void main() { gl_FragColor = v_color; }
#endif
