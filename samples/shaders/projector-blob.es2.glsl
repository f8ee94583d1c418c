// OpenGL ES 2 devices draw the blob the same way.
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform mat4 glstate_matrix_mvp;
uniform mat4 torvo_Projector;
varying vec4 v_projected;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    v_projected = torvo_Projector * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision mediump float;
varying vec4 v_projected;
uniform sampler2D _ShadowTex;
uniform vec4 _Color;
void main()
{
    vec2 uv = v_projected.xy / v_projected.w;
    float a = uv.x > 0.0 && uv.x < 1.0 && uv.y > 0.0 && uv.y < 1.0 ? texture2D(_ShadowTex, uv).a * _Color.a : 0.0;
    gl_FragColor = vec4(vec3(1.0 - a), 1.0);
}
#endif
