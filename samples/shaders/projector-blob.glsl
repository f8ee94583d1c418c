#version 300 es
// A blob shadow projector: the projected cookie's alpha (torvo_Projector) darkens what lies under it by
// the material colour's alpha (multiplied in), fading out towards the far plane (torvo_ProjectorClip) and
// nothing outside the projected square or behind the projector.
#ifdef VERTEX
in vec4 _glesVertex;
uniform mat4 glstate_matrix_mvp;
uniform mat4 torvo_Projector;
uniform mat4 torvo_ProjectorClip;
out vec4 v_projected;
out float v_depth;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    v_projected = torvo_Projector * _glesVertex;
    v_depth = (torvo_ProjectorClip * _glesVertex).x;
}
#endif
#ifdef FRAGMENT
precision mediump float;
in vec4 v_projected;
in float v_depth;
uniform sampler2D _ShadowTex;
uniform vec4 _Color;
out vec4 fragColor;
void main()
{
    vec2 uv = v_projected.xy / v_projected.w;
    bool inside = all(greaterThan(uv, vec2(0.0))) && all(lessThan(uv, vec2(1.0))) && v_depth > 0.0 && v_depth < 1.0;
    float a = inside ? texture(_ShadowTex, uv).a * _Color.a * (1.0 - v_depth) : 0.0;
    fragColor = vec4(vec3(1.0 - a), 1.0);
}
#endif
