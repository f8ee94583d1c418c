/*
 * Checks the conversion between 32-bit floats and 16-bit halves in both directions, comparing bit
 * patterns wherever a float comparison would hide a difference. Float to half goes through base
 * and shift tables chosen by exponent, which a converter builds when first used. The tests cover
 * chosen values, NaNs, the table entries at the range limits, and a round trip of all 65536
 * halves.
 */
#include "engine/core/math/Half.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

TEST(FloatToHalf, Table)
{
    struct Case
    {
        float value;
        uint16_t half;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // Expected values are bits, which tell 0x0000 from 0x8000 although the two zeros compare equal
    // as floats. For 3.1415927 the exponent gives 0x4000 and the fraction 0.5708 * 1024 = 584.5 is
    // cut to 584, or 0x248, hence 0x4248.
    const Case cases[] = {
        {1.0f, 0x3C00},          {-2.0f, 0xC000},         {0.0f, 0x0000},
        {-0.0f, 0x8000},         {0.5f, 0x3800},          {65504.0f, 0x7BFF}, // largest half
        {65520.0f, 0x7BFF}, // truncation, not rounding up to infinity
        {65536.0f, 0x7C00}, // overflow
        {1e10f, 0x7C00},         {-1e10f, 0xFC00},        {inf, 0x7C00},
        {-inf, 0xFC00},          {6.1035156e-5f, 0x0400}, // 2^-14, smallest normal
        {3.0517578e-5f, 0x0200},                          // 2^-15, denormal
        {5.9604645e-8f, 0x0001},                          // 2^-24, smallest denormal
        {1e-8f, 0x0000},                                  // below half range
        {-1e-8f, 0x8000},        {1.0009766f, 0x3C01},    // 1 + 2^-10
        {1.0009765f, 0x3C00},                             // just below: mantissa truncated
        {3.1415927f, 0x4248},    {-1.5f, 0xBE00},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.half, FloatToHalf(c.value)) << c.value;
}

TEST(FloatToHalf, NaNStaysNaN)
{
    const float quiet = std::numeric_limits<float>::quiet_NaN();
    uint16_t h = FloatToHalf(quiet);
    EXPECT_EQ(0x7C00, h & 0x7C00);
    // A zero mantissa under a full exponent would mean infinity, so at least one of these ten bits
    // has to stay set.
    EXPECT_NE(0, h & 0x03FF);
    // Top mantissa bits are kept.
    EXPECT_EQ(0x7E00, FloatToHalf(std::bit_cast<float>(0x7FC00000u)));
    // The mantissa 0x200000 shifted right by 13 is 0x100; with the sign and the full exponent that
    // makes 0xFD00.
    EXPECT_EQ(0xFD00, FloatToHalf(std::bit_cast<float>(0xFFA00000u)));
    // A NaN with only low mantissa bits does not become infinity.
    uint16_t low = FloatToHalf(std::bit_cast<float>(0x7F800001u));
    EXPECT_EQ(0x7C00, low & 0x7C00);
    EXPECT_NE(0, low & 0x03FF);
    EXPECT_TRUE(std::isnan(HalfToFloat(low)));
}

TEST(FloatToHalf, LocalConverterBuildsItsTablesOnFirstUse)
{
    FloatToHalfConverter converter;
    // Clears the initialised flag and both tables, so the first Convert call has to build them
    // before it can give a result.
    std::memset(&converter, 0, sizeof(converter));
    uint16_t h = 0;
    converter.Convert(-2.0f, h);
    EXPECT_EQ(0xC000, h);
    EXPECT_EQ(1, converter.m_Initialised);
    // Same tables as the engine's converter.
    EXPECT_EQ(0, std::memcmp(converter.m_Base, GetFloatToHalfConverter().m_Base, sizeof(converter.m_Base)));
    EXPECT_EQ(0,
              std::memcmp(converter.m_Shift, GetFloatToHalfConverter().m_Shift, sizeof(converter.m_Shift)));
    // The exponent ranges.
    EXPECT_EQ(0x0000, converter.m_Base[102]);
    EXPECT_EQ(24, converter.m_Shift[102]);
    EXPECT_EQ(0x0001, converter.m_Base[103]);
    EXPECT_EQ(23, converter.m_Shift[103]);
    EXPECT_EQ(0x0200, converter.m_Base[112]);
    EXPECT_EQ(14, converter.m_Shift[112]);
    EXPECT_EQ(0x0400, converter.m_Base[113]);
    EXPECT_EQ(0x7800, converter.m_Base[142]);
    EXPECT_EQ(13, converter.m_Shift[142]);
    EXPECT_EQ(0x7C00, converter.m_Base[143]);
    EXPECT_EQ(24, converter.m_Shift[143]);
    EXPECT_EQ(0x7C00, converter.m_Base[255]);
    EXPECT_EQ(13, converter.m_Shift[255]);
}

TEST(HalfToFloat, EveryHalfRoundTrips)
{
    // Every half value converts exactly to a float and back to the same bits (NaNs stay NaNs).
    for (uint32_t bits = 0; bits <= 0xFFFF; ++bits)
    {
        uint16_t half = (uint16_t)bits;
        float f = HalfToFloat(half);
        if ((half & 0x7C00) == 0x7C00 && (half & 0x03FF) != 0)
        {
            EXPECT_TRUE(std::isnan(f));
            continue;
        }
        ASSERT_EQ(half, FloatToHalf(f)) << std::hex << bits;
    }
    EXPECT_EQ(1.0f, HalfToFloat(0x3C00));
    EXPECT_EQ(std::ldexp(1.0f, -24), HalfToFloat(0x0001));
    EXPECT_EQ(std::ldexp(1023.0f, -24), HalfToFloat(0x03FF));
    EXPECT_EQ(65504.0f, HalfToFloat(0x7BFF));
    EXPECT_EQ(-std::numeric_limits<float>::infinity(), HalfToFloat(0xFC00));
    // Minus zero equals zero in a comparison, so the sign bit is tested directly.
    EXPECT_TRUE(std::signbit(HalfToFloat(0x8000)));
}
