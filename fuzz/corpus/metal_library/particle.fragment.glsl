#version 310 es
#pragma torvo_function xlatMtlMain fragment
precision mediump float;
in vec4 v_color;
in vec2 v_uv;
layout(binding = 16) uniform sampler2D _MainTex;
layout(location = 0) out vec4 fragColor;
// Particles: the texture (its sheet frame) times the particle's colour.
void main() { fragColor = texture(_MainTex, v_uv) * v_color; }
