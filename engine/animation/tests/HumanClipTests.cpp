// The humanoid pose of a muscle clip from its value slots: sampled values, start values and the
// reference pose.
#include <gtest/gtest.h>
#include "engine/animation/kinemor/ClipSampling.h"
#include "engine/animation/kinemor/HumanClip.h"
#include "engine/animation/tests/MuscleBindingSupport.h"
#include "engine/objects/DestroyObject.h"
#include "tools/muscleclip/MuscleClipBuilder.h"

#include <vector>

namespace
{
using kinemor::HumanPose;

TEST(HumanClipTest, PosesComeFromTheHumanoidSlots)
{
    // RootT.y 1 -> 3, RootQ.y 0 (w absent: 1), left foot x 2, body DoF 0 = 0.5 -> 1.5, right hand DoF 19, TDoF 6.z.
    const struct
    {
        uint32_t slot;
        float from;
        float to;
    } lines[] = {{8, 1.0f, 3.0f}, {11, 0.0f, 0.0f}, {14, 2.0f, 2.0f}, {42, 0.5f, 1.5f}, {133, 0.25f, 0.25f},
                 {154, -1.0f, -1.0f}};
    MuscleClipBuilder builder;
    for (const auto& line : lines)
    {
        const float slope = line.to - line.from;
        builder.AddStreamedCurve({{0.0f, line.from, slope, slope}, {1.0f, line.to, slope, slope}}, animation_test::MuscleBinding(line.slot));
    }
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
} // namespace
