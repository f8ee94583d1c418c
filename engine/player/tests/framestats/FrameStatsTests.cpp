/*
 * Pins the default and limits of the frame rate target and the zeroed statistics record; the
 * target is global, so the first test stores the unset value again.
 */
#include <gtest/gtest.h>

#include "engine/player/FrameStats.h"

TEST(FrameStats, TargetFrameRateStartsUnsetAndKeepsWhatScriptsStore)
{
    EXPECT_EQ(-1, GetTargetFrameRate());
    SetTargetFrameRate(45);
    EXPECT_EQ(45, GetTargetFrameRate());
    SetTargetFrameRate(kTargetFrameRateUnset);
}

TEST(FrameStats, DisplayLinkRateFromTarget)
{
    // Targets below 1 fall back to 30, 1 to 60 pass through, and larger ones are capped, so 61
    // gives 60.
    const struct
    {
        int32_t target;
        int32_t rate;
    } cases[] = {{-1, 30}, {0, 30}, {1, 1}, {30, 30}, {59, 59}, {60, 60}, {61, 60}, {240, 60}};
    for (const auto& c : cases)
        EXPECT_EQ(c.rate, GetDisplayLinkFrameRate(c.target)) << c.target;
}

TEST(FrameStats, RecordReadsZero)
{
    const PlayerFrameStats& stats = GetPlayerFrameStats();
    static_assert(sizeof(PlayerFrameStats) == 64, "seven 64-bit values and one 32-bit value, padded");
    for (uint64_t v : stats.values)
        EXPECT_EQ(0u, v);
    EXPECT_EQ(0, stats.value32);
}
