#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
uniform vec4 torvo_LightmapST;
uniform vec4 torvo_DynamicLightmapST;
uniform float _StaticUV1;
varying vec2 v_uv;
// The quad's UV under the baked lightmap's scale-offset (_StaticUV1) or the realtime one's.
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    vec4 st = _StaticUV1 > 0.0 ? torvo_LightmapST : torvo_DynamicLightmapST;
    v_uv = _glesMultiTexCoord0.xy * st.xy + st.zw;
}
#endif
#ifdef FRAGMENT
precision mediump float;
varying vec2 v_uv;
uniform sampler2D _MainTex;
uniform vec4 _Decode_HDR;
uniform float _ConvertToLinearSpace;
// A GI texture as the view shows it: RGBM (range _Decode_HDR.x above 0) decoded, other kinds as stored;
// with _ConvertToLinearSpace the values are taken as sRGB and turned linear.
void main()
{
    vec4 t = texture2D(_MainTex, v_uv);
    vec3 c = _Decode_HDR.x > 0.0 ? t.rgb * (t.a * _Decode_HDR.x) : t.rgb;
    if (_ConvertToLinearSpace > 0.0)
    {
        vec3 low = c / 12.92;
        vec3 high = pow((max(c, vec3(0.0)) + 0.055) / 1.055, vec3(2.4));
        c = mix(high, low, vec3(lessThanEqual(c, vec3(0.04045))));
    }
    gl_FragColor = vec4(c, 1.0);
}
#endif
