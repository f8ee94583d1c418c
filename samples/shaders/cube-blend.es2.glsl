#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
varying vec3 v_dir;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    v_dir = _glesMultiTexCoord0.xyz;
}
#endif
#ifdef FRAGMENT
precision mediump float;
varying vec3 v_dir;
uniform samplerCube _TexA;
uniform samplerCube _TexB;
uniform float _value;
// OpenGL ES 2 fragment programs choose no level: the top level is read.
void main() { gl_FragColor = mix(textureCube(_TexA, v_dir), textureCube(_TexB, v_dir), _value); }
#endif
