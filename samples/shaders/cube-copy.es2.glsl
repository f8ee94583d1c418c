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
uniform samplerCube _MainTex;
void main() { gl_FragColor = textureCube(_MainTex, v_dir); }
#endif
