// Clip time and root motion of muscle clips made in code: the time mapping, loop wraps and their cycle
// count, yaw-only body-root motion, the orientation offset and the velocity conversions.
#include <gtest/gtest.h>
#include "engine/animation/kinemor/ClipMotion.h"
#include "engine/animation/kinemor/QuaternionMath.h"
#include "engine/animation/tests/MuscleBindingSupport.h"
#include "engine/objects/DestroyObject.h"
#include "tools/muscleclip/MuscleClipBuilder.h"

#include <cmath>
#include <limits>
#include <vector>

namespace
{
using kinemor::ClipPlaybackInput;
using kinemor::MotionOutput;
using kinemor::xform;

// A one-second clip whose curves are lines from `from` to `to`, one per value slot.
struct LineClip
{
    LineClip(const std::vector<animation_test::SlotLine>& lines, bool loop)
    {
        MuscleClipBuilder builder;
        animation_test::AddSlotLines(builder, lines);
        builder.SetTiming(0.0f, 1.0f, loop);
        EXPECT_TRUE(builder.BuildInto(*clip));
        muscle = const_cast<ClipMuscleConstant*>(clip->GetMuscleClip());
        memory = kinemor::CreateClipMemory(*muscle->m_Clip.Get(), builder.CurveCount(), heap);
    }
    ~LineClip()
    {
        kinemor::DestroyClipMemory(memory, heap);
        DestroyObject(clip);
    }

    MotionOutput Run(float previous, float current, float speed = 1.0f)
    {
        ClipPlaybackInput input;
        input.m_PreviousNormalizedTime = previous;
        input.m_NormalizedTime = current;
        input.m_Speed = speed;
        MotionOutput output;
        kinemor::ComputeGenericRootMotion(*muscle, input, output, *memory);
        return output;
    }

    AnimationClip* clip = CreateObjectOfClass<AnimationClip>();
    kinemor::memory::KinemorAllocator heap{kMemAnimation};
    ClipMuscleConstant* muscle = nullptr;
    kinemor::ClipMemory* memory = nullptr;
};

TEST(ClipMotionTest, NormalisedTimesMapIntoTheClip)
{
    struct Case
    {
        const char* name;
        bool loop;
        bool negative;
        float u;
        float cycleOffset;
        float speed;
        float time;
        float cycle;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"a loop keeps the fraction", true, false, 2.25f, 0.0f, 1.0f, 1.5f, 2.0f},
        {"the cycle offset shifts the loop", true, false, 0.5f, 0.75f, 1.0f, 1.5f, 1.0f},
        {"a negative time adds one turn", true, true, -0.25f, 0.0f, 1.0f, 2.5f, 0.0f},
        {"a clip that does not loop clamps", false, false, 1.5f, 0.0f, 1.0f, 3.0f, 1.0f},
        {"reverse playback mirrors the position", false, false, 0.25f, 0.0f, -1.0f, 2.5f, 0.0f},
        {"a time that is not a number counts as 0", true, false, nan, 0.0f, 1.0f, 1.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The played part runs from 1 s to 3 s.
        const kinemor::ClipTime t = kinemor::ComputeClipTime(c.loop, c.negative, c.u, 1.0f, 3.0f, c.cycleOffset, c.speed);
        EXPECT_FLOAT_EQ(t.m_Time, c.time);
        EXPECT_FLOAT_EQ(t.m_Duration, 2.0f);
        EXPECT_EQ(t.m_Cycle, c.cycle);
    }
}

TEST(ClipMotionTest, LoopWrapsComposeWholeCycles)
{
    // MotionT.z = t over a looping one-second clip.
    LineClip clip({{2, 0.0f, 1.0f}}, true);
    const MotionOutput once = clip.Run(0.9f, 1.2f);
    EXPECT_NEAR(once.m_DeltaTime, 0.3f, 1e-5f);
    EXPECT_NEAR(once.m_Velocity.z, 1.0f, 1e-4f);
    EXPECT_NEAR(once.m_MotionX.t.z, 0.2f, 1e-5f);
    // Three wraps in one step: the rest of the first cycle, two whole ones, the start of the last.
    const MotionOutput thrice = clip.Run(0.9f, 3.2f);
    EXPECT_NEAR(thrice.m_Velocity.z * thrice.m_DeltaTime, 2.3f, 1e-4f);
    // A jump over millions of cycles composes by squaring and stays finite; so does a time that is not a
    // number.
    const MotionOutput far = clip.Run(0.0f, 3.0e6f);
    EXPECT_TRUE(std::isfinite(far.m_Velocity.z));
    EXPECT_EQ(kinemor::CycleCount(std::numeric_limits<float>::quiet_NaN()), 0u);
    EXPECT_EQ(kinemor::CycleCount(1e30f), kinemor::kMaxCycleCount);
    EXPECT_EQ(kinemor::CycleCount(-2.0f), 2u);
    // Reverse playback runs the clip from its stop: the object moves back.
    const MotionOutput back = clip.Run(0.2f, 0.1f, -1.0f);
    EXPECT_NEAR(back.m_MotionX.t.z, 0.9f, 1e-5f);
}

TEST(ClipMotionTest, StillAndStoppedClipsDoNotMove)
{
    LineClip clip({{2, 0.0f, 1.0f}}, false);
    const MotionOutput still = clip.Run(0.4f, 0.4f);
    EXPECT_EQ(still.m_Velocity.z, 0.0f);
    const MotionOutput stopped = clip.Run(0.2f, 0.4f, 0.0f);
    EXPECT_EQ(stopped.m_DeltaTime, 0.0f);
    EXPECT_EQ(stopped.m_Velocity.z, 0.0f);
    EXPECT_EQ(stopped.m_AngularVelocity.y, 0.0f);
    const MotionOutput moving = clip.Run(0.2f, 0.4f);
    EXPECT_NEAR(moving.m_Velocity.z, 1.0f, 1e-4f);
}

TEST(ClipMotionTest, BodyRootCurvesMoveOnlyInYaw)
{
    // RootQ tilts 90 degrees about x: no yaw, so no rotation reaches the motion.
    const float half = std::sqrt(0.5f);
    LineClip tilted({{7, 0.0f, 1.0f}, {10, 0.0f, half}, {13, 1.0f, half}}, false);
    const MotionOutput tilt = tilted.Run(0.0f, 1.0f);
    EXPECT_NEAR(tilt.m_AngularVelocity.x, 0.0f, 1e-5f);
    EXPECT_NEAR(tilt.m_AngularVelocity.z, 0.0f, 1e-5f);
    EXPECT_NEAR(tilt.m_Velocity.x, 1.0f, 1e-4f);

    // A yaw of 90 degrees over the clip turns at pi/2 per second, unless the loop blends the orientation.
    LineClip turning({{11, 0.0f, half}, {13, 1.0f, half}}, false);
    const MotionOutput turn = turning.Run(0.0f, 1.0f);
    EXPECT_NEAR(turn.m_AngularVelocity.y, 1.5707964f, 2e-3f);
    turning.muscle->m_LoopBlendOrientation = true;
    EXPECT_EQ(turning.Run(0.0f, 1.0f).m_AngularVelocity.y, 0.0f);
}

TEST(ClipMotionTest, RotationsReadFromSlots)
{
    // Every rotation slot present and 0: the identity, not a rotation of no length.
    LineClip zero({{3, 0.0f, 0.0f}, {4, 0.0f, 0.0f}, {5, 0.0f, 0.0f}, {6, 0.0f, 0.0f}}, false);
    const xform start = kinemor::MotionXStart(*zero.muscle);
    EXPECT_EQ(start.q.w, 1.0f);
    EXPECT_EQ(start.q.x, 0.0f);
    // Missing slots read as the identity's parts.
    LineClip none({{0, 0.0f, 2.0f}}, false);
    const xform stop = kinemor::MotionXStop(*none.muscle);
    EXPECT_EQ(stop.t.x, 2.0f);
    EXPECT_EQ(stop.q.w, 1.0f);
}

TEST(ClipMotionTest, OrientationOffsetWrapsToHalfATurn)
{
    const float s = std::sqrt(0.5f);
    const struct
    {
        float degrees;
        float y;
        float w;
    } cases[] = {{90.0f, s, s}, {450.0f, s, s}, {-450.0f, -s, s}, {0.0f, 0.0f, 1.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.degrees);
        const kinemor::float4 r = kinemor::OrientationOffsetRotation(c.degrees);
        EXPECT_NEAR(r.y, c.y, 1e-3f);
        EXPECT_NEAR(r.w, c.w, 1e-3f);
    }
}

TEST(ClipMotionTest, VelocitiesAndDeltasConvertBothWays)
{
    MotionOutput output;
    output.m_DeltaTime = 0.5f;
    // Half a turn about x: k reaches 1 (or a hair above it after normalising) and stays a number.
    xform halfTurn;
    halfTurn.q = {1.0f, 0.0f, 0.0f, 0.0f};
    kinemor::VelocityFromDelta(output, halfTurn);
    EXPECT_NEAR(output.m_AngularVelocity.x, 3.14159f / 0.5f, 1e-2f);

    const kinemor::float3 velocity = {1.0f, 0.0f, 2.0f};
    const kinemor::float3 angular = {0.0f, 1.0f, 0.0f};
    const xform delta = kinemor::DeltaFromVelocity(0.5f, velocity, angular);
    EXPECT_NEAR(delta.q.y, std::sin(0.25f), 1e-3f);
    EXPECT_NEAR(delta.q.w, std::cos(0.25f), 1e-3f);
    kinemor::VelocityFromDelta(output, delta);
    EXPECT_NEAR(output.m_Velocity.z, 2.0f, 1e-5f);
    // The arcsine polynomial errs by up to about 2e-3 radians near k = 0.25.
    EXPECT_NEAR(output.m_AngularVelocity.y, 1.0f, 5e-3f);
    EXPECT_EQ(kinemor::DeltaFromVelocity(0.0f, velocity, angular).q.w, 1.0f);
}
} // namespace
