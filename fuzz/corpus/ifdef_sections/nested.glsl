FRAGMENT
#ifdef FRAGMENT
#if defined(USE_FOG)
uniform vec4 fogColor;
#else
#ifdef LIGHTING
uniform vec3 lightDir;
#endif
#endif
void main() {}
#endif
