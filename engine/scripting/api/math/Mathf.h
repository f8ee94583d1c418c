// TorvoEngine.Mathf: the script library's float math. Trigonometry, powers and logarithms round-trip
// through double precision; clamps, interpolation, rounding and damping are float arithmetic with
// the comparison order fixed (NaN falls to the second operand of Min and Max). Powers of two and
// the 2D noise are internal calls.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/scripting/api/math/MathCommon.h"

namespace TorvoEngine
{
// The library's flush-to-zero record: the smallest normal and denormal floats and whether the
// platform flushes denormals (always in this build), from which Mathf.Epsilon is chosen.
struct MathfInternal
{
    static constexpr float FloatMinNormal = 1.17549435e-38f;
    static constexpr float FloatMinDenormal = 1.4e-45f;
    static constexpr bool IsFlushToZeroEnabled = true;
};

struct Mathf
{
    static constexpr float Epsilon =
        MathfInternal::IsFlushToZeroEnabled ? MathfInternal::FloatMinNormal : MathfInternal::FloatMinDenormal;
    static constexpr float PI = 3.14159274f;
    static constexpr float Infinity = std::numeric_limits<float>::infinity();
    static constexpr float NegativeInfinity = -std::numeric_limits<float>::infinity();
    static constexpr float Deg2Rad = kDeg2Rad;
    static constexpr float Rad2Deg = kRad2Deg;

    static float Sin(float f) { return static_cast<float>(std::sin(static_cast<double>(f))); }
    static float Cos(float f) { return static_cast<float>(std::cos(static_cast<double>(f))); }
    static float Tan(float f) { return static_cast<float>(std::tan(static_cast<double>(f))); }
    static float Acos(float f) { return static_cast<float>(std::acos(static_cast<double>(f))); }
    static float Atan2(float y, float x)
    {
        return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
    }
    static float Pow(float f, float p)
    {
        return static_cast<float>(std::pow(static_cast<double>(f), static_cast<double>(p)));
    }
    static float Exp(float power) { return static_cast<float>(std::exp(static_cast<double>(power))); }
    // ln(f) / ln(p) in double; a zero quotient is +0, never -0.
    static float Log(float f, float p)
    {
        const double r = std::log(static_cast<double>(f)) / std::log(static_cast<double>(p));
        return static_cast<float>(r == 0.0 ? 0.0 : r);
    }
    static float Sqrt(float f) { return std::sqrt(f); }
    static float Abs(float f) { return std::fabs(f); }
    // The int32 minimum stays the minimum (wrap-around negation).
    static int32_t Abs(int32_t v) { return v < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(v)) : v; }
    static float Min(float a, float b) { return a < b ? a : b; }
    static float Max(float a, float b) { return a > b ? a : b; }
    static int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }
    static int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }
    static float Ceil(float f) { return std::ceil(f); }
    static float Floor(float f) { return std::floor(f); }
    // Halves to even, in double, then rounded to float.
    static float Round(float f) { return static_cast<float>(RoundHalfEven(static_cast<double>(f))); }
    static int32_t CeilToInt(float f) { return SaturateToInt(std::ceil(static_cast<double>(f))); }
    static int32_t FloorToInt(float f) { return SaturateToInt(std::floor(static_cast<double>(f))); }
    static int32_t RoundToInt(float f) { return SaturateToInt(RoundHalfEven(static_cast<double>(f))); }
    static float Sign(float f) { return f < 0.0f ? -1.0f : 1.0f; }
    static float Clamp(float value, float min, float max)
    {
        if (value < min)
            return min;
        if (value > max)
            return max;
        return value;
    }
    static int32_t Clamp(int32_t value, int32_t min, int32_t max)
    {
        if (value < min)
            return min;
        if (value > max)
            return max;
        return value;
    }
    static float Clamp01(float value) { return detail::Clamp01(value); }
    static float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
    static float LerpAngle(float a, float b, float t)
    {
        float d = Repeat(b - a, 360.0f);
        if (d > 180.0f)
            d -= 360.0f;
        return a + d * Clamp01(t);
    }
    static float MoveTowards(float current, float target, float maxDelta)
    {
        if (std::fabs(target - current) <= maxDelta)
            return target;
        return current + Sign(target - current) * maxDelta;
    }
    static float SmoothStep(float from, float to, float t)
    {
        t = Clamp01(t);
        const float s = t * (t * 3.0f) + t * (t * (t * -2.0f));
        return to * s + (1.0f - s) * from;
    }
    static bool Approximately(float a, float b)
    {
        return std::fabs(b - a) < Max(0.000001f * Max(std::fabs(a), std::fabs(b)), Epsilon * 8.0f);
    }
    // Frame form: no speed limit, the frame's delta time.
    static float SmoothDamp(float current, float target, float* currentVelocity, float smoothTime);
    static float SmoothDamp(float current, float target, float* currentVelocity, float smoothTime,
                            float maxSpeed, float deltaTime);
    static float Repeat(float t, float length) { return t - std::floor(t / length) * length; }
    static float PingPong(float t, float length)
    {
        t = Repeat(t, length + length);
        return length - std::fabs(t - length);
    }
    static float InverseLerp(float a, float b, float value)
    {
        if (a != b)
            return Clamp01((value - a) / (b - a));
        return 0.0f;
    }

    // Internal calls.
    static int32_t ClosestPowerOfTwo(int32_t value);
    static int32_t NextPowerOfTwo(int32_t value);
    static float PerlinNoise(float x, float y);

    // The critically damped spring's decay 1 / (1 + x + 0.48x^2 + 0.235x^3), in the fixed order.
    static float DampingFactor(float x)
    {
        return 1.0f / (((1.0f + x) + x * (x * 0.48f)) + x * (x * (x * 0.235f)));
    }

private:
    static double RoundHalfEven(double f)
    {
        double whole = 0.0;
        const double r = std::modf(f, &whole);
        if (f >= 0.0)
        {
            if (r == 0.5)
                return std::fmod(whole, 2.0) == 0.0 ? whole : whole + 1.0;
            return std::floor(f + 0.5);
        }
        if (r == -0.5)
            return std::fmod(whole, 2.0) == 0.0 ? whole : whole - 1.0;
        return std::ceil(f - 0.5);
    }
    // Beyond the int32 range: the nearest limit; NaN: 0.
    static int32_t SaturateToInt(double d)
    {
        if (d != d)
            return 0;
        if (d >= 2147483647.0)
            return std::numeric_limits<int32_t>::max();
        if (d <= -2147483648.0)
            return std::numeric_limits<int32_t>::min();
        return static_cast<int32_t>(d);
    }
};
} // namespace TorvoEngine
