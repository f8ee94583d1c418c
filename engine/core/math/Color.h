#pragma once
// Colour values: ColorRGBAf (four floats, usually 0..1) and ColorRGBA32 (bytes r, g, b, a).
#include "engine/core/math/FloatConversion.h"

#include <cmath>
#include <cstdint>

struct ColorRGBAf
{
    float r, g, b, a;

    ColorRGBAf() = default;
    constexpr ColorRGBAf(float inR, float inG, float inB, float inA = 1.0f) : r(inR), g(inG), b(inB), a(inA)
    {
    }

    float* GetPtr() { return &r; }
    const float* GetPtr() const { return &r; }

    ColorRGBAf& operator+=(const ColorRGBAf& c)
    {
        r += c.r;
        g += c.g;
        b += c.b;
        a += c.a;
        return *this;
    }
    ColorRGBAf& operator*=(float s)
    {
        r *= s;
        g *= s;
        b *= s;
        a *= s;
        return *this;
    }
};

inline ColorRGBAf operator+(const ColorRGBAf& x, const ColorRGBAf& y)
{
    return ColorRGBAf(x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a);
}
inline ColorRGBAf operator-(const ColorRGBAf& x, const ColorRGBAf& y)
{
    return ColorRGBAf(x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a);
}
inline ColorRGBAf operator*(const ColorRGBAf& c, float s)
{
    return ColorRGBAf(c.r * s, c.g * s, c.b * s, c.a * s);
}
inline ColorRGBAf operator*(float s, const ColorRGBAf& c)
{
    return ColorRGBAf(c.r * s, c.g * s, c.b * s, c.a * s);
}
// Channel-wise product (tinting).
inline ColorRGBAf operator*(const ColorRGBAf& x, const ColorRGBAf& y)
{
    return ColorRGBAf(x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a);
}
inline bool operator==(const ColorRGBAf& x, const ColorRGBAf& y)
{
    return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
}
inline bool operator!=(const ColorRGBAf& x, const ColorRGBAf& y)
{
    return !(x == y);
}
inline ColorRGBAf Lerp(const ColorRGBAf& from, const ColorRGBAf& to, float t)
{
    return from + (to - from) * t;
}

struct ColorRGBA32
{
    uint8_t r, g, b, a;

    ColorRGBA32() = default;
    constexpr ColorRGBA32(uint8_t inR, uint8_t inG, uint8_t inB, uint8_t inA) : r(inR), g(inG), b(inB), a(inA)
    {
    }
    // From the packed form r | g << 8 | b << 16 | a << 24.
    explicit constexpr ColorRGBA32(uint32_t packed)
        : r((uint8_t)packed), g((uint8_t)(packed >> 8)), b((uint8_t)(packed >> 16)),
          a((uint8_t)(packed >> 24))
    {
    }

    // The packed form r | g << 8 | b << 16 | a << 24 (the serialized "rgba" value).
    constexpr uint32_t AsUInt32() const
    {
        return (uint32_t)r | ((uint32_t)g << 8) | ((uint32_t)b << 16) | ((uint32_t)a << 24);
    }

    // Each channel clamped to 0..1, times 255, plus 0.5, truncated.
    static ColorRGBA32 FromColorRGBA(const ColorRGBAf& c)
    {
        return ColorRGBA32(NormalizedFloatToByte(c.r), NormalizedFloatToByte(c.g), NormalizedFloatToByte(c.b),
                           NormalizedFloatToByte(c.a));
    }
    // Each channel divided by 255.
    ColorRGBAf ToColorRGBAf() const
    {
        return ColorRGBAf(ByteToNormalizedFloat(r), ByteToNormalizedFloat(g), ByteToNormalizedFloat(b),
                          ByteToNormalizedFloat(a));
    }
};

inline bool operator==(const ColorRGBA32& x, const ColorRGBA32& y)
{
    return x.AsUInt32() == y.AsUInt32();
}
inline bool operator!=(const ColorRGBA32& x, const ColorRGBA32& y)
{
    return !(x == y);
}

// Colour-space conversion of one channel: the sRGB curve up to 1, a plain power above (values past 1 are
// brighter than white and keep growing).
inline float GammaToLinearSpace(float value)
{
    if (value <= 0.04045f)
        return value / 12.92f;
    if (value < 1.0f)
        return std::pow((value + 0.055f) / 1.055f, 2.4f);
    return std::pow(value, 2.2f);
}

inline float LinearToGammaSpace(float value)
{
    if (value <= 0.0f)
        return 0.0f;
    if (value <= 0.0031308f)
        return value * 12.92f;
    if (value < 1.0f)
        return 1.055f * std::pow(value, 0.41666669f) - 0.055f;
    return std::pow(value, 0.45454547f);
}
