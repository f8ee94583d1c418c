#version 310 es
#pragma torvo_function xlatMtlMain fragment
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
