VERTEX
#version 300 es
#ifdef VERTEX
in vec4 position;
void main() { gl_Position = position; }
#endif
#ifdef FRAGMENT
precision mediump float;
out vec4 color;
void main() { color = vec4(1.0); }
#endif
