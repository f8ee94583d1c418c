#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
in vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
uniform mat4 _Object2World;
out vec3 v_normal;
out vec2 v_uv;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    v_normal = mat3(_Object2World) * _glesNormal;
    v_uv = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
in vec3 v_normal;
in vec2 v_uv;
uniform sampler2D _MainTex;
uniform vec4 _LightDir;
uniform vec4 _Color;
out vec4 fragColor;
void main()
{
    float d = max(dot(normalize(v_normal), normalize(_LightDir.xyz)), 0.0);
    vec4 t = texture(_MainTex, v_uv);
    fragColor = vec4(t.rgb * _Color.rgb * (0.3 + 0.7 * d), 1.0);
}
#endif
