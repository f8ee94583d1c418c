// TorvoEngine.Quaternion: x, y, z, w (w the scalar part), shared byte for byte with native code.
// Products and vector rotation are script arithmetic; the constructions that need trigonometry go
// to the native math library through internal calls.
#pragma once

#include "engine/scripting/api/math/Vector3.h"

namespace TorvoEngine
{
struct Quaternion
{
    float x;
    float y;
    float z;
    float w;

    static Quaternion Make(float px, float py, float pz, float pw) { return Quaternion{px, py, pz, pw}; }
    static Quaternion get_identity() { return Quaternion{0.0f, 0.0f, 0.0f, 1.0f}; }
    static float Dot(Quaternion a, Quaternion b) { return ((a.x * b.x + a.y * b.y) + a.z * b.z) + a.w * b.w; }

    // Internal calls (value types by address).
    static Quaternion AngleAxis(float angle, Vector3 axis);
    static Quaternion Inverse(Quaternion rotation);
    static Quaternion FromToRotation(Vector3 fromDirection, Vector3 toDirection);
    static Quaternion LookRotation(Vector3 forward, Vector3 upwards);
    static Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t);
    // SlerpUnclamped by at most maxDegreesDelta (not bounded below: negative turns away).
    static Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta)
    {
        const float angle = Angle(from, to);
        if (angle == 0.0f)
            return to;
        return SlerpUnclamped(from, to, Mathf::Min(1.0f, maxDegreesDelta / angle));
    }
    static Vector3 Internal_ToEulerRad(Quaternion rotation);
    static Quaternion Internal_FromEulerRad(Vector3 euler);

    static Vector3 Internal_MakePositive(Vector3 euler)
    {
        return Vector3{MakePositive(euler.x), MakePositive(euler.y), MakePositive(euler.z)};
    }
    Vector3 get_eulerAngles() const { return Internal_MakePositive(Internal_ToEulerRad(*this) * kRad2Deg); }
    static Quaternion Euler(Vector3 euler) { return Internal_FromEulerRad(euler * kDeg2Rad); }
    static Quaternion Euler(float ex, float ey, float ez) { return Euler(Vector3{ex, ey, ez}); }
    // Degrees; the sign of the dot product is ignored, NaN gives 0.
    static float Angle(Quaternion a, Quaternion b);

    int32_t GetHashCode() const
    {
        return detail::FloatBits(x) ^ detail::Shl(detail::FloatBits(y), 2) ^
               detail::Shr(detail::FloatBits(z), 2) ^ detail::Shr(detail::FloatBits(w), 1);
    }
    bool Equals(rt::Object* other) const;
    bool EqualsValue(Quaternion o) const
    {
        return detail::FloatEquals(x, o.x) && detail::FloatEquals(y, o.y) && detail::FloatEquals(z, o.z) &&
               detail::FloatEquals(w, o.w);
    }
    rt::String* ToString() const;

    // The rotation product: rhs first, then lhs.
    static Quaternion Multiply(Quaternion lhs, Quaternion rhs)
    {
        return Quaternion{lhs.w * rhs.x + lhs.x * rhs.w + lhs.y * rhs.z - lhs.z * rhs.y,
                          lhs.w * rhs.y + lhs.y * rhs.w + lhs.z * rhs.x - lhs.x * rhs.z,
                          lhs.w * rhs.z + lhs.z * rhs.w + lhs.x * rhs.y - lhs.y * rhs.x,
                          lhs.w * rhs.w - lhs.x * rhs.x - lhs.y * rhs.y - lhs.z * rhs.z};
    }
    // The point rotated (not normalised first: a non-unit quaternion scales and skews).
    static Vector3 Multiply(Quaternion rotation, Vector3 point)
    {
        const float x2 = rotation.x * 2.0f;
        const float y2 = rotation.y * 2.0f;
        const float z2 = rotation.z * 2.0f;
        const float xx = rotation.x * x2;
        const float yy = rotation.y * y2;
        const float zz = rotation.z * z2;
        const float xy = rotation.x * y2;
        const float xz = rotation.x * z2;
        const float yz = rotation.y * z2;
        const float wx = rotation.w * x2;
        const float wy = rotation.w * y2;
        const float wz = rotation.w * z2;
        Vector3 r;
        r.x = (1.0f - (yy + zz)) * point.x + (xy - wz) * point.y + (xz + wy) * point.z;
        r.y = (xy + wz) * point.x + (1.0f - (xx + zz)) * point.y + (yz - wx) * point.z;
        r.z = (xz - wy) * point.x + (yz + wx) * point.y + (1.0f - (xx + yy)) * point.z;
        return r;
    }
    // True when the dot product is at most 0.999999; NaN gives false.
    static bool op_Inequality(Quaternion lhs, Quaternion rhs) { return Dot(lhs, rhs) <= 0.999999f; }

    friend Quaternion operator*(Quaternion a, Quaternion b) { return Multiply(a, b); }
    friend Vector3 operator*(Quaternion q, Vector3 v) { return Multiply(q, v); }
    friend bool operator!=(Quaternion a, Quaternion b) { return op_Inequality(a, b); }

private:
    static float MakePositive(float v)
    {
        if (v < -0.005729578f)
            return v + 360.0f;
        if (v > 359.99426f)
            return v - 360.0f;
        return v;
    }
};
static_assert(sizeof(Quaternion) == 16);
} // namespace TorvoEngine
