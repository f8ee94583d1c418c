// OpenGL ES 2 devices have no deferred shading (their cameras draw forward): the deferred reflections
// passes name this program for them, which reflects nothing (0 in the reflections target).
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
void main() { gl_FragColor = vec4(0.0); }
#endif
