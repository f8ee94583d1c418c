#version 310 es
#pragma torvo_function xlatMtlMain vertex
layout(location = 0) in vec4 _glesVertex;
layout(location = 3) in vec4 _glesMultiTexCoord0;
layout(std140, binding = 0) uniform VGlobals
{
    mat4 glstate_matrix_mvp;
};
out vec2 v_uv;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    v_uv = _glesMultiTexCoord0.xy;
}
#pragma torvo_function xlatMtlFragment fragment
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
