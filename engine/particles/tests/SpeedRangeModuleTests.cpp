/*
 * Checks the size and color modules and their by-speed variants: the defaults, the gap
 * CheckConsistency keeps between the ends of a speed range, and byte-identical storage. Both
 * by-speed modules are given the same ranges and must correct them alike.
 */
#include "engine/particles/modules/ColorModule.h"
#include "engine/particles/modules/SizeModule.h"
#include "engine/particles/tests/ParticleTransferTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace particle_tests;

TEST(SpeedRangeModuleTests, DefaultsAreDisabledFactorCurvesAndGradients)
{
    SizeModule size;
    EXPECT_FALSE(size.enabled);
    EXPECT_EQ(size.curve.minMaxState, kMinMaxOneCurve);
    EXPECT_TRUE(size.z.fastValid);
    EXPECT_FLOAT_EQ(EvaluateMinMaxCurve(size.curve, 0.5f, 0.5f), 1.0f);
    ColorModule color;
    EXPECT_FALSE(color.enabled);
    EXPECT_EQ(color.gradient.minMaxState, kGradientOneGradient);
    ColorBySpeedModule bySpeed;
    EXPECT_EQ(bySpeed.range.y, 1.0f);
}

TEST(SpeedRangeModuleTests, ConsistencyKeepsTheRangeOpen)
{
    struct Case
    {
        float x, y, wantX;
    };
    // An empty or reversed range has its lower end pulled to 0.001 below the upper: (10, 10) and
    // (20, 10) both start at 9.999. (0, 1) is already open and keeps its start.
    for (const Case& c : {Case{10.0f, 10.0f, 9.999f}, Case{20.0f, 10.0f, 9.999f}, Case{0.0f, 1.0f, 0.0f}})
    {
        SizeBySpeedModule size;
        ColorBySpeedModule color;
        size.range = color.range = Vector2f(c.x, c.y);
        size.CheckConsistency();
        color.CheckConsistency();
        EXPECT_FLOAT_EQ(size.range.x, c.wantX) << c.x;
        EXPECT_FLOAT_EQ(color.range.x, c.wantX) << c.x;
    }
}

TEST(SpeedRangeModuleTests, StoredFormsRoundTrip)
{
    SizeModule size;
    size.enabled = true;
    size.separateAxes = true;
    size.y.scalar = 3.0f;
    ExpectByteIdenticalRoundTrip(size, "size");
    SizeBySpeedModule sizeBySpeed;
    sizeBySpeed.range = Vector2f(2.0f, 8.0f);
    ExpectByteIdenticalRoundTrip(sizeBySpeed, "size by speed");
    ColorModule color;
    color.gradient.maxColor = ColorRGBA32(1, 2, 3, 4);
    ExpectByteIdenticalRoundTrip(color, "color");
    ColorBySpeedModule colorBySpeed;
    colorBySpeed.range = Vector2f(-1.0f, 5.0f);
    ExpectByteIdenticalRoundTrip(colorBySpeed, "color by speed");

    // Reading into a fresh module shows that 2 and 8 come from the stream. The ends are far enough
    // apart that keeping the range open changes neither.
    SizeBySpeedModule read;
    ReadStream(read, WriteStream(sizeBySpeed));
    EXPECT_EQ(read.range.x, 2.0f);
    EXPECT_EQ(read.range.y, 8.0f);
}
} // namespace
