// Shared helpers of the script-side value types: the bit hash and the component equality of
// floats, the angle constants and the class library's float square root.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace TorvoEngine
{
namespace detail
{
// The class library's hash of a float: its bit pattern as a signed 32-bit integer.
inline int32_t FloatBits(float v)
{
    return std::bit_cast<int32_t>(v);
}
// The class library's float equality: NaN equals NaN, 0.0 equals -0.0.
inline bool FloatEquals(float a, float b)
{
    return a == b || (a != a && b != b);
}
// Arithmetic shifts of int32 values as the script side computes hashes.
inline int32_t Shl(int32_t v, int n)
{
    return static_cast<int32_t>(static_cast<uint32_t>(v) << n);
}
inline int32_t Shr(int32_t v, int n)
{
    return v >> n;
}
inline float Clamp01(float v)
{
    if (v < 0.0f)
        return 0.0f;
    if (v > 1.0f)
        return 1.0f;
    return v;
}
} // namespace detail

inline constexpr float kDeg2Rad = 0.017453292f;
inline constexpr float kRad2Deg = 57.29578f;
// Squared-distance tolerance of the approximate equality operators (0.00001 * 0.00001 in floats).
inline constexpr float kVectorEqualityEpsilon = 9.9999994e-11f;
// Normalisation threshold of vectors.
inline constexpr float kNormalizeEpsilon = 0.00001f;
} // namespace TorvoEngine
