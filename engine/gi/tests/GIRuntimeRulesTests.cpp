// The GI worker-count rule and the light falloff table.
#include <gtest/gtest.h>

#include "engine/gi/GIRuntimeRules.h"

TEST(GIRuntimeRules, WorkerThreadCounts)
{
    // The share is rounded down and never gives fewer than one thread: 50 % of 5 is 2.5, giving 2,
    // and 0 % or -40 % still gives 1. Usage above 100 % counts as 100 %. Without settings the
    // usage of 90 is ignored, and 8 processors give 2.
    const struct
    {
        bool haveSettings;
        int32_t usage;
        int32_t processors;
        int32_t threads;
    } cases[] = {
        {true, 25, 8, 2},   {true, 25, 4, 1},   {true, 100, 6, 6}, {true, 0, 8, 1},   {true, -40, 8, 1},
        {false, 90, 8, 2},  {true, 250, 6, 6},  {true, 50, 3, 1},  {true, 50, 5, 2},  {true, 75, 16, 12},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gi::ComputeGIWorkerThreadCount(c.haveSettings, c.usage, c.processors), c.threads)
                                   << c.haveSettings << " " << c.usage << " % of " << c.processors;
}

TEST(GIRuntimeRules, TheLightFalloffTable)
{
    float table[gi::kLightFalloffTableSize];
    gi::FillLightFalloffTable(table);
    EXPECT_EQ(table[0], 0.0f);
    EXPECT_EQ(table[1], 0.0f);
    EXPECT_NEAR(table[2], 0.07932f, 1e-4f);
    EXPECT_NEAR(table[14], 0.88688f, 1e-4f);
    EXPECT_EQ(table[15], 1.0f);
    // The loop starts at 3 because entries 0 and 1 are equal, both being zero.
    for (int i = 3; i < 15; ++i)
        EXPECT_GT(table[i], table[i - 1]) << "rises towards the light, entry " << i;
}
