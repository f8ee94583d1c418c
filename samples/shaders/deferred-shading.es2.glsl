// OpenGL ES 2 devices have no deferred shading (their cameras draw forward): the deferred shading passes
// name this program for them, which adds no light (1, the LDR buffer's "no light").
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
