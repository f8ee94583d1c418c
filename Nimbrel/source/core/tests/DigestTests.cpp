/*
 * Checks digests, HMACs and the client signature against known answers. One table-driven test
 * sends its rows by algorithm to small helpers, which drive the code under test and turn the raw
 * digest into hex, so that rows compare as plain text. A second test covers the state of the
 * hashers around finish and reset, together with CRC-32. The signature test has no fixed answer to
 * compare with, because each call returns a fresh salt, so it computes the signature a second time
 * over OpenSSL from that salt.
 */
#include "Nimbrel/source/core/Digests.h"
#include "Nimbrel/source/core/Hmac.h"
#include "Nimbrel/source/core/ProtocolSettings.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdint>
#include <set>
#include <string>

namespace
{

// Two lower-case digits per byte, high half first, so a leading zero is kept: 0x0b gives "0b" and
// 20 bytes give 40 characters.
std::string digestHex(const uint8_t* bytes, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < size; ++i)
    {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

std::string sha1HexOf(const std::string& message)
{
    hxn::Sha1Hasher hasher;
    hasher.reset();
    // Fed in uneven pieces so that block boundaries fall inside updates.
    for (size_t at = 0; at < message.size();)
    {
        // Starting at 0 the pieces are 1, 2, 4, 8, 16 and 32 bytes long, which ends at byte 63;
        // the next piece starts there and crosses the 64-byte block boundary. The "1 +" keeps a
        // piece from being empty, which would stop the loop from advancing.
        const size_t piece = std::min<size_t>(message.size() - at, 1 + at % 97);
        hasher.update(message.data() + at, piece);
        at += piece;
    }
    // An empty message skips the loop and comes here straight from reset. The digest is copied
    // only afterwards, since SHA-1 adds its padding and the message length at the end.
    hasher.finish();
    uint8_t digest[20];
    hasher.copyDigest(digest);
    return digestHex(digest, 20);
}

std::string hmacSha1HexOf(const std::string& key, const std::string& message)
{
    hxn::HmacSha1 mac;
    uint8_t digest[20];
    // Both lengths are passed as 32-bit signed values, so this helper is for messages and keys
    // below 2 GiB.
    mac.compute(message.data(), int32_t(message.size()), key.data(), int32_t(key.size()), digest);
    return digestHex(digest, 20);
}

std::string md5HexOf(const std::string& message)
{
    hxn::Md5Hasher hasher;
    hasher.reset();
    hasher.update(message.data(), message.size());
    hasher.finish();
    return hasher.hexDigest();
}

std::string hmacSha256HexOf(const std::string& key, const std::string& message)
{
    // The digest comes back as raw bytes in a string, not as hex. The cast to unsigned bytes
    // matters, as a signed 0xb0 shifted right would give a negative index into the digit table.
    const std::string digest = hxn::hmacSha256(key, message);
    return digestHex(reinterpret_cast<const uint8_t*>(digest.data()), digest.size());
}

// The bytes 1 to n in order; counting(25) is 0x01 to 0x19, the key of test case 4 in both RFCs.
std::string counting(size_t n)
{
    std::string out;
    for (size_t i = 1; i <= n; ++i)
        out += char(i);
    return out;
}

TEST(Digests, PublishedVectors)
{
    enum Algo
    {
        Sha1,
        Md5,
        HmacSha1,
        HmacSha256
    };
    struct Case
    {
        // Only labels a failure; it has no part in the computation.
        const char* source;
        Algo algo;
        // Ignored by the Sha1 and Md5 rows, which leave it empty.
        std::string key;
        std::string message;
        const char* expected;
    };
    const std::string bigKeyFirst = "Test Using Larger Than Block-Size Key - Hash Key First";
    // Several rows sit on the 64-byte block edge that SHA-1, MD5 and SHA-256 share. The 56-byte
    // SHA-1 message needs a second block, because 56 bytes, one padding byte and the 8-byte length
    // make 65. Keys of 64 and 65 bytes lie on either side of the point where HMAC starts to hash
    // the key.
    const Case cases[] = {
        {"FIPS 180-4", Sha1, "", "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"FIPS 180-4", Sha1, "", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"FIPS 180-4", Sha1, "", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {"FIPS 180-4", Sha1, "", std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
        {"RFC 1321", Md5, "", "", "d41d8cd98f00b204e9800998ecf8427e"},
        {"RFC 1321", Md5, "", "a", "0cc175b9c0f1b6a831c399e269772661"},
        {"RFC 1321", Md5, "", "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"RFC 1321", Md5, "", "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"RFC 1321", Md5, "", "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"RFC 1321", Md5, "", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"RFC 1321", Md5, "",
         "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {"RFC 2202 1", HmacSha1, std::string(20, '\x0b'), "Hi There",
         "b617318655057264e28bc0b6fb378c8ef146be00"},
        {"RFC 2202 2", HmacSha1, "Jefe", "what do ya want for nothing?",
         "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {"RFC 2202 3", HmacSha1, std::string(20, '\xaa'), std::string(50, '\xdd'),
         "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
        {"RFC 2202 4", HmacSha1, counting(25), std::string(50, '\xcd'),
         "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
        {"RFC 2202 6", HmacSha1, std::string(80, '\xaa'), bigKeyFirst,
         "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
        {"RFC 2202 7", HmacSha1, std::string(80, '\xaa'),
         "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
         "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
        // Key of exactly one block is used as it is; one byte more is hashed first; a message beyond
        // the 4,032 bytes of a fixed buffer streams through.
        {"block key", HmacSha1, std::string(64, 'k'), "m", "d52b5b30393c20f423870bb6d0ad622b02848ca9"},
        {"long key", HmacSha1, std::string(65, 'k'), "m", "d7ab367121230c7e073a785f02c779c915e96d01"},
        {"long message", HmacSha1, std::string(64, 'k'), std::string(5000, 'm'),
         "e2fb6d863c310ffc7f6dfdd9958ae0a835b0dccc"},
        {"block key", HmacSha256, std::string(64, 'k'), "m",
         "3b7a8d453e76edb519238a515105a57508d0f169f480ebeee120a9e7803289fa"},
        {"long key", HmacSha256, std::string(65, 'k'), "m",
         "c2d7d4c2256ddb097409ec0c67e1d58fa1a007fc6932cac0d892a525d08af7cc"},
        {"RFC 4231 1", HmacSha256, std::string(20, '\x0b'), "Hi There",
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"RFC 4231 2", HmacSha256, "Jefe", "what do ya want for nothing?",
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {"RFC 4231 3", HmacSha256, std::string(20, '\xaa'), std::string(50, '\xdd'),
         "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        {"RFC 4231 4", HmacSha256, counting(25), std::string(50, '\xcd'),
         "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
        {"RFC 4231 6", HmacSha256, std::string(131, '\xaa'), bigKeyFirst,
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {"RFC 4231 7", HmacSha256, std::string(131, '\xaa'),
         "This is a test using a larger than block-size key and a larger than block-size data. The key needs "
         "to "
         "be hashed before being used by the HMAC algorithm.",
         "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
    };
    for (const Case& c : cases)
    {
        std::string actual;
        switch (c.algo)
        {
        case Sha1:
            actual = sha1HexOf(c.message);
            break;
        case Md5:
            actual = md5HexOf(c.message);
            break;
        case HmacSha1:
            actual = hmacSha1HexOf(c.key, c.message);
            break;
        case HmacSha256:
            actual = hmacSha256HexOf(c.key, c.message);
            break;
        }
        // The message size tells apart rows that carry the same source label.
        EXPECT_EQ(actual, c.expected) << c.source << " message of " << c.message.size() << " bytes";
    }
}

TEST(Digests, HasherStatesAndCrc)
{
    hxn::Md5Hasher md5;
    // Without a finished digest the hex text is empty, not the digest of an empty message.
    EXPECT_EQ(md5.hexDigest(), "");
    // No reset comes first, so a newly made hasher has to be ready for input.
    md5.update("abc", 3);
    md5.finish();
    EXPECT_EQ(md5.hexDigest(), "900150983cd24fb0d6963f7d28e17f72");
    md5.reset();
    EXPECT_EQ(md5.hexDigest(), "");

    // One object computes one HMAC after another from fresh state.
    hxn::HmacSha1 mac;
    uint8_t first[20], second[20];
    // The temporary key string lives until the end of the full statement, so its data pointer
    // stays valid during the call.
    mac.compute("Hi There", 8, std::string(20, '\x0b').data(), 20, first);
    mac.compute("Hi There", 8, std::string(20, '\x0b').data(), 20, second);
    EXPECT_EQ(digestHex(first, 20), digestHex(second, 20));

    // The customary check value of CRC-32 for the nine digits.
    EXPECT_EQ(hxn::Utils::crc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(hxn::Utils::crc32(""), 0u);
    // The explicit length is needed: built from the literal alone, the string would end at the
    // zero byte and repeat the empty case above.
    EXPECT_EQ(hxn::Utils::crc32(std::string("\0", 1)), 0xD202EF8Du);
}

// The verifier's side, written over OpenSSL alone: steps 2 to 5 of the signature from the salt.
std::string verifierSignature(const std::string& secret, const std::string& id, const std::string& saltHex)
{
    std::string salt;
    // Two hex digits make one byte, so a 40-digit salt gives 20 bytes. The bound i + 1 leaves out
    // a single digit at the end of an odd-length text.
    for (size_t i = 0; i + 1 < saltHex.size(); i += 2)
        salt += char(std::stoi(saltHex.substr(i, 2), nullptr, 16));
    unsigned char key[20];
    unsigned int size = 0;
    const std::string first = secret + salt;
    // The secret comes before the salt. This call is the first pass, which is why the loop below
    // counts from 1.
    EVP_Digest(first.data(), first.size(), key, &size, EVP_sha1(), nullptr);
    // Each further pass hashes the 20 bytes of the one before and writes over them in the same
    // buffer.
    for (int pass = 1; pass < hxn::protocol::kClientSignatureSha1Passes; ++pass)
        EVP_Digest(key, 20, key, &size, EVP_sha1(), nullptr);
    unsigned char mac[20];
    // The last hash is the HMAC key and the id is the message.
    HMAC(EVP_sha1(), key, 20, reinterpret_cast<const unsigned char*>(id.data()), id.size(), mac, &size);
    // Upper case, unlike digestHex, because the result is compared as text with a signature in
    // upper-case hex.
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char b : mac)
    {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

TEST(ClientSignature, FreshSaltAndVerifiableSignature)
{
    std::set<std::string> salts, signatures;
    // The empty secret is a valid input too and must still give a signature that verifies.
    for (const std::string& secret : {std::string("s3cret"), std::string()})
    {
        for (int i = 0; i < 2; ++i)
        {
            const auto [signature, salt] = hxn::createClientSignature(secret, "client-7");
            for (const std::string* text : {&signature, &salt})
            {
                // 20 bytes as hex, for the signature and the salt alike.
                ASSERT_EQ(text->size(), 40u);
                EXPECT_EQ(text->find_first_not_of("0123456789ABCDEF"), std::string::npos) << *text;
            }
            EXPECT_EQ(signature, verifierSignature(secret, "client-7", salt));
            // Signing again with the returned salt has to reproduce the signature exactly.
            EXPECT_EQ(hxn::clientSignatureFromSalt(secret, "client-7", salt), signature);
            salts.insert(salt);
            signatures.insert(signature);
        }
    }
    // Two secrets with two rounds each; a repeated salt would make the set smaller than 4.
    EXPECT_EQ(salts.size(), 4u);
    EXPECT_EQ(signatures.size(), 4u);
    // A salt of the wrong length, or of the right length but with letters outside hex, gives an
    // empty signature.
    EXPECT_EQ(hxn::clientSignatureFromSalt("s", "c", "XYZ"), "");
    EXPECT_EQ(hxn::clientSignatureFromSalt("s", "c", std::string(40, 'G')), "");
}

} // namespace
