// Text functions and Unicode conversion.
#include "Vortel/modules/lang/String.h"
#include "Vortel/modules/lang/UTFConverter.h"

#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>
#include <vector>

// The values need the right width and sign: -9000000000 does not fit 32 bits, 4000000000 would
// turn negative as a signed 32-bit number, and 18446744073709551615 is the largest unsigned 64-bit
// value.
TEST(String, NumbersToText)
{
    EXPECT_EQ(lang::toString(-42), "-42");
    EXPECT_EQ(lang::toString(-9000000000LL), "-9000000000");
    EXPECT_EQ(lang::toString(18446744073709551615ULL), "18446744073709551615");
    EXPECT_EQ(lang::toString(4000000000UL), "4000000000");
    EXPECT_EQ(lang::toString(7L), "7");
    EXPECT_EQ(lang::toString(7u), "7");
}

TEST(String, PrintfIntoStrings)
{
    EXPECT_EQ(lang::printfToString("%s-%03d", "a", 7), "a-007");
    EXPECT_EQ(lang::printfToString("%s", ""), "");
    // The result has 2002 characters, which checks that long output is not cut.
    const std::string big(2000, 'z');
    EXPECT_EQ(lang::printfToString("[%s]", big.c_str()), "[" + big + "]");

    std::string room(64, '#');
    // The string is shrunk or grown to the formatted text, and the return value is the length of
    // that text. Here 64 characters become 4, below 2 become 11, and an empty string grows to 2.
    EXPECT_EQ(lang::printfIntoString(room, "x=%d", 12), 4);
    EXPECT_EQ(room, "x=12");
    std::string small = "ab";
    EXPECT_EQ(lang::printfIntoString(small, "%s", "longer text"), 11);
    EXPECT_EQ(small, "longer text");
    std::string empty;
    EXPECT_EQ(lang::printfIntoString(empty, "%d%d", 1, 2), 2);
    EXPECT_EQ(empty, "12");
}

TEST(String, ParsingUnsignedNumbers)
{
    size_t consumed = 0;
    EXPECT_EQ(lang::toUnsignedLong("12x", &consumed, 10), 12ul);
    EXPECT_EQ(consumed, 2u);
    // The consumed count includes the skipped blanks: two spaces and two digits give 4.
    EXPECT_EQ(lang::toUnsignedLong("  ff", &consumed, 16), 255ul);
    EXPECT_EQ(consumed, 4u);
    EXPECT_EQ(lang::toUnsignedLong("1234"), 1234ul);
    // The exception is caught by hand because its text is checked as well as its type; ADD_FAILURE
    // reports a call that returns normally.
    try
    {
        lang::toUnsignedLong("x");
        ADD_FAILURE();
    }
    catch (const std::invalid_argument& e)
    {
        EXPECT_STREQ(e.what(), "could not convert 'x' to number");
    }
    try
    {
        lang::toUnsignedLong("99999999999999999999999");
        ADD_FAILURE();
    }
    catch (const std::out_of_range& e)
    {
        EXPECT_STREQ(e.what(), "data type cannot represent '99999999999999999999999'");
    }
    // Text without digits counts as unconvertible, not as zero.
    EXPECT_THROW(lang::toUnsignedLong(""), std::invalid_argument);
}

TEST(String, CaseMapping)
{
    EXPECT_EQ(lang::toLower("Content-Length: 5"), "content-length: 5");
    EXPECT_EQ(lang::toUpper("png.Jpg"), "PNG.JPG");
    // The two bytes in the middle are one UTF-8 character. Mapping works on single bytes, so
    // changing either of them would break the sequence.
    EXPECT_EQ(lang::toUpper(std::string("a\xc3\xa9z")), "A\xc3\xa9Z"); // bytes above 127 are kept
}

// Text with n separators gives n + 1 parts, and empty parts are kept: "a::b::" has two separators
// and gives "a", "b" and "". Empty text therefore gives one empty part. An empty separator splits
// nothing and returns the whole text.
TEST(String, Split)
{
    using V = std::vector<std::string>;
    struct Case
    {
        const char* text;
        const char* separator;
        V parts;
    };
    const Case cases[] = {
        {"a,b,,c", ",", {"a", "b", "", "c"}},
        {",a", ",", {"", "a"}},
        {"a,", ",", {"a", ""}},
        {"abc", ",", {"abc"}},
        {"", ",", {""}},
        {"a", "long separator", {"a"}},
        {"a::b::", "::", {"a", "b", ""}},
        {"::", "::", {"", ""}},
        {"abc", "", {"abc"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lang::split(c.text, c.separator), c.parts) << c.text << " / " << c.separator;
}

namespace
{

using Bytes = std::vector<uint8_t>;

// One row for decode. The consumed count matters on failure too: 0 means that nothing could be
// taken, while 1 or 2 tells the caller how many bytes to skip before trying again. The code point
// is compared only for rows that succeed.
struct DecodeCase
{
    lang::UTFConverter::Encoding encoding;
    Bytes input;
    bool ok;
    size_t consumed;
    uint32_t codePoint;
};

// One row for encode. The room is the number of bytes offered, at most 8 because the test buffer
// has that size. Failing rows have an empty output, so the written count must be 0 for them.
struct EncodeCase
{
    lang::UTFConverter::Encoding encoding;
    uint32_t codePoint;
    size_t room;
    bool ok;
    Bytes output;
};

} // namespace

// Worked rows: E2 82 AC gives 0x2000 + 0x80 + 0x2C = 0x20AC. C3 41 gives 0xC0 + 0x01 = 0xC1, as
// only the low six bits of the second byte are used. The pair D83D DE00 gives 0x10000 + (0x3D <<
// 10) + 0x200 = 0x1F600. A cut UTF-8 sequence consumes 1 byte, whereas a cut first unit of UTF-16
// or UTF-32 consumes none.
TEST(UTFConverter, Decoding)
{
    using E = lang::UTFConverter;
    const DecodeCase cases[] = {
        {E::ASCII, {0x41}, true, 1, 0x41},
        {E::ASCII, {0xC8}, true, 1, 0xC8},
        {E::ASCII, {}, false, 0, 0},
        {E::UTF8, {0x41, 0x42}, true, 1, 0x41},
        {E::UTF8, {0xC3, 0xA9}, true, 2, 0xE9},
        {E::UTF8, {0xE2, 0x82, 0xAC}, true, 3, 0x20AC},
        {E::UTF8, {0xF0, 0x9F, 0x98, 0x80}, true, 4, 0x1F600},
        {E::UTF8, {0x80}, false, 1, 0}, // continuation byte in lead position
        {E::UTF8, {0xBF, 0x41}, false, 1, 0},
        {E::UTF8, {0xE2, 0x82}, false, 1, 0},                   // cut short
        {E::UTF8, {0xF8, 0x88, 0x80, 0x80, 0x80}, false, 1, 0}, // five-byte lead
        {E::UTF8, {0xFF}, false, 1, 0},
        {E::UTF8, {0xC0, 0xAF}, true, 2, 0x2F}, // overlong forms are accepted
        {E::UTF8, {0xC3, 0x41}, true, 2, 0xC1}, // continuation bytes are not tested
        {E::UTF8, {}, false, 0, 0},
        {E::UTF16LE, {0x41, 0x00}, true, 2, 0x41},
        {E::UTF16, {0xAC, 0x20}, true, 2, 0x20AC},
        {E::UTF16BE, {0x20, 0xAC}, true, 2, 0x20AC},
        {E::UTF16LE, {0x3D, 0xD8, 0x00, 0xDE}, true, 4, 0x1F600},
        {E::UTF16BE, {0xD8, 0x3D, 0xDE, 0x00}, true, 4, 0x1F600},
        {E::UTF16LE, {0x3D, 0xD8, 0x41}, false, 2, 0}, // high surrogate without its partner
        {E::UTF16LE, {0x00, 0xDC}, true, 2, 0xDC00},   // lone low surrogate passes as it is
        {E::UTF16LE, {0x41}, false, 0, 0},
        {E::UTF32LE, {0x00, 0xF6, 0x01, 0x00}, true, 4, 0x1F600},
        {E::UTF32, {0x41, 0, 0, 0}, true, 4, 0x41},
        {E::UTF32BE, {0x00, 0x01, 0xF6, 0x00}, true, 4, 0x1F600},
        {E::UTF32BE, {0x00, 0x01, 0xF6}, false, 0, 0},
        {E::None, {0x41}, false, 0, 0},
    };
    int row = 0;
    for (const DecodeCase& c : cases)
    {
        const lang::UTFConverter converter(c.encoding);
        // No row expects 99, so the check below fails if decode leaves the count unset, also when
        // it returns false.
        size_t consumed = 99;
        uint32_t cp = 0;
        // For an empty input both pointers are equal and may be null, so decode has to compare
        // them before it reads.
        const bool ok = converter.decode(c.input.data(), c.input.data() + c.input.size(), consumed, cp);
        EXPECT_EQ(ok, c.ok) << "row " << row;
        EXPECT_EQ(consumed, c.consumed) << "row " << row;
        if (c.ok)
        {
            EXPECT_EQ(cp, c.codePoint) << "row " << row;
        }
        ++row;
    }
    // The names without a byte order are turned into the little-endian ones on construction, which
    // is why the plain UTF16 and UTF32 rows above hold little-endian bytes.
    EXPECT_EQ(lang::UTFConverter(lang::UTFConverter::UTF16).getEncoding(), lang::UTFConverter::UTF16LE);
    EXPECT_EQ(lang::UTFConverter(lang::UTFConverter::UTF32).getEncoding(), lang::UTFConverter::UTF32LE);
}

// Four UTF-8 bytes carry 3 + 6 + 6 + 6 = 21 bits, so 0x1FFFFF is the last value that fits and
// 0x200000 fails even with 8 bytes of room. ASCII refuses 0x80 here although decoding lets bytes
// above 127 through. Too little room fails as a whole: no partial sequence is written.
TEST(UTFConverter, Encoding)
{
    using E = lang::UTFConverter;
    const EncodeCase cases[] = {
        {E::ASCII, 0x41, 1, true, {0x41}},
        {E::ASCII, 0x80, 1, false, {}},
        {E::ASCII, 0x41, 0, false, {}},
        {E::UTF8, 0x41, 4, true, {0x41}},
        {E::UTF8, 0xE9, 4, true, {0xC3, 0xA9}},
        {E::UTF8, 0x20AC, 4, true, {0xE2, 0x82, 0xAC}},
        {E::UTF8, 0xD800, 4, true, {0xED, 0xA0, 0x80}}, // surrogate values are written like others
        {E::UTF8, 0x1F600, 4, true, {0xF0, 0x9F, 0x98, 0x80}},
        {E::UTF8, 0x1FFFFF, 4, true, {0xF7, 0xBF, 0xBF, 0xBF}},
        {E::UTF8, 0x200000, 8, false, {}},
        {E::UTF8, 0x20AC, 2, false, {}},
        {E::UTF16LE, 0x20AC, 2, true, {0xAC, 0x20}},
        {E::UTF16BE, 0x20AC, 2, true, {0x20, 0xAC}},
        {E::UTF16LE, 0x1F600, 4, true, {0x3D, 0xD8, 0x00, 0xDE}},
        {E::UTF16BE, 0x1F600, 4, true, {0xD8, 0x3D, 0xDE, 0x00}},
        {E::UTF16LE, 0x1F600, 2, false, {}},
        {E::UTF16LE, 0x41, 1, false, {}},
        {E::UTF32LE, 0x1F600, 4, true, {0x00, 0xF6, 0x01, 0x00}},
        {E::UTF32BE, 0x1F600, 4, true, {0x00, 0x01, 0xF6, 0x00}},
        {E::UTF32BE, 0x41, 3, false, {}},
        {E::None, 0x41, 4, false, {}},
    };
    int row = 0;
    for (const EncodeCase& c : cases)
    {
        const lang::UTFConverter converter(c.encoding);
        // The filler shows whether a failed call touched the buffer.
        uint8_t out[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
        size_t written = 99;
        const bool ok = converter.encode(out, out + c.room, written, c.codePoint);
        EXPECT_EQ(ok, c.ok) << "row " << row;
        EXPECT_EQ(written, c.output.size()) << "row " << row;
        EXPECT_EQ(Bytes(out, out + written), c.output) << "row " << row;
        if (!c.ok)
        {
            EXPECT_EQ(out[0], 0xEE) << "row " << row; // nothing written on failure
        }
        ++row;
    }
}

// Takes each value below 0x800, then steps by 97 to keep the run short while still reaching the
// three-byte and four-byte UTF-8 forms and the UTF-16 pairs.
TEST(UTFConverter, RoundTripsEveryScalarValue)
{
    const lang::UTFConverter encodings[] = {
        lang::UTFConverter(lang::UTFConverter::UTF8), lang::UTFConverter(lang::UTFConverter::UTF16BE),
        lang::UTFConverter(lang::UTFConverter::UTF16LE), lang::UTFConverter(lang::UTFConverter::UTF32BE)};
    for (const auto& converter : encodings)
        for (uint32_t cp = 0; cp <= 0x10FFFF; cp += (cp < 0x800 ? 1 : 97))
        {
            // Surrogates are no scalar values, and a high one written alone in UTF-16 would not
            // decode again.
            if (cp >= 0xD800 && cp <= 0xDFFF)
                continue;
            // Four bytes are the longest form of any of these encodings up to 0x10FFFF.
            uint8_t buffer[4];
            size_t written = 0, consumed = 0;
            uint32_t back = 0;
            ASSERT_TRUE(converter.encode(buffer, buffer + 4, written, cp));
            ASSERT_TRUE(converter.decode(buffer, buffer + written, consumed, back));
            ASSERT_EQ(consumed, written);
            ASSERT_EQ(back, cp);
        }
}

// Bytes that do not decode vanish without a replacement character, and conversion goes on behind
// them. Characters above 0xFFFF become two units. A zero byte is ordinary text, so that row gives
// its length explicitly; otherwise the literal would end at the zero.
TEST(String, ToUTF16SkipsUndecodableBytes)
{
    struct Case
    {
        std::string text;
        std::u16string units;
    };
    const Case cases[] = {
        {"A", u"A"},
        {"\x41\xFF\x42", u"AB"},
        {"\xC3\xA9t\xC3\xA9", u"\u00e9t\u00e9"},
        {"\xE2\x82\xAC", u"\u20ac"},
        {"\xF0\x9F\x98\x80", std::u16string{char16_t(0xD83D), char16_t(0xDE00)}},
        {"\x80\x80x", u"x"},
        {"x\xE2\x82", u"x"}, // the cut lead is skipped and its continuation byte after it
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {"", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lang::toUTF16(c.text), c.units);
}
