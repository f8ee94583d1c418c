#version 300 es
#extension GL_EXT_x : enable
#ifdef VERTEX
in vec4 _glesVertex; in vec4 _glesMultiTexCoord0; in vec4 in_TANGENT0; in vec4 in_INTERNALTESSPOS0;
void main(){ gl_Position = _glesVertex + in_TANGENT0 + in_INTERNALTESSPOS0; }
#endif
#ifdef FRAGMENT
out vec4 o; void main(){ o = textureCubeLodEXT(s, v, 0.0); }
#endif
#ifdef GEOMETRY

#endif
#ifdef HULL
#if 1
H
#endif
#endif
