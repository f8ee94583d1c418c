#version 310 es
#pragma torvo_function xlatMtlMain vertex
layout(location = 0) in vec4 _glesVertex;
layout(location = 2) in vec4 _glesColor;
layout(location = 3) in vec4 _glesMultiTexCoord0;
layout(std140, binding = 0) uniform VGlobals
{
    mat4 glstate_matrix_mvp;
    vec4 _Color;
};
out vec4 v_color;
out vec2 v_uv;
out vec2 v_canvasPosition;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    v_color = _glesColor * _Color;
    v_uv = _glesMultiTexCoord0.xy;
    v_canvasPosition = _glesVertex.xy;
}
#pragma torvo_function xlatMtlFragment fragment
precision mediump float;
in vec4 v_color;
in vec2 v_uv;
in vec2 v_canvasPosition;
layout(binding = 16) uniform sampler2D _MainTex;
layout(std140, binding = 16) uniform FGlobals
{
    vec4 _TextureSampleAdd;
    float _UseClipRect;
    vec4 _ClipRect;
    float _UseUIAlphaClip;
};
layout(location = 0) out vec4 fragColor;
// The element's texture (plus the alpha-only offset) times its vertex colour; outside the clip rectangle
// (canvas space, corners min and max) nothing is drawn. With ETC1_ALPHA the alpha comes from _AlphaTex.
void main()
{
    vec4 color = (texture(_MainTex, v_uv) + _TextureSampleAdd) * v_color;
    if (_UseClipRect > 0.5)
    {
        vec2 inside = step(_ClipRect.xy, v_canvasPosition) * step(v_canvasPosition, _ClipRect.zw);
        color.a *= inside.x * inside.y;
    }
    if (_UseUIAlphaClip > 0.5 && color.a < 0.001)
        discard;
    fragColor = color;
}
