// Improved gradient noise in the plane z = 0 of the 3D lattice: the four corner gradients of the
// cell are blended with the quintic fade.
#include "engine/player/bindings/PerlinNoise.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
// A fixed permutation of 0..255, read twice so that p[i + 1] never wraps.
constexpr uint8_t kPermutation[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

constexpr bool IsPermutation()
{
    bool seen[256] = {};
    for (uint8_t v : kPermutation)
    {
        if (seen[v])
            return false;
        seen[v] = true;
    }
    return true;
}
static_assert(IsPermutation());

int P(int i)
{
    return kPermutation[i & 255];
}

float Fade(float t)
{
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

float Lerp(float t, float a, float b)
{
    return a + t * (b - a);
}

// The dot product of (x, y, 0) with one of the twelve edge gradients chosen by the hash.
float Grad(int hash, float x, float y)
{
    const int h = hash & 15;
    const float u = h < 8 ? x : y;
    const float v = h < 4 ? y : (h == 12 || h == 14 ? x : 0.0f);
    return ((h & 1) == 0 ? u : -u) + ((h & 2) == 0 ? v : -v);
}


// Truncates toward zero to a signed 32-bit integer; values beyond the range saturate and NaN gives 0, where
// a plain cast would be undefined.
int TruncateSaturated(float v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 2147483648.0f)
        return INT32_MAX;
    if (v <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int>(v);
}
} // namespace

float PerlinNoise2D(float x, float y)
{
    x = std::fabs(x);
    y = std::fabs(y);
    // A coordinate without a value has no cell: the noise is 0 there, as on the lattice.
    if (std::isnan(x) || std::isnan(y))
        return 0.0f;
    const int X = TruncateSaturated(x);
    const int Y = TruncateSaturated(y);
    // Beyond the integer range the fraction is clamped to 1, the far edge of the last cell.
    x = std::min(x - static_cast<float>(X), 1.0f);
    y = std::min(y - static_cast<float>(Y), 1.0f);
    const float u = Fade(x);
    const float v = Fade(y);
    const int A = P(X & 255) + (Y & 255);
    const int B = P((X & 255) + 1) + (Y & 255);
    const int AA = P(A);
    const int AB = P(A + 1);
    const int BA = P(B);
    const int BB = P(B + 1);
    return Lerp(v, Lerp(u, Grad(P(AA), x, y), Grad(P(BA), x - 1.0f, y)),
                Lerp(u, Grad(P(AB), x, y - 1.0f), Grad(P(BB), x - 1.0f, y - 1.0f)));
}
