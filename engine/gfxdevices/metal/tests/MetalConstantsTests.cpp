// A parameter's values in a draw's constant block, converted to each storage type.
#include "engine/core/math/Half.h"
#include "engine/gfxdevices/metal/MetalConstants.h"

#include <gtest/gtest.h>

#include <cstring>

// Writes the same floats into one byte block under each storage type number, checking the returned
// byte count and the stored bytes, then checks how many values one element of a parameter takes.
TEST(MetalConstants, ValuesTakeTheirParametersStorageType)
{
    const float values[3] = {2.75f, -1.5f, 0.0f};
    uint8_t block[16];
    // The fill pattern shows where writing stops: three floats end before byte 12, which must
    // still hold 0xEE.
    std::memset(block, 0xEE, sizeof(block));
    EXPECT_EQ(WriteMetalConstantValues(block, 0, values, 3), 12u);
    float f[3];
    std::memcpy(f, block, 12);
    EXPECT_EQ(f[0], 2.75f);
    EXPECT_EQ(f[1], -1.5f);
    EXPECT_EQ(block[12], 0xEE);

    EXPECT_EQ(WriteMetalConstantValues(block, 1, values, 2), 8u);
    int32_t i[2];
    std::memcpy(i, block, 8);
    EXPECT_EQ(i[0], 2); // truncated toward zero
    EXPECT_EQ(i[1], -1);

    // One byte for each value: 2.75 and -1.5 are not zero and become 1.
    EXPECT_EQ(WriteMetalConstantValues(block, 2, values, 3), 3u);
    EXPECT_EQ(block[0], 1);
    EXPECT_EQ(block[1], 1);
    EXPECT_EQ(block[2], 0);

    EXPECT_EQ(WriteMetalConstantValues(block, 3, values, 2), 4u);
    uint16_t h[2];
    std::memcpy(h, block, 4);
    EXPECT_EQ(h[0], FloatToHalf(2.75f));
    EXPECT_EQ(HalfToFloat(h[1]), -1.5f);

    EXPECT_EQ(WriteMetalConstantValues(block, 4, values, 2), 4u);
    int16_t s[2];
    std::memcpy(s, block, 4);
    EXPECT_EQ(s[0], 2);
    EXPECT_EQ(s[1], -1);

    // A type number past the handled ones gives 0 bytes, as does a count of zero.
    EXPECT_EQ(WriteMetalConstantValues(block, 5, values, 2), 0u);
    EXPECT_EQ(WriteMetalConstantValues(block, 0, values, 0), 0u);

    struct Case
    {
        bool matrix;
        int32_t components, values;
    };
    // Three components take four values, as many as a full vector; the four-component matrix takes
    // 4 x 4 = 16.
    for (const Case& c :
         {Case{true, 4, 16}, Case{false, 1, 1}, Case{false, 2, 2}, Case{false, 3, 4}, Case{false, 4, 4}})
        EXPECT_EQ(MetalValuesPerElement(c.matrix, c.components), c.values) << c.matrix << " " << c.components;
}
