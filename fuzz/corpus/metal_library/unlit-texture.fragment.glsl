#version 310 es
#pragma torvo_function xlatMtlMain fragment
precision mediump float;
in vec2 v_uv;
layout(binding = 16) uniform sampler2D _MainTex;
layout(std140, binding = 16) uniform FGlobals
{
    vec4 _Color;
};
layout(location = 0) out vec4 fragColor;
// The texture's colour times the material's, blended by its alpha (sprites and textured quads).
void main() { fragColor = texture(_MainTex, v_uv) * _Color; }
