#pragma once
// The hot paths of the human pose (muscles to rotations, transform products) in SSE registers. Every
// operation here is the scalar one of QuaternionMath.h done in the same order lane by lane, so the results
// are bit for bit those of the scalar forms: a lane's add, subtract, multiply and divide round as the
// scalar ones do, and a - b is a + (-b) exactly.
#include "engine/animation/kinemor/HumanPose.h"
#include "engine/animation/kinemor/QuaternionMath.h"

#include <cstddef>
#include <emmintrin.h>

namespace kinemor::lanes
{
using v4 = __m128;

static_assert(offsetof(xform, t) == 0 && offsetof(xform, q) == 16 && offsetof(xform, s) == 32 &&
                  sizeof(xform) == 48,
              "the lane loads read a float3 with the padding after it");

inline v4 Mask(int x, int y, int z, int w)
{
    return _mm_castsi128_ps(_mm_set_epi32(w, z, y, x));
}
// The sign bit of the chosen lanes.
inline v4 Signs(bool x, bool y, bool z, bool w)
{
    constexpr int s = static_cast<int>(0x80000000u);
    return Mask(x ? s : 0, y ? s : 0, z ? s : 0, w ? s : 0);
}
inline v4 AbsMask()
{
    return _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
}
inline v4 Select(v4 mask, v4 a, v4 b) // mask ? a : b
{
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}
template <int X, int Y, int Z, int W> inline v4 Swizzle(v4 a)
{
    return _mm_shuffle_ps(a, a, _MM_SHUFFLE(W, Z, Y, X));
}

inline v4 Load(const float4& a)
{
    return _mm_load_ps(&a.x);
}
inline void Store(float4& a, v4 v)
{
    _mm_store_ps(&a.x, v);
}
// The position or scale of an xform with 0 in the fourth lane (the load reads the padding behind it).
inline v4 LoadT(const xform& x)
{
    return _mm_and_ps(_mm_loadu_ps(&x.t.x), Mask(-1, -1, -1, 0));
}
inline v4 LoadS(const xform& x)
{
    return _mm_and_ps(_mm_loadu_ps(&x.s.x), Mask(-1, -1, -1, 0));
}
// Writes x, y and z; the fourth lane lands in the padding behind the float3.
inline void StoreT(xform& x, v4 v)
{
    _mm_storeu_ps(&x.t.x, v);
}
inline void StoreS(xform& x, v4 v)
{
    _mm_storeu_ps(&x.s.x, v);
}

inline float Lane0(v4 a)
{
    return _mm_cvtss_f32(a);
}

// q r as QuatMul computes it: w r + x (r.w, -r.z, r.y, -r.x) + y (r.z, r.w, -r.x, -r.y) + z (-r.y, r.x,
// r.w, -r.z), summed left to right.
inline v4 QuatMul(v4 q, v4 r)
{
    const v4 t1 = _mm_mul_ps(Swizzle<3, 3, 3, 3>(q), r);
    const v4 t2 = _mm_xor_ps(_mm_mul_ps(Swizzle<0, 0, 0, 0>(q), Swizzle<3, 2, 1, 0>(r)), Signs(0, 1, 0, 1));
    const v4 t3 = _mm_xor_ps(_mm_mul_ps(Swizzle<1, 1, 1, 1>(q), Swizzle<2, 3, 0, 1>(r)), Signs(0, 0, 1, 1));
    const v4 t4 = _mm_xor_ps(_mm_mul_ps(Swizzle<2, 2, 2, 2>(q), Swizzle<1, 0, 3, 2>(r)), Signs(1, 0, 0, 1));
    return _mm_add_ps(_mm_add_ps(_mm_add_ps(t1, t2), t3), t4);
}
inline v4 QuatConj(v4 q)
{
    return _mm_xor_ps(q, Signs(1, 1, 1, 0));
}

// ((x x + y y) + z z) + w w, as Dot sums.
inline float Dot(v4 a, v4 b)
{
    const v4 p = _mm_mul_ps(a, b);
    v4 s = _mm_add_ss(p, Swizzle<1, 1, 1, 1>(p));
    s = _mm_add_ss(s, _mm_movehl_ps(p, p));
    s = _mm_add_ss(s, Swizzle<3, 3, 3, 3>(p));
    return Lane0(s);
}

inline v4 Normalize(v4 q)
{
    const float d = Dot(q, q);
    if (d == 0.0f)
        return Load(math::kIdentityQuaternion);
    return _mm_mul_ps(q, _mm_set1_ps(math::ReciprocalSqrt(d)));
}

// a x b with the fourth lane a.w b.w - a.w b.w.
inline v4 Cross(v4 a, v4 b)
{
    return _mm_sub_ps(_mm_mul_ps(Swizzle<1, 2, 0, 3>(a), Swizzle<2, 0, 1, 3>(b)),
                      _mm_mul_ps(Swizzle<2, 0, 1, 3>(a), Swizzle<1, 2, 0, 3>(b)));
}

// v rotated by a unit q as math::Rotate does it: v + 2w (u x v) + 2 u x (u x v), the fourth lane v's.
inline v4 Rotate(v4 q, v4 v)
{
    const v4 u = _mm_and_ps(q, Mask(-1, -1, -1, 0));
    const v4 uv = Cross(u, v);
    const v4 uuv = Cross(u, uv);
    const v4 w2 = _mm_set1_ps(2.0f * Lane0(Swizzle<3, 3, 3, 3>(q)));
    const v4 r = _mm_add_ps(_mm_add_ps(v, _mm_mul_ps(w2, uv)), _mm_mul_ps(_mm_set1_ps(2.0f), uuv));
    return Select(Mask(-1, -1, -1, 0), r, v);
}

// parent * child as TransformMul computes it.
inline void TransformMul(const xform& parent, const xform& child, xform& out)
{
    const v4 ps = LoadS(parent);
    const v4 t = _mm_add_ps(LoadT(parent), Rotate(Load(parent.q), _mm_mul_ps(ps, LoadT(child))));
    const v4 q = QuatMul(Load(parent.q), Load(child.q));
    const v4 s = _mm_mul_ps(ps, LoadS(child));
    StoreT(out, t);
    Store(out.q, q);
    StoreS(out, s);
}
} // namespace kinemor::lanes
