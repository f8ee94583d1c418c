/*
 * Checks SHA-1 against fixed digests and against OpenSSL, with lengths around the block edges and
 * with bytes outside ASCII.
 */
#include "Vortel/modules/util/Sha1.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <string>
#include <vector>

namespace
{

std::string opensslHex(const std::string& data)
{
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char b : digest)
    {
        // High half first, so 0xA9 becomes "A9", in the upper case that sha1Hex returns.
        out.push_back(hex[b >> 4]);
        out.push_back(hex[b & 15]);
    }
    return out;
}

TEST(Sha1, PublishedExampleDigests)
{
    struct Case
    {
        std::string message;
        const char* digest;
    };
    const Case cases[] = {
        {"", "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"},
        {"abc", "A9993E364706816ABA3E25717850C26C9CD0D89D"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983E441C3BD26EBAAE4AA1F95129E5E54670F1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmno"
         "pqrst"
         "nopqrstu",
         "A49B2446A02C645BF419F995B67091253A04A259"},
        {std::string(1000000, 'a'), "34AA973CD4C4DAA4F61EEB2BDBAD27316534016F"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(util::sha1Hex(c.message), c.digest) << "length " << c.message.size();
}

TEST(Sha1, PaddingBoundariesMatchIndependentDigest)
{
    // Padding adds one marker byte and an 8-byte length. A message of 55 bytes therefore just
    // fills a 64-byte block, while 56 needs a second one; 119 and 120 straddle the next edge in
    // the same way.
    for (size_t length : {1u, 55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 127u, 128u, 129u})
    {
        std::string message;
        for (size_t i = 0; i < length; ++i)
            message.push_back(static_cast<char>(i * 7 + 3));
        // Neighbouring bytes differ, so a skipped or shifted byte would change the digest.
        EXPECT_EQ(util::sha1Hex(message), opensslHex(message)) << "length " << length;
    }
}

TEST(Sha1, RawDigestAndByteVectorFormAgree)
{
    const std::vector<uint8_t> bytes = {'a', 'b', 'c'};
    EXPECT_EQ(util::sha1Hex(bytes), "A9993E364706816ABA3E25717850C26C9CD0D89D");
    const auto raw = util::sha1(bytes.data(), bytes.size());
    // The first and last of the 20 raw bytes match the outer digit pairs of the text above.
    EXPECT_EQ(raw[0], 0xA9);
    EXPECT_EQ(raw[19], 0x9D);
    // Bytes above 0x7F and NUL are digested as they are.
    const std::string binary("\x00\xff\x80", 3);
    // The explicit length 3 keeps the leading NUL from ending the string.
    EXPECT_EQ(util::sha1Hex(binary), opensslHex(binary));
}

} // namespace
