#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/player/tests/timeinput/VirtualClock.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SerializeUtility.h"
#include "engine/serialize/TypeTree.h"
#include "engine/serialize/TypeTreeWriter.h"

using timeinput_test::TimeFixture;

namespace
{
const double kFrame60 = 1.0 / 60.0;
const double kThird = static_cast<double>(1.0f / 3.0f);

TEST(TimeManagerTest, DefaultsAndSafeInverse)
{
    TimeFixture f;
    EXPECT_FLOAT_EQ(f.time->GetFixedDeltaTime(), 0.02f);
    EXPECT_EQ(f.time->GetMaximumDeltaTime(), 0.33333334f);
    EXPECT_EQ(f.time->GetTimeScale(), 1.0f);
    EXPECT_EQ(f.time->GetClassID(), 5);
    f.time->SetTimeScale(3.0f);
    f.time->Reset();
    EXPECT_EQ(f.time->GetTimeScale(), 1.0f);

    EXPECT_EQ(SafeInverse(0.5f), 2.0f);
    EXPECT_EQ(SafeInverse(1e-5f), 1.0f);
    EXPECT_EQ(SafeInverse(0.0f), 1.0f);
    EXPECT_EQ(SafeInverse(-3.0f), 1.0f);
}

TEST(TimeManagerTest, FirstFramesAfterReset)
{
    TimeFixture f;
    EXPECT_EQ(f.time->GetDeltaTime(), 0.02f);
    EXPECT_EQ(f.time->GetInvDeltaTime(), 50.0f);

    // First frame: time does not move, delta is the initial 0.02; one fixed step at fixed time 0.
    f.clock.Advance(0.7);
    f.time->Update();
    EXPECT_EQ(f.time->GetCurTime(), 0.0);
    EXPECT_EQ(f.time->GetDeltaTime(), 0.02f);
    EXPECT_EQ(f.time->GetFrameCount(), 1);
    EXPECT_NEAR(f.time->GetUnscaledTime(), 0.7, 1e-9);
    ASSERT_TRUE(f.time->StepFixedTime());
    EXPECT_TRUE(f.time->IsUsingFixedTimeStep());
    EXPECT_EQ(f.time->GetFixedTime(), 0.0);
    EXPECT_EQ(f.time->GetCurTime(), 0.0);
    EXPECT_FALSE(f.time->StepFixedTime());
    EXPECT_FALSE(f.time->IsUsingFixedTimeStep());

    // Second frame: one standard step whatever the real time, then one fixed step.
    f.time->SetTimeScale(0.5f);
    EXPECT_EQ(f.Frame(5.0), 0); // 0.01 of game time: no whole fixed step yet
    EXPECT_NEAR(f.time->GetCurTime(), 0.01, 1e-7);
    f.time->SetTimeScale(1.0f);

    TimeFixture g;
    EXPECT_EQ(g.Frame(kFrame60), 1);
    EXPECT_EQ(g.Frame(5.0), 1);
    EXPECT_FLOAT_EQ(static_cast<float>(g.time->GetCurTime()), 0.02f);
    EXPECT_FLOAT_EQ(static_cast<float>(g.time->GetFixedTime()), 0.02f);
    EXPECT_EQ(g.time->GetFrameCount(), 2);
    EXPECT_EQ(g.time->GetRenderFrameCount(), 2);
}

TEST(TimeManagerTest, HundredFramesThenHitch)
{
    TimeFixture f;
    int steps = 0;
    for (int i = 0; i < 100; ++i)
        steps += f.Frame(kFrame60);
    // Frame 1 does not move time, frame 2 is a standard step, 98 real frames follow.
    const double expected = 0.02 + 98 * kFrame60;
    EXPECT_NEAR(f.time->GetCurTime(), expected, 1e-6);
    EXPECT_NEAR(f.time->GetDeltaTime(), kFrame60, 1e-6);
    EXPECT_NEAR(f.time->GetSmoothDeltaTime(), kFrame60, 1e-6);
    // One step in the first frame at time 0, then one per whole 0.02 of game time.
    EXPECT_EQ(steps, 1 + static_cast<int>(std::floor(expected / 0.02 + 1e-9)));
    EXPECT_EQ(f.time->GetFrameCount(), 100);

    const double before = f.time->GetCurTime();
    const int hitchSteps = f.Frame(1.0);
    EXPECT_NEAR(f.time->GetCurTime() - before, kThird, 1e-9);
    EXPECT_FLOAT_EQ(f.time->GetDeltaTime(), 0.33333334f);
    EXPECT_TRUE(hitchSteps == 16 || hitchSteps == 17) << hitchSteps;
    EXPECT_NEAR(f.time->GetUnscaledDeltaTime(), 1.0, 1e-9);
    // The smoothed value moves towards the hitch but stays well below it.
    EXPECT_GT(f.time->GetSmoothDeltaTime(), kFrame60);
    EXPECT_LT(f.time->GetSmoothDeltaTime(), 0.2f);
    // Afterwards game time follows real time again, frame by frame.
    f.Frame(kFrame60);
    EXPECT_NEAR(f.time->GetDeltaTime(), kFrame60, 1e-6);
}

TEST(TimeManagerTest, SmoothingRestartsAfterStandardStep)
{
    TimeFixture f;
    f.Frame(kFrame60);
    f.Frame(kFrame60); // standard step; weight back to 0
    f.Frame(0.05);
    EXPECT_FLOAT_EQ(f.time->GetSmoothDeltaTime(), f.time->GetDeltaTime());
    EXPECT_NEAR(f.time->GetDeltaTime(), 0.05, 1e-6);
    // A shorter frame: the average lies between the two and approaches the new duration.
    f.Frame(0.01);
    const float first = f.time->GetSmoothDeltaTime();
    EXPECT_GT(first, 0.01f);
    EXPECT_LT(first, 0.05f);
    // weight 0.36, k = 0.2 / 0.36
    EXPECT_NEAR(first, (1.0 - 0.2 / 0.36) * 0.05 + (0.2 / 0.36) * 0.01, 1e-6);
    for (int i = 0; i < 60; ++i)
        f.Frame(0.01);
    EXPECT_NEAR(f.time->GetSmoothDeltaTime(), 0.01, 1e-4);
}

TEST(TimeManagerTest, TimeScaleBranches)
{
    {
        TimeFixture f;
        f.Frame(kFrame60);
        f.Frame(kFrame60);
        f.time->SetTimeScale(0.0f);
        const double frozen = f.time->GetCurTime();
        const double unscaled = f.time->GetUnscaledTime();
        int steps = 0;
        steps += f.Frame(kFrame60);
        steps += f.Frame(2.0);  // longer than the maximum step
        steps += f.Frame(1e-7); // shorter than the minimum
        f.time->SetPause(true); // standard step
        steps += f.Frame(kFrame60);
        EXPECT_EQ(f.time->GetCurTime(), frozen);
        EXPECT_EQ(f.time->GetDeltaTime(), 0.0f);
        EXPECT_EQ(f.time->GetInvDeltaTime(), 1.0f);
        EXPECT_EQ(steps, 0);
        EXPECT_GT(f.time->GetUnscaledTime(), unscaled + 2.0);
    }
    {
        TimeFixture f;
        f.Frame(kFrame60);
        f.Frame(kFrame60);
        f.time->SetTimeScale(2.0f);
        for (int i = 0; i < 20; ++i)
        {
            const double before = f.time->GetCurTime();
            const int steps = f.Frame(0.016);
            EXPECT_NEAR(f.time->GetCurTime() - before, 0.032, 1e-9);
            EXPECT_TRUE(steps == 1 || steps == 2) << steps;
        }
    }
    {
        // Scale 1: game time is real time minus the reference, exactly.
        TimeFixture f;
        f.Frame(kFrame60);
        f.Frame(kFrame60);
        const double before = f.time->GetCurTime();
        f.Frame(0.125);
        EXPECT_DOUBLE_EQ(f.time->GetCurTime() - before, 0.125);
        // Below 1e-5 of real time the step is 1e-5 × scale.
        const double t = f.time->GetCurTime();
        f.Frame(1e-7);
        EXPECT_NEAR(f.time->GetCurTime() - t, 1e-5, 1e-12);
        // A larger maximum step lets a long frame through.
        f.time->SetMaximumDeltaTime(1.0f);
        const double u = f.time->GetCurTime();
        f.Frame(0.75);
        EXPECT_NEAR(f.time->GetCurTime() - u, 0.75, 1e-9);
    }
}

TEST(TimeManagerTest, PauseAndSceneLoadTakeStandardStep)
{
    TimeFixture f;
    for (int i = 0; i < 10; ++i)
        f.Frame(kFrame60);
    f.time->SetPause(true);
    const double before = f.time->GetCurTime();
    f.Frame(300.0);
    EXPECT_NEAR(f.time->GetCurTime() - before, 0.02, 1e-7);
    f.time->SetPause(false);
    f.time->SetTimeScale(0.5f);
    const double again = f.time->GetCurTime();
    f.Frame(300.0);
    EXPECT_NEAR(f.time->GetCurTime() - again, 0.01, 1e-7);

    const double loaded = f.time->GetCurTime();
    f.time->DidFinishLoadingScene();
    EXPECT_DOUBLE_EQ(f.time->GetLevelLoadOffset(), -loaded);
    f.Frame(5.0); // first frame: time stays
    EXPECT_EQ(f.time->GetCurTime(), loaded);
    EXPECT_EQ(f.time->GetTimeSinceSceneLoad(), 0.0);
    f.Frame(5.0);
    EXPECT_NEAR(f.time->GetTimeSinceSceneLoad(), 0.01, 1e-7);
}

TEST(TimeManagerTest, SetTimeScaleRange)
{
    TimeFixture f;
    objects_test::LogCapture log;
    f.time->SetTimeScale(100.0f);
    EXPECT_EQ(f.time->GetTimeScale(), 100.0f);
    for (float bad : {100.5f, -0.1f, std::numeric_limits<float>::quiet_NaN()})
        f.time->SetTimeScale(bad);
    EXPECT_EQ(f.time->GetTimeScale(), 100.0f);
    EXPECT_EQ(log.CountExact("Time.timeScale is out of range. Needs to be between 0 and 100."), 3u);
    f.time->SetTimeScale(0.0f);
    EXPECT_EQ(f.time->GetTimeScale(), 0.0f);
}

TEST(TimeManagerTest, RealtimeIsSinceReset)
{
    TimeFixture f;
    f.clock.Advance(2.5);
    EXPECT_DOUBLE_EQ(f.time->GetRealtime(), 2.5);
    f.time->ResetTime(true);
    EXPECT_EQ(f.time->GetRealtime(), 0.0);
    EXPECT_EQ(f.time->GetStartTime(), f.clock.m_Now);
}

TEST(TimeManagerTest, SavedFormRoundTripAndRepair)
{
    TimeFixture source;
    source.time->SetFixedDeltaTime(0.5f);
    source.time->SetMaximumDeltaTime(0.75f);
    source.time->SetTimeScale(2.0f);

    TypeTree tree;
    {
        TypeTreeWriter writer(tree);
        source.time->TransferTypeTree(writer);
    }
    TypeTreeIterator field = tree.Root().FirstChild();
    const char* names[] = {"Fixed Timestep", "Maximum Allowed Timestep", "m_TimeScale"};
    for (const char* name : names)
    {
        ASSERT_FALSE(field.IsNull());
        EXPECT_STREQ(field.Name(), name);
        EXPECT_STREQ(field.Type(), "float");
        field = field.Next();
    }
    EXPECT_TRUE(field.IsNull());

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(SerializeObjectToBytes(*source.time, bytes, kNoTransferInstructionFlags));
    ASSERT_EQ(bytes.size(), 12u);
    float first;
    std::memcpy(&first, bytes.data(), 4);
    EXPECT_EQ(first, 0.5f);

    TimeFixture copy;
    ASSERT_TRUE(DeserializeObjectFromBytes(*copy.time, bytes, kNoTransferInstructionFlags));
    EXPECT_EQ(copy.time->GetFixedDeltaTime(), 0.5f);
    EXPECT_EQ(copy.time->GetMaximumDeltaTime(), 0.75f);
    EXPECT_EQ(copy.time->GetTimeScale(), 2.0f);

    // Type-tree-matching read of stored values that need repair.
    struct Stored
    {
        float fixedStep, maximum, scale;
    };
    for (const Stored& s : {Stored{0.0f, 0.1f, 1.0f}, Stored{0.5f, 0.1f, 1.0f}, Stored{20.0f, 30.0f, 1.0f}})
    {
        std::memcpy(bytes.data(), &s.fixedStep, 4);
        std::memcpy(bytes.data() + 4, &s.maximum, 4);
        std::memcpy(bytes.data() + 8, &s.scale, 4);
        TimeFixture matched;
        {
            MemoryCacheReader cache(bytes);
            SafeBinaryReader reader(0, kMemDefault, tree.Root(), 0, (int32_t)bytes.size(), &cache);
            matched.time->TransferSafeRead(reader);
            reader.EndReading();
        }
        matched.time->AfterLoad(0);
        matched.time->CheckConsistency();
        const float expectedStep =
            s.fixedStep < 0.0001f ? 0.0001f : (s.fixedStep > 10.0f ? 10.0f : s.fixedStep);
        EXPECT_EQ(matched.time->GetFixedDeltaTime(), expectedStep);
        EXPECT_EQ(matched.time->GetMaximumDeltaTime(), s.maximum < expectedStep ? expectedStep : s.maximum);
        // Fixed steps read a finite inverse step even when the stored step was 0.
        ASSERT_TRUE(matched.time->StepFixedTime());
        EXPECT_FLOAT_EQ(matched.time->GetInvDeltaTime(), 1.0f / expectedStep);
        EXPECT_EQ(matched.time->GetSmoothDeltaTime(), expectedStep);
    }
}
} // namespace
