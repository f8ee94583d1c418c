#version 310 es
#pragma torvo_function xlatMtlMain vertex
layout(location = 0) in vec4 _glesVertex;
layout(location = 2) in vec4 _glesColor;
layout(location = 3) in vec4 _glesMultiTexCoord0;
layout(std140, binding = 0) uniform VGlobals
{
    mat4 glstate_matrix_mvp;
};
out vec4 v_color;
out vec2 v_uv;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    v_color = _glesColor;
    v_uv = _glesMultiTexCoord0.xy;
}
#pragma torvo_function xlatMtlFragment fragment
precision mediump float;
in vec4 v_color;
in vec2 v_uv;
layout(binding = 16) uniform sampler2D _MainTex;
layout(location = 0) out vec4 fragColor;
// Particles: the texture (its sheet frame) times the particle's colour.
void main() { fragColor = texture(_MainTex, v_uv) * v_color; }
