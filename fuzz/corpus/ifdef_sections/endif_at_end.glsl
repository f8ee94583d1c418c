VERTEX
uniform float t;
#ifdef VERTEX
void main() {}
#endif