/*
 * Computes SHA-1 over a buffer held in memory. sha1 passes each full 64-byte block to compress,
 * which folds it into a five-word state, then builds the padded end in a local buffer and writes
 * the state out big-endian. Both sha1Hex overloads turn that digest into text through BaseN. No
 * state outlives a call.
 */
#include "Vortel/modules/util/Sha1.h"

#include "Vortel/modules/util/BaseN.h"

#include <cstring>

namespace util
{

namespace
{

inline uint32_t rotl(uint32_t v, int n)
{
    // n must stay within 1 to 31, because n = 0 would shift right by 32, which is undefined; the
    // callers use 1, 5 and 30.
    return (v << n) | (v >> (32 - n));
}

inline uint32_t loadBE32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

void compress(uint32_t state[5], const uint8_t block[64])
{
    uint32_t w[80];
    for (int i = 0; i < 16; ++i)
        w[i] = loadBE32(block + 4 * i);
    for (int i = 16; i < 80; ++i)
        w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);

    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    for (int i = 0; i < 80; ++i)
    {
        uint32_t f, k;
        if (i < 20)
        {
            f = (b & c) | (~b & d);
            k = 0x5A827999u;
        }
        else if (i < 40)
        {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1u;
        }
        else if (i < 60)
        {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDCu;
        }
        else
        {
            f = b ^ c ^ d;
            k = 0xCA62C1D6u;
        }
        const uint32_t t = rotl(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = rotl(b, 30);
        b = a;
        a = t;
    }
    // Adding to the old state, not replacing it, chains each block to the ones before it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

} // namespace

std::array<uint8_t, 20> sha1(const void* data, size_t length)
{
    uint32_t state[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
    const uint8_t* p = static_cast<const uint8_t*>(data);
    size_t left = length;
    while (left >= 64)
    {
        compress(state, p);
        p += 64;
        left -= 64;
    }

    // Final one or two blocks: the rest, a 1 bit, zeros, the bit length (big-endian 64-bit).
    uint8_t tail[128] = {};
    // An empty vector may hand over a null pointer, which memcpy must not get even for zero bytes.
    if (left > 0)
        std::memcpy(tail, p, left);
    tail[left] = 0x80;
    // The 0x80 byte and the length take 9 bytes: 55 left over fill one block exactly (55 + 9 =
    // 64), 56 need a second.
    const size_t tailLength = left < 56 ? 64 : 128;
    const uint64_t bits = uint64_t(length) * 8u;
    for (int i = 0; i < 8; ++i)
        tail[tailLength - 1 - i] = uint8_t(bits >> (8 * i));
    compress(state, tail);
    if (tailLength == 128)
        compress(state, tail + 64);

    std::array<uint8_t, 20> digest;
    for (int i = 0; i < 5; ++i)
    {
        digest[4 * i] = uint8_t(state[i] >> 24);
        digest[4 * i + 1] = uint8_t(state[i] >> 16);
        digest[4 * i + 2] = uint8_t(state[i] >> 8);
        digest[4 * i + 3] = uint8_t(state[i]);
    }
    return digest;
}

std::string sha1Hex(const std::string& data)
{
    const auto digest = sha1(data.data(), data.size());
    return BaseN<1, 2>::encode(digest.data(), digest.size());
}

std::string sha1Hex(const std::vector<uint8_t>& data)
{
    const auto digest = sha1(data.data(), data.size());
    return BaseN<1, 2>::encode(digest.data(), digest.size());
}

} // namespace util
