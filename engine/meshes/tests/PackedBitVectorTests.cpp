// Packed bit vectors: the bit layout, each codec against known codes, and unpacking refused for stored
// sizes the data cannot hold.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/meshes/PackedBitVector.h"

// Packs floats, integers, quaternions and key times into a shared bit array and compares the codes
// with values worked out by hand. Packing sets the item count, bit size and data, plus start and
// range for floats, and unpacking relies on these fields agreeing. The last test breaks that
// agreement one field at a time and expects a refusal with the output untouched.
TEST(PackedBitVector, FloatsPackToKnownCodesAndUnpackBack)
{
    const float values[3] = {1, 2, 3};
    PackedBitVector v;
    // Two bits give codes 0 to 3 over the range 1..3. The values become 0, 2 (1.5 rounded up) and
    // 3, and are placed from the lowest bit: 0 + (2 << 2) + (3 << 4) = 0x38.
    v.PackFloats(values, 1, 4, 3, 2, false);
    EXPECT_EQ(v.m_Start, 1.0f);
    EXPECT_EQ(v.m_Range, 2.0f);
    EXPECT_EQ(v.m_BitSize, 2);
    ASSERT_EQ(v.m_Data.size(), 1u);
    EXPECT_EQ(v.m_Data[0], 0x38);
    float out[3];
    ASSERT_TRUE(v.UnpackFloats(out, 1, 4));
    EXPECT_EQ(out[0], 1.0f);
    // Code 2 of 3 unpacks to 1 + 2 * 2/3, so a middle value is only approximate, while both ends
    // are exact.
    EXPECT_FLOAT_EQ(out[1], 2.333333f);
    EXPECT_EQ(out[2], 3.0f);
    // From item 1, one chunk of two.
    float tail[2];
    ASSERT_TRUE(v.UnpackFloats(tail, 2, 8, 1, 1));
    EXPECT_EQ(tail[1], 3.0f);

    // Identical values: no bits, every item is the start.
    const float same[4] = {7, 7, 7, 7};
    v.PackFloats(same, 2, 8, 2, 16, true);
    EXPECT_EQ(v.m_BitSize, 0);
    EXPECT_TRUE(v.m_Data.empty());
    float sameOut[4] = {};
    ASSERT_TRUE(v.UnpackFloats(sameOut, 2, 8));
    EXPECT_EQ(sameOut[3], 7.0f);
}

TEST(PackedBitVector, BitSizeAdjustmentFollowsTheRangeAndStaysWithin1To32)
{
    struct Case
    {
        float range;
        int32_t bits;
        uint8_t expected;
    };
    // With adjustment on, the base 2 logarithm of the range, rounded up, is added to the requested
    // bits: range 10 adds 4 to 8, and 0.25 takes 2 away. 1e-30 would go far below 1 and 1e6 would
    // reach 50, so both are clamped.
    const Case cases[] = {{10.0f, 8, 12}, {0.25f, 8, 6}, {1e-30f, 8, 1}, {1e6f, 30, 32}, {0.5f, 8, 7}};
    for (const Case& c : cases)
    {
        const float values[2] = {0, c.range};
        PackedBitVector v;
        v.PackFloats(values, 1, 4, 2, c.bits, true);
        EXPECT_EQ(v.m_BitSize, c.expected) << c.range;
        float out[2];
        ASSERT_TRUE(v.UnpackFloats(out, 1, 4));
        EXPECT_EQ(out[0], 0.0f);
        EXPECT_NEAR(out[1], c.range, c.range * 1e-6f) << c.range; // the top code is exact at 32 bits too
    }
}

TEST(PackedBitVector, IntegersSpillAcrossBytes)
{
    const uint16_t values[3] = {3, 0, 5};
    PackedBitVector v;
    // The largest value, 5, sets the size to 3 bits. The third code starts at bit 6, so its low
    // two bits end the first byte and its top bit opens the second.
    v.PackInts(values, 3);
    EXPECT_EQ(v.m_BitSize, 3);
    ASSERT_EQ(v.m_Data.size(), 2u);
    EXPECT_EQ(v.m_Data[0], 0x43);
    EXPECT_EQ(v.m_Data[1], 0x01);
    uint16_t out[3];
    ASSERT_TRUE(v.UnpackInts(out));
    EXPECT_EQ(out[2], 5);

    for (uint32_t largest : {0u, 1u, 255u, 65536u, 0xFFFFFFFFu})
    {
        const uint32_t wide[2] = {largest, largest / 2};
        v.PackInts(wide, 2);
        uint32_t back[2];
        ASSERT_TRUE(v.UnpackInts(back));
        EXPECT_EQ(back[0], largest);
        EXPECT_EQ(back[1], largest / 2);
    }
    v.PackInts(std::vector<uint32_t>{65536}.data(), 1);
    // 65536 is the first value that does not fit in 16 bits.
    EXPECT_EQ(v.m_BitSize, 17);
}

TEST(PackedBitVector, QuaternionsDropTheLargestComponent)
{
    const float q[8] = {0, 0, 0, -1, 0, 0, 0, 1};
    PackedBitVector v;
    v.PackQuaternions(q, 2);
    ASSERT_EQ(v.m_Data.size(), 8u);
    // The low two bits name the dropped component, here 3, and the next bit is set when it was
    // negative: 3 + 4 = 7. The second quaternion has a positive one, so its bits read 3.
    EXPECT_EQ(v.m_Data[0] & 7, 7);
    EXPECT_EQ(v.m_Data[4] & 7, 3);
    float out[8];
    ASSERT_TRUE(v.UnpackQuaternions(out));
    // Zero falls between two codes and takes the lower one, giving -1/511 with 9 bits and -1/1023
    // with 10. The dropped component is rebuilt from unit length, so it is slightly below 1 as
    // well.
    EXPECT_NEAR(out[0], -0.001957f, 1e-6f);
    EXPECT_NEAR(out[1], -0.000978f, 1e-6f);
    EXPECT_NEAR(out[3], -0.9999971f, 1e-6f);
    EXPECT_NEAR(out[7], 0.9999971f, 1e-6f);

    // Codes whose three components square-sum above 1 give a dropped component of 0, not a NaN.
    for (uint8_t& b : v.m_Data)
        b = 0xFF;
    ASSERT_TRUE(v.UnpackQuaternions(out));
    EXPECT_EQ(out[3], -0.0f);
    EXPECT_FALSE(std::isnan(out[7]));
}

TEST(PackedBitVector, KeyTimesAreHundredthsAsDifferences)
{
    const float times[3] = {0, 0.5f, 1.25f};
    PackedBitVector v;
    // In hundredths the times are 0, 50 and 125; stored as steps from the previous key they are 0,
    // 50 and 75.
    v.PackKeyTimes(times, 3);
    uint32_t raw[3];
    ASSERT_TRUE(v.UnpackInts(raw));
    EXPECT_EQ(raw[0], 0u);
    EXPECT_EQ(raw[1], 50u);
    EXPECT_EQ(raw[2], 75u);
    float out[3];
    ASSERT_TRUE(v.UnpackKeyTimes(out));
    EXPECT_FLOAT_EQ(out[1], 0.5f);
    EXPECT_FLOAT_EQ(out[2], 1.25f);
}

// The running sum times 0.01 is taken in double and rounded once: 5 hundredths is exactly 0.05f, where a
// float product would give the float below it.
TEST(PackedBitVector, KeyTimesRoundOnceToTheNearestFloat)
{
    const float times[3] = {0, 0.05f, 0.1f};
    PackedBitVector v;
    v.PackKeyTimes(times, 3);
    float out[3];
    ASSERT_TRUE(v.UnpackKeyTimes(out));
    EXPECT_EQ(out[1], 0.05f);
    EXPECT_EQ(out[2], 0.1f);
}

TEST(PackedBitVector, UnpackingRefusesStoredSizesTheDataCannotHold)
{
    const float values[4] = {0, 1, 2, 3};
    PackedBitVector good;
    // Four items of 8 bits fill exactly 4 bytes, so one item more or one byte less no longer fits.
    good.PackFloats(values, 1, 4, 4, 8, false);
    struct Case
    {
        const char* name;
        void (*damage)(PackedBitVector&);
    };
    const Case cases[] = {
        {"bit size 40", [](PackedBitVector& v) { v.m_BitSize = 40; }},
        {"more items than bytes", [](PackedBitVector& v) { v.m_NumItems = 5; }},
        {"huge item count", [](PackedBitVector& v) { v.m_NumItems = 0xFFFFFFFFu; }},
        {"short data", [](PackedBitVector& v) { v.m_Data.resize_initialized(3); }},
    };
    for (const Case& c : cases)
    {
        PackedBitVector v;
        v.m_NumItems = good.m_NumItems;
        v.m_Range = good.m_Range;
        v.m_Start = good.m_Start;
        v.m_BitSize = good.m_BitSize;
        v.m_Data = good.m_Data;
        c.damage(v);
        std::vector<float> out(8, -1.0f);
        EXPECT_FALSE(v.UnpackFloats(out.data(), 1, 4, 0, 4)) << c.name;
        // The refusal has to come before the first write, so the -1 filler is still there.
        EXPECT_EQ(out[0], -1.0f) << c.name;
        std::vector<uint32_t> ints(8);
        // UnpackInts takes no count and would write m_NumItems values, so the huge count is kept
        // away from this eight-item buffer.
        if (v.m_NumItems <= 8)
        {
            EXPECT_FALSE(v.UnpackInts(ints.data())) << c.name;
        }
    }
    float out[4];
    EXPECT_FALSE(good.UnpackFloats(out, 1, 4, 2, 3)); // start + count past the items
    EXPECT_TRUE(good.UnpackFloats(out, 1, 4, 2, 2));
    EXPECT_EQ(out[1], 3.0f);
    PackedBitVector quats;
    quats.m_NumItems = 3;
    quats.m_Data.resize_initialized(11);
    // Each quaternion takes 4 bytes, so three need 12 and 11 are refused.
    EXPECT_FALSE(quats.UnpackQuaternions(out));
}
