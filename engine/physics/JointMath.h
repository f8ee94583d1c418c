#pragma once
// The small conversions and clamps the joint components share.
#include <algorithm>
#include <cmath>

#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector3.h"
#include "platform/physics3d/PxPhysicsAPI.h"

namespace joint_math
{
// One step below the largest float: the usual bound of stored joint values.
constexpr float kM = 3.4028233e38f;
constexpr float kLargest = 3.4028235e38f;
constexpr float kPi = 3.1415927f;

inline physx::PxVec3 ToKit(const Vector3f& v)
{
    return physx::PxVec3(v.x, v.y, v.z);
}
inline Vector3f FromKit(const physx::PxVec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}
inline physx::PxQuat ToKit(const Quaternionf& q)
{
    return physx::PxQuat(q.x, q.y, q.z, q.w);
}
inline Quaternionf FromKit(const physx::PxQuat& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}
// An unbreakable (+infinity) limit reaches the kit as the largest float.
inline float KitLimit(float v)
{
    return v == __builtin_huge_valf() ? kLargest : v;
}
// Clamp to [low, M]; NaN becomes low.
inline float ClampM(float v, float low)
{
    return v >= low ? std::min(v, kM) : low;
}
inline float Clamp(float v, float low, float high)
{
    return v >= low ? std::min(v, high) : low;
}
inline float Rad(float degrees)
{
    return degrees / 360.0f * 2.0f * kPi;
}

// The axis normalised ((1, 0, 0) when too short), the normal made perpendicular to it and
// normalised, or replaced by a perpendicular unit vector when too short.
inline void OrthoNormalizeFrame(Vector3f& axis, Vector3f& normal)
{
    float len = Magnitude(axis);
    axis = len > 1e-5f ? axis / len : Vector3f(1, 0, 0);
    normal = normal - axis * Dot(axis, normal);
    len = Magnitude(normal);
    if (len >= 1e-5f)
        normal = normal / len;
    else if (std::fabs(axis.z) > 0.70710677f)
    {
        const float k = 1.0f / std::sqrt(axis.y * axis.y + axis.z * axis.z);
        normal = Vector3f(0, -axis.z * k, axis.y * k);
    }
    else
    {
        const float k = 1.0f / std::sqrt(axis.x * axis.x + axis.y * axis.y);
        normal = Vector3f(-axis.y * k, axis.x * k, 0);
    }
}

// The rotation whose matrix has the columns x, y, z (trace method), normalised.
inline Quaternionf QuaternionFromColumns(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    const float m[3][3] = {{x.x, y.x, z.x}, {x.y, y.y, z.y}, {x.z, y.z, z.z}};
    const float trace = m[0][0] + m[1][1] + m[2][2];
    Quaternionf q;
    if (trace >= 0)
    {
        const float s = std::sqrt(trace + 1.0f);
        q.w = 0.5f * s;
        const float r = 0.5f / s;
        q.x = (m[2][1] - m[1][2]) * r;
        q.y = (m[0][2] - m[2][0]) * r;
        q.z = (m[1][0] - m[0][1]) * r;
    }
    else
    {
        int i = 0;
        if (m[1][1] > m[0][0])
            i = 1;
        if (m[2][2] > m[i][i])
            i = 2;
        const int j = (i + 1) % 3, k = (i + 2) % 3;
        const float s = std::sqrt(m[i][i] - m[j][j] - m[k][k] + 1.0f);
        float v[3];
        v[i] = 0.5f * s;
        const float r = 0.5f / s;
        q.w = (m[k][j] - m[j][k]) * r;
        v[j] = (m[j][i] + m[i][j]) * r;
        v[k] = (m[k][i] + m[i][k]) * r;
        q.x = v[0];
        q.y = v[1];
        q.z = v[2];
    }
    const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return Quaternionf(q.x / n, q.y / n, q.z / n, q.w / n);
}
} // namespace joint_math
