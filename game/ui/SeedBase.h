// A seed of the menus' seeded draws: the screens add one class-wide base value to every seed they hand
// out, so that a build can move all of its seeded picks at once.
#pragma once

#include <cstdint>

struct SeedBase
{
    static inline int32_t s_baseValue = 0;
    static int32_t Seed(int32_t seed) { return static_cast<int32_t>(static_cast<uint32_t>(seed) + s_baseValue); }
};
