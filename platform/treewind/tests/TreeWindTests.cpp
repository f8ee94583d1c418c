// The tree wind model: direction and strength (strength 0 keeps the direction), the clock, determinism for
// one seed and one sequence of times, and the vectors of a seeded object after 100 steps against stored
// numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/treewind/TreeWind.h"

using treewind::TreeWindObject;

TEST(TreeWind, DirectionStrengthAndClock)
{
    TreeWindObject wind(7);
    const float east[3] = {2, 0, 0};
    // The vector has length 2, so reading back exactly 1 shows the normalising.
    wind.SetDirectionAndStrength(east, 3);
    EXPECT_EQ(wind.GetDirection()[0], 1.0f);
    EXPECT_EQ(wind.GetStrength(), 3.0f);
    const float north[3] = {0, 0, 1};
    // The new direction has to be ignored along with the zero strength, so the x component stays
    // 1.
    wind.SetDirectionAndStrength(north, 0);
    EXPECT_EQ(wind.GetDirection()[0], 1.0f) << "strength 0 keeps the direction";
    EXPECT_EQ(wind.GetStrength(), 0.0f);
    wind.SetTime(5);
    EXPECT_EQ(wind.GetTime(), 5.0);
    wind.Advance(4, true); // an earlier time only moves the clock
    EXPECT_EQ(wind.GetTime(), 4.0);
    float v[treewind::kWindVectorCount][4], enabled = 0;
    wind.GetShaderValues(v, enabled);
    // The flag is taken over even by the call that simulated nothing, because Advance stores it
    // before it compares the times.
    EXPECT_EQ(enabled, 1.0f);
    wind.Advance(4.5, false);
    wind.GetShaderValues(v, enabled);
    EXPECT_EQ(enabled, 0.0f);
    EXPECT_STREQ(treewind::kWindVectorNames[0], "_ST_WindVector");
    EXPECT_STREQ(treewind::kWindVectorNames[15], "_ST_WindAnimation");
    EXPECT_STREQ(treewind::kWindEnabledName, "_WindEnabled");
}

TEST(TreeWind, OneSeedAndOneSequenceOfTimesGiveTheSameValues)
{
    const float dir[3] = {1, 0, 1};
    float a[treewind::kWindVectorCount][4], b[treewind::kWindVectorCount][4], ea, eb;
    TreeWindObject first(42), second(42), other(43);
    for (TreeWindObject* w : {&first, &second, &other})
        w->SetDirectionAndStrength(dir, 1.5f);
    // Each advance of 0.04 s is two full steps and a shorter remainder, so the comparison covers
    // the uneven last step too.
    for (int i = 1; i <= 50; ++i)
    {
        first.Advance(i * 0.04, true);
        second.Advance(i * 0.04, true);
        other.Advance(i * 0.04, true);
    }
    first.GetShaderValues(a, ea);
    second.GetShaderValues(b, eb);
    // Compares bytes, so the two objects must agree to the last bit, not just closely.
    EXPECT_EQ(std::memcmp(a, b, sizeof(a)), 0);
    other.GetShaderValues(b, eb);
    // Direction, strength and clock are the same for both, so the difference can only come from
    // the seed's draws.
    EXPECT_NE(std::memcmp(a, b, sizeof(a)), 0) << "another seed";
}

TEST(TreeWind, TheVectorsAfterAHundredStepsAreTheStoredOnes)
{
    TreeWindObject wind(12345);
    const float dir[3] = {0.6f, 0, 0.8f};
    wind.SetDirectionAndStrength(dir, 2);
    // Each call covers one fixed step. Rounding in i / 60.0 may leave a tiny rest, which Advance
    // drops below 1e-9, so 100 calls remain 100 steps.
    for (int i = 1; i <= 100; ++i)
        wind.Advance(i / 60.0, true);
    float v[treewind::kWindVectorCount][4], enabled = 0;
    wind.GetShaderValues(v, enabled);
    // Global (trunk), branch, leaf 1 and frond rows.
    const int rows[] = {1, 2, 8, 14};
    // The values can be checked by hand against response * wind at strength 2: the trunk is near
    // 0.16, the branches near 0.5, leaf group 1 near 1.2 and the fronds near 0.8. The 1.0 that
    // ends the first row is 1 + gust, so no gust has built up yet. A change to the constants, the
    // order of draws or the stepping shows up here.
    const float stored[4][4] = {{7.131654f, 0.168806f, 0.100000f, 1.000000f},
                                {8.107952f, 0.510271f, 1.500000f, 0.000000f},
                                {19.120300f, 1.201418f, 0.000000f, 0.000000f},
                                {12.301620f, 0.799517f, 0.000000f, 0.000000f}};
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(v[rows[r]][c], stored[r][c], 1e-4f)
                << treewind::kWindVectorNames[rows[r]] << "[" << c << "]";
    }
    // The direction already has length 1, so normalising must leave it unchanged.
    EXPECT_EQ(v[0][0], 0.6f);
    EXPECT_EQ(v[0][3], 2.0f);
}
