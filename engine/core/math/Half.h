#pragma once
// 16-bit half floats: conversion from float through two exponent-indexed tables (the mantissa is
// truncated, not rounded), and the exact conversion back.
#include <bit>
#include <cstdint>

struct FloatToHalfConverter
{
    uint16_t m_Base[256];
    uint8_t m_Shift[256];
    uint8_t m_Initialised;

    void InitTables();

    void Convert(float value, uint16_t& out)
    {
        if (m_Initialised == 0)
            InitTables();
        const uint32_t bits = std::bit_cast<uint32_t>(value);
        const uint32_t exponent = (bits >> 23) & 0xFF;
        uint16_t half = (uint16_t)(m_Base[exponent] | ((bits >> 16) & 0x8000) |
                                   ((bits & 0x7FFFFF) >> (m_Shift[exponent] & 31)));
        // A NaN whose set mantissa bits are all below the half's precision keeps a mantissa bit,
        // so it stays a NaN instead of turning into infinity.
        if (exponent == 0xFF && (bits & 0x7FFFFF) != 0 && (half & 0x3FF) == 0)
            half |= 0x200;
        out = half;
    }
};

// The engine's one converter; its tables are built at compile time, so concurrent first uses
// never race.
extern FloatToHalfConverter g_FloatToHalfConverter;

inline FloatToHalfConverter& GetFloatToHalfConverter()
{
    return g_FloatToHalfConverter;
}

inline uint16_t FloatToHalf(float value)
{
    uint16_t half;
    g_FloatToHalfConverter.Convert(value, half);
    return half;
}

// Exact: every half value, denormals, infinities and NaNs included, is a float value.
inline float HalfToFloat(uint16_t half)
{
    const uint32_t sign = (uint32_t)(half & 0x8000) << 16;
    const uint32_t exponent = (half >> 10) & 0x1F;
    uint32_t mantissa = half & 0x3FF;
    uint32_t bits;
    if (exponent == 0x1F)
        bits = sign | 0x7F800000 | (mantissa << 13);
    else if (exponent != 0)
        bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
    else if (mantissa == 0)
        bits = sign;
    else
    {
        // Denormal half: normalise into a float exponent.
        int e = 113;
        while ((mantissa & 0x400) == 0)
        {
            mantissa <<= 1;
            --e;
        }
        bits = sign | ((uint32_t)e << 23) | ((mantissa & 0x3FF) << 13);
    }
    return std::bit_cast<float>(bits);
}
