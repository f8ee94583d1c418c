#pragma once
// Scalar helpers shared by the math types. Angles are in radians unless a name says degrees.
#include <cmath>
#include <cstdint>

inline constexpr float kPI = 3.1415927f;
inline constexpr float kDeg2Rad = kPI / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPI;

inline float Deg2Rad(float degrees)
{
    return degrees * kDeg2Rad;
}
inline float Rad2Deg(float radians)
{
    return radians * kRad2Deg;
}

inline float Sqr(float f)
{
    return f * f;
}

inline float Clamp(float value, float lo, float hi)
{
    if (value < lo)
        return lo;
    if (value > hi)
        return hi;
    return value;
}

inline float Clamp01(float value)
{
    return Clamp(value, 0.0f, 1.0f);
}

inline float Lerp(float from, float to, float t)
{
    return from + (to - from) * t;
}

inline bool CompareApproximately(float a, float b, float epsilon = 1e-6f)
{
    return std::fabs(a - b) <= epsilon;
}

inline bool IsFinite(float f)
{
    return std::isfinite(f);
}

// The smallest power of two at or above value (1 for values up to 1), at most 2^30.
inline int32_t PowerOfTwoAtLeast(int64_t value)
{
    int64_t p = 1;
    while (p < value && p < (int64_t(1) << 30))
        p <<= 1;
    return static_cast<int32_t>(p);
}
