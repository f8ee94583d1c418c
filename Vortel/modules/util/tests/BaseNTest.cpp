#include "Vortel/modules/util/BaseN.h"

#include "Vortel/modules/lang/Exception.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using Hex = util::BaseN<1, 2>;
using B64 = util::BaseN<3, 4>;

struct Vector
{
    const char* plain;
    const char* base16;
    const char* base64url;
};

// The test vectors of RFC 4648 (the Base64 ones contain neither '+' nor '/').
const Vector kVectors[] = {
    {"", "", ""},
    {"f", "66", "Zg=="},
    {"fo", "666F", "Zm8="},
    {"foo", "666F6F", "Zm9v"},
    {"foob", "666F6F62", "Zm9vYg=="},
    {"fooba", "666F6F6261", "Zm9vYmE="},
    {"foobar", "666F6F626172", "Zm9vYmFy"},
};

TEST(BaseN, EncodesAndDecodesStandardVectors)
{
    for (const Vector& v : kVectors)
    {
        EXPECT_EQ(Hex::encode(std::string(v.plain)), v.base16);
        EXPECT_EQ(B64::encode(std::string(v.plain)), v.base64url);
        EXPECT_EQ(Hex::decode(v.base16), v.plain);
        EXPECT_EQ(B64::decode(v.base64url), v.plain);
    }
}

TEST(BaseN, UrlSafeSymbolsAndUpperCaseHex)
{
    const std::string bytes("\xfb\xff", 2);
    EXPECT_EQ(B64::encode(bytes), "-_8=");
    EXPECT_EQ(B64::decode("-_8="), bytes);
    EXPECT_EQ(Hex::encode(bytes), "FBFF");
    EXPECT_EQ(Hex::decode("FBFF"), bytes);
}

TEST(BaseN, RoundTripsEveryByteAtEveryTailLength)
{
    std::string all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<char>(i));
    for (size_t length = 0; length <= all.size(); length += 1)
    {
        const std::string part = all.substr(256 - length);
        ASSERT_EQ(Hex::decode(Hex::encode(part)), part);
        ASSERT_EQ(B64::decode(B64::encode(part)), part);
        ASSERT_EQ(B64::encode(part).size() % 4, 0u);
    }
}

TEST(BaseN, DecodingQuirks)
{
    struct Case
    {
        const char* text;
        std::string bytes;
    };
    const Case b64[] = {
        {"Zm9v\nYmFy", "foobar"},  // line feed skipped
        {"Zm 9v\r\nYg==", "foob"}, // blank and CR LF skipped
        {"Zm9vYg", "foob"},        // padding left out
        {"Zm9vYmE", "fooba"},
        {"Zm9vY", "foo"},    // one symbol left over yields nothing
        {"Zg==Zm8=", "ffo"}, // padding in the middle
        {"", ""},
        {"====", ""},
    };
    for (const Case& c : b64)
        EXPECT_EQ(B64::decode(c.text), c.bytes) << c.text;
    EXPECT_EQ(Hex::decode("6 6\n6F"), "fo");
    EXPECT_EQ(Hex::decode("666"), "f"); // a lone final digit yields nothing
}

TEST(BaseN, BadCharactersThrowWithTheirByteValue)
{
    struct Case
    {
        bool hex;
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {true, "6f", "BaseN::decode: Bad character in input: 102"},
        {true, "ab", "BaseN::decode: Bad character in input: 97"},
        {false, "Zm9v\tYg", "BaseN::decode: Bad character in input: 9"},
        {false, "Zm+v", "BaseN::decode: Bad character in input: 43"},
        {false, "Zm/v", "BaseN::decode: Bad character in input: 47"},
        {false, "!", "BaseN::decode: Bad character in input: 33"},
        {false, "Zm\xc3\xa9", "BaseN::decode: Bad character in input: 195"},
    };
    for (const Case& c : cases)
    {
        try
        {
            if (c.hex)
                Hex::decode(c.text);
            else
                B64::decode(c.text);
            ADD_FAILURE() << "no exception for " << c.text;
        }
        catch (const lang::Exception& e)
        {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(BaseN, StaticTables)
{
    EXPECT_STREQ(Hex::sm_alphabet, "0123456789ABCDEF");
    EXPECT_EQ(Hex::sm_encodedBlockSize, 4u);
    EXPECT_EQ(B64::sm_encodedBlockSize, 6u);
    EXPECT_EQ(B64::sm_decodeTable[static_cast<unsigned char>('-')], 62);
    EXPECT_EQ(B64::sm_decodeTable[static_cast<unsigned char>('_')], 63);
    EXPECT_EQ(B64::sm_decodeTable[static_cast<unsigned char>('=')], -1);
    EXPECT_EQ(Hex::sm_decodeTable[static_cast<unsigned char>('a')], -1);
    EXPECT_EQ(Hex::sm_decodeTable[static_cast<unsigned char>('F')], 15);
}

} // namespace
