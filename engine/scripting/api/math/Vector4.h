// TorvoEngine.Vector4: four contiguous floats shared byte for byte with native code (tangents,
// matrix columns, shader vectors).
#pragma once

#include "engine/scripting/api/math/Vector3.h"

namespace TorvoEngine
{
// w is an ordinary fourth component here: it counts in Dot, in the squared length, in division and
// in equality, with no special treatment as a homogeneous coordinate.
struct Vector4
{
    float x;
    float y;
    float z;
    float w;

    static Vector4 Make(float px, float py, float pz, float pw) { return Vector4{px, py, pz, pw}; }

    float get_Item(int32_t index) const;
    void set_Item(int32_t index, float value);

    static Vector4 Scale(Vector4 a, Vector4 b) { return Vector4{a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w}; }
    static float Dot(Vector4 a, Vector4 b) { return ((a.x * b.x + a.y * b.y) + a.z * b.z) + a.w * b.w; }
    static float SqrMagnitude(Vector4 a) { return ((a.x * a.x + a.y * a.y) + a.z * a.z) + a.w * a.w; }
    float get_sqrMagnitude() const { return SqrMagnitude(*this); }
    static Vector4 get_zero() { return Vector4{0.0f, 0.0f, 0.0f, 0.0f}; }
    static Vector4 get_one() { return Vector4{1.0f, 1.0f, 1.0f, 1.0f}; }

    int32_t GetHashCode() const
    {
        // w gets a shift of its own, so it doesn't simply cancel against an equal x, y or z.
        return detail::FloatBits(x) ^ detail::Shl(detail::FloatBits(y), 2) ^
               detail::Shr(detail::FloatBits(z), 2) ^ detail::Shr(detail::FloatBits(w), 1);
    }
    bool Equals(rt::Object* other) const;
    bool EqualsValue(Vector4 o) const
    {
        return detail::FloatEquals(x, o.x) && detail::FloatEquals(y, o.y) && detail::FloatEquals(z, o.z) &&
               detail::FloatEquals(w, o.w);
    }
    rt::String* ToString() const;

    static Vector4 op_Subtraction(Vector4 a, Vector4 b)
    {
        return Vector4{a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
    }
    // w is divided along with the rest: (2, 4, 6, 2) / 2 is (1, 2, 3, 1).
    static Vector4 op_Division(Vector4 a, float d) { return Vector4{a.x / d, a.y / d, a.z / d, a.w / d}; }
    // Approximate; there is no inequality operator.
    static bool op_Equality(Vector4 a, Vector4 b)
    {
        // A difference in w alone is enough to make two vectors unequal, even when x, y and z
        // match.
        return SqrMagnitude(op_Subtraction(a, b)) < kVectorEqualityEpsilon;
    }
    // w becomes 0, so a caller that needs a point with w = 1 for a matrix product must set it
    // afterwards.
    static Vector4 FromVector3(Vector3 v) { return Vector4{v.x, v.y, v.z, 0.0f}; }
    // Drops w without dividing by it: (2, 4, 6, 2) becomes (2, 4, 6).
    static Vector3 ToVector3(Vector4 v) { return Vector3{v.x, v.y, v.z}; }

    friend Vector4 operator-(Vector4 a, Vector4 b) { return op_Subtraction(a, b); }
    friend Vector4 operator/(Vector4 a, float d) { return op_Division(a, d); }
    friend bool operator==(Vector4 a, Vector4 b) { return op_Equality(a, b); }
};
// Holds the layout at four packed floats, which native code relies on.
static_assert(sizeof(Vector4) == 16);
} // namespace TorvoEngine
