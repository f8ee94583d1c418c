#version 300 es
#ifdef VERTEX
// A renderer's lightmap charts over the GI debug view's texture: each vertex placed at its lightmap UV, the
// baked one (second UV) under torvo_LightmapST with _StaticUV1, else the realtime one (third UV) under
// torvo_DynamicLightmapST; v runs up the view, whose projection has y down.
in vec4 _glesMultiTexCoord1;
in vec4 _glesMultiTexCoord2;
uniform mat4 glstate_matrix_mvp;
uniform vec4 torvo_LightmapST;
uniform vec4 torvo_DynamicLightmapST;
uniform float _StaticUV1;
void main()
{
    vec2 at = _StaticUV1 > 0.0 ? _glesMultiTexCoord1.xy * torvo_LightmapST.xy + torvo_LightmapST.zw
                               : _glesMultiTexCoord2.xy * torvo_DynamicLightmapST.xy + torvo_DynamicLightmapST.zw;
    gl_Position = glstate_matrix_mvp * vec4(at.x, 1.0 - at.y, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform vec4 _Color;
out vec4 fragColor;
void main()
{
    fragColor = _Color;
}
#endif
