/*
 * Checks how many particles a step emits from the rate and the bursts, and how the module's values
 * are clamped, stored and converted. A step is given by its start and end time on the loop, its
 * length and the emitter's velocity; an end time below the start time stands for a step across the
 * loop's end. The caller owns the EmissionAccumulator that carries fractions between steps, while
 * the module holds the random generator for burst counts.
 */
#include "engine/particles/modules/EmissionModule.h"
#include "engine/particles/tests/ParticleTransferTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using namespace particle_tests;

const float kStill[3] = {0.0f, 0.0f, 0.0f};

// Counts of consecutive steps of dt from time 0 on a loop of lengthInSec.
std::vector<int32_t> Steps(EmissionModule& module, int steps, float dt, float lengthInSec)
{
    EmissionAccumulator accumulator;
    std::vector<int32_t> counts;
    for (int i = 0; i < steps; ++i)
    {
        // Times come from the index rather than a running sum, so rounding does not build up. With
        // dt 0.5 and length 5, step 9 runs from 4.5 to 0 and so crosses the loop's end.
        const float t0 = std::fmod(float(i) * dt, lengthInSec);
        const float t1 = std::fmod(float(i + 1) * dt, lengthInSec);
        counts.push_back(module.ComputeEmission(accumulator, t0, t1, dt, kStill, lengthInSec).count);
    }
    return counts;
}

TEST(EmissionModuleTests, RatesCarryTheirFractionsBetweenSteps)
{
    EmissionModule module;
    EXPECT_TRUE(module.enabled);
    // Ten a second; binary-exact steps keep the sums whole.
    EXPECT_EQ(Steps(module, 12, 0.5f, 5.0f), (std::vector<int32_t>(12, 5)));

    // 2.5 a second over 0.1 seconds is a quarter particle per step, so the fourth and eighth steps
    // emit one; the interval checked below is 1 / 0.25 = 4.
    module.rate.scalar = 2.5f;
    module.rate.Rebuild();
    EmissionAccumulator accumulator;
    std::vector<int32_t> counts;
    for (int i = 0; i < 8; ++i)
        counts.push_back(
            module.ComputeEmission(accumulator, i / 10.0f, (i + 1) / 10.0f, 0.1f, kStill, 5.0f).count);
    EXPECT_EQ(counts, (std::vector<int32_t>{0, 0, 0, 1, 0, 0, 0, 1}));
    EXPECT_NEAR(accumulator.interval, 4.0f, 1e-3f);

    module.rate.scalar = -5.0f;
    module.rate.Rebuild();
    EmissionAccumulator none;
    EXPECT_EQ(module.ComputeEmission(none, 0.0f, 1.0f, 1.0f, kStill, 5.0f).count, 0);
    EXPECT_EQ(none.interval, 1.0f);
}

TEST(EmissionModuleTests, BurstBoundsAndTheGenerator)
{
    struct Case
    {
        const char* name;
        int32_t lo, hi;
        int32_t min, max; // inclusive
        bool draws;
    };
    // The second bound is excluded whichever way the range runs: 10 to 20 gives 10 to 19, and 20
    // to 10 gives 11 to 20. Equal bounds must take no draw, since an extra one would shift the
    // later values of the same seed.
    const Case cases[] = {
        {"equal", 30, 30, 30, 30, false},
        {"rising", 10, 20, 10, 19, true},
        {"falling", 20, 10, 11, 20, true},
        {"zero to one", 0, 1, 0, 0, true},
    };
    for (const Case& c : cases)
    {
        EmissionModule module;
        module.m_BurstCount = 1;
        module.cnt[0] = c.lo;
        module.cntmax[0] = c.hi;
        for (int i = 0; i < 50; ++i)
        {
            uint32_t before[4], after[4];
            module.random.GetState(before);
            const int32_t n = module.CountBursts(0.0f, 1.0f);
            module.random.GetState(after);
            EXPECT_GE(n, c.min) << c.name;
            EXPECT_LE(n, c.max) << c.name;
            EXPECT_EQ(before[3] != after[3], c.draws) << c.name;
        }
    }
}

TEST(EmissionModuleTests, BurstWindowsOfPlainAndWrappingSteps)
{
    EmissionModule module;
    module.rate.scalar = 0.0f;
    module.rate.Rebuild();
    module.m_BurstCount = 4;
    // The counts are distinct powers of ten and the rate is zero, so a sum tells which bursts
    // fired: 1101 is those at 0.05, 4.95 and 5.0.
    const float times[4] = {0.05f, 0.1f, 4.95f, 5.0f};
    const int32_t counts[4] = {1, 10, 100, 1000};
    for (int i = 0; i < 4; ++i)
    {
        module.time[i] = times[i];
        module.cnt[i] = module.cntmax[i] = counts[i];
    }
    EmissionAccumulator accumulator;
    // [0, 0.1) and [4.9, 5.0001).
    EXPECT_EQ(module.ComputeEmission(accumulator, 4.9f, 0.1f, 0.2f, kStill, 5.0f).count, 1 + 100 + 1000);
    // The burst at 0.1 was left out of the step that ended there and belongs to the one that
    // starts there, so it fires once.
    EXPECT_EQ(module.ComputeEmission(accumulator, 0.1f, 0.3f, 0.2f, kStill, 5.0f).count, 10);
    // A burst at the loop's end fires only in the wrapping step.
    EXPECT_EQ(module.ComputeEmission(accumulator, 4.8f, 5.0f, 0.2f, kStill, 5.0f).count, 100);

    // The bursts at 0.05 and 0.1 lie in this window, yet a still emitter gives 0, so bursts do not
    // count in this mode. Moving at (3, 0, 4) is speed 5, which covers 1 unit in 0.2 seconds and
    // emits 10.
    module.m_Type = kEmissionRateOverDistance;
    module.rate.scalar = 10.0f;
    module.rate.Rebuild();
    EXPECT_EQ(module.ComputeEmission(accumulator, 0.0f, 0.2f, 0.2f, kStill, 5.0f).count, 0);
    const float moving[3] = {3.0f, 0.0f, 4.0f};
    EmissionAccumulator travelled;
    EXPECT_EQ(module.ComputeEmission(travelled, 0.0f, 0.2f, 0.2f, moving, 5.0f).count, 10);
}

TEST(EmissionModuleTests, ConsistencyClampsStoredValues)
{
    struct Case
    {
        const char* name;
        int32_t burstCount;
        float time;
        int32_t cnt, cntmax;
        float scalar;
        int32_t wantBursts;
        float wantTime;
        int32_t wantMax;
        float wantScalar;
    };
    // A burst count of -2 becomes 0, which leaves slot 0 unused, so its time of -1 and maximum of
    // 3 stay as they were. With the slot in use, the time rises to 0 and the maximum to the count,
    // 5.
    const Case cases[] = {
        {"too many bursts", 7, 1.0f, 5, 6, 1.0f, 4, 1.0f, 6, 1.0f},
        {"negative burst count", -2, -1.0f, 5, 3, 1.0f, 0, -1.0f, 3, 1.0f},
        {"negative time", 1, -1.0f, 5, 3, -2.0f, 1, 0.0f, 5, 0.0f},
        {"time not a number", 1, NAN, 2, 9, NAN, 1, 0.0f, 9, 0.0f},
    };
    for (const Case& c : cases)
    {
        EmissionModule module;
        module.m_BurstCount = c.burstCount;
        module.time[0] = c.time;
        module.cnt[0] = c.cnt;
        module.cntmax[0] = c.cntmax;
        module.rate.scalar = c.scalar;
        module.CheckConsistency();
        EXPECT_EQ(module.m_BurstCount, c.wantBursts) << c.name;
        EXPECT_EQ(module.time[0], c.wantTime) << c.name;
        EXPECT_EQ(module.cntmax[0], c.wantMax) << c.name;
        EXPECT_EQ(module.rate.scalar, c.wantScalar) << c.name;
        EXPECT_TRUE(module.rate.fastValid) << c.name;
    }
}

// The module as version 1 stored it.
struct StoredEmissionV1 : EmissionModule
{
    // Writes the current fields, cntmax included, under version 1; the reader must therefore
    // ignore the stored 40 and copy cnt's 5.
    template <class T> void Transfer(T& transfer)
    {
        EmissionModule::Transfer(transfer);
        transfer.SetVersion(1);
    }
};

TEST(EmissionModuleTests, StoredFormsRoundTripAndVersionOneCopiesTheCounts)
{
    EmissionModule module;
    module.m_Type = kEmissionRateOverDistance;
    module.m_BurstCount = 2;
    module.cnt[1] = 7;
    module.cntmax[1] = 9;
    module.time[1] = 1.5f;
    EmissionModule read;
    const dynamic_array<uint8_t> bytes = WriteStream(module);
    ReadStream(read, bytes);
    EXPECT_EQ(read.m_Type, kEmissionRateOverDistance);
    EXPECT_EQ(read.cntmax[1], 9);
    EXPECT_EQ(read.time[1], 1.5f);
    const dynamic_array<uint8_t> again = WriteStream(read);
    // The sizes are compared first because std::equal with three iterators does not know where the
    // second range ends.
    EXPECT_TRUE(again.size() == bytes.size() && std::equal(bytes.begin(), bytes.end(), again.begin()));

    StoredEmissionV1 old;
    old.cnt[0] = 5;
    old.cntmax[0] = 40;
    EmissionModule fromOld;
    SafeRead(old, fromOld);
    EXPECT_EQ(fromOld.cnt[0], 5);
    EXPECT_EQ(fromOld.cntmax[0], 5);
}

TEST(EmissionModuleTests, ResetSeedRestartsTheStream)
{
    EmissionModule module;
    // The fixed word checked at the end pins the generator and its seeding; comparing with the
    // restarted stream alone would still pass if either changed.
    const uint32_t first = module.random.Get();
    module.random.Get();
    module.ResetSeed(0);
    EXPECT_EQ(module.random.Get(), first);
    EXPECT_EQ(first, 0x714AC516u);
}

TEST(EmissionModuleTests, HugeRatesAndBurstsStayWithinACount)
{
    struct Case
    {
        const char* name;
        float rate;
        int32_t burst;
    };
    const Case cases[] = {
        {"infinite rate", INFINITY, 0},
        {"rate not a number", NAN, 0},
        {"huge rate", 1e30f, 0},
        {"huge bursts", 0.0f, INT32_MAX},
    };
    for (const Case& c : cases)
    {
        EmissionModule module;
        module.rate.scalar = c.rate;
        module.rate.Rebuild();
        module.m_BurstCount = 4;
        for (int i = 0; i < 4; ++i)
            module.cnt[i] = module.cntmax[i] = c.burst;
        EmissionAccumulator accumulator;
        // The steps share one accumulator, because an infinity or NaN left in its fraction would
        // spoil the steps after it.
        for (int step = 0; step < 3; ++step)
        {
            const EmissionResult result = module.ComputeEmission(accumulator, 0.0f, 1.0f, 1.0f, kStill, 5.0f);
            EXPECT_GE(result.count, 0) << c.name;
            EXPECT_LE(result.count, int32_t(kMaxEmissionCount)) << c.name;
            EXPECT_TRUE(std::isfinite(accumulator.fraction)) << c.name;
        }
    }
}
} // namespace
