// The humanoid pose of a muscle clip from its value slots: sampled values, start values and the
// reference pose.
#include <gtest/gtest.h>
#include "engine/animation/kinemor/ClipSampling.h"
#include "engine/animation/kinemor/HumanClip.h"
#include "engine/animation/tests/MuscleBindingSupport.h"
#include "engine/objects/DestroyObject.h"
#include "tools/muscleclip/MuscleClipBuilder.h"

#include <cmath>
#include <vector>

namespace
{
using kinemor::HumanPose;

TEST(HumanClipTest, PosesComeFromTheHumanoidSlots)
{
    // RootT.y 1 -> 3, RootQ.y 0 (w absent: 1), left foot x 2, body DoF 0 = 0.5 -> 1.5, right hand DoF 19, TDoF 6.z.
    MuscleClipBuilder builder;
    animation_test::AddSlotLines(builder, {{8, 1.0f, 3.0f},
                                           {11, 0.0f, 0.0f},
                                           {14, 2.0f, 2.0f},
                                           {42, 0.5f, 1.5f},
                                           {133, 0.25f, 0.25f},
                                           {154, -1.0f, -1.0f}});
    AnimationClip* clip = CreateObjectOfClass<AnimationClip>();
    ASSERT_TRUE(builder.BuildInto(*clip));
    const ClipMuscleConstant& muscle = *clip->GetMuscleClip();
    kinemor::memory::KinemorAllocator heap(kMemAnimation);
    kinemor::ClipMemory* memory = kinemor::CreateClipMemory(*muscle.m_Clip.Get(), builder.CurveCount(), heap);
    kinemor::ClipOutput* output = kinemor::CreateClipOutput(*muscle.m_Clip.Get(), heap);
    kinemor::SampleClipCurves(*muscle.m_Clip.Get(), 0.5f, *memory, *output);

    alignas(16) unsigned char storage[sizeof(HumanPose)];
    HumanPose& pose = *kinemor::InitHumanPose(storage);
    pose.m_DoFArray[1] = 9.0f; // a slot without a curve becomes 0
    kinemor::HumanPoseFromValues(muscle, output->m_Values, builder.CurveCount(), pose);
    EXPECT_FLOAT_EQ(pose.m_RootX.t.y, 2.0f);
    EXPECT_EQ(pose.m_RootX.q.w, 1.0f);
    EXPECT_EQ(pose.m_GoalArray[0].m_X.t.x, 2.0f);
    EXPECT_FLOAT_EQ(pose.m_DoFArray[0], 1.0f);
    EXPECT_EQ(pose.m_DoFArray[1], 0.0f);
    EXPECT_EQ(pose.m_RightHandPose.m_DoFArray[19], 0.25f);
    EXPECT_EQ(pose.m_TDoFArray[6].z, -1.0f);
    // Values past the given count read as absent.
    kinemor::HumanPoseFromValues(muscle, output->m_Values, 1, pose);
    EXPECT_EQ(pose.m_DoFArray[0], 0.0f);
    EXPECT_FLOAT_EQ(pose.m_RootX.t.y, 2.0f);

    // Without reference values the reference pose is the start pose.
    kinemor::HumanClipReferencePose(muscle, pose);
    EXPECT_EQ(pose.m_RootX.t.y, 1.0f);
    EXPECT_EQ(pose.m_DoFArray[0], 0.5f);
    kinemor::DestroyClipOutput(output, heap);
    kinemor::DestroyClipMemory(memory, heap);
    DestroyObject(clip);
}
// A one-second humanoid clip of lines from `from` to `to` per value slot, with its sampling memory.
struct HumanLineClip
{
    HumanLineClip(const std::vector<animation_test::SlotLine>& lines, bool loop)
    {
        animation_test::AddSlotLines(builder, lines);
        builder.SetTiming(0.0f, 1.0f, loop);
        EXPECT_TRUE(builder.BuildInto(*clip));
        muscle = const_cast<ClipMuscleConstant*>(clip->GetMuscleClip());
        memory = kinemor::CreateClipMemory(*muscle->m_Clip.Get(), builder.CurveCount(), heap);
        output = kinemor::CreateClipOutput(*muscle->m_Clip.Get(), heap);
    }
    ~HumanLineClip()
    {
        kinemor::DestroyClipOutput(output, heap);
        kinemor::DestroyClipMemory(memory, heap);
        DestroyObject(clip);
    }

    // Evaluates from `previous` to `current` the way the clip playable does.
    kinemor::MotionOutput Run(kinemor::ClipPlaybackInput input, HumanPose& pose)
    {
        kinemor::MotionOutput motion;
        kinemor::SamplePreviousHumanTransforms(*muscle, input, motion, *memory);
        const float time = kinemor::ComputeClipTime(*muscle, input, input.m_NormalizedTime).m_Time;
        kinemor::SampleClipCurves(*muscle->m_Clip.Get(), time, *memory, *output);
        kinemor::EvaluateHumanClip(*muscle, input, output->m_Values, builder.CurveCount(), motion, pose, *memory);
        return motion;
    }

    MuscleClipBuilder builder;
    AnimationClip* clip = CreateObjectOfClass<AnimationClip>();
    kinemor::memory::KinemorAllocator heap{kMemAnimation};
    ClipMuscleConstant* muscle = nullptr;
    kinemor::ClipMemory* memory = nullptr;
    kinemor::ClipOutput* output = nullptr;
};

kinemor::ClipPlaybackInput At(float previous, float current)
{
    kinemor::ClipPlaybackInput input;
    input.m_PreviousNormalizedTime = previous;
    input.m_NormalizedTime = current;
    return input;
}

TEST(HumanClipTest, LoopBlendSpreadsTheDeltaPoseOverTheCycle)
{
    HumanLineClip clip({{42, 0.0f, 0.0f}, {7, 0.0f, 0.0f}}, true);
    clip.muscle->m_LoopBlend = true;
    clip.muscle->m_DeltaPose.m_DoFArray[0] = 0.5f;
    alignas(16) unsigned char storage[sizeof(HumanPose)];
    HumanPose& pose = *kinemor::InitHumanPose(storage);
    const struct
    {
        float u;
        float added;
    } cases[] = {{0.0f, 0.0f}, {0.5f, 0.25f}, {-1e-6f, 0.5f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.u);
        clip.Run(At(c.u, c.u), pose);
        EXPECT_NEAR(pose.m_DoFArray[0], c.added, 1e-4f);
    }
}

TEST(HumanClipTest, MirrorTwiceCancelsAndStillTimeDoesNotMoveTheFeet)
{
    // Body DoF 0 and 1 differ, the left foot moves, the body root turns.
    const float s = std::sqrt(0.5f);
    HumanLineClip clip({{42, 0.2f, 0.6f}, {43, -0.3f, 0.1f}, {14, 0.0f, 1.0f}, {7, 0.0f, 1.0f}, {10, 0.0f, s},
                        {13, 1.0f, s}},
                       false);
    alignas(16) unsigned char plainStorage[sizeof(HumanPose)];
    alignas(16) unsigned char twiceStorage[sizeof(HumanPose)];
    HumanPose& plain = *kinemor::InitHumanPose(plainStorage);
    HumanPose& twice = *kinemor::InitHumanPose(twiceStorage);
    const kinemor::MotionOutput a = clip.Run(At(0.25f, 0.5f), plain);
    clip.muscle->m_Mirror = true;
    kinemor::ClipPlaybackInput mirrored = At(0.25f, 0.5f);
    mirrored.m_Mirror = true;
    const kinemor::MotionOutput b = clip.Run(mirrored, twice);
    for (int i = 0; i < kinemor::kMuscleCount; ++i)
        EXPECT_EQ(plain.m_DoFArray[i], twice.m_DoFArray[i]);
    EXPECT_EQ(plain.m_GoalArray[0].m_X.t.x, twice.m_GoalArray[0].m_X.t.x);
    EXPECT_EQ(a.m_Velocity.x, b.m_Velocity.x);
    EXPECT_GT(a.m_LeftFootLinearSpeed, 0.0f);

    clip.muscle->m_Mirror = false;
    const kinemor::MotionOutput still = clip.Run(At(0.5f, 0.5f), plain);
    EXPECT_EQ(still.m_DeltaTime, 0.0f);
    EXPECT_EQ(still.m_LeftFootLinearSpeed, 0.0f);
    EXPECT_EQ(still.m_RightFootAngularSpeed, 0.0f);
}

TEST(HumanClipTest, ATargetAtTheVeryStopUsesTheStoredStopValues)
{
    // MotionT.x 0 -> 2 and RootT.x 0 -> 1; the stored body root at the stop (start times the inverse delta)
    // stays at the origin.
    HumanLineClip clip({{0, 0.0f, 2.0f}, {7, 0.0f, 1.0f}}, false);
    alignas(16) unsigned char storage[sizeof(HumanPose)];
    HumanPose& pose = *kinemor::InitHumanPose(storage);
    kinemor::ClipPlaybackInput input = At(0.0f, 0.0f);
    input.m_TargetIndex = 1;
    input.m_TargetNormalizedTime = 1.0f;
    EXPECT_NEAR(clip.Run(input, pose).m_TargetX.t.x, 0.0f, 1e-5f);
    input.m_TargetNormalizedTime = 0.999f;
    EXPECT_NEAR(clip.Run(input, pose).m_TargetX.t.x, 0.999f, 1e-4f);
}
TEST(HumanClipTest, AMirroredLeftFootTargetIsTheRightFootMirrored)
{
    // Still motion, left foot at x = -0.2, right foot at x = 0.3.
    HumanLineClip clip({{0, 0.0f, 0.0f}, {14, -0.2f, -0.2f}, {21, 0.3f, 0.3f}}, false);
    alignas(16) unsigned char storage[sizeof(HumanPose)];
    HumanPose& pose = *kinemor::InitHumanPose(storage);
    kinemor::ClipPlaybackInput input = At(0.25f, 0.5f);
    input.m_TargetIndex = 2;
    input.m_TargetNormalizedTime = 0.5f;
    EXPECT_NEAR(clip.Run(input, pose).m_TargetX.t.x, -0.2f, 1e-5f);
    input.m_Mirror = true;
    EXPECT_NEAR(clip.Run(input, pose).m_TargetX.t.x, -0.3f, 1e-5f);
}

// With the height taken from the feet a body root above its lower foot comes down to that foot, while the
// target's motion comes down only to the higher foot.
TEST(HumanClipTest, HeightFromFeetLowersTheRootToTheLowerFootAndTheTargetToTheHigher)
{
    // Body root at y = 1, the left foot 0.5 below it and the right foot 0.8 below.
    HumanLineClip clip({{8, 1.0f, 1.0f}, {15, -0.5f, -0.5f}, {22, -0.8f, -0.8f}}, false);
    alignas(16) unsigned char storage[sizeof(HumanPose)];
    HumanPose& pose = *kinemor::InitHumanPose(storage);
    kinemor::ClipPlaybackInput input = At(0.25f, 0.5f);
    input.m_TargetIndex = 0;
    input.m_TargetNormalizedTime = 0.5f;
    const struct
    {
        bool heightFromFeet;
        float motionY;
        float targetY;
    } cases[] = {{false, 1.0f, 0.0f}, {true, 0.2f, 0.3f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.heightFromFeet);
        clip.muscle->m_HeightFromFeet = c.heightFromFeet;
        const kinemor::MotionOutput out = clip.Run(input, pose);
        EXPECT_NEAR(out.m_MotionX.t.y, c.motionY, 1e-5f);
        EXPECT_NEAR(out.m_TargetX.t.y, c.targetY, 1e-5f);
    }
}

TEST(HumanClipTest, TheTargetBodyRootTakesTheSeamAtThePreviousFraction)
{
    // MotionT.x 0 -> 2, RootT.x 0 -> 1, looping with loop blend; the delta pose's root puts the stored stop
    // root at x = 1, so the seam is a shift of 1 in x spread over the cycle.
    HumanLineClip clip({{0, 0.0f, 2.0f}, {7, 0.0f, 1.0f}}, true);
    clip.muscle->m_LoopBlend = true;
    clip.muscle->m_DeltaPose.m_RootX.t = {-1.0f, 0.0f, 0.0f};
    alignas(16) unsigned char storage[sizeof(HumanPose)];
    HumanPose& pose = *kinemor::InitHumanPose(storage);
    kinemor::ClipPlaybackInput input = At(0.25f, 0.5f);
    input.m_TargetIndex = 1;
    input.m_TargetNormalizedTime = 0.75f;
    // Target motion 1.5 against current 1.0, target root 0.75 below its motion, plus the seam at the
    // previous fraction 0.25: 0.5 - 0.75 + 0.25. The target time's fraction would give 0.5.
    EXPECT_NEAR(clip.Run(input, pose).m_TargetX.t.x, 0.0f, 1e-4f);
}
} // namespace
