/*
 * Runs both directions of the UTF-8 and UTF-16 conversion over tables of named cases, then sends
 * one text there and back. The directions are not mirror images: a surrogate pair becomes four
 * UTF-8 bytes, but those four bytes come back as one replacement unit. Likewise a lone surrogate
 * is written as three bytes that the other direction rejects.
 */
#include "engine/core/utilities/UnicodeConversion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct Utf8Case
{
    // Becomes the suffix of the generated test name, so it must be unique in its table and use
    // characters GoogleTest accepts there.
    const char* name;
    std::string bytes;
    bool ok;
    std::vector<uint16_t> units;
};

class Utf8ToUtf16 : public ::testing::TestWithParam<Utf8Case>
{
};

TEST_P(Utf8ToUtf16, Converts)
{
    const Utf8Case& c = GetParam();
    // One unit per input byte is enough, since no sequence yields more units than it has bytes.
    // The extra element keeps the buffer non-empty for the empty case.
    std::vector<uint16_t> out(c.bytes.size() + 1, 0xAAAA);
    // The preset 99 shows that the count is written on failure too: "a\x80" must report 0 units,
    // not 1.
    size_t count = 99;
    EXPECT_EQ(ConvertUTF8toUTF16(c.bytes.data(), c.bytes.size(), out.data(), &count), c.ok);
    ASSERT_EQ(count, c.units.size());
    for (size_t i = 0; i < count; ++i)
        EXPECT_EQ(out[i], c.units[i]) << "unit " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8ToUtf16,
    ::testing::Values(Utf8Case{"Ascii", "abc", true, {'a', 'b', 'c'}},
                      Utf8Case{"TwoAndThreeBytes", "\xC3\xA9\xE2\x82\xAC", true, {0x00E9, 0x20AC}},
                      // Characters outside the Basic Multilingual Plane become one replacement unit.
                      Utf8Case{"NonBmpBecomesReplacement", "\xF0\x9F\x98\x80", true, {0xFFFD}},
                      Utf8Case{"OverlongFails", "\xC0\x80", false, {}},
                      Utf8Case{"EncodedSurrogateFails", "\xED\xA0\x80", false, {}},
                      Utf8Case{"LoneContinuationFails", "a\x80", false, {}},
                      Utf8Case{"FiveByteFormFails", "\xF8\x88\x80\x80\x80", false, {}},
                      Utf8Case{"AboveMaximumFails", "\xF4\x90\x80\x80", false, {}},
                      // A character cut by the end of the text ends the conversion before it.
                      Utf8Case{"TruncatedTailStops", "ab\xE2\x82", true, {'a', 'b'}},
                      Utf8Case{"Empty", "", true, {}}),
    [](const ::testing::TestParamInfo<Utf8Case>& info) { return std::string(info.param.name); });

struct Utf16Case
{
    const char* name;
    std::vector<uint16_t> units;
    std::string bytes;
};

class Utf16ToUtf8 : public ::testing::TestWithParam<Utf16Case>
{
};

TEST_P(Utf16ToUtf8, Converts)
{
    const Utf16Case& c = GetParam();
    // A unit on its own needs at most three bytes and a pair needs four, so four per unit leaves
    // room.
    std::string out(c.units.size() * 4, '\0');
    size_t count = 99;
    EXPECT_TRUE(ConvertUTF16toUTF8(c.units.data(), c.units.size(), out.data(), &count));
    EXPECT_EQ(out.substr(0, count), c.bytes);
}

// PairCombines: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, encoded as F0 9F 98 80.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf16ToUtf8,
    ::testing::Values(Utf16Case{"Ascii", {'a', 'b', 'c'}, "abc"},
                      Utf16Case{"TwoAndThreeBytes", {0x00E9, 0x20AC}, "\xC3\xA9\xE2\x82\xAC"},
                      Utf16Case{"PairCombines", {0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
                      // Lone or misordered surrogates are encoded on their own as three bytes.
                      Utf16Case{"LoneLowSurrogate", {0xDC00}, "\xED\xB0\x80"},
                      Utf16Case{"HighSurrogateAtEnd", {'x', 0xD800}, "x\xED\xA0\x80"},
                      Utf16Case{"ReversedPair", {0xDE00, 0xD83D}, "\xED\xB8\x80\xED\xA0\xBD"},
                      Utf16Case{"Empty", {}, ""}),
    [](const ::testing::TestParamInfo<Utf16Case>& info) { return std::string(info.param.name); });

TEST(UnicodeConversion, RoundTripOfBmpText)
{
    // The literal is split before the e, which would otherwise be read as another hex digit of
    // \x9F. The 15 bytes become 11 units.
    const std::string text = "Gr\xC3\xBC\xC3\x9F"
                             "e \xE2\x82\xAC 100";
    std::vector<uint16_t> units(text.size());
    size_t count = 0;
    ASSERT_TRUE(ConvertUTF8toUTF16(text.data(), text.size(), units.data(), &count));
    std::string back(count * 4, '\0');
    size_t bytes = 0;
    ASSERT_TRUE(ConvertUTF16toUTF8(units.data(), count, back.data(), &bytes));
    EXPECT_EQ(back.substr(0, bytes), text);
}
} // namespace
