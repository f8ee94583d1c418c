#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesColor;
in vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
uniform vec4 _Color;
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
#endif
#ifdef FRAGMENT
precision mediump float;
in vec4 v_color;
in vec2 v_uv;
in vec2 v_canvasPosition;
uniform sampler2D _MainTex;
#ifdef ETC1_ALPHA
uniform sampler2D _AlphaTex;
#endif
uniform vec4 _TextureSampleAdd;
uniform float _UseClipRect;
uniform vec4 _ClipRect;
uniform float _UseUIAlphaClip;
out vec4 fragColor;
// The element's texture (plus the alpha-only offset) times its vertex colour; outside the clip rectangle
// (canvas space, corners min and max) nothing is drawn. With ETC1_ALPHA the alpha comes from _AlphaTex.
void main()
{
    vec4 color = (texture(_MainTex, v_uv) + _TextureSampleAdd) * v_color;
#ifdef ETC1_ALPHA
    color.a *= texture(_AlphaTex, v_uv).r;
#endif
    if (_UseClipRect > 0.5)
    {
        vec2 inside = step(_ClipRect.xy, v_canvasPosition) * step(v_canvasPosition, _ClipRect.zw);
        color.a *= inside.x * inside.y;
    }
    if (_UseUIAlphaClip > 0.5 && color.a < 0.001)
        discard;
    fragColor = color;
}
#endif
