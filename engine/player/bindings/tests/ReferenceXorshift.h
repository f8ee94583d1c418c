#pragma once
// An independent model of the script generator for the tests that check its draws.
#include <cstdint>

namespace bindtest
{
// The generator as its description reads: seeding by the 1812433253 recurrence, then xorshift128.
struct ReferenceXorshift
{
    uint32_t s[4];
    explicit ReferenceXorshift(uint32_t seed)
    {
        s[0] = seed;
        for (int i = 1; i < 4; ++i)
            s[i] = s[i - 1] * 1812433253u + 1u;
    }
    uint32_t Next()
    {
        uint32_t t = s[0] ^ (s[0] << 11);
        s[0] = s[1];
        s[1] = s[2];
        s[2] = s[3];
        s[3] = s[3] ^ (s[3] >> 19) ^ t ^ (t >> 8);
        return s[3];
    }
    float NextFloat() { return static_cast<float>(Next() & 0x7FFFFFu) * 1.1920930e-7f; }
};
} // namespace bindtest
