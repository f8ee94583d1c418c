#pragma torvo_function xlatMtlMain fragment
layout(std140, binding = 2) uniform B { vec4 v; };
layout(location = 0) out vec4 c;
void main() { c = v; }
