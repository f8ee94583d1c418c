/*
 * Computes CRC-32, a string hash, two Murmur hashes and SpookyHash V2 over bytes in memory.
 * CRC32Update sends long input through carry-less multiplication where the processor has it and
 * leaves the rest to the table loop; both work on the same register value, so pieces can be
 * chained and the paths mixed. The Murmur and Spooky functions take the total length into the
 * result and therefore need the whole input in one call. Words are read with memcpy, so input
 * needs no alignment. Shift amounts, constants and the order of steps all define the output, and
 * changing one changes the hash values.
 */
#include "engine/core/utilities/Hash.h"

#include <array>
#include <bit>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

static_assert(std::endian::native == std::endian::little, "hash functions read words in little-endian order");

namespace
{
// memcpy keeps the read valid for an unaligned p, where dereferencing a cast pointer would be
// undefined behaviour.
inline uint32_t Load32(const unsigned char* p)
{
    uint32_t v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

inline uint64_t Load64(const unsigned char* p)
{
    uint64_t v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

// k must lie in 1 to 63; with 0 the right shift would be by 64, which is undefined.
inline uint64_t Rot64(uint64_t x, int k)
{
    return (x << k) | (x >> (64 - k));
}

// ---- CRC-32 ----
// Table 0 is the standard byte table of the reflected polynomial 0xEDB88320; tables 1 to 7 advance a byte
// through further zero bytes, so eight input bytes are folded per step with the same result as eight
// single-byte steps.
using CrcTables = std::array<std::array<uint32_t, 256>, 8>;

constexpr CrcTables MakeCrcTables()
{
    CrcTables t{};
    for (uint32_t i = 0; i < 256; ++i)
    {
        // Eight single-bit steps of the reflected CRC. For i = 128 the set bit reaches the bottom
        // after seven shifts, and the eighth step yields the polynomial itself.
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
        t[0][i] = c;
    }
    // Table 0 has to be complete before this loop, because each step looks up an arbitrary index
    // in it.
    for (uint32_t i = 0; i < 256; ++i)
    {
        for (int s = 1; s < 8; ++s)
            t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
    }
    return t;
}

constexpr CrcTables kCrcTables = MakeCrcTables();
} // namespace

// crc is the raw register, not the finished, inverted checksum. With n = 0 it comes back
// unchanged.
uint32_t CRC32UpdatePortable(uint32_t crc, const void* bytes, size_t n)
{
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    const auto& t = kCrcTables;
    while (n >= 8)
    {
        // The 32-bit register overlaps only the first four bytes. The first byte still has seven
        // bytes after it and so uses table 7, while the eighth has none and uses table 0.
        const uint32_t lo = Load32(p) ^ crc;
        const uint32_t hi = Load32(p + 4);
        crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
              t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
        p += 8;
        n -= 8;
    }
    while (n-- != 0)
        crc = t[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    return crc;
}

#if defined(__x86_64__)
namespace
{
// One 128-bit lane folded forward by the distance k stands for, plus the next 16 bytes.
__attribute__((target("pclmul,sse4.1"))) inline __m128i FoldLane(__m128i x, __m128i k, __m128i next)
{
    // Selector 0x00 multiplies the two low halves and 0x11 the two high halves, so k carries a
    // separate multiplier for each half of the lane.
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)),
                         next);
}

// Carry-less multiplication folding (four 128-bit lanes, then one, then a Barrett reduction to 32 bits) over
// whole 16-byte groups; n is at least 64. The constants are powers of x modulo the reflected polynomial.
__attribute__((target("pclmul,sse4.1"))) uint32_t CRC32FoldPclmul(uint32_t crc, const unsigned char* p,
                                                                  size_t n)
{
    // k1k2 carries a lane 64 bytes forward and k3k4 carries it 16 bytes; k5 and poly serve only
    // the final reduction.
    const __m128i k1k2 = _mm_set_epi64x(0x01C6E41596ll, 0x0154442BD4ll);
    const __m128i k3k4 = _mm_set_epi64x(0x00CCAA009Ell, 0x01751997D0ll);
    const __m128i k5 = _mm_set_epi64x(0, 0x0163CD6124ll);
    const __m128i poly = _mm_set_epi64x(0x01F7011641ll, 0x01DB710641ll);
    const __m128i mask32 = _mm_set_epi32(0, 0, 0, -1);

    // The register enters through the first four bytes, just as in the table loop, which lets
    // either path continue from the other's result.
    __m128i x1 = _mm_xor_si128(_mm_loadu_si128((const __m128i*)p), _mm_cvtsi32_si128((int)crc));
    __m128i x2 = _mm_loadu_si128((const __m128i*)(p + 16));
    __m128i x3 = _mm_loadu_si128((const __m128i*)(p + 32));
    __m128i x4 = _mm_loadu_si128((const __m128i*)(p + 48));
    p += 64;
    n -= 64;

    // The four lanes do not depend on each other here, so their multiplications can overlap in the
    // processor.
    while (n >= 64)
    {
        x1 = FoldLane(x1, k1k2, _mm_loadu_si128((const __m128i*)p));
        x2 = FoldLane(x2, k1k2, _mm_loadu_si128((const __m128i*)(p + 16)));
        x3 = FoldLane(x3, k1k2, _mm_loadu_si128((const __m128i*)(p + 32)));
        x4 = FoldLane(x4, k1k2, _mm_loadu_si128((const __m128i*)(p + 48)));
        p += 64;
        n -= 64;
    }
    // x1 holds the earliest data, so it is folded over x2, x3 and x4 in memory order; another
    // order would give a different checksum.
    x1 = FoldLane(x1, k3k4, x2);
    x1 = FoldLane(x1, k3k4, x3);
    x1 = FoldLane(x1, k3k4, x4);
    // Fewer than 16 leftover bytes would be ignored here, which is why the caller passes a
    // multiple of 16.
    while (n >= 16)
    {
        x1 = FoldLane(x1, k3k4, _mm_loadu_si128((const __m128i*)p));
        p += 16;
        n -= 16;
    }

    // 128 to 64 bits, then 64 to 32 bits.
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(k3k4, x1, 0x01), _mm_srli_si128(x1, 8));
    // Keeps the upper part, moved down by 32 bits, while the low 32 bits are multiplied by k5 in
    // the next step.
    __m128i x2r = _mm_srli_si128(x1, 4);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, mask32), k5, 0x00), x2r);

    // Barrett reduction.
    x2r = x1;
    // Selector 0x10 takes the high half of poly to estimate the quotient, and 0x00 then takes the
    // low half to multiply back. The XOR cancels the low 32 bits and leaves the remainder in the
    // second 32-bit element, hence the extract index of 1.
    x1 = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), poly, 0x10);
    x1 = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), poly, 0x00);
    x1 = _mm_xor_si128(x1, x2r);
    return (uint32_t)_mm_extract_epi32(x1, 1);
}

// The answer is computed once, on first use, with the thread-safe initialization of a local
// static. Both features are required because the folding code is compiled for both.
bool HasPclmul()
{
    static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return has;
}
} // namespace
#endif

uint32_t CRC32Update(uint32_t crc, const void* bytes, size_t n)
{
#if defined(__x86_64__)
    // The folding routine loads 64 bytes before it tests n, so shorter input must not reach it.
    if (n >= 64 && HasPclmul())
    {
        const unsigned char* p = static_cast<const unsigned char*>(bytes);
        // Rounds down to a multiple of 16: for n = 100, folding takes 96 bytes and the table loop
        // the last 4.
        const size_t whole = n & ~(size_t)15;
        crc = CRC32FoldPclmul(crc, p, whole);
        return CRC32UpdatePortable(crc, p + whole, n - whole);
    }
#endif
    return CRC32UpdatePortable(crc, bytes, n);
}

// ---- String hash ----

uint32_t HashString32(const char* text)
{
    // A null text skips the loop and hashes like an empty string.
    uint32_t h = 2166136261u;
    if (text != nullptr)
    {
        // Bytes from 0x80 up are sign-extended: 0xE9 enters as 0xFFFFFFE9 and flips the upper 24
        // bits too. Reading them as unsigned would change the hash of non-ASCII text only.
        for (const signed char* p = reinterpret_cast<const signed char*>(text); *p != 0; ++p)
            h = (h ^ (uint32_t)(int32_t)*p) * 16777619u;
    }
    h += h << 13;
    h ^= h >> 7;
    h += h << 3;
    h ^= h >> 17;
    h += h << 5;
    return h;
}

// ---- MurmurHash2A ----

uint32_t MurmurHash2A(const void* bytes, size_t n, uint32_t initialValue)
{
    const uint32_t m = 0x5BD1E995u;
    const int r = 24;
    const auto mix = [&](uint32_t& h, uint32_t k)
    {
        k *= m;
        k ^= k >> r;
        k *= m;
        h *= m;
        h ^= k;
    };

    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    // Saved before the loop counts n down; only the low 32 bits of the length take part.
    const uint32_t length = (uint32_t)n;
    uint32_t h = initialValue;
    while (n >= 4)
    {
        mix(h, Load32(p));
        p += 4;
        n -= 4;
    }
    // Collects the 0 to 3 bytes left over in little-endian order. It is mixed in even when it is
    // zero, so skipping it for lengths divisible by 4 would change their hashes.
    uint32_t tail = 0;
    switch (n)
    {
    case 3:
        tail ^= (uint32_t)p[2] << 16;
        [[fallthrough]];
    case 2:
        tail ^= (uint32_t)p[1] << 8;
        [[fallthrough]];
    case 1:
        tail ^= (uint32_t)p[0];
        break;
    default:
        break;
    }
    mix(h, tail);
    mix(h, length);
    h ^= h >> 13;
    h *= m;
    h ^= h >> 15;
    return h;
}

// ---- MurmurHash64A ----

uint64_t MurmurHash64A(const void* bytes, size_t n, uint64_t initialValue)
{
    const uint64_t m = 0xC6A4A7935BD1E995ull;
    const int r = 47;
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    // The total length goes into the starting state, so a hash cannot be continued with further
    // pieces.
    uint64_t h = initialValue ^ ((uint64_t)n * m);

    for (size_t blocks = n / 8; blocks != 0; --blocks, p += 8)
    {
        uint64_t k = Load64(p);
        k *= m;
        k ^= k >> r;
        k *= m;
        h ^= k;
        h *= m;
    }
    // Enters at the number of leftover bytes and falls through to 1: for n = 13, one word is read
    // and cases 5 to 1 add the rest. The multiplication in case 1 thus runs once for a non-empty
    // tail and not at all for an empty one.
    switch (n & 7)
    {
    case 7:
        h ^= (uint64_t)p[6] << 48;
        [[fallthrough]];
    case 6:
        h ^= (uint64_t)p[5] << 40;
        [[fallthrough]];
    case 5:
        h ^= (uint64_t)p[4] << 32;
        [[fallthrough]];
    case 4:
        h ^= (uint64_t)p[3] << 24;
        [[fallthrough]];
    case 3:
        h ^= (uint64_t)p[2] << 16;
        [[fallthrough]];
    case 2:
        h ^= (uint64_t)p[1] << 8;
        [[fallthrough]];
    case 1:
        h ^= (uint64_t)p[0];
        h *= m;
        break;
    default:
        break;
    }
    h ^= h >> r;
    h *= m;
    h ^= h >> r;
    return h;
}

// ---- SpookyHash V2 ----

namespace
{
constexpr size_t kSpookyVars = 12;
constexpr size_t kSpookyBlock = kSpookyVars * 8;   // 96 bytes
constexpr size_t kSpookyBuffer = 2 * kSpookyBlock; // inputs shorter than this take the short path
constexpr uint64_t kSpookyConst = 0xDEADBEEFDEADBEEFull;

// clang-format off
inline void SpookyMix(const uint64_t* d, uint64_t* s)
{
    // Each row adds one input word and spreads it to neighbouring state words. The rows depend on
    // the results of the rows above them, so they cannot be reordered.
    s[0] += d[0];   s[2] ^= s[10];  s[11] ^= s[0];  s[0] = Rot64(s[0], 11);   s[11] += s[1];
    s[1] += d[1];   s[3] ^= s[11];  s[0] ^= s[1];   s[1] = Rot64(s[1], 32);   s[0] += s[2];
    s[2] += d[2];   s[4] ^= s[0];   s[1] ^= s[2];   s[2] = Rot64(s[2], 43);   s[1] += s[3];
    s[3] += d[3];   s[5] ^= s[1];   s[2] ^= s[3];   s[3] = Rot64(s[3], 31);   s[2] += s[4];
    s[4] += d[4];   s[6] ^= s[2];   s[3] ^= s[4];   s[4] = Rot64(s[4], 17);   s[3] += s[5];
    s[5] += d[5];   s[7] ^= s[3];   s[4] ^= s[5];   s[5] = Rot64(s[5], 28);   s[4] += s[6];
    s[6] += d[6];   s[8] ^= s[4];   s[5] ^= s[6];   s[6] = Rot64(s[6], 39);   s[5] += s[7];
    s[7] += d[7];   s[9] ^= s[5];   s[6] ^= s[7];   s[7] = Rot64(s[7], 57);   s[6] += s[8];
    s[8] += d[8];   s[10] ^= s[6];  s[7] ^= s[8];   s[8] = Rot64(s[8], 55);   s[7] += s[9];
    s[9] += d[9];   s[11] ^= s[7];  s[8] ^= s[9];   s[9] = Rot64(s[9], 54);   s[8] += s[10];
    s[10] += d[10]; s[0] ^= s[8];   s[9] ^= s[10];  s[10] = Rot64(s[10], 22); s[9] += s[11];
    s[11] += d[11]; s[1] ^= s[9];   s[10] ^= s[11]; s[11] = Rot64(s[11], 46); s[10] += s[0];
}

// Stirs the state without taking input; SpookyEnd runs it three times so the last block reaches
// the two words that are returned.
inline void SpookyEndPartial(uint64_t* h)
{
    h[11] += h[1];  h[2] ^= h[11];  h[1] = Rot64(h[1], 44);
    h[0] += h[2];   h[3] ^= h[0];   h[2] = Rot64(h[2], 15);
    h[1] += h[3];   h[4] ^= h[1];   h[3] = Rot64(h[3], 34);
    h[2] += h[4];   h[5] ^= h[2];   h[4] = Rot64(h[4], 21);
    h[3] += h[5];   h[6] ^= h[3];   h[5] = Rot64(h[5], 38);
    h[4] += h[6];   h[7] ^= h[4];   h[6] = Rot64(h[6], 33);
    h[5] += h[7];   h[8] ^= h[5];   h[7] = Rot64(h[7], 10);
    h[6] += h[8];   h[9] ^= h[6];   h[8] = Rot64(h[8], 13);
    h[7] += h[9];   h[10] ^= h[7];  h[9] = Rot64(h[9], 38);
    h[8] += h[10];  h[11] ^= h[8];  h[10] = Rot64(h[10], 53);
    h[9] += h[11];  h[0] ^= h[9];   h[11] = Rot64(h[11], 42);
    h[10] += h[0];  h[1] ^= h[10];  h[0] = Rot64(h[0], 54);
}

inline void SpookyEnd(const uint64_t* d, uint64_t* h)
{
    for (size_t i = 0; i < kSpookyVars; ++i)
        h[i] += d[i];
    SpookyEndPartial(h);
    SpookyEndPartial(h);
    SpookyEndPartial(h);
}

// Takes no input itself: the caller adds data to the four state words between calls.
inline void SpookyShortMix(uint64_t& h0, uint64_t& h1, uint64_t& h2, uint64_t& h3)
{
    h2 = Rot64(h2, 50); h2 += h3; h0 ^= h2;
    h3 = Rot64(h3, 52); h3 += h0; h1 ^= h3;
    h0 = Rot64(h0, 30); h0 += h1; h2 ^= h0;
    h1 = Rot64(h1, 41); h1 += h2; h3 ^= h1;
    h2 = Rot64(h2, 54); h2 += h3; h0 ^= h2;
    h3 = Rot64(h3, 48); h3 += h0; h1 ^= h3;
    h0 = Rot64(h0, 38); h0 += h1; h2 ^= h0;
    h1 = Rot64(h1, 37); h1 += h2; h3 ^= h1;
    h2 = Rot64(h2, 62); h2 += h3; h0 ^= h2;
    h3 = Rot64(h3, 34); h3 += h0; h1 ^= h3;
    h0 = Rot64(h0, 5);  h0 += h1; h2 ^= h0;
    h1 = Rot64(h1, 36); h1 += h2; h3 ^= h1;
}

inline void SpookyShortEnd(uint64_t& h0, uint64_t& h1, uint64_t& h2, uint64_t& h3)
{
    h3 ^= h2; h2 = Rot64(h2, 15); h3 += h2;
    h0 ^= h3; h3 = Rot64(h3, 52); h0 += h3;
    h1 ^= h0; h0 = Rot64(h0, 26); h1 += h0;
    h2 ^= h1; h1 = Rot64(h1, 51); h2 += h1;
    h3 ^= h2; h2 = Rot64(h2, 28); h3 += h2;
    h0 ^= h3; h3 = Rot64(h3, 9);  h0 += h3;
    h1 ^= h0; h0 = Rot64(h0, 47); h1 += h0;
    h2 ^= h1; h1 = Rot64(h1, 54); h2 += h1;
    h3 ^= h2; h2 = Rot64(h2, 32); h3 += h2;
    h0 ^= h3; h3 = Rot64(h3, 25); h0 += h3;
    h1 ^= h0; h0 = Rot64(h0, 63); h1 += h0;
}

// clang-format on

void SpookyShort(const unsigned char* p, size_t length, uint64_t* hash1, uint64_t* hash2)
{
    // After the 32-byte groups this can still be 16 to 31; the step for 16 bytes brings it below
    // 16, as the switch requires.
    size_t remainder = length % 32;
    uint64_t a = *hash1;
    uint64_t b = *hash2;
    uint64_t c = kSpookyConst;
    uint64_t d = kSpookyConst;

    if (length > 15)
    {
        // Whole 32-byte groups.
        for (size_t groups = length / 32; groups != 0; --groups, p += 32)
        {
            // Half of the group goes in before the mix and half after it; the second half is
            // stirred by the next mix or by SpookyShortEnd.
            c += Load64(p);
            d += Load64(p + 8);
            SpookyShortMix(a, b, c, d);
            a += Load64(p + 16);
            b += Load64(p + 24);
        }
        // 16 or more remaining bytes.
        if (remainder >= 16)
        {
            c += Load64(p);
            d += Load64(p + 8);
            SpookyShortMix(a, b, c, d);
            p += 16;
            remainder -= 16;
        }
    }

    // The last 0 to 15 bytes and the length.
    d += (uint64_t)length << 56;
    // The tail fills at most bits 0 to 55 of its upper word, so the length added at bit 56 has the
    // top byte to itself. Lengths here stay below 192 and fit in it. For a remainder of 13, byte
    // 12 is added alone, bytes 8 to 11 as one word and bytes 0 to 7 as another.
    switch (remainder)
    {
    case 15:
        d += (uint64_t)p[14] << 48;
        [[fallthrough]];
    case 14:
        d += (uint64_t)p[13] << 40;
        [[fallthrough]];
    case 13:
        d += (uint64_t)p[12] << 32;
        [[fallthrough]];
    case 12:
        d += Load32(p + 8);
        c += Load64(p);
        break;
    case 11:
        d += (uint64_t)p[10] << 16;
        [[fallthrough]];
    case 10:
        d += (uint64_t)p[9] << 8;
        [[fallthrough]];
    case 9:
        d += (uint64_t)p[8];
        [[fallthrough]];
    case 8:
        c += Load64(p);
        break;
    case 7:
        c += (uint64_t)p[6] << 48;
        [[fallthrough]];
    case 6:
        c += (uint64_t)p[5] << 40;
        [[fallthrough]];
    case 5:
        c += (uint64_t)p[4] << 32;
        [[fallthrough]];
    case 4:
        c += Load32(p);
        break;
    case 3:
        c += (uint64_t)p[2] << 16;
        [[fallthrough]];
    case 2:
        c += (uint64_t)p[1] << 8;
        [[fallthrough]];
    case 1:
        c += (uint64_t)p[0];
        break;
    case 0:
        c += kSpookyConst;
        d += kSpookyConst;
        break;
    default:
        break;
    }
    SpookyShortEnd(a, b, c, d);
    *hash1 = a;
    *hash2 = b;
}
} // namespace

// hash1 and hash2 are read before they are written, so the caller must initialize both; equal
// input hashes equally only with equal starting values.
void SpookyHash128(const void* bytes, size_t n, uint64_t* hash1, uint64_t* hash2)
{
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    if (n < kSpookyBuffer)
    {
        SpookyShort(p, n, hash1, hash2);
        return;
    }

    uint64_t h[kSpookyVars];
    h[0] = h[3] = h[6] = h[9] = *hash1;
    h[1] = h[4] = h[7] = h[10] = *hash2;
    h[2] = h[5] = h[8] = h[11] = kSpookyConst;

    uint64_t block[kSpookyVars];
    const size_t wholeBlocks = n / kSpookyBlock;
    for (size_t i = 0; i < wholeBlocks; ++i, p += kSpookyBlock)
    {
        // The copy gives SpookyMix aligned words whatever the alignment of the input.
        std::memcpy(block, p, kSpookyBlock);
        SpookyMix(block, h);
    }

    // The last partial block, zero-padded, with its length in the final byte.
    const size_t remainder = n - wholeBlocks * kSpookyBlock;
    // The remainder is at most 95, so the final byte is free for it. With n = 200, two blocks take
    // 192 bytes and the last block holds 8; a multiple of 96 still ends with a block of zeros.
    unsigned char* last = reinterpret_cast<unsigned char*>(block);
    std::memcpy(last, p, remainder);
    std::memset(last + remainder, 0, kSpookyBlock - remainder);
    last[kSpookyBlock - 1] = (unsigned char)remainder;

    SpookyEnd(block, h);
    *hash1 = h[0];
    *hash2 = h[1];
}
