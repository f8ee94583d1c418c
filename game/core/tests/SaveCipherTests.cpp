// The save cipher: key and IV from the pass phrase and salt, the cipher text's length, and the
// failures of a damaged cipher text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/core/SaveCipher.h"
#include "platform/runtime/ClassBuilder.h"

namespace
{
rt::Array<uint8_t>* CipherBytes(const std::string& text)
{
    auto* out = rt::NewArray<uint8_t>(static_cast<int32_t>(text.size()));
    // An empty text skips the copy, so memcpy is not handed the data pointer of a zero-length
    // array. The 0-byte case of the round-trip test comes through here.
    if (!text.empty())
        std::memcpy(out->Data(), text.data(), text.size());
    return out;
}

std::string CipherHex(rt::Array<uint8_t>* bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    // The high half of the byte goes first: 0xa9 gives 'a' (index 10), then '9'.
    for (int32_t i = 0; i < bytes->Length(); ++i)
        out += std::string{digits[bytes->Data()[i] >> 4], digits[bytes->Data()[i] & 15]};
    return out;
}

// The salt that the tests' golden values were made with.
struct TestSalt
{
    // Installs the bytes 0 to 12 as the salt for the object's lifetime. The salt is shared by the
    // whole class, so a test holds this on its stack and the destructor's null puts the default
    // back, also when the test leaves early.
    TestSalt()
    {
        auto* salt = rt::NewArray<uint8_t>(13);
        for (int i = 0; i < 13; ++i)
            salt->Data()[i] = static_cast<uint8_t>(i);
        SaveCipher::set_Salt(salt);
    }
    ~TestSalt() { SaveCipher::set_Salt(nullptr); }
};

// Runs the body and gives the class name of the managed exception it raised, or "" when it raised
// none. Other C++ exceptions pass through and fail the test.
std::string CipherException(auto&& body)
{
    try
    {
        body();
    }
    catch (const rt::ManagedException& e)
    {
        return rt::ClassGetName(e.GetClass());
    }
    return "";
}

TEST(SaveCipher, KeyAndIvAreTheFirst48DerivedBytes)
{
    TestSalt salt;
    // openssl kdf -keylen 48 -kdfopt digest:SHA1 -kdfopt pass:test-phrase
    //   -kdfopt hexsalt:000102030405060708090a0b0c -kdfopt iter:1000 PBKDF2
    auto* cipher = rt::NewObject<SaveCipher>(rt::StringNew("test-phrase"));
    // One derivation gives both values: bytes 0 to 31 are the key and bytes 32 to 47 the IV.
    EXPECT_EQ(CipherHex(cipher->m_key), "f2f729844f1346344255f6d5384cfd1ca33f761a33195592720397294d9b8f82");
    EXPECT_EQ(CipherHex(cipher->m_iv), "db6fdc7312ebbd89b918b20ddfa4356e");
}

TEST(SaveCipher, SaltIsASettingWithADefault)
{
    // Taken before TestSalt changes the shared salt, so that both later comparisons have the
    // default key to go by.
    const std::string defaultKey = CipherHex(rt::NewObject<SaveCipher>(rt::StringNew("p"))->m_key);
    EXPECT_EQ(SaveCipher::get_Salt()->Length(), 13);
    {
        TestSalt salt;
        EXPECT_NE(CipherHex(rt::NewObject<SaveCipher>(rt::StringNew("p"))->m_key), defaultKey);
    }
    // The inner scope has ended and set the salt to null; getting the same key again shows that
    // null means the default.
    EXPECT_EQ(CipherHex(rt::NewObject<SaveCipher>(rt::StringNew("p"))->m_key), defaultKey);
    // A salt of 8 bytes is refused outright, so the setting does not change for the tests that
    // follow.
    EXPECT_EQ(CipherException([] { SaveCipher::set_Salt(rt::NewArray<uint8_t>(8)); }), "ArgumentException");
}

TEST(SaveCipher, CipherTextLengthAndRoundTrip)
{
    auto* cipher = rt::NewObject<SaveCipher>(rt::StringNew("phrase"));
    const struct
    {
        // Padding adds 1 to 16 bytes, so a full block grows by another one: 15 gives 16, 16 gives
        // 32, and 100 gives 7 blocks, 112.
        size_t plain, expected;
    } cases[] = {{0, 16}, {15, 16}, {16, 32}, {17, 32}, {100, 112}};
    for (const auto& c : cases)
    {
        const std::string plain(c.plain, 'x');
        rt::Array<uint8_t>* text = cipher->Encrypt(CipherBytes(plain));
        EXPECT_EQ(text->Length(), static_cast<int32_t>(c.expected)) << c.plain;
        // The same key and IV every time: one plain text, one cipher text.
        EXPECT_EQ(CipherHex(cipher->Encrypt(CipherBytes(plain))), CipherHex(text));
        rt::Array<uint8_t>* back = cipher->Decrypt(text, 0);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(back->Data()), back->Length()), plain);
    }
}

TEST(SaveCipher, DecryptFromAnOffsetAndItsFailures)
{
    auto* cipher = rt::NewObject<SaveCipher>(rt::StringNew("phrase"));
    rt::Array<uint8_t>* text = cipher->Encrypt(CipherBytes("hello"));
    // A 36-byte file: a 20-byte digest of the last 16 bytes, then one block.
    auto* file = rt::NewArray<uint8_t>(36);
    std::memcpy(file->Data(), SaveCipher::ComputeHash(text)->Data(), 20);
    std::memcpy(file->Data() + 20, text->Data(), 16);
    // Hashing 16 bytes from offset 20 must equal hashing the block by itself, which is how the
    // digest at the front can be checked in place.
    EXPECT_EQ(CipherHex(SaveCipher::ComputeHashRange(file, 20, 16)), CipherHex(SaveCipher::ComputeHash(text)));
    rt::Array<uint8_t>* plain = cipher->Decrypt(file, 20);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(plain->Data()), plain->Length()), "hello");

    auto* other = rt::NewObject<SaveCipher>(rt::StringNew("other"));
    // Key, IV and text are all fixed here, so the wrong key fails in the same way on each run.
    EXPECT_EQ(CipherException([&] { other->Decrypt(text, 0); }), "CryptographicException");
    // From offset 21 only 15 bytes are left, which is no whole block. Offset 37 lies beyond the
    // 36-byte array, so it fails as a bad argument and not as a bad cipher text.
    EXPECT_EQ(CipherException([&] { cipher->Decrypt(file, 21); }), "CryptographicException");
    EXPECT_EQ(CipherException([&] { cipher->Decrypt(file, 37); }), "ArgumentOutOfRangeException");
    // SHA-1 of "abc".
    EXPECT_EQ(CipherHex(SaveCipher::ComputeHash(CipherBytes("abc"))), "a9993e364706816aba3e25717850c26c9cd0d89d");
}
} // namespace
