#version 310 es
#pragma torvo_function xlatMtlMain vertex
layout(location = 0) in vec4 _glesVertex;
layout(location = 2) in vec4 _glesColor;
layout(location = 3) in vec4 _glesMultiTexCoord0;
layout(std140, binding = 0) uniform VGlobals
{
    mat4 glstate_matrix_mvp;
    mat4 _Object2World;
    mat4 _GUIClipTextureMatrix;
};
out vec4 v_color;
out vec2 v_uv;
out vec2 v_clipUV;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    v_color = _glesColor;
    v_uv = _glesMultiTexCoord0.xy;
    // GUI positions into the clip texture: the clip rectangle covers its inner pixels, outside is 0.
    v_clipUV = (_GUIClipTextureMatrix * (_Object2World * _glesVertex)).xy;
}
#pragma torvo_function xlatMtlFragment fragment
precision highp float;
in vec4 v_color;
in vec2 v_uv;
in vec2 v_clipUV;
layout(binding = 16) uniform sampler2D _MainTex;
layout(binding = 17) uniform sampler2D _GUIClipTexture;
layout(std140, binding = 16) uniform FGlobals
{
    vec4 _Color;
};
layout(location = 0) out vec4 fragColor;
// GUI texts: the mesh's colour times _Color, the font texture's alpha as coverage, cut by the clip texture.
void main()
{
    vec4 color = v_color * _Color;
    color.a *= texture(_MainTex, v_uv).a * texture(_GUIClipTexture, v_clipUV).a;
    fragColor = color;
}
