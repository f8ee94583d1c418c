/*
 * Defines a two-float value type with inline arithmetic, length, interpolation and comparison
 * helpers. The compound operators change their left operand, while the free functions return new
 * values and leave their inputs alone. Lengths are built on Dot through SqrMagnitude, so very
 * large components overflow there before the square root is taken.
 */
#pragma once
// Two-component single-precision vector.
#include <cmath>

struct Vector2f
{
    float x, y;

    // A plain declaration leaves x and y unset, so write them before reading.
    Vector2f() = default;
    constexpr Vector2f(float inX, float inY) : x(inX), y(inY) {}
    explicit Vector2f(const float* values) : x(values[0]), y(values[1]) {}

    void Set(float inX, float inY)
    {
        x = inX;
        y = inY;
    }

    // Reaching y through this pointer relies on y being declared directly after x.
    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }
    float& operator[](int i) { return i == 0 ? x : y; }
    float operator[](int i) const { return i == 0 ? x : y; }

    Vector2f& operator+=(const Vector2f& v)
    {
        x += v.x;
        y += v.y;
        return *this;
    }
    Vector2f& operator-=(const Vector2f& v)
    {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    Vector2f& operator*=(float s)
    {
        x *= s;
        y *= s;
        return *this;
    }
    Vector2f& operator/=(float s)
    {
        x /= s;
        y /= s;
        return *this;
    }
    Vector2f operator-() const { return Vector2f(-x, -y); }

    static const Vector2f zero;
    static const Vector2f one;
};

inline const Vector2f Vector2f::zero(0.0f, 0.0f);
inline const Vector2f Vector2f::one(1.0f, 1.0f);

inline Vector2f operator+(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(a.x + b.x, a.y + b.y);
}
inline Vector2f operator-(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(a.x - b.x, a.y - b.y);
}
inline Vector2f operator*(const Vector2f& v, float s)
{
    return Vector2f(v.x * s, v.y * s);
}
inline Vector2f operator*(float s, const Vector2f& v)
{
    return Vector2f(v.x * s, v.y * s);
}
inline Vector2f operator/(const Vector2f& v, float s)
{
    return Vector2f(v.x / s, v.y / s);
}
inline bool operator==(const Vector2f& a, const Vector2f& b)
{
    return a.x == b.x && a.y == b.y;
}
inline bool operator!=(const Vector2f& a, const Vector2f& b)
{
    return !(a == b);
}

inline Vector2f Scale(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(a.x * b.x, a.y * b.y);
}
inline float Dot(const Vector2f& a, const Vector2f& b)
{
    return a.x * b.x + a.y * b.y;
}
inline float SqrMagnitude(const Vector2f& v)
{
    return Dot(v, v);
}
inline float Magnitude(const Vector2f& v)
{
    return std::sqrt(SqrMagnitude(v));
}
inline Vector2f Normalize(const Vector2f& v)
{
    return v / Magnitude(v);
}
// A length of 1e-5 or less, or a NaN length, gives the fallback, which is returned as passed and
// not normalised.
inline Vector2f NormalizeSafe(const Vector2f& v, const Vector2f& fallback = Vector2f::zero)
{
    float length = Magnitude(v);
    return length > 1e-5f ? v / length : fallback;
}
// t is not clamped: t = 2 from (0, 0) to (1, 3) gives (2, 6).
inline Vector2f Lerp(const Vector2f& from, const Vector2f& to, float t)
{
    return from + (to - from) * t;
}
inline Vector2f Abs(const Vector2f& v)
{
    return Vector2f(std::fabs(v.x), std::fabs(v.y));
}
// If either component is NaN the comparison is false and b's component is taken.
inline Vector2f Min(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y);
}
inline Vector2f Max(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y);
}
inline bool CompareApproximately(const Vector2f& a, const Vector2f& b, float epsilon = 1e-5f)
{
    // Comparing squares avoids the square root; the limit applies to the length of the difference,
    // not to x and y separately.
    return SqrMagnitude(b - a) <= epsilon * epsilon;
}
