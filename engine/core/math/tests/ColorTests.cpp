/*
 * Pins the packed 32-bit colour layout, the rounding between float and byte channels, and the
 * strings the colour parser takes. Cases sit in tables of inputs with expected results, so a new
 * case is one more row. The parser is judged on both its return value and its output, because a
 * failed parse must still write opaque white.
 */
#include "engine/core/math/Color.h"
#include "engine/core/math/ColorString.h"

#include <gtest/gtest.h>

#include <limits>

TEST(ColorRGBA32, PackedFormAndFloatConversion)
{
    static_assert(sizeof(ColorRGBA32) == 4);
    ColorRGBA32 c(0x11, 0x22, 0x33, 0x44);
    // Red sits in the lowest byte and alpha in the highest, so 0x11, 0x22, 0x33, 0x44 reads back
    // as 0x44332211.
    EXPECT_EQ(0x44332211u, c.AsUInt32());
    EXPECT_EQ(c, ColorRGBA32(0x44332211u));

    struct Case
    {
        float value;
        uint8_t expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Clamped to 0..1, times 255, plus 0.5, truncated.
    const Case cases[] = {{0.0f, 0},     {1.0f, 255},        {2.0f, 255}, {-1.0f, 0},    {0.5f, 128},
                          {0.498f, 127}, {1.0f / 255.0f, 1}, {nan, 0},    {0.9999f, 255}};
    // 0.5 gives 127.5 + 0.5 = 128, while 0.498 gives 126.99 + 0.5 = 127.49, cut to 127. NaN has to
    // end at 0, so the order of the comparisons in the clamp matters.
    for (const Case& k : cases)
    {
        ColorRGBA32 converted = ColorRGBA32::FromColorRGBA(ColorRGBAf(k.value, 0, 1, k.value));
        EXPECT_EQ(k.expected, converted.r) << k.value;
        EXPECT_EQ(k.expected, converted.a) << k.value;
        EXPECT_EQ(0, converted.g);
        EXPECT_EQ(255, converted.b);
    }
    ColorRGBAf back = ColorRGBA32(255, 0, 51, 128).ToColorRGBAf();
    EXPECT_EQ(ColorRGBAf(1.0f, 0.0f, 0.2f, 128.0f / 255.0f), back);
}

TEST(ParseColorString, HexForms)
{
    struct Case
    {
        const char* text;
        bool ok;
        ColorRGBA32 expected;
    };
    const ColorRGBA32 white(255, 255, 255, 255);
    // Short forms double each digit, so 1 becomes 0x11, and forms without alpha get 255. The rows
    // with G, an inner space or a minus sign have the valid length of seven, so only a check of
    // the digits can reject them.
    const Case cases[] = {
        {"#f00", true, ColorRGBA32(255, 0, 0, 255)},
        {"#F00", true, ColorRGBA32(255, 0, 0, 255)},
        {"#1234", true, ColorRGBA32(0x11, 0x22, 0x33, 0x44)},
        {"#a1B2c3", true, ColorRGBA32(0xA1, 0xB2, 0xC3, 255)},
        {"#FF000080", true, ColorRGBA32(255, 0, 0, 128)},
        {"#00000000", true, ColorRGBA32(0, 0, 0, 0)},
        {"#12345", false, white},   // six characters
        {"#1234567", false, white}, // eight characters
        {"#", false, white},
        {"#1", false, white},
        {"#12", false, white},
        {"#123456789", false, white}, // longer than nine characters
        {"#GG0000", false, white},
        {"#12 456", false, white},
        {"#-12345", false, white},
        {"", false, white},
        {" #fff", false, white},
    };
    for (const Case& c : cases)
    {
        // Starts from a value that no row expects, so an output left unwritten shows up as a
        // mismatch.
        ColorRGBA32 out(1, 2, 3, 4);
        EXPECT_EQ(c.ok, ParseColorString(c.text, out)) << c.text;
        EXPECT_EQ(c.expected, out) << c.text;
    }
}

TEST(ParseColorString, Names)
{
    struct Case
    {
        const char* text;
        ColorRGBA32 expected;
    };
    // Letter case is ignored. Lime is 255 green while green is 128, and two names may share a
    // colour, as cyan and aqua do.
    const Case cases[] = {
        {"red", ColorRGBA32(255, 0, 0, 255)},       {"RED", ColorRGBA32(255, 0, 0, 255)},
        {"Cyan", ColorRGBA32(0, 255, 255, 255)},    {"blue", ColorRGBA32(0, 0, 255, 255)},
        {"darkblue", ColorRGBA32(0, 0, 160, 255)},  {"lightblue", ColorRGBA32(173, 216, 230, 255)},
        {"purple", ColorRGBA32(128, 0, 128, 255)},  {"yellow", ColorRGBA32(255, 255, 0, 255)},
        {"lime", ColorRGBA32(0, 255, 0, 255)},      {"fuchsia", ColorRGBA32(255, 0, 255, 255)},
        {"white", ColorRGBA32(255, 255, 255, 255)}, {"silver", ColorRGBA32(192, 192, 192, 255)},
        {"GREY", ColorRGBA32(128, 128, 128, 255)},  {"black", ColorRGBA32(0, 0, 0, 255)},
        {"orange", ColorRGBA32(255, 165, 0, 255)},  {"brown", ColorRGBA32(165, 42, 42, 255)},
        {"maroon", ColorRGBA32(128, 0, 0, 255)},    {"green", ColorRGBA32(0, 128, 0, 255)},
        {"olive", ColorRGBA32(128, 128, 0, 255)},   {"navy", ColorRGBA32(0, 0, 128, 255)},
        {"teal", ColorRGBA32(0, 128, 128, 255)},    {"aqua", ColorRGBA32(0, 255, 255, 255)},
        {"MaGeNtA", ColorRGBA32(255, 0, 255, 255)},
    };
    for (const Case& c : cases)
    {
        ColorRGBA32 out(1, 2, 3, 4);
        EXPECT_TRUE(ParseColorString(c.text, out)) << c.text;
        EXPECT_EQ(c.expected, out) << c.text;
    }

    // Only "grey" is known; no partial or padded matches.
    for (const char* text : {"gray", "re", "redd", "red ", "dark blue", "transparent"})
    {
        ColorRGBA32 out(1, 2, 3, 4);
        EXPECT_FALSE(ParseColorString(text, out)) << text;
        EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), out) << text;
    }
    ColorRGBA32 out(1, 2, 3, 4);
    // Null counts as a failed parse, and the output is still set to white.
    EXPECT_FALSE(ParseColorString(nullptr, out));
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), out);
}
