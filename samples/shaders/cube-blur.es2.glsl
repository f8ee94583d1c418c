#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
varying vec3 v_dir;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    v_dir = _glesMultiTexCoord0.xyz;
}
#endif
#ifdef FRAGMENT
precision mediump float;
varying vec3 v_dir;
uniform samplerCube _MainTex;
uniform float _Texel;
uniform float _Scale;
// OpenGL ES 2 loops need constant bounds: a box of 7 x 7 taps (radius 3) on the top level.
void main()
{
    vec3 dir = v_dir / max(max(abs(v_dir.x), abs(v_dir.y)), abs(v_dir.z));
    vec3 up = abs(dir.y) < 0.999 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0);
    vec3 tangent = normalize(cross(up, dir));
    vec3 bitangent = normalize(cross(dir, tangent));
    float step = 2.0 * _Texel * _Scale;
    vec4 sum = vec4(0.0);
    for (int y = -3; y <= 3; ++y)
        for (int x = -3; x <= 3; ++x)
            sum += textureCube(_MainTex, dir + (float(x) * tangent + float(y) * bitangent) * step);
    gl_FragColor = sum / 49.0;
}
#endif
