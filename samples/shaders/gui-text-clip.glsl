#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesColor;
in vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
uniform mat4 _Object2World;
uniform mat4 _GUIClipTextureMatrix;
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
#endif
#ifdef FRAGMENT
precision highp float;
in vec4 v_color;
in vec2 v_uv;
in vec2 v_clipUV;
uniform sampler2D _MainTex;
uniform sampler2D _GUIClipTexture;
uniform vec4 _Color;
out vec4 fragColor;
// GUI texts: the mesh's colour times _Color, the font texture's alpha as coverage, cut by the clip texture.
void main()
{
    vec4 color = v_color * _Color;
    color.a *= texture(_MainTex, v_uv).a * texture(_GUIClipTexture, v_clipUV).a;
    fragColor = color;
}
#endif
