#include "engine/animation/kinemor/MuscleSpace.h"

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

// The angle of one axis from its muscle value and limits.
float MuscleAngle(float m, float lo, float hi)
{
    if (m < 0.0f)
        return lo < 0.0f ? -m * lo : lo > 0.0f ? m : 0.0f;
    return hi > 0.0f ? m * hi : hi < 0.0f ? m : 0.0f;
}

// The muscle value of one axis from its angle and limits.
float AngleMuscle(float angle, float lo, float hi)
{
    if (angle < 0.0f)
        return lo < 0.0f ? -angle / lo : lo > 0.0f ? angle : 0.0f;
    return hi > 0.0f ? angle / hi : hi < 0.0f ? angle : 0.0f;
}

// The signed tangent of the half of an angle wrapped into [-pi, pi).
float HalfTangent(float angle, float sign)
{
    float v = std::fabs(angle) + kPi;
    v = v - std::trunc(v / kTwoPi) * kTwoPi - kPi;
    v = std::copysign(v, angle);
    const float half = std::clamp(v * 0.5f, -kHalfAngleLimit, kHalfAngleLimit);
    return sign * math::Sin(half) / math::Cos(half);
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
    float4 q0;
    if (axes.m_Kind == 3)
        q0 = EulerToQuaternion(m);
    else
    {
        const float tx = HalfTangent(MuscleAngle(m.x, axes.m_MinLimit.x, axes.m_MaxLimit.x), axes.m_Sign.x);
        const float ty = HalfTangent(MuscleAngle(m.y, axes.m_MinLimit.y, axes.m_MaxLimit.y), axes.m_Sign.y);
        const float tz = HalfTangent(MuscleAngle(m.z, axes.m_MinLimit.z, axes.m_MaxLimit.z), axes.m_Sign.z);
        if (axes.m_Kind == 1)
            q0 = math::Normalize({tx, ty + tx * tz, tz - tx * ty, 1.0f});
        else if (axes.m_Kind == 2)
            q0 = math::Normalize({tx, ty - tx * tz, tz + tx * ty, 1.0f});
        else
            q0 = math::Normalize({tx, ty, tz, 1.0f});
    }
    localPose->m_X[node].q = math::Normalize(
        math::QuatMul(math::QuatMul(axes.m_PreRotation, q0), math::QuatConj(axes.m_PostRotation)));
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
