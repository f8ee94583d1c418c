// OpenGL ES 2 devices have no light pre-pass: the lighting passes are listed for ES 3 only, and this
// program (which the bundle carries beside them) adds no light.
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform mat4 glstate_matrix_mvp;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision mediump float;
void main() { gl_FragColor = vec4(1.0); }
#endif
