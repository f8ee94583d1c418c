/*
 * Pins the exact output of the CRC-32, string, Murmur and Spooky hashes, so that a change to a
 * single result bit fails a test. Expected values come from zlib, from literal constants, or from
 * small helpers that build inputs and redo the final mixing step apart from the tested functions.
 * Besides the values, the tests vary length, start address and the splitting of input, since
 * block-wise hashes tend to go wrong at those edges. No test shares state with another, so they
 * can run in any order.
 */
#include "engine/core/utilities/Hash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>
#include <zlib.h>

namespace
{
uint32_t ZlibCrc(const unsigned char* p, size_t n)
{
    // zlib takes the running value first and 0 starts a new checksum. The length narrows to uInt,
    // which is harmless for the few thousand bytes used here.
    return (uint32_t)crc32(0L, p, (uInt)n);
}

// The verification value of the published hash test suite: hash the keys {}, {0}, {0, 1}, ..., {0, ..., 254}
// with initial value 256 - length, concatenate the results, hash that with 0 and read the first four bytes.
template <typename HashFn> uint32_t VerificationValue(size_t hashBytes, HashFn hash)
{
    unsigned char key[256] = {};
    std::vector<unsigned char> hashes(hashBytes * 256);
    // Holds one result of the hash. The return value below reads four bytes of it, so hashBytes
    // must be at least 4.
    std::vector<unsigned char> final(hashBytes);
    for (int i = 0; i < 256; ++i)
    {
        // key[i] lies just past the i bytes hashed in this pass and first counts in the next one.
        // Pass 3 therefore hashes {0, 1, 2} with initial value 253.
        key[i] = (unsigned char)i;
        hash(key, (size_t)i, (uint32_t)(256 - i), &hashes[i * hashBytes]);
    }
    hash(hashes.data(), hashes.size(), 0u, final.data());
    // Shifts put the first byte lowest whatever the byte order of the machine. For an 8-byte hash
    // the last four bytes are ignored.
    return (uint32_t) final[0] | ((uint32_t) final[1] << 8) | ((uint32_t) final[2] << 16) |
           ((uint32_t) final[3] << 24);
}

// Repeats only the closing mix of HashString32, so that plain FNV-1a values can serve as its input
// and the expected results need no second string loop.
uint32_t Fnv1aAvalanche(uint32_t h)
{
    h += h << 13;
    h ^= h >> 7;
    h += h << 3;
    h ^= h >> 17;
    h += h << 5;
    return h;
}

// Bytes (i + 128) mod 256: the message of the published SpookyHash V2 result table.
std::vector<unsigned char> SpookyMessage(size_t n)
{
    std::vector<unsigned char> m(n);
    for (size_t i = 0; i < n; ++i)
        m[i] = (unsigned char)((i + 128) % 256);
    return m;
}
} // namespace

TEST(CRC32, CheckValueOfTheDigits)
{
    EXPECT_EQ(CRC32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(CRC32("", 0), 0u);
    // The running value starts with all bits set and the end step inverts it, which is why empty
    // input gives 0.
    EXPECT_EQ(CRC32Begin(), 0xFFFFFFFFu);
    EXPECT_EQ(CRC32End(0xFFFFFFFFu), 0u);
}

TEST(CRC32, MatchesZlibOverLengthsAndAlignments)
{
    // The fixed seed gives the same bytes on every run, so a failing offset and length can be
    // reproduced.
    std::mt19937 rng(12345);
    std::vector<unsigned char> data(5000);
    for (unsigned char& b : data)
        b = (unsigned char)rng();
    // Eight offsets cover every start position within an 8-byte word. The furthest read ends at 7
    // + 299 = 306, well inside the 5000 bytes.
    for (size_t offset = 0; offset < 8; ++offset)
    {
        for (size_t n = 0; n < 300; ++n)
        {
            const uint32_t expected = ZlibCrc(data.data() + offset, n);
            ASSERT_EQ(CRC32(data.data() + offset, n), expected) << offset << "/" << n;
            // The portable update works on the running value, so the begin and end steps that
            // CRC32 includes have to be written out here.
            ASSERT_EQ(CRC32End(CRC32UpdatePortable(CRC32Begin(), data.data() + offset, n)), expected)
                << offset << "/" << n;
        }
    }
    EXPECT_EQ(CRC32(data.data(), data.size()), ZlibCrc(data.data(), data.size()));
    const std::vector<unsigned char> ones(4096, 0xFF);
    EXPECT_EQ(CRC32(ones.data(), ones.size()), ZlibCrc(ones.data(), ones.size()));
}

TEST(CRC32, ChainedUpdatesEqualOnePass)
{
    std::vector<unsigned char> data(1000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = (unsigned char)(i * 7 + 3);
    const uint32_t whole = CRC32(data.data(), data.size());
    // Splits 0 and 1000 make one of the two updates empty, which must leave the running value
    // unchanged; 7, 8 and 9 lie around an 8-byte boundary.
    for (size_t split : {0, 1, 7, 8, 9, 500, 999, 1000})
    {
        uint32_t crc = CRC32Begin();
        crc = CRC32Update(crc, data.data(), split);
        crc = CRC32Update(crc, data.data() + split, data.size() - split);
        EXPECT_EQ(CRC32End(crc), whole) << split;
    }
    // zlib continues a finished value in the same way.
    const uint32_t first = CRC32(data.data(), 300);
    // Inverting a finished value undoes CRC32End and gives back the running value, so the
    // remaining 700 bytes can follow the first 300.
    EXPECT_EQ(CRC32End(CRC32Update(~first, data.data() + 300, 700)), whole);
}

TEST(HashString32, IsFnv1aWithAvalanche)
{
    // Published 32-bit FNV-1a values, before the avalanche.
    EXPECT_EQ(HashString32(""), Fnv1aAvalanche(2166136261u));
    // The input value is one FNV-1a step by hand: (2166136261 ^ 0x61) * 16777619 modulo 2^32.
    EXPECT_EQ(HashString32("a"), Fnv1aAvalanche(0xE40C292Cu));
    EXPECT_EQ(HashString32("foobar"), Fnv1aAvalanche(0xBF9CF968u));
    EXPECT_NE(HashString32("Horizontal"), HashString32("Vertical"));
}

TEST(HashString32, HighBytesAreSignExtended)
{
    // A byte from 0x80 up contributes 0xFFFFFF80..0xFFFFFFFF, not 0x80..0xFF.
    const uint32_t signExtended = Fnv1aAvalanche((2166136261u ^ 0xFFFFFFE9u) * 16777619u);
    // What an unsigned byte would give. The last check needs it to prove that the two readings
    // really lead to different hashes.
    const uint32_t zeroExtended = Fnv1aAvalanche((2166136261u ^ 0x000000E9u) * 16777619u);
    EXPECT_EQ(HashString32("\xE9"), signExtended);
    EXPECT_NE(HashString32("\xE9"), zeroExtended);
}

TEST(MurmurHash, PublishedVerificationValues)
{
    // The lambda adapts a hash that returns its value to the out-pointer form VerificationValue
    // calls, and memcpy puts no alignment demand on the target.
    EXPECT_EQ(VerificationValue(4,
                                [](const void* key, size_t n, uint32_t init, void* out)
                                {
                                    const uint32_t h = MurmurHash2A(key, n, init);
                                    std::memcpy(out, &h, 4);
                                }),
              0x7FBD4396u);
    EXPECT_EQ(VerificationValue(8,
                                [](const void* key, size_t n, uint32_t init, void* out)
                                {
                                    const uint64_t h = MurmurHash64A(key, n, init);
                                    std::memcpy(out, &h, 8);
                                }),
              0x1F0D3804u);
}

TEST(MurmurHash, UnalignedInputGivesTheSameHash)
{
    std::vector<unsigned char> buffer(80);
    for (size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = (unsigned char)(i * 31);
    // Covers empty input, a tail without a full block, one whole 8-byte block, and blocks followed
    // by a tail: 13 is 8 + 5 and 31 is 24 + 7.
    for (size_t n : {0, 3, 8, 13, 31})
    {
        // The extra byte keeps data() + 1 a valid pointer even when n is 0.
        std::vector<unsigned char> shifted(n + 1);
        std::memcpy(shifted.data() + 1, buffer.data(), n);
        EXPECT_EQ(MurmurHash2A(shifted.data() + 1, n, 5), MurmurHash2A(buffer.data(), n, 5));
        EXPECT_EQ(MurmurHash64A(shifted.data() + 1, n, 5), MurmurHash64A(buffer.data(), n, 5));
    }
}

TEST(SpookyHash128, PublishedLowWordTable)
{
    // The low 32 bits of the first half, both initial values 0, for prefixes of the published test message.
    const std::pair<size_t, uint32_t> table[] = {
        {0, 0x6bf50919},   {1, 0x70de1d26},   {7, 0xf9f1a233},   {8, 0xee193982},   {15, 0x83ec01f9},
        {16, 0xf274736c},  {31, 0x027bca7c},  {32, 0xe5cfc8b6},  {63, 0x09c1afb4},  {100, 0xde4a961f},
        {191, 0xe13d9e19}, {192, 0x77e012bd}, {193, 0x2d05114c}, {287, 0xc22c642d}, {288, 0x47880140},
        {300, 0x37e2b1da}, {383, 0x4827f45c}, {384, 0x44eb5634}, {511, 0xcc1c8250},
    };
    const std::vector<unsigned char> message = SpookyMessage(512);
    for (const auto& [n, expected] : table)
    {
        // Both words carry the initial values in and the result out, so they must be set anew for
        // each row.
        uint64_t h1 = 0, h2 = 0;
        SpookyHash128(message.data(), n, &h1, &h2);
        EXPECT_EQ((uint32_t)h1, expected) << n;
    }
}

TEST(SpookyHash128, FullResultsWithInitialValues)
{
    struct Case
    {
        size_t n;
        uint64_t h1, h2;
    };
    // Initial values (1, 2); lengths on both sides of the short path's 192-byte limit.
    const Case cases[] = {
        {0, 0xeec07ed910bce07aull, 0xfce8383cffab081dull},
        {5, 0x43a766e3725af6deull, 0x7ae698d672cd8473ull},
        {33, 0xdab52413d7019c0cull, 0x631a8640af3c128bull},
        {191, 0xc38baea1355b908aull, 0x067b455e96a87991ull},
        {192, 0xad06b6e303746394ull, 0x15f711999ac12196ull},
        {500, 0xb08c1ff1e9566fb2ull, 0x7382f8493692b129ull},
    };
    const std::vector<unsigned char> message = SpookyMessage(512);
    for (const Case& c : cases)
    {
        uint64_t h1 = 1, h2 = 2;
        SpookyHash128(message.data(), c.n, &h1, &h2);
        EXPECT_EQ(h1, c.h1) << c.n;
        EXPECT_EQ(h2, c.h2) << c.n;
        // Unaligned input.
        std::vector<unsigned char> shifted(c.n + 3);
        // Starts three bytes past the vector's aligned storage; the result must equal that of the
        // aligned call above.
        std::memcpy(shifted.data() + 3, message.data(), c.n);
        uint64_t s1 = 1, s2 = 2;
        SpookyHash128(shifted.data() + 3, c.n, &s1, &s2);
        EXPECT_EQ(s1, c.h1) << c.n;
        EXPECT_EQ(s2, c.h2) << c.n;
    }
}
