#pragma once
// The four-lane arithmetic under the Kinemor blends: lane-wise float4 operations, Hamilton products on
// (x, y, z, w) (a * b applies b first), the sign fix of blends and the approximate normalisation (a
// reciprocal-square-root estimate refined by two Newton steps).
#include "engine/animation/kinemor/ValueArray.h"

#include <xmmintrin.h>

namespace kinemor::math
{
// A float3 in a four-wide slot and back.
inline float4 Held(const float3& v, float w = 0.0f)
{
    return {v.x, v.y, v.z, w};
}
inline float3 Stored(const float4& v)
{
    return {v.x, v.y, v.z};
}

inline float4 Add(const float4& a, const float4& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
inline float4 Sub(const float4& a, const float4& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
inline float4 Mul(const float4& a, float s)
{
    return {a.x * s, a.y * s, a.z * s, a.w * s};
}
inline float4 Mul(const float4& a, const float4& b)
{
    return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
}
inline float4 Neg(const float4& a)
{
    return {-a.x, -a.y, -a.z, -a.w};
}
inline float Dot(const float4& a, const float4& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
inline float Dot3(const float4& a, const float4& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline float4 Cross(const float4& a, const float4& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}

constexpr float4 kIdentityQuaternion = {0.0f, 0.0f, 0.0f, 1.0f};

inline float4 QuatMul(const float4& q, const float4& r)
{
    return {q.w * r.x + q.x * r.w + q.y * r.z - q.z * r.y, q.w * r.y - q.x * r.z + q.y * r.w + q.z * r.x,
            q.w * r.z + q.x * r.y - q.y * r.x + q.z * r.w, q.w * r.w - q.x * r.x - q.y * r.y - q.z * r.z};
}
inline float4 QuatConj(const float4& q)
{
    return {-q.x, -q.y, -q.z, q.w};
}

// `a` when dot(a, towards) has its sign bit clear, else -a (a negative zero counts as negative).
inline float4 SignFix(const float4& a, const float4& towards)
{
    return __builtin_signbit(Dot(a, towards)) ? Neg(a) : a;
}

// 1/sqrt(x): the hardware estimate and two Newton steps.
inline float ReciprocalSqrt(float x)
{
    float r = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x)));
    r = r * (1.5f - 0.5f * x * r * r);
    r = r * (1.5f - 0.5f * x * r * r);
    return r;
}

// q at unit length. A zero quaternion, whose estimate is infinite, gives the identity rather than NaN.
inline float4 Normalize(const float4& q)
{
    const float d = Dot(q, q);
    if (d == 0.0f)
        return kIdentityQuaternion;
    return Mul(q, ReciprocalSqrt(d));
}

// The rotation by q scaled by w: the vector part times w, the scalar kept, normalised.
inline float4 QuatScale(const float4& q, float w)
{
    return Normalize({w * q.x, w * q.y, w * q.z, q.w});
}

// v + 2w(u x v) + 2u x (u x v) with u the vector part of q: v rotated by a unit q.
inline float4 Rotate(const float4& q, const float4& v)
{
    const float4 u = {q.x, q.y, q.z, 0.0f};
    const float4 uv = Cross(u, v);
    const float4 uuv = Cross(u, uv);
    const float w2 = 2.0f * q.w;
    return {v.x + w2 * uv.x + 2.0f * uuv.x, v.y + w2 * uv.y + 2.0f * uuv.y, v.z + w2 * uv.z + 2.0f * uuv.z,
            v.w};
}
} // namespace kinemor::math
