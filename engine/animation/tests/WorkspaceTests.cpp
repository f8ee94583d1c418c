// The run-time records of an animator and its playables: initial values, which members each flag makes,
// copies under the flags, and a controller memory at its layers' and parameters' defaults.
#include <gtest/gtest.h>
#include "engine/animation/kinemor/ControllerConstant.h"
#include "engine/animation/kinemor/Workspace.h"

#include <new>

namespace
{
using namespace kinemor;

TEST(WorkspaceTest, NewRecordsHoldTheirInitialValues)
{
    memory::KinemorAllocator heap(kMemAnimation);
    AvatarInput* input = CreateAvatarInput(heap);
    EXPECT_EQ(input->m_TargetIndex, -1);
    EXPECT_EQ(input->m_TargetNormalizedTime, 1.0f);
    EXPECT_EQ(input->m_LinearVelocityBlending, 0);
    AvatarMemory* avatar = CreateAvatarMemory(heap);
    EXPECT_TRUE(avatar->m_FirstEval);
    EXPECT_FALSE(avatar->m_SkeletonPoseOutputReady);
    EXPECT_EQ(avatar->m_PivotWeight, 0.5f);
    EXPECT_EQ(avatar->m_AvatarX.q.w, 1.0f);
    DestroyAvatarMemory(avatar, heap);
    DestroyAvatarInput(input, heap);
    DestroyEvaluationOutput(nullptr, heap);
    DestroyControllerMemory(nullptr, heap);
    EXPECT_EQ(CreateControllerMemory(nullptr, heap), nullptr);
}

TEST(WorkspaceTest, EvaluationOutputsHaveTheMembersTheirFlagsAskFor)
{
    memory::KinemorAllocator heap(kMemAnimation);
    ValueArrayConstant* constant = CreateValueArrayConstant(kFloatValue, 2, heap);
    const struct
    {
        bool root, human, skip, motion, pose, second;
    } cases[] = {{false, false, false, false, false, false},
                 {true, false, false, true, false, false},
                 {false, true, true, true, true, false},
                 {true, true, false, true, true, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.root * 4 + c.human * 2 + c.skip);
        EvaluationOutput* output = CreateEvaluationOutput(constant, c.root, c.human, c.skip, heap);
        ASSERT_NE(output, nullptr);
        EXPECT_EQ(output->m_Values->m_FloatValues.count, 2u);
        EXPECT_EQ(output->m_MotionOutput != nullptr, c.motion);
        EXPECT_EQ(output->m_HumanPose != nullptr, c.pose);
        EXPECT_EQ(output->m_HumanPoseBase != nullptr, c.second);
        DestroyEvaluationOutput(output, heap);
    }
    // A copy takes the values and the motion groups its flags select.
    EvaluationOutput* source = CreateEvaluationOutput(constant, true, false, false, heap);
    EvaluationOutput* destination = CreateEvaluationOutput(constant, true, false, false, heap);
    source->m_Values->m_FloatValues[1] = 3.0f;
    source->m_ValuesMask->m_FloatValues[1] = 1;
    source->m_MotionOutput->m_Velocity.z = 2.0f;
    CopyEvaluationOutput(*source, *destination, false, false, HumanPoseMask());
    EXPECT_EQ(destination->m_Values->m_FloatValues[1], 3.0f);
    EXPECT_EQ(destination->m_ValuesMask->m_FloatValues[1], 1);
    EXPECT_EQ(destination->m_MotionOutput->m_Velocity.z, 0.0f);
    CopyEvaluationOutput(*source, *destination, true, false, HumanPoseMask());
    EXPECT_EQ(destination->m_MotionOutput->m_Velocity.z, 2.0f);
    DestroyEvaluationOutput(source, heap);
    DestroyEvaluationOutput(destination, heap);
    DestroyValueArrayConstant(constant, heap);
}

TEST(WorkspaceTest, ControllerMemoryStartsAtTheDefaults)
{
    memory::ChainedAllocator arena(4096);
    memory::KinemorAllocator heap(kMemAnimation);
    auto* controller = new (arena.Allocate(sizeof(ControllerConstant), 16)) ControllerConstant();
    auto* layerPointers = new (arena.Allocate(sizeof(OffsetPtr<LayerConstant>) * 2, 16)) OffsetPtr<LayerConstant>[2];
    controller->m_LayerArray.count = 2;
    controller->m_LayerArray.data.Set(layerPointers);
    auto* base = new (arena.Allocate(sizeof(LayerConstant), 16)) LayerConstant();
    base->m_DefaultWeight = 1.0f;
    auto* upper = new (arena.Allocate(sizeof(LayerConstant), 16)) LayerConstant();
    upper->m_DefaultWeight = 0.25f;
    layerPointers[0].Set(base);
    layerPointers[1].Set(upper);
    // Three float parameters; the stored defaults hold only two.
    ValueArrayConstant* values = CreateValueArrayConstant(kFloatValue, 3, arena);
    controller->m_Values.Set(values);
    ValueArrayConstant* stored = CreateValueArrayConstant(kFloatValue, 2, arena);
    ValueArray* defaults = CreateValueArray(stored, arena);
    defaults->m_FloatValues[0] = 4.0f;
    defaults->m_FloatValues[1] = 5.0f;
    controller->m_DefaultValues.Set(defaults);

    ControllerMemory* memory = CreateControllerMemory(controller, heap);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory->m_FirstEval, 0);
    EXPECT_FALSE(memory->m_InPlayback);
    ASSERT_EQ(memory->m_LayerCount, 2u);
    EXPECT_EQ(memory->m_LayerWeights[0], 1.0f);
    EXPECT_EQ(memory->m_LayerWeights[1], 0.25f);
    ASSERT_EQ(memory->m_Values->m_FloatValues.count, 3u);
    EXPECT_EQ(memory->m_Values->m_FloatValues[0], 4.0f);
    EXPECT_EQ(memory->m_Values->m_FloatValues[1], 5.0f);
    EXPECT_EQ(memory->m_Values->m_FloatValues[2], 0.0f);
    EXPECT_EQ(memory->m_StateMachineCount, 0u);
    DestroyControllerMemory(memory, heap);
}
} // namespace
