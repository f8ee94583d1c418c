/*
 * Checks digests, key derivation, AES in CBC mode and the memory stream against fixed vectors,
 * round trips and expected exception classes. FromHex and B turn text into managed byte arrays for
 * the calls, and Hex turns results back into text, so mismatches are readable. Several objects are
 * stateful: the derivation object hands out consecutive bytes of one stream and the memory stream
 * keeps a position, so the order of calls in those tests is part of what they check.
 */
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Crypto.h"
#include "platform/runtime/lib/Encoding.h"
#include "platform/runtime/lib/tests/TestUtil.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using libtest::S;
using libtest::ThrownClass;

using libtest::B;
// Reads two digits at a time, so "0f10" becomes the bytes 15 and 16. The loop needs a complete
// pair, and a single digit left at the end is ignored. Zero bytes survive because the string
// carries its own length.
rt::Array<uint8_t>* FromHex(const char* hex)
{
    std::string out;
    for (size_t i = 0; hex[i] && hex[i + 1]; i += 2)
        out.push_back(static_cast<char>(std::stoi(std::string(hex + i, 2), nullptr, 16)));
    return B(out);
}
// Writes the high half of each byte first: 0xda gives index 13, 'd', and then index 10, 'a'. The
// output is lower case, as the expected strings must be.
std::string Hex(rt::Array<uint8_t>* a)
{
    static const char* d = "0123456789abcdef";
    std::string out;
    for (uint8_t b : *a)
    {
        out.push_back(d[b >> 4]);
        out.push_back(d[b & 15]);
    }
    return out;
}

TEST(Digests, Sha1AndMd5Vectors)
{
    const std::string million(1000000, 'a');
    struct Case
    {
        std::string input;
        const char* sha1;
        const char* md5;
    };
    // The 56-character input is a padding edge: with the marker byte and the 8-byte length it
    // needs 65 bytes, one more than a 64-byte block, so a second block is required. The
    // million-byte input covers many blocks.
    const Case cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d", "900150983cd24fb0d6963f7d28e17f72"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1", "8215ef0796a20bcaaae116d3876c664a"},
        {million, "34aa973cd4c4daa4f61eeb2bdbad27316534016f", "7707d6ae4e027c70eea2a935c2296f21"},
    };
    // One object of each kind serves the whole table, so ComputeHash must start afresh on each
    // call and carry nothing over from the previous input.
    rt::SHA1* sha1 = rt::SHA1::Create();
    rt::MD5* md5 = rt::MD5::Create();
    for (const Case& c : cases)
    {
        EXPECT_EQ(Hex(sha1->ComputeHash(B(c.input))), c.sha1) << c.input.size();
        EXPECT_EQ(Hex(md5->ComputeHash(B(c.input))), c.md5) << c.input.size();
    }
    // Offset 2 and count 3 select "abc" from the middle, so the digest equals the one in the
    // table. The next check asks for 2 + 2 bytes of a 3-byte array.
    EXPECT_EQ(Hex(sha1->ComputeHashRange(B("xxabcyy"), 2, 3)), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(ThrownClass([&] { sha1->ComputeHashRange(B("abc"), 2, 2); }), "ArgumentException");
    EXPECT_EQ(ThrownClass([&] { sha1->ComputeHash(nullptr); }), "ArgumentNullException");
}

TEST(Pbkdf2, Rfc6070Vectors)
{
    struct Case
    {
        std::string password;
        std::string salt;
        int32_t iterations;
        int32_t length;
        const char* expected;
    };
    // SHA-1 yields 20 bytes per block, so the 25-byte case needs a second block cut to 5 bytes,
    // and the 16-byte case cuts the first. The last row gives explicit lengths, because its
    // password and salt contain a zero byte that would otherwise end them.
    const Case cases[] = {
        {"password", "salt", 1, 20, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
        {"password", "salt", 2, 20, "ea600e44311f192490414fa62d3027f05da0c066"},
        {"password", "salt", 4096, 20, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 25,
         "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
        {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, 16,
         "56fa6aa75548099dcc37d7f03425e0c3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Hex(rt::Pbkdf2HmacSha1(B(c.password), B(c.salt), c.iterations, c.length)), c.expected)
            << c.iterations;
}

TEST(Pbkdf2, DeriveBytesContinuesOneStream)
{
    // GetBytes calls split the 25-byte vector; a key then an IV come from one stream.
    auto* d = rt::Rfc2898DeriveBytes::CreateFromString(S("passwordPASSWORDpassword"),
                                                       B("saltSALTsaltSALTsaltSALTsaltSALTsalt"), 4096);
    // Seven bytes leave 13 of the first 20-byte block unused. The next call must use those before
    // taking 5 from the second block; dropping them would break the joined result.
    const std::string first = Hex(d->GetBytes(7));
    const std::string rest = Hex(d->GetBytes(18));
    EXPECT_EQ(first + rest, "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038");
    d->Reset();
    EXPECT_EQ(Hex(d->GetBytes(7)), first);

    auto* keyIv = rt::Rfc2898DeriveBytes::CreateFromString(S("phrase"), B("13-byte-salt!"), 1000);
    // The declarators are evaluated left to right, so the key takes bytes 0 to 31 and the IV bytes
    // 32 to 47. Swapping them would change both values.
    const std::string key = Hex(keyIv->GetBytes(32)), iv = Hex(keyIv->GetBytes(16));
    EXPECT_EQ(key + iv, Hex(rt::Pbkdf2HmacSha1(B("phrase"), B("13-byte-salt!"), 1000, 48)));

    EXPECT_EQ(ThrownClass([] { rt::Rfc2898DeriveBytes::Create(B("p"), B("short"), 10); }),
              "ArgumentException");
    // This salt has 8 bytes and passes the length check that the 5-byte one fails, so the error
    // here comes from the zero iteration count.
    EXPECT_EQ(ThrownClass([] { rt::Rfc2898DeriveBytes::Create(B("p"), B("longsalt"), 0); }),
              "ArgumentOutOfRangeException");
    EXPECT_EQ(ThrownClass([&] { keyIv->GetBytes(0); }), "ArgumentOutOfRangeException");
}

TEST(AesCbc, VectorPaddingAndErrors)
{
    // NIST SP 800-38A F.2.5 (CBC-AES256), first block; PKCS#7 adds a full padding block.
    auto* key = FromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    auto* iv = FromHex("000102030405060708090a0b0c0d0e0f");
    auto* cipher = rt::Aes::EncryptCbc(key, iv, FromHex("6bc1bee22e409f96e93d7e117393172a"));
    ASSERT_EQ(cipher->Length(), 32);
    EXPECT_EQ(Hex(cipher).substr(0, 32), "f58c4c04d6e5f1ba779eabfb5f7bfbd6");
    EXPECT_EQ(Hex(rt::Aes::DecryptCbc(key, iv, cipher)), "6bc1bee22e409f96e93d7e117393172a");

    // Output length is 16 * (n / 16 + 1) for every input length.
    for (int n : {0, 1, 15, 16, 17, 100})
    {
        const std::string plain(static_cast<size_t>(n), 'x');
        auto* c = rt::Aes::EncryptCbc(key, iv, B(plain));
        // For example, 15 bytes give 16, 16 give 32 and 100 give 112. Empty input still produces
        // one block, made of padding alone.
        EXPECT_EQ(c->Length(), 16 * (n / 16 + 1)) << n;
        auto* back = rt::Aes::DecryptCbc(key, iv, c);
        EXPECT_EQ(
            std::string(reinterpret_cast<const char*>(back->Data()), static_cast<size_t>(back->Length())),
            plain);
    }
    cipher->Data()[31] ^= 0x55; // the last byte carries the padding length
    EXPECT_EQ(ThrownClass([&] { rt::Aes::DecryptCbc(key, iv, cipher); }), "CryptographicException");
    EXPECT_EQ(ThrownClass([&] { rt::Aes::DecryptCbc(key, iv, B("short")); }), "CryptographicException");
    // Empty input is a whole number of blocks but is still rejected, since even an empty plaintext
    // encrypts to 16 bytes.
    EXPECT_EQ(ThrownClass([&] { rt::Aes::DecryptCbc(key, iv, B("")); }), "CryptographicException");
    EXPECT_EQ(ThrownClass([&] { rt::Aes::EncryptCbc(B("badkey"), iv, B("x")); }), "CryptographicException");
    EXPECT_EQ(ThrownClass([&] { rt::Aes::EncryptCbc(key, B("iv"), B("x")); }), "CryptographicException");
}

TEST(MemoryStream, WriteReadSeekAndLimits)
{
    auto* m = rt::NewObject<rt::MemoryStream>();
    m->Write(B("hello world"), 0, 11);
    EXPECT_EQ(m->get_Length(), 11);
    EXPECT_EQ(m->get_Position(), 11);
    m->Seek(-5, rt::SeekOrigin::End);
    auto* buf = rt::NewArray<uint8_t>(8);
    // Seeking 5 back from the end leaves 5 bytes to read. The request for 7 returns the shorter
    // count, and the data starts at index 1 of the buffer.
    EXPECT_EQ(m->Read(buf, 1, 7), 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buf->Data() + 1), 5), "world");
    EXPECT_EQ(m->Read(buf, 0, 8), 0);
    EXPECT_EQ(m->ReadByte(), -1);
    m->set_Position(14); // writing past the end fills the gap with zeros
    m->WriteByte('!');
    // The write lands at index 14, so indexes 11 to 13 become the three zeros and the length grows
    // from 11 to 15.
    EXPECT_EQ(m->get_Length(), 15);
    auto* all = m->ToArray();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(all->Data()), 15),
              std::string("hello world\0\0\0!", 15));
    m->SetLength(5);
    // The position was 15, beyond the new end, and is pulled back to 5. A seek of -6 from there
    // would land before the start.
    EXPECT_EQ(m->get_Position(), 5);
    EXPECT_EQ(ThrownClass([&] { m->Seek(-6, rt::SeekOrigin::Current); }), "IOException");
    EXPECT_EQ(ThrownClass([&] { m->Write(buf, 4, 5); }), "ArgumentException");
    for (int i = 0; i < 10000; ++i) // growth
        m->WriteByte(static_cast<uint8_t>(i));
    // The 10000 bytes were added after the first 5, which also shows that the failed Seek and
    // Write above left the position alone.
    EXPECT_EQ(m->get_Length(), 10005);
    m->Close();
    EXPECT_EQ(ThrownClass([&] { m->get_Length(); }), "ObjectDisposedException");
    EXPECT_EQ(m->ToArray()->Length(), 10005); // still available after closing

    auto* fixed = rt::NewObject<rt::MemoryStream>(B("abcd"));
    fixed->Write(B("XY"), 0, 2);
    // A stream built over an existing array can't grow: two of its four bytes are used, so three
    // more don't fit.
    EXPECT_EQ(ThrownClass([&] { fixed->Write(B("123"), 0, 3); }), "NotSupportedException");
    auto* readOnly = rt::NewObject<rt::MemoryStream>(B("abcd"), false);
    EXPECT_EQ(readOnly->ReadByte(), 'a');
    EXPECT_EQ(ThrownClass([&] { readOnly->WriteByte(1); }), "NotSupportedException");
    // Disposal through IDisposable.
    reinterpret_cast<rt::IDisposable*>(readOnly)->Dispose();
    EXPECT_FALSE(readOnly->get_CanRead());
}

} // namespace
