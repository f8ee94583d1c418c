#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
out vec2 v_uv;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    v_uv = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
precision highp float;
in vec2 v_uv;
uniform sampler2D _MainTex;
out vec4 fragColor;
// The image filter of the sample camera: every colour turned to its complement, alpha kept.
void main()
{
    vec4 c = texture(_MainTex, v_uv);
    fragColor = vec4(1.0 - c.rgb, c.a);
}
#endif
