// TorvoEngine.Vector3: three contiguous floats shared byte for byte with native code. The members
// here are the subset the core classes use; the formulas and their order of evaluation are fixed.
#pragma once

#include "engine/scripting/api/math/MathCommon.h"

namespace rt
{
struct Object;
struct String;
} // namespace rt

namespace TorvoEngine
{
struct Vector3
{
    float x;
    float y;
    float z;

    static Vector3 Make(float x, float y, float z) { return Vector3{x, y, z}; }

    float get_Item(int32_t index) const;
    void set_Item(int32_t index, float value);

    static float Dot(Vector3 a, Vector3 b) { return (a.x * b.x + a.y * b.y) + a.z * b.z; }
    static Vector3 Cross(Vector3 a, Vector3 b)
    {
        return Vector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float SqrMagnitude(Vector3 v) { return (v.x * v.x + v.y * v.y) + v.z * v.z; }
    static float Magnitude(Vector3 v) { return std::sqrt(SqrMagnitude(v)); }
    float get_magnitude() const { return Magnitude(*this); }
    float get_sqrMagnitude() const { return SqrMagnitude(*this); }
    static Vector3 Normalize(Vector3 v)
    {
        const float m = Magnitude(v);
        if (m > kNormalizeEpsilon)
            return Vector3{v.x / m, v.y / m, v.z / m};
        return Vector3{0.0f, 0.0f, 0.0f};
    }
    void NormalizeInPlace() { *this = Normalize(*this); }
    Vector3 get_normalized() const { return Normalize(*this); }
    static Vector3 Lerp(Vector3 a, Vector3 b, float t)
    {
        t = detail::Clamp01(t);
        return Vector3{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    }
    static float Distance(Vector3 a, Vector3 b)
    {
        const float dx = a.x - b.x;
        const float dy = a.y - b.y;
        const float dz = a.z - b.z;
        return std::sqrt((dx * dx + dy * dy) + dz * dz);
    }

    static Vector3 get_zero() { return Vector3{0.0f, 0.0f, 0.0f}; }
    static Vector3 get_one() { return Vector3{1.0f, 1.0f, 1.0f}; }
    static Vector3 get_forward() { return Vector3{0.0f, 0.0f, 1.0f}; }
    static Vector3 get_back() { return Vector3{0.0f, 0.0f, -1.0f}; }
    static Vector3 get_up() { return Vector3{0.0f, 1.0f, 0.0f}; }
    static Vector3 get_down() { return Vector3{0.0f, -1.0f, 0.0f}; }
    static Vector3 get_left() { return Vector3{-1.0f, 0.0f, 0.0f}; }
    static Vector3 get_right() { return Vector3{1.0f, 0.0f, 0.0f}; }

    int32_t GetHashCode() const
    {
        return detail::FloatBits(x) ^ detail::Shl(detail::FloatBits(y), 2) ^
               detail::Shr(detail::FloatBits(z), 2);
    }
    // Exact per component (NaN equal to NaN); only a boxed Vector3 can be equal.
    bool Equals(rt::Object* other) const;
    bool EqualsValue(Vector3 o) const
    {
        return detail::FloatEquals(x, o.x) && detail::FloatEquals(y, o.y) && detail::FloatEquals(z, o.z);
    }
    rt::String* ToString() const;

    // Approximate: the squared length of the difference below 9.9999994e-11.
    static bool op_Equality(Vector3 a, Vector3 b) { return SqrMagnitude(a - b) < kVectorEqualityEpsilon; }
    // Not the negation of op_Equality: NaN differences make both false.
    static bool op_Inequality(Vector3 a, Vector3 b) { return SqrMagnitude(a - b) >= kVectorEqualityEpsilon; }

    friend Vector3 operator+(Vector3 a, Vector3 b) { return Vector3{a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend Vector3 operator-(Vector3 a, Vector3 b) { return Vector3{a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend Vector3 operator-(Vector3 a) { return Vector3{-a.x, -a.y, -a.z}; }
    friend Vector3 operator*(Vector3 a, float d) { return Vector3{a.x * d, a.y * d, a.z * d}; }
    friend Vector3 operator*(float d, Vector3 a) { return Vector3{a.x * d, a.y * d, a.z * d}; }
    friend Vector3 operator/(Vector3 a, float d) { return Vector3{a.x / d, a.y / d, a.z / d}; }
    friend bool operator==(Vector3 a, Vector3 b) { return op_Equality(a, b); }
    friend bool operator!=(Vector3 a, Vector3 b) { return op_Inequality(a, b); }
};
static_assert(sizeof(Vector3) == 12);
} // namespace TorvoEngine
