// OpenGL ES 2 devices draw no shadow maps: the collector's pass is listed for ES 3 only, and this
// program (which the bundle carries beside it) leaves every pixel lit.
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
