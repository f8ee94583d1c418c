#pragma once
// Non-cryptographic hash functions: CRC-32 (ISO-HDLC, as zlib computes it), a 32-bit string hash (FNV-1a with
// a final avalanche), MurmurHash2A, MurmurHash64A and SpookyHash V2 (128 bits).
#include <cstddef>
#include <cstdint>

// CRC-32: CRC32End(CRC32Update(CRC32Begin(), bytes, n)). Updates may be chained over consecutive pieces.
constexpr uint32_t CRC32Begin()
{
    return 0xFFFFFFFFu;
}
uint32_t CRC32Update(uint32_t crc, const void* bytes, size_t n);
constexpr uint32_t CRC32End(uint32_t crc)
{
    return ~crc;
}
inline uint32_t CRC32(const void* bytes, size_t n)
{
    return CRC32End(CRC32Update(CRC32Begin(), bytes, n));
}

// FNV-1a over the bytes before the terminating zero, each taken as a signed 8-bit value, then avalanched.
uint32_t HashString32(const char* text);

// 64-bit FNV-1a without a final mix: FNV1a64Update(FNV1a64Begin(), bytes, n), chained over consecutive
// pieces (the state hashes that determinism checks print and compare).
constexpr uint64_t FNV1a64Begin()
{
    return 1469598103934665603ull;
}
inline uint64_t FNV1a64Update(uint64_t hash, const void* bytes, size_t n)
{
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < n; ++i)
        hash = (hash ^ p[i]) * 1099511628211ull;
    return hash;
}

uint32_t MurmurHash2A(const void* bytes, size_t n, uint32_t initialValue);
uint64_t MurmurHash64A(const void* bytes, size_t n, uint64_t initialValue);

// SpookyHash V2, 128 bits: the two halves go in as the initial values and come back as the result.
void SpookyHash128(const void* bytes, size_t n, uint64_t* hash1, uint64_t* hash2);

// The table-driven CRC-32 step without processor-specific acceleration; the same result as CRC32Update.
uint32_t CRC32UpdatePortable(uint32_t crc, const void* bytes, size_t n);
