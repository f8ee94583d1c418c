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
uniform samplerCube _TexA;
uniform samplerCube _TexB;
uniform float _value;
uniform float _Level;
out vec4 fragColor;
// The two cubemaps mixed by _value at the same direction and level.
void main() { fragColor = mix(textureLod(_TexA, v_dir, _Level), textureLod(_TexB, v_dir, _Level), _value); }
#endif
