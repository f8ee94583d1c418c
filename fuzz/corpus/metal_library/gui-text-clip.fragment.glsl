#version 310 es
#pragma torvo_function xlatMtlMain fragment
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
