/*
 * Reverses bytes to convert values between byte orders: the fixed-width functions return the
 * result, while the template picks one of them by size and overwrites its argument.
 */
#pragma once
// Byte-order reversal of basic values, in place.
#include <cstdint>
#include <cstring>

inline uint16_t SwapEndianBytes16(uint16_t v)
{
    return __builtin_bswap16(v);
}
inline uint32_t SwapEndianBytes32(uint32_t v)
{
    return __builtin_bswap32(v);
}
inline uint64_t SwapEndianBytes64(uint64_t v)
{
    return __builtin_bswap64(v);
}

// Reverses the bytes of a value of 1, 2, 4 or 8 bytes as a whole.
template <typename T> inline void SwapEndianBytes(T& value)
{
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8,
                  "only values of 1, 2, 4 or 8 bytes are swapped");
    // A one-byte value matches no branch and stays as it is.
    if constexpr (sizeof(T) == 2)
    {
        uint16_t bits;
        std::memcpy(&bits, &value, 2);
        bits = SwapEndianBytes16(bits);
        std::memcpy(&value, &bits, 2);
    }
    else if constexpr (sizeof(T) == 4)
    {
        uint32_t bits;
        // Copying through an integer swaps the raw bits of floats too, without conversion or
        // aliasing trouble: 1.0f, 0x3F800000, becomes 0x0000803F.
        std::memcpy(&bits, &value, 4);
        bits = SwapEndianBytes32(bits);
        std::memcpy(&value, &bits, 4);
    }
    else if constexpr (sizeof(T) == 8)
    {
        uint64_t bits;
        std::memcpy(&bits, &value, 8);
        bits = SwapEndianBytes64(bits);
        std::memcpy(&value, &bits, 8);
    }
}
