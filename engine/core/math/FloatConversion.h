#pragma once
// Float-to-integer conversions that saturate instead of invoking undefined behaviour:
// values above the range give the type's maximum, below give its minimum, NaN gives 0.
#include <climits>
#include <cmath>
#include <cstdint>

inline int FloatToIntSaturated(float f)
{
    if (!(f == f))
        return 0;
    if (f >= 2147483648.0f)
        return INT_MAX;
    if (f < -2147483648.0f)
        return INT_MIN;
    return (int)f;
}

inline int FloorfToIntSaturated(float f)
{
    return FloatToIntSaturated(std::floor(f));
}

inline int CeilfToIntSaturated(float f)
{
    return FloatToIntSaturated(std::ceil(f));
}

// Rounds halves up (towards +infinity), as floor(f + 0.5).
inline int RoundfToIntSaturated(float f)
{
    return FloatToIntSaturated(std::floor(f + 0.5f));
}

// Negative values and NaN give 0, values of 2^32 and above give UINT_MAX.
inline unsigned FloatToUnsignedSaturated(float f)
{
    if (!(f > 0.0f))
        return 0u;
    if (f >= 4294967296.0f)
        return UINT_MAX;
    return (unsigned)f;
}

// A 0..1 value to a byte: clamped to 0..1 (NaN counts as 0), times 255, plus 0.5, truncated.
inline uint8_t NormalizedFloatToByte(float f)
{
    if (!(f > 0.0f))
        return 0;
    if (f >= 1.0f)
        return 255;
    return (uint8_t)(f * 255.0f + 0.5f);
}

// A byte to 0..1: the byte divided by 255.
inline float ByteToNormalizedFloat(uint8_t b)
{
    return (float)b / 255.0f;
}
