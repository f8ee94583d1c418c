#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
out vec3 v_dir;
// The quad covers the face; its texture coordinates are the directions of the face corners.
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    v_dir = _glesMultiTexCoord0.xyz;
}
#endif
#ifdef FRAGMENT
precision highp float;
in vec3 v_dir;
uniform samplerCube _MainTex;
uniform float _Level;
out vec4 fragColor;
// The source at the face direction, read at level _Level (fractions blend two levels).
void main() { fragColor = textureLod(_MainTex, v_dir, _Level); }
#endif
