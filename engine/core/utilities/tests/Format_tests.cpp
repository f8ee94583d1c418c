/*
 * Checks the text helpers: formatting with a length limit, numbers and byte sizes, hex, parsing,
 * comparison, joining, trimming and splitting. Most tests walk a table of inputs and expected
 * results, and the rows mark the edges of each rule. The results are plain strings or
 * LabeledString values, and for the latter the memory label is part of what is checked.
 */
#include "engine/core/utilities/Format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/utilities/EngineString.h"

using Pieces = std::vector<std::string>;

TEST(Format, TruncatesAt10239Characters)
{
    const std::string longText(20000, 'q');
    const std::string formatted = Format("<%s>", longText.c_str());
    // The opening bracket and 10238 q characters fill the limit. The closing bracket is cut off,
    // so the last character is q.
    EXPECT_EQ(formatted.size(), 10239u);
    EXPECT_EQ(formatted.front(), '<');
    EXPECT_EQ(formatted.back(), 'q');
    EXPECT_EQ(Format("%s", std::string(10239, 'a').c_str()).size(), 10239u);
    EXPECT_EQ(Format("%d-%s", 12, "ab"), "12-ab");

    const LabeledString labeled = FormatLabeled("<%s>", longText.c_str());
    EXPECT_EQ(labeled.size(), 10239u);
    EXPECT_EQ(labeled.GetLabel(), kMemTempAlloc);
    EXPECT_EQ(FormatLabeled("%d", 7), "7");
}

TEST(Format, NumbersAndSizes)
{
    // Written as a subtraction because 2147483648 does not fit in an int, so the minimum cannot be
    // written as one negated int literal.
    EXPECT_EQ(IntToString(-2147483647 - 1), "-2147483648");
    EXPECT_EQ(UnsignedToString(4294967295u), "4294967295");

    struct Case
    {
        int64_t count;
        const char* text;
    };
    // The unit changes at half of the next one: 512 is already 0.5 KB. 524287 stays in KB and
    // rounds to 512.0, while one byte more gives 0.5 MB. GB shows two decimals, the other
    // fractions one.
    const Case cases[] = {
        {0, "0 B"},
        {511, "511 B"},
        {512, "0.5 KB"},
        {1536, "1.5 KB"},
        {524287, "512.0 KB"},
        {524288, "0.5 MB"},
        {536870911, "512.0 MB"},
        {536870912, "0.50 GB"},
        {1536ll * 1048576 + 1, "1.50 GB"},
        {-1, "Unknown"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatBytes(c.count).view(), c.text) << c.count;
    // The fixed answer for a negative count carries a different label from the formatted ones.
    EXPECT_EQ(FormatBytes(-1).GetLabel(), kMemString);
    EXPECT_EQ(FormatBytes(5).GetLabel(), kMemTempAlloc);
}

TEST(Format, Hex)
{
    const uint8_t bytes[] = {0x00, 0xAB};
    EXPECT_EQ(BytesToHex(bytes, 2), "00ab");

    uint8_t out[4] = {};
    // The second argument counts bytes, not digits: 8 digits fill 4 bytes. Upper and lower case
    // are both accepted, though output is lower case.
    HexToBytes("00AbfF7e", 4, out);
    EXPECT_EQ(out[0], 0x00);
    EXPECT_EQ(out[1], 0xAB);
    EXPECT_EQ(out[2], 0xFF);
    EXPECT_EQ(out[3], 0x7E);

    uint8_t hash[16];
    // A multiple of 17 has two equal hex digits, for example 3 * 17 = 0x33, up to 255 for the last
    // byte. This shows the byte order; the digit order is shown by 0xAB above.
    for (int i = 0; i < 16; ++i)
        hash[i] = static_cast<uint8_t>(i * 17);
    EXPECT_EQ(Hash128ToHex(hash), "00112233445566778899aabbccddeeff");
    EXPECT_EQ(BytesToHex(hash, 16), Hash128ToHex(hash));
}

TEST(Format, StringToFloat)
{
    struct Case
    {
        const char* text;
        float value;
        size_t consumed;
    };
    // Parsing takes a sign, digits and one dot, and stops at anything else. "1e3" therefore gives
    // 1 with one character consumed, "1.2.3" stops at the second dot, and a lone "-" is consumed
    // although the value is 0.
    const Case cases[] = {
        {"-12.5x", -12.5f, 5}, {"7.", 7.0f, 2}, {"1e3", 1.0f, 1},   {"+3.25", 3.25f, 5}, {"abc", 0.0f, 0},
        {"-", 0.0f, 1},        {".5", 0.5f, 2}, {"0042", 42.0f, 4}, {"", 0.0f, 0},       {"1.2.3", 1.2f, 3},
    };
    for (const Case& c : cases)
    {
        // The start value 99 matches no expected count, so the function has to write the count
        // even when it consumes nothing.
        size_t consumed = 99;
        EXPECT_FLOAT_EQ(StringToFloat(c.text, &consumed), c.value) << c.text;
        EXPECT_EQ(consumed, c.consumed) << c.text;
    }
    EXPECT_FLOAT_EQ(StringToFloat("2.5"), 2.5f);
    // This value does not fit in 32 bits, so the result must be wider.
    EXPECT_EQ(StringToInt("-9000000000"), -9000000000ll);
    EXPECT_EQ(StringToInt("12abc"), 12);
}

TEST(Format, Comparisons)
{
    EXPECT_TRUE(BeginsWith("Assets/Textures", "Assets/"));
    EXPECT_TRUE(BeginsWith("abc", ""));
    EXPECT_FALSE(BeginsWith("assets/", "Assets/"));
    EXPECT_FALSE(BeginsWith("ab", "abc"));

    EXPECT_TRUE(EndsWith("file.resS", 9, "resS", 4));
    EXPECT_FALSE(EndsWith("file.RESS", 9, "resS", 4));
    // A suffix longer than the text is simply no match; the lengths must be compared before any
    // characters.
    EXPECT_FALSE(EndsWith("res", 3, "resS", 4));
    EXPECT_TRUE(EndsWithCaseInsensitive("file.RESS", 9, "resS", 4));
    EXPECT_FALSE(EndsWithCaseInsensitive("file.RES", 8, "resS", 4));

    EXPECT_EQ(StrICmp("ABC", "abc"), 0);
    EXPECT_LT(StrICmp("a", "b"), 0);
    // The first three letters are equal without regard to case, so the longer text is the greater
    // one.
    EXPECT_GT(StrICmp("abcd", "ABC"), 0);
    EXPECT_NE(StrICmp("\xC4", "\xE4"), 0); // only ASCII letters fold
    EXPECT_EQ(StrCmp("same", "same"), 0);
    EXPECT_GT(StrCmp("\xFF", "a"), 0); // bytes compare unsigned
    EXPECT_EQ(StrCmp("b", "a"), 1);
    EXPECT_LT(StrCmp("A", "a"), 0);
}

TEST(Format, ConcatAndJoin)
{
    EXPECT_EQ(Concat("Lib", "rary"), "Library");
    EXPECT_EQ(Concat(std::string("a/"), "b"), "a/b");
    EXPECT_EQ(JoinWithSeparator("a", "/", "b"), "a/b");
    // The separator appears only between two non-empty parts.
    EXPECT_EQ(JoinWithSeparator("", "/", "b"), "b");
    EXPECT_EQ(JoinWithSeparator("a", "/", ""), "a");
    EXPECT_EQ(JoinWithSeparator("", "/", ""), "");
}

TEST(Format, Trim)
{
    struct Case
    {
        const char* text;
        const char* characters;
        const char* expected;
    };
    // The second column is a set of characters, removed from both ends but never from inside: "a
    // b" keeps its space and "xyx" keeps its y.
    const Case cases[] = {
        {"  x  ", " ", "x"}, {"\t a b \n", " \t\n", "a b"}, {"    ", " ", ""},
        {"", " ", ""},       {"xyx", "y", "xyx"},           {"yyxyy", "y", "x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Trim(c.text, c.characters), c.expected) << "'" << c.text << "'";
}

TEST(Format, Split)
{
    struct Case
    {
        const char* text;
        int32_t maxPieces;
        Pieces expected;
    };
    // Empty pieces are dropped and do not count towards the limit; zero or a negative limit means
    // none. When one piece is left, the rest is taken as it stands: "a,,b,c" with 2 gives "a",
    // then ",b,c" after one separator.
    const Case cases[] = {
        {"a,b,c", 2, {"a", "b,c"}},
        {"a,,b,c", 0, {"a", "b", "c"}},
        {"a,,b,c", 2, {"a", ",b,c"}},
        {"a,b,c", 1, {"a,b,c"}},
        {"a,b,c", 3, {"a", "b", "c"}},
        {"a,b,c", 10, {"a", "b", "c"}},
        {",,a,b,", -1, {"a", "b"}},
        {",a,b", 2, {"a", "b"}},
        {"a,", 2, {"a"}},
        {"", 0, {}},
        {",,,", 0, {}},
    };
    for (const Case& c : cases)
    {
        // Split appends to the vector, so an entry already there must remain in front.
        Pieces out = {"kept"};
        Split(c.text, ',', out, c.maxPieces);
        Pieces expected = {"kept"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(out, expected) << c.text << " max " << c.maxPieces;
    }
    EXPECT_EQ(SplitString("x;;y;z", 6, ';'), (Pieces{"x", "y", "z"}));
    // The length bounds the input: 3 characters are "x;y", so z is never seen.
    EXPECT_EQ(SplitString("x;y;z", 3, ';'), (Pieces{"x", "y"}));
}
