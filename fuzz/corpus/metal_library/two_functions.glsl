#version 310 es
#pragma torvo_function xlatMtlMain_vert vertex
layout(location = 0) in vec4 in_POSITION0;
layout(std140, binding = 1) uniform VGlobals { mat4 torvo_MatrixVP; mat4 torvo_ObjectToWorld; };
void main() { gl_Position = torvo_MatrixVP * (torvo_ObjectToWorld * in_POSITION0); }
#pragma torvo_function xlatMtlMain_frag fragment
layout(std140, binding = 16) uniform FGlobals { vec4 _Color; };
layout(binding = 16) uniform sampler2D _MainTex;
layout(location = 0) out vec4 SV_Target0;
void main() { SV_Target0 = _Color * texture(_MainTex, vec2(0.5)); }
