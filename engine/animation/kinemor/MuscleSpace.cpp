#include "engine/animation/kinemor/MuscleSpace.h"

#include "engine/animation/kinemor/Float4Lanes.h"
#include "engine/animation/kinemor/QuaternionMath.h"

#include <algorithm>
#include <cmath>

namespace kinemor
{
namespace
{
constexpr float kTwoPi = 6.2831855f;
constexpr float kInvTwoPi = 0.15915494f;
constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
// Eight units in the last place below the float nearest pi/2: the tangent of the half angle stays finite.
constexpr float kHalfAngleLimit = 1.5707954f;

// sin(2 pi y) for y in [-0.25, 0.25].
float Sin2Pi(float y)
{
    const float y2 = y * y;
    return y * (6.2831855f + y2 * (-41.283184f + y2 * 76.03546f));
}

// r rounded to the nearest integer by adding and taking away 2^23 with the sign of r.
float Round(float r)
{
    const float big = std::copysign(8388608.0f, r);
    return (r + big) - big;
}

float CycleSin(float r)
{
    return Sin2Pi(0.25f - std::fabs(r - Round(r)));
}

// The muscle value of one axis from its angle and limits.
float AngleMuscle(float angle, float lo, float hi)
{
    if (angle < 0.0f)
        return lo < 0.0f ? -angle / lo : lo > 0.0f ? angle : 0.0f;
    return hi > 0.0f ? angle / hi : hi < 0.0f ? angle : 0.0f;
}

// The angles of x, y and z from their muscle values and limits: below 0 the value times -lo (lo < 0), the
// value itself (lo > 0) or 0; from 0 on the value times hi (hi > 0), the value itself (hi < 0) or 0.
lanes::v4 MuscleAngles(lanes::v4 m, lanes::v4 lo, lanes::v4 hi)
{
    using namespace lanes;
    const v4 zero = _mm_setzero_ps();
    const v4 below = lanes::Select(_mm_cmplt_ps(lo, zero), _mm_mul_ps(_mm_xor_ps(m, Signs(1, 1, 1, 1)), lo),
                                   _mm_and_ps(_mm_cmpgt_ps(lo, zero), m));
    const v4 above =
        lanes::Select(_mm_cmpgt_ps(hi, zero), _mm_mul_ps(m, hi), _mm_and_ps(_mm_cmplt_ps(hi, zero), m));
    return lanes::Select(_mm_cmplt_ps(m, zero), below, above);
}

// CycleSin of each lane.
lanes::v4 CycleSins(lanes::v4 r)
{
    using namespace lanes;
    const v4 sign = Signs(1, 1, 1, 1);
    const v4 big = _mm_or_ps(_mm_and_ps(r, sign), _mm_set1_ps(8388608.0f));
    const v4 rounded = _mm_sub_ps(_mm_add_ps(r, big), big);
    const v4 y = _mm_sub_ps(_mm_set1_ps(0.25f), _mm_and_ps(_mm_sub_ps(r, rounded), AbsMask()));
    const v4 y2 = _mm_mul_ps(y, y);
    return _mm_mul_ps(y, _mm_add_ps(_mm_set1_ps(6.2831855f),
                                    _mm_mul_ps(y2, _mm_add_ps(_mm_set1_ps(-41.283184f),
                                                              _mm_mul_ps(y2, _mm_set1_ps(76.03546f))))));
}

// The signed tangent of the half of each angle wrapped into [-pi, pi), lane by lane: |a| + pi less its
// whole turns, less pi, with the sign of a, halved and clamped below pi/2, then sign sin / cos.
lanes::v4 HalfTangents(lanes::v4 angle, lanes::v4 sign)
{
    using namespace lanes;
    const v4 signBits = Signs(1, 1, 1, 1);
    v4 v = _mm_add_ps(_mm_and_ps(angle, AbsMask()), _mm_set1_ps(kPi));
    const v4 turns = _mm_div_ps(v, _mm_set1_ps(kTwoPi));
    // v is positive, so the truncation is the integer conversion's below 2^23 (from there on, or for an
    // infinity or NaN, the value is its own truncation).
    const v4 small = _mm_cmplt_ps(_mm_and_ps(turns, AbsMask()), _mm_set1_ps(8388608.0f));
    const v4 whole = lanes::Select(small, _mm_cvtepi32_ps(_mm_cvttps_epi32(turns)), turns);
    v = _mm_sub_ps(_mm_sub_ps(v, _mm_mul_ps(whole, _mm_set1_ps(kTwoPi))), _mm_set1_ps(kPi));
    v = _mm_or_ps(_mm_andnot_ps(signBits, v), _mm_and_ps(signBits, angle));
    v4 half = _mm_mul_ps(v, _mm_set1_ps(0.5f));
    const v4 lo = _mm_set1_ps(-kHalfAngleLimit), hi = _mm_set1_ps(kHalfAngleLimit);
    half = lanes::Select(_mm_cmplt_ps(half, lo), lo, lanes::Select(_mm_cmplt_ps(hi, half), hi, half));
    const v4 turn = _mm_mul_ps(half, _mm_set1_ps(kInvTwoPi));
    const v4 sine = CycleSins(_mm_sub_ps(turn, _mm_set1_ps(0.25f)));
    const v4 cosine = CycleSins(turn);
    return _mm_div_ps(_mm_mul_ps(sign, sine), cosine);
}

float4 AxisQuaternion(int axis, float angle)
{
    float4 q = {0.0f, 0.0f, 0.0f, math::Cos(angle * 0.5f)};
    (&q.x)[axis] = math::Sin(angle * 0.5f);
    return q;
}

float4 EulerToQuaternion(const float4& m)
{
    return math::QuatMul(math::QuatMul(AxisQuaternion(2, m.z), AxisQuaternion(1, m.y)),
                         AxisQuaternion(0, m.x));
}

float4 QuaternionToEuler(const float4& q)
{
    const float d = 2.0f * (q.x * q.z - q.w * q.y);
    if (d * d < 0.99999595f)
        return {math::Atan2(2.0f * (q.w * q.x + q.y * q.z), q.w * q.w + q.z * q.z - q.x * q.x - q.y * q.y),
                -math::Asin(d),
                math::Atan2(2.0f * (q.w * q.z + q.x * q.y), q.w * q.w + q.x * q.x - q.y * q.y - q.z * q.z),
                0.0f};
    // Gimbal lock: the twist about z folds into x.
    const float p = 2.0f * q.x * q.z, r = 2.0f * q.w * q.y, s = 2.0f * q.x * q.y, u = 2.0f * q.w * q.z;
    return {math::Atan2(2.0f * (p * u + r * s), r * r + u * u - p * p - s * s),
            -math::Asin(std::clamp(d, -1.0f, 1.0f)), 0.0f, 0.0f};
}

// A local rotation's w, kept away from 0 so that the ratios stay finite.
float SafeW(float w)
{
    return std::fabs(w) < 1e-6f ? 1e-6f : w;
}
} // namespace

namespace math
{
float Sin(float angle)
{
    return CycleSin(angle * kInvTwoPi - 0.25f);
}

float Cos(float angle)
{
    return CycleSin(angle * kInvTwoPi);
}

float Atan2(float n, float m)
{
    const float an = std::fabs(n), am = std::fabs(m);
    const float rho = std::min(an, am) / std::max({an, am, 1.1754944e-38f});
    float a = rho * (0.97056276f - 0.18951416f * rho * rho);
    if (an > am)
        a = kHalfPi - a;
    if (m < 0.0f)
        a = kPi - a;
    return std::copysign(a, n);
}

float Asin(float d)
{
    const float ad = std::fabs(d);
    const float a = 1.5704600f - std::sqrt(1.0f - ad) * (1.5704600f - 0.202755f * ad + 0.0472596f * d * d);
    return std::copysign(a, d);
}
} // namespace math

void MuscleToRotation(const Skeleton* skeleton, SkeletonPose* localPose, const float4& m, int32_t node)
{
    const int32_t a = skeleton->Node(node).m_AxesIndex;
    if (a == -1)
    {
        localPose->m_X[node].q = math::Normalize({m.x, m.y, m.z, 1.0f});
        return;
    }
    const BoneAxes& axes = skeleton->Axes(a);
    using namespace lanes;
    v4 q0;
    if (axes.m_Kind == 3)
        q0 = Load(EulerToQuaternion(m));
    else
    {
        const v4 t = HalfTangents(MuscleAngles(Load(m), Load(axes.m_MinLimit), Load(axes.m_MaxLimit)),
                                  Load(axes.m_Sign));
        const v4 one = _mm_set_ps(1.0f, 0.0f, 0.0f, 0.0f);
        const v4 keepX = Mask(-1, 0, 0, 0);
        if (axes.m_Kind == 1 || axes.m_Kind == 2)
        {
            // (tx, ty + tx tz, tz - tx ty) for kind 1, the two signs swapped for kind 2.
            const v4 cross = _mm_mul_ps(Swizzle<0, 0, 0, 0>(t), Swizzle<0, 2, 1, 3>(t));
            const v4 mixed =
                _mm_add_ps(t, _mm_xor_ps(cross, axes.m_Kind == 1 ? Signs(0, 0, 1, 0) : Signs(0, 1, 0, 0)));
            q0 = _mm_or_ps(lanes::Select(keepX, t, _mm_and_ps(mixed, Mask(0, -1, -1, 0))), one);
        }
        else
            q0 = _mm_or_ps(_mm_and_ps(t, Mask(-1, -1, -1, 0)), one);
        q0 = lanes::Normalize(q0);
    }
    Store(localPose->m_X[node].q,
          lanes::Normalize(lanes::QuatMul(lanes::QuatMul(Load(axes.m_PreRotation), q0),
                                          lanes::QuatConj(Load(axes.m_PostRotation)))));
}

namespace
{
// Four nodes' rotations at once, one node to a lane: the x, y and z of muscles, limits and signs as three
// vectors across the nodes, then the same steps as MuscleToRotation lane by lane. `axes` are of kinds
// other than 3.
void FourMusclesToRotations(const BoneAxes* const axes[4], const float4* const muscles[4],
                            float4* const out[4])
{
    using namespace lanes;
    auto columns = [](v4 a, v4 b, v4 c, v4 d, v4& x, v4& y, v4& z, v4& w)
    {
        _MM_TRANSPOSE4_PS(a, b, c, d);
        x = a, y = b, z = c, w = d;
    };
    v4 mx, my, mz, mw, lx, ly, lz, lw, hx, hy, hz, hw, sx, sy, sz, sw;
    columns(Load(*muscles[0]), Load(*muscles[1]), Load(*muscles[2]), Load(*muscles[3]), mx, my, mz, mw);
    columns(Load(axes[0]->m_MinLimit), Load(axes[1]->m_MinLimit), Load(axes[2]->m_MinLimit),
            Load(axes[3]->m_MinLimit), lx, ly, lz, lw);
    columns(Load(axes[0]->m_MaxLimit), Load(axes[1]->m_MaxLimit), Load(axes[2]->m_MaxLimit),
            Load(axes[3]->m_MaxLimit), hx, hy, hz, hw);
    columns(Load(axes[0]->m_Sign), Load(axes[1]->m_Sign), Load(axes[2]->m_Sign), Load(axes[3]->m_Sign), sx,
            sy, sz, sw);
    const v4 tx = HalfTangents(MuscleAngles(mx, lx, hx), sx);
    const v4 ty = HalfTangents(MuscleAngles(my, ly, hy), sy);
    const v4 tz = HalfTangents(MuscleAngles(mz, lz, hz), sz);

    // Kind 1: (tx, ty + tx tz, tz - tx ty); kind 2 the two signs swapped; other kinds (tx, ty, tz).
    const v4 kinds =
        _mm_castsi128_ps(_mm_set_epi32(axes[3]->m_Kind, axes[2]->m_Kind, axes[1]->m_Kind, axes[0]->m_Kind));
    const v4 kind1 = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_castps_si128(kinds), _mm_set1_epi32(1)));
    const v4 kind2 = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_castps_si128(kinds), _mm_set1_epi32(2)));
    const v4 sign = Signs(1, 1, 1, 1);
    const v4 qy = lanes::Select(_mm_or_ps(kind1, kind2),
                                _mm_add_ps(ty, _mm_xor_ps(_mm_mul_ps(tx, tz), _mm_and_ps(kind2, sign))), ty);
    const v4 qz = lanes::Select(_mm_or_ps(kind1, kind2),
                                _mm_add_ps(tz, _mm_xor_ps(_mm_mul_ps(tx, ty), _mm_and_ps(kind1, sign))), tz);
    const v4 one = _mm_set1_ps(1.0f);

    struct Quats
    {
        v4 x, y, z, w;
    };
    // Normalize lane by lane, a zero quaternion giving the identity.
    auto normalize = [&](const Quats& q)
    {
        const v4 d = _mm_add_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(q.x, q.x), _mm_mul_ps(q.y, q.y)), _mm_mul_ps(q.z, q.z)),
            _mm_mul_ps(q.w, q.w));
        v4 r = _mm_rsqrt_ps(d);
        const v4 half = _mm_set1_ps(0.5f), threeHalves = _mm_set1_ps(1.5f);
        r = _mm_mul_ps(r, _mm_sub_ps(threeHalves, _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(half, d), r), r)));
        r = _mm_mul_ps(r, _mm_sub_ps(threeHalves, _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(half, d), r), r)));
        const v4 zero = _mm_cmpeq_ps(d, _mm_setzero_ps());
        return Quats{_mm_andnot_ps(zero, _mm_mul_ps(q.x, r)), _mm_andnot_ps(zero, _mm_mul_ps(q.y, r)),
                     _mm_andnot_ps(zero, _mm_mul_ps(q.z, r)), lanes::Select(zero, one, _mm_mul_ps(q.w, r))};
    };
    // q r as QuatMul sums it.
    auto mul = [](const Quats& q, const Quats& r)
    {
        auto m = [](v4 a, v4 b) { return _mm_mul_ps(a, b); };
        return Quats{_mm_sub_ps(_mm_add_ps(_mm_add_ps(m(q.w, r.x), m(q.x, r.w)), m(q.y, r.z)), m(q.z, r.y)),
                     _mm_add_ps(_mm_add_ps(_mm_sub_ps(m(q.w, r.y), m(q.x, r.z)), m(q.y, r.w)), m(q.z, r.x)),
                     _mm_add_ps(_mm_sub_ps(_mm_add_ps(m(q.w, r.z), m(q.x, r.y)), m(q.y, r.x)), m(q.z, r.w)),
                     _mm_sub_ps(_mm_sub_ps(_mm_sub_ps(m(q.w, r.w), m(q.x, r.x)), m(q.y, r.y)), m(q.z, r.z))};
    };
    const Quats q0 = normalize({tx, qy, qz, one});
    Quats pre, post;
    columns(Load(axes[0]->m_PreRotation), Load(axes[1]->m_PreRotation), Load(axes[2]->m_PreRotation),
            Load(axes[3]->m_PreRotation), pre.x, pre.y, pre.z, pre.w);
    columns(Load(axes[0]->m_PostRotation), Load(axes[1]->m_PostRotation), Load(axes[2]->m_PostRotation),
            Load(axes[3]->m_PostRotation), post.x, post.y, post.z, post.w);
    post = {_mm_xor_ps(post.x, sign), _mm_xor_ps(post.y, sign), _mm_xor_ps(post.z, sign), post.w};
    Quats q = normalize(mul(mul(pre, q0), post));
    _MM_TRANSPOSE4_PS(q.x, q.y, q.z, q.w);
    Store(*out[0], q.x);
    Store(*out[1], q.y);
    Store(*out[2], q.z);
    Store(*out[3], q.w);
}
} // namespace

void MusclesToRotations(const Skeleton* skeleton, SkeletonPose* localPose, const float4* muscles,
                        const int32_t* nodes, uint32_t count)
{
    // Nodes of kinds other than 3 wait in groups of four; any other node first writes the waiting ones,
    // so every node is written in the order given (a node listed twice keeps its later rotation).
    const BoneAxes* axes[4];
    const float4* values[4];
    float4* out[4];
    float4 spare[3];
    uint32_t waiting = 0;
    auto flush = [&]()
    {
        if (waiting == 0)
            return;
        for (uint32_t k = waiting; k < 4; ++k)
        {
            axes[k] = axes[0];
            values[k] = values[0];
            out[k] = &spare[k - 1];
        }
        FourMusclesToRotations(axes, values, out);
        waiting = 0;
    };
    for (uint32_t i = 0; i < count; ++i)
    {
        const int32_t node = nodes[i];
        const int32_t a = skeleton->Node(node).m_AxesIndex;
        if (a == -1 || skeleton->Axes(a).m_Kind == 3)
        {
            flush();
            MuscleToRotation(skeleton, localPose, muscles[i], node);
            continue;
        }
        axes[waiting] = &skeleton->Axes(a);
        values[waiting] = &muscles[i];
        out[waiting] = &localPose->m_X[node].q;
        if (++waiting == 4)
            flush();
    }
    flush();
}

float4 RotationToMuscle(const Skeleton* skeleton, const SkeletonPose* localPose, int32_t node)
{
    const float4 q = localPose->m_X[node].q;
    const int32_t a = skeleton->Node(node).m_AxesIndex;
    if (a == -1)
    {
        const float w = SafeW(q.w);
        return {q.x / w, q.y / w, q.z / w, 0.0f};
    }
    const BoneAxes& axes = skeleton->Axes(a);
    const float4 q0 = math::Normalize(
        math::QuatMul(math::QuatMul(math::QuatConj(axes.m_PreRotation), q), axes.m_PostRotation));
    float4 angle;
    if (axes.m_Kind == 3)
        angle = QuaternionToEuler(q0);
    else
    {
        const float w = SafeW(q0.w);
        const float x = q0.x / w, y = q0.y / w, z = q0.z / w;
        const float d = 1.0f + x * x;
        float4 t = {x, y, z, 0.0f};
        if (axes.m_Kind == 1)
            t = {x, (y - x * z) / d, (z + x * y) / d, 0.0f};
        else if (axes.m_Kind == 2)
            t = {x, (y + x * z) / d, (z - x * y) / d, 0.0f};
        angle = {2.0f * std::atan(axes.m_Sign.x < 0.0f ? -t.x : t.x),
                 2.0f * std::atan(axes.m_Sign.y < 0.0f ? -t.y : t.y),
                 2.0f * std::atan(axes.m_Sign.z < 0.0f ? -t.z : t.z), 0.0f};
    }
    return {AngleMuscle(angle.x, axes.m_MinLimit.x, axes.m_MaxLimit.x),
            AngleMuscle(angle.y, axes.m_MinLimit.y, axes.m_MaxLimit.y),
            AngleMuscle(angle.z, axes.m_MinLimit.z, axes.m_MaxLimit.z), 0.0f};
}
} // namespace kinemor
