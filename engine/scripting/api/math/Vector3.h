// TorvoEngine.Vector3: three contiguous floats shared byte for byte with native code. The formulas
// and their order of evaluation are fixed; only Slerp reaches the native engine.
#pragma once

#include "engine/scripting/api/math/Mathf.h"

namespace rt
{
struct Object;
struct String;
} // namespace rt

namespace TorvoEngine
{
// Most operations are pure functions on copies; NormalizeInPlace and set_Item work on the vector
// itself, and SmoothDamp also writes through its velocity pointer. Lengths go through SqrMagnitude
// or repeat its grouping, so a change to that sum must be carried over to Distance as well.
struct Vector3
{
    float x;
    float y;
    float z;

    static Vector3 Make(float x, float y, float z) { return Vector3{x, y, z}; }
    static Vector3 Make(float x, float y) { return Vector3{x, y, 0.0f}; }

    float get_Item(int32_t index) const;
    void set_Item(int32_t index, float value);

    // The grouping matters because float addition is not associative: (1e8 + -1e8) + 1 is 1, but
    // 1e8 + (-1e8 + 1) is 0. Regrouping the sum can change the last bits of the result.
    static float Dot(Vector3 a, Vector3 b) { return (a.x * b.x + a.y * b.y) + a.z * b.z; }
    // The order of the arguments sets the sign: right (1, 0, 0) with up (0, 1, 0) gives forward
    // (0, 0, 1), and swapping them gives back. Parallel vectors give zero.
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
        // Written as "greater than" so that a NaN length also fails the test and ends in the zero
        // vector. A very short vector such as (0.000005, 0, 0) becomes zero too, so callers can't
        // count on a unit length.
        if (m > kNormalizeEpsilon)
            return Vector3{v.x / m, v.y / m, v.z / m};
        return Vector3{0.0f, 0.0f, 0.0f};
    }
    void NormalizeInPlace() { *this = Normalize(*this); }
    Vector3 get_normalized() const { return Normalize(*this); }
    static Vector3 Lerp(Vector3 a, Vector3 b, float t)
    {
        // Without the clamp, t outside 0 to 1 would run past the ends. From 2 to 10, t = 0.25
        // gives 4, and t = 3 stops at 10.
        t = detail::Clamp01(t);
        return Vector3{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    }
    // Internal call: direction and length interpolated, t clamped by the native side.
    static Vector3 Slerp(Vector3 a, Vector3 b, float t);
    static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta)
    {
        const Vector3 d = target - current;
        const float m = Magnitude(d);
        // Returning target itself makes the last step land exactly, with no rounding left over.
        // From 0 towards 10 with a step of 3, the result is 3; from 9 it is 10. The zero test
        // matters for a negative step, which the first test lets through: it prevents a division
        // by zero when current is already at target. Away from the target, a negative step moves
        // current further off.
        if (m <= maxDistanceDelta || m == 0.0f)
            return target;
        return Vector3{current.x + (d.x / m) * maxDistanceDelta, current.y + (d.y / m) * maxDistanceDelta,
                       current.z + (d.z / m) * maxDistanceDelta};
    }
    // Frame form: no speed limit, the frame's delta time.
    static Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3* currentVelocity, float smoothTime);
    // Always inlined: called per value in loops, and too long for the compiler's own choice.
    [[gnu::always_inline]] static Vector3 SmoothDamp(Vector3 current, Vector3 target,
                                                     Vector3* currentVelocity, float smoothTime,
                                                     float maxSpeed, float deltaTime)
    {
        // Keeps omega finite when smoothTime is zero or negative.
        smoothTime = Mathf::Max(0.0001f, smoothTime);
        const float omega = 2.0f / smoothTime;
        const float x = omega * deltaTime;
        const float e = Mathf::DampingFactor(x);
        // target is rebased below, so the real destination is kept here for the overshoot test.
        const Vector3 goal = target;
        Vector3 change = current - target;
        // The speed limit works by shortening the offset rather than by cutting the velocity. With
        // current 100, target 0, maxSpeed 10 and smoothTime 0.5, change shrinks from 100 to 5, and
        // this step then aims at 95.
        change = ClampMagnitude(change, maxSpeed * smoothTime);
        target = current - change;
        // The velocity belongs to the caller and carries over from one call to the next, so each
        // smoothed value needs storage of its own. temp must be computed before v is overwritten,
        // because it is built from the old velocity and output uses it as well.
        Vector3& v = *currentVelocity;
        const Vector3 temp{(v.x + omega * change.x) * deltaTime, (v.y + omega * change.y) * deltaTime,
                           (v.z + omega * change.z) * deltaTime};
        v = Vector3{(v.x - omega * temp.x) * e, (v.y - omega * temp.y) * e, (v.z - omega * temp.z) * e};
        Vector3 output{target.x + (change.x + temp.x) * e, target.y + (change.y + temp.y) * e,
                       target.z + (change.z + temp.z) * e};
        // A positive dot product means output lies beyond goal as seen from current. With current
        // 0, goal 10 and output 11, the product is 10 * 1, so the result snaps to 10.
        if (Dot(goal - current, output - goal) > 0.0f)
        {
            output = goal;
            // output already equals goal here, so for a non-zero deltaTime the stored velocity
            // drops to zero and the next call starts from rest.
            v = (output - goal) / deltaTime;
        }
        return output;
    }
    static Vector3 Project(Vector3 vector, Vector3 onNormal)
    {
        const float s = SqrMagnitude(onNormal);
        // Guards the division by s below. onNormal need not have unit length, since s is its
        // squared length: (3, 4, 0) on (2, 0, 0) has s = 4 and d = 6, which gives x = 2 * 6 / 4 =
        // 3.
        if (s < Mathf::Epsilon)
            return Vector3{0.0f, 0.0f, 0.0f};
        const float d = Dot(vector, onNormal);
        return Vector3{onNormal.x * d / s, onNormal.y * d / s, onNormal.z * d / s};
    }
    // Degrees in [0, 180]; a zero vector gives 90.
    static float Angle(Vector3 from, Vector3 to)
    {
        // Rounding can push the dot product of two unit vectors slightly past 1, where acos
        // returns NaN; the clamp prevents that for nearly parallel vectors.
        return std::acos(Mathf::Clamp(Dot(Normalize(from), Normalize(to)), -1.0f, 1.0f)) * kRad2Deg;
    }
    static Vector3 ClampMagnitude(Vector3 vector, float maxLength)
    {
        // Comparing squares spares the root for vectors already within the limit, which come back
        // unchanged. (3, 4, 0) with a limit of 2 has 25 > 4 and becomes (1.2, 1.6, 0).
        if (SqrMagnitude(vector) > maxLength * maxLength)
            return Normalize(vector) * maxLength;
        return vector;
    }
    static Vector3 Min(Vector3 a, Vector3 b)
    {
        // Works per component, so the result may be neither input: (1, 5, 0) and (2, 3, 4) give
        // (1, 3, 0).
        return Vector3{Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z)};
    }
    static Vector3 Max(Vector3 a, Vector3 b)
    {
        return Vector3{Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z)};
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
        // Each component is shifted differently, so swapping two of them usually changes the hash.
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

    static Vector3 op_Addition(Vector3 a, Vector3 b) { return Vector3{a.x + b.x, a.y + b.y, a.z + b.z}; }
    static Vector3 op_Subtraction(Vector3 a, Vector3 b) { return Vector3{a.x - b.x, a.y - b.y, a.z - b.z}; }
    static Vector3 op_UnaryNegation(Vector3 a) { return Vector3{-a.x, -a.y, -a.z}; }
    static Vector3 op_Multiply(Vector3 a, float d) { return Vector3{a.x * d, a.y * d, a.z * d}; }
    static Vector3 op_Multiply(float d, Vector3 a) { return Vector3{a.x * d, a.y * d, a.z * d}; }
    static Vector3 op_Division(Vector3 a, float d) { return Vector3{a.x / d, a.y / d, a.z / d}; }

    // The arithmetic operators repeat the formulas of the op_ functions instead of calling them,
    // so a change to one has to be made in the other too. Only == and != forward.
    friend Vector3 operator+(Vector3 a, Vector3 b) { return Vector3{a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend Vector3 operator-(Vector3 a, Vector3 b) { return Vector3{a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend Vector3 operator-(Vector3 a) { return Vector3{-a.x, -a.y, -a.z}; }
    friend Vector3 operator*(Vector3 a, float d) { return Vector3{a.x * d, a.y * d, a.z * d}; }
    friend Vector3 operator*(float d, Vector3 a) { return Vector3{a.x * d, a.y * d, a.z * d}; }
    friend Vector3 operator/(Vector3 a, float d) { return Vector3{a.x / d, a.y / d, a.z / d}; }
    friend bool operator==(Vector3 a, Vector3 b) { return op_Equality(a, b); }
    friend bool operator!=(Vector3 a, Vector3 b) { return op_Inequality(a, b); }
};
// Native code reads these bytes directly, so an added field or virtual function would break the
// shared layout.
static_assert(sizeof(Vector3) == 12);
} // namespace TorvoEngine
