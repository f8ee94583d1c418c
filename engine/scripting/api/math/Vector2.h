// TorvoEngine.Vector2: two contiguous floats shared byte for byte with native code (texture
// coordinates, screen positions, touch records).
#pragma once

#include "engine/scripting/api/math/Vector3.h"

namespace TorvoEngine
{
// Equality comes in two strengths. The == and != operators accept a small distance between the
// vectors, while EqualsValue compares component by component, and GetHashCode works on the raw
// float bits. Two vectors that are == may therefore have different hash codes, so a hashed lookup
// must not rely on the operators.
struct Vector2
{
    float x;
    float y;

    static Vector2 Make(float px, float py) { return Vector2{px, py}; }

    float get_Item(int32_t index) const;
    void set_Item(int32_t index, float value);

    static Vector2 Scale(Vector2 a, Vector2 b) { return Vector2{a.x * b.x, a.y * b.y}; }
    void Scale(Vector2 scale)
    {
        x *= scale.x;
        y *= scale.y;
    }
    // In place: divided by the length when it is above 0.00001, otherwise (NaN included) zero.
    void Normalize()
    {
        // Taken once, before x is overwritten: a length computed after the first division would be
        // wrong for y. For (3, 4), m is 5 and the result is (0.6, 0.8).
        const float m = get_magnitude();
        if (m > kNormalizeEpsilon)
        {
            x /= m;
            y /= m;
        }
        else
        {
            x = 0.0f;
            y = 0.0f;
        }
    }
    Vector2 get_normalized() const
    {
        // Works on a copy, so the vector it is called on keeps its length.
        Vector2 copy = *this;
        copy.Normalize();
        return copy;
    }
    static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    float get_magnitude() const { return std::sqrt(x * x + y * y); }
    float get_sqrMagnitude() const { return x * x + y * y; }
    static float Distance(Vector2 a, Vector2 b) { return (a - b).get_magnitude(); }
    static float SqrMagnitude(Vector2 a) { return a.x * a.x + a.y * a.y; }

    static Vector2 get_zero() { return Vector2{0.0f, 0.0f}; }
    static Vector2 get_one() { return Vector2{1.0f, 1.0f}; }
    static Vector2 get_up() { return Vector2{0.0f, 1.0f}; }
    static Vector2 get_right() { return Vector2{1.0f, 0.0f}; }

    // The shift keeps equal components from cancelling: a plain XOR would give 0 for (1, 1), (2,
    // 2) and so on.
    int32_t GetHashCode() const { return detail::FloatBits(x) ^ detail::Shl(detail::FloatBits(y), 2); }
    bool Equals(rt::Object* other) const;
    bool EqualsValue(Vector2 o) const { return detail::FloatEquals(x, o.x) && detail::FloatEquals(y, o.y); }
    rt::String* ToString() const;

    static Vector2 op_Addition(Vector2 a, Vector2 b) { return Vector2{a.x + b.x, a.y + b.y}; }
    static Vector2 op_Subtraction(Vector2 a, Vector2 b) { return Vector2{a.x - b.x, a.y - b.y}; }
    static Vector2 op_Multiply(Vector2 a, float d) { return Vector2{a.x * d, a.y * d}; }
    static Vector2 op_Multiply(float d, Vector2 a) { return Vector2{a.x * d, a.y * d}; }
    static Vector2 op_Division(Vector2 a, float d) { return Vector2{a.x / d, a.y / d}; }
    // The limit applies to the squared length, so no root is needed; it amounts to a distance of
    // about 0.00001. (0, 0) and (0.000005, 0) differ by 2.5e-11 squared and count as equal. The
    // relation is not transitive: a chain of small steps can join two vectors that are not ==
    // themselves.
    static bool op_Equality(Vector2 a, Vector2 b) { return SqrMagnitude(a - b) < kVectorEqualityEpsilon; }
    static bool op_Inequality(Vector2 a, Vector2 b) { return SqrMagnitude(a - b) >= kVectorEqualityEpsilon; }
    static Vector2 FromVector3(Vector3 v) { return Vector2{v.x, v.y}; }
    // z becomes 0, so a trip through FromVector3 and back loses the original depth.
    static Vector3 ToVector3(Vector2 v) { return Vector3{v.x, v.y, 0.0f}; }

    friend Vector2 operator+(Vector2 a, Vector2 b) { return op_Addition(a, b); }
    friend Vector2 operator-(Vector2 a, Vector2 b) { return op_Subtraction(a, b); }
    friend Vector2 operator*(Vector2 a, float d) { return op_Multiply(a, d); }
    friend Vector2 operator*(float d, Vector2 a) { return op_Multiply(d, a); }
    friend Vector2 operator/(Vector2 a, float d) { return op_Division(a, d); }
    friend bool operator==(Vector2 a, Vector2 b) { return op_Equality(a, b); }
    friend bool operator!=(Vector2 a, Vector2 b) { return op_Inequality(a, b); }
};
static_assert(sizeof(Vector2) == 8);
} // namespace TorvoEngine
