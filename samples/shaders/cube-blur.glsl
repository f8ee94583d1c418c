#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
out vec3 v_dir;
// The quad covers the face; its texture coordinates are the directions of the face corners.
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    v_dir = _glesMultiTexCoord0.xyz;
}
#endif
#ifdef FRAGMENT
precision highp float;
in vec3 v_dir;
uniform samplerCube _MainTex;
uniform float _Texel;
uniform float _Level;
uniform float _Scale;
uniform float _Radius;
out vec4 fragColor;
// A box of (2 * _Radius + 1)^2 taps around the direction on the plane across it, one tap a texel of the
// face (2 * _Texel in direction units) times _Scale apart, read at level _Level.
void main()
{
    vec3 dir = v_dir / max(max(abs(v_dir.x), abs(v_dir.y)), abs(v_dir.z));
    vec3 up = abs(dir.y) < 0.999 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0);
    vec3 tangent = normalize(cross(up, dir));
    vec3 bitangent = normalize(cross(dir, tangent));
    float step = 2.0 * _Texel * _Scale;
    int radius = int(_Radius + 0.5);
    vec4 sum = vec4(0.0);
    float count = 0.0;
    for (int y = -radius; y <= radius; ++y)
        for (int x = -radius; x <= radius; ++x)
        {
            sum += textureLod(_MainTex, dir + (float(x) * tangent + float(y) * bitangent) * step, _Level);
            count += 1.0;
        }
    fragColor = sum / count;
}
#endif
