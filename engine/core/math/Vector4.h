/*
 * Provides a four-float value type with inline arithmetic, dot product, length, interpolation and
 * comparison. It extends the pattern of Vector3f, from which it can be built and to which it can
 * be reduced. The operators and helpers treat w like the other components and do not divide by it,
 * so callers using homogeneous coordinates must do that step themselves.
 */
#pragma once
// Four-component single-precision vector.
#include "engine/core/math/Vector3.h"

struct Vector4f
{
    float x, y, z, w;

    // A plain declaration leaves the components unset, while Vector4f() as an expression gives
    // zeros.
    Vector4f() = default;
    constexpr Vector4f(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}
    constexpr Vector4f(const Vector3f& v, float inW) : x(v.x), y(v.y), z(v.z), w(inW) {}
    explicit Vector4f(const float* values) : x(values[0]), y(values[1]), z(values[2]), w(values[3]) {}

    void Set(float inX, float inY, float inZ, float inW)
    {
        x = inX;
        y = inY;
        z = inZ;
        w = inW;
    }

    // Indexing the pointer from 0 to 3 relies on the declaration order x, y, z, w.
    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    // Drops w without dividing by it: (2, 4, 6, 2) gives (2, 4, 6).
    Vector3f xyz() const { return Vector3f(x, y, z); }

    Vector4f& operator+=(const Vector4f& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        w += v.w;
        return *this;
    }
    Vector4f& operator-=(const Vector4f& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        w -= v.w;
        return *this;
    }
    Vector4f& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        w *= s;
        return *this;
    }
    Vector4f operator-() const { return Vector4f(-x, -y, -z, -w); }

    static const Vector4f zero;
};

inline const Vector4f Vector4f::zero(0.0f, 0.0f, 0.0f, 0.0f);

inline Vector4f operator+(const Vector4f& a, const Vector4f& b)
{
    return Vector4f(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}
inline Vector4f operator-(const Vector4f& a, const Vector4f& b)
{
    return Vector4f(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}
inline Vector4f operator*(const Vector4f& v, float s)
{
    return Vector4f(v.x * s, v.y * s, v.z * s, v.w * s);
}
inline Vector4f operator*(float s, const Vector4f& v)
{
    return Vector4f(v.x * s, v.y * s, v.z * s, v.w * s);
}
inline Vector4f operator/(const Vector4f& v, float s)
{
    return Vector4f(v.x / s, v.y / s, v.z / s, v.w / s);
}
inline bool operator==(const Vector4f& a, const Vector4f& b)
{
    // Exact comparison, so rounding differences count and a NaN component makes the result false.
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
inline bool operator!=(const Vector4f& a, const Vector4f& b)
{
    return !(a == b);
}

inline float Dot(const Vector4f& a, const Vector4f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
inline float SqrMagnitude(const Vector4f& v)
{
    return Dot(v, v);
}
inline float Magnitude(const Vector4f& v)
{
    return std::sqrt(SqrMagnitude(v));
}
// t is not clamped, so values outside 0 to 1 extrapolate.
inline Vector4f Lerp(const Vector4f& from, const Vector4f& to, float t)
{
    return from + (to - from) * t;
}
inline bool CompareApproximately(const Vector4f& a, const Vector4f& b, float epsilon = 1e-5f)
{
    // The length over all four components is tested: differences of 0.8e-5 in two of them give
    // about 1.13e-5 and fail the default limit.
    return SqrMagnitude(b - a) <= epsilon * epsilon;
}
