// The run-time records of an animator and its playables: initial values, which members each flag makes,
// copies under the flags, and a controller memory at its layers' and parameters' defaults.
#include <gtest/gtest.h>
#include "engine/animation/kinemor/ControllerConstant.h"
#include "engine/animation/kinemor/HumanConstant.h"
#include "engine/animation/kinemor/Skeleton.h"
#include "engine/animation/kinemor/StateMachine.h"
#include "engine/animation/kinemor/Workspace.h"

#include <new>
#include <vector>

namespace
{
using namespace kinemor;

TEST(WorkspaceTest, NewRecordsHoldTheirInitialValues)
{
    // Records made from this heap are released one by one, unlike those placed in the arenas of
    // later tests.
    memory::KinemorAllocator heap(kMemAnimation);
    AvatarInput* input = CreateAvatarInput(heap);
    EXPECT_EQ(input->m_TargetIndex, -1);
    EXPECT_EQ(input->m_TargetNormalizedTime, 1.0f);
    EXPECT_EQ(input->m_LinearVelocityBlending, 0);
    AvatarMemory* avatar = CreateAvatarMemory(heap);
    EXPECT_TRUE(avatar->m_FirstEval);
    EXPECT_FALSE(avatar->m_SkeletonPoseOutputReady);
    EXPECT_EQ(avatar->m_PivotWeight, 0.5f);
    // The transform starts at the identity rotation, so zero-filled memory would not be a valid
    // initial state.
    EXPECT_EQ(avatar->m_AvatarX.q.w, 1.0f);
    DestroyAvatarMemory(avatar, heap);
    DestroyAvatarInput(input, heap);
    // Destroying null is accepted, and creating a memory without a controller gives null instead
    // of an empty record.
    DestroyEvaluationOutput(nullptr, heap);
    DestroyControllerMemory(nullptr, heap);
    EXPECT_EQ(CreateControllerMemory(nullptr, heap), nullptr);
}

TEST(WorkspaceTest, EvaluationOutputsHaveTheMembersTheirFlagsAskFor)
{
    memory::KinemorAllocator heap(kMemAnimation);
    ValueArrayConstant* constant = CreateValueArrayConstant(kFloatValue, 2, heap);
    // The first three members are the flags passed in, the last three the members expected. Motion
    // exists with either root or human, the pose with human, and the second pose with human unless
    // skip is set.
    const struct
    {
        bool root, human, skip, motion, pose, second;
    } cases[] = {{false, false, false, false, false, false},
                 {true, false, false, true, false, false},
                 {false, true, true, true, true, false},
                 {true, true, false, true, true, true}};
    for (const auto& c : cases)
    {
        // Packs the flags into one number for the failure message: human with skip prints 3.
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
    // With both flags false the values and their mask are still copied, but the motion is not, so
    // the velocity keeps its initial 0.
    CopyEvaluationOutput(*source, *destination, false, false, HumanPoseMask());
    EXPECT_EQ(destination->m_Values->m_FloatValues[1], 3.0f);
    EXPECT_EQ(destination->m_ValuesMask->m_FloatValues[1], 1);
    EXPECT_EQ(destination->m_MotionOutput->m_Velocity.z, 0.0f);
    // The first flag selects the root motion, and now the velocity of 2 arrives.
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
    // Constants are built in place in the arena and not deleted; their memory goes with it. The
    // arena therefore has to outlive the records created from the controller.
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
    // The defaults come from a shorter constant than the parameters, so creation must copy the
    // common part and not read a third float.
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
    // The weights are taken from the layers in order, so a new memory blends the upper layer at
    // 0.25 without any set call.
    EXPECT_EQ(memory->m_LayerWeights[0], 1.0f);
    EXPECT_EQ(memory->m_LayerWeights[1], 0.25f);
    ASSERT_EQ(memory->m_Values->m_FloatValues.count, 3u);
    EXPECT_EQ(memory->m_Values->m_FloatValues[0], 4.0f);
    EXPECT_EQ(memory->m_Values->m_FloatValues[1], 5.0f);
    // The parameter without a stored default keeps the 0 of a fresh value array.
    EXPECT_EQ(memory->m_Values->m_FloatValues[2], 0.0f);
    // The controller was given no state machines, and creation has to cope with the empty list.
    EXPECT_EQ(memory->m_StateMachineCount, 0u);
    DestroyControllerMemory(memory, heap);
}
// A skeleton over caller-owned nodes with the given IDs, parents all -1.
struct TestSkeleton
{
    // The node count is read from ids and not from the parameter, which has been moved from by
    // then. This depends on ids being declared before nodes, since members are initialised in
    // declaration order. The skeleton points into both vectors, so neither may be resized
    // afterwards.
    explicit TestSkeleton(std::vector<uint32_t> nodeIDs) : ids(std::move(nodeIDs)), nodes(ids.size())
    {
        skeleton.m_NodeCount = uint32_t(ids.size());
        skeleton.m_Nodes.Set(nodes.data());
        skeleton.m_IDs.Set(ids.data());
    }
    std::vector<uint32_t> ids;
    std::vector<SkeletonNode> nodes;
    Skeleton skeleton;
};

TEST(WorkspaceTest, AvatarRecordsFollowTheAvatarTheyAreMadeFor)
{
    memory::KinemorAllocator heap(kMemAnimation);
    // No avatar: no skeleton, no lists, no poses.
    AvatarConstant* none = CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, xform(), heap);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->m_RootMotionBoneIndex, -1);
    EXPECT_EQ(none->m_RootMotionBoneX.q.w, 1.0f);
    EXPECT_EQ(none->m_HumanSkeletonIndexCount, 0u);
    // Creation has to accept an avatar constant without a skeleton or human and leave the pose
    // pointers null, and the destroy calls must accept those nulls.
    AvatarWorkspace* bare = CreateAvatarWorkspace(none, heap);
    EXPECT_EQ(bare->m_BodySkeletonPoseWs, nullptr);
    AvatarOutput* bareOutput = CreateAvatarOutput(none, false, heap);
    EXPECT_EQ(bareOutput->m_SkeletonPoseOutput, nullptr);
    EXPECT_EQ(bareOutput->m_HumanPoseOutput, nullptr);
    DestroyAvatarOutput(bareOutput, heap);
    DestroyAvatarWorkspace(bare, heap);
    DestroyAvatarConstant(none, heap);

    // A human over two of the avatar's three nodes, in another order.
    TestSkeleton avatar({10, 20, 30});
    // Lists the avatar's nodes 2 and 0 by ID and leaves out 20, so both a changed order and a
    // missing node are covered.
    TestSkeleton body({30, 10});
    // Raw aligned storage on the stack, filled by placement new below. It is not owned by the
    // avatar constant and must stay alive until the records made from it are destroyed.
    alignas(16) unsigned char storage[sizeof(HumanConstant)];
    HumanConstant* human = new (storage) HumanConstant();
    human->m_Skeleton.Set(&body.skeleton);
    AvatarConstant* constant =
        CreateAvatarConstant(&avatar.skeleton, nullptr, nullptr, human, nullptr, -1, xform(), heap);
    ASSERT_EQ(constant->m_HumanSkeletonIndexCount, 2u);
    // Maps human nodes to avatar nodes by ID: human node 0 has ID 30, which is avatar node 2, and
    // human node 1 has ID 10, which is avatar node 0.
    EXPECT_EQ(std::vector<int32_t>(constant->m_HumanSkeletonIndexArray, constant->m_HumanSkeletonIndexArray + 2),
              (std::vector<int32_t>{2, 0}));
    ASSERT_EQ(constant->m_HumanSkeletonReverseIndexCount, 3u);
    // The opposite direction, with one entry for each avatar node: ID 10 is human node 1, ID 20 is
    // not in the human and gets -1, and ID 30 is human node 0.
    EXPECT_EQ(std::vector<int32_t>(constant->m_HumanSkeletonReverseIndexArray,
                                   constant->m_HumanSkeletonReverseIndexArray + 3),
              (std::vector<int32_t>{1, -1, 0}));
    AvatarWorkspace* workspace = CreateAvatarWorkspace(constant, heap);
    ASSERT_NE(workspace->m_BodySkeletonPoseWsB, nullptr);
    // Body poses are sized by the human's two nodes, while the output pose below has the avatar's
    // three.
    EXPECT_EQ(workspace->m_BodySkeletonPoseWsB->m_X.count, 2u);
    AvatarOutput* output = CreateAvatarOutput(constant, false, heap);
    EXPECT_EQ(output->m_SkeletonPoseOutput->m_X.count, 3u);
    EXPECT_NE(output->m_SkeletonMatrixPoseOutput, nullptr);
    EXPECT_NE(output->m_HumanPoseBaseOutput, nullptr);
    ValueArrayConstant* values = CreateValueArrayConstant(kFloatValue, 1, heap);
    // The values are made in a separate step from the output itself. Passing true asks for root
    // motion, hence the motion output.
    CreateAvatarOutputValues(output, true, values, heap);
    EXPECT_NE(output->m_MotionOutput, nullptr);
    // Release also resets the pointer to null, so destroying the output afterwards does not free
    // the values a second time.
    ReleaseAvatarOutputValues(output, heap);
    EXPECT_EQ(output->m_DynamicValuesOutput, nullptr);
    DestroyValueArrayConstant(values, heap);
    DestroyAvatarOutput(output, heap);
    DestroyAvatarWorkspace(workspace, heap);
    DestroyAvatarConstant(constant, heap);
}

TEST(WorkspaceTest, ControllerWorkspaceCountsItsMachinesAndFlags)
{
    memory::ChainedAllocator arena(4096);
    memory::KinemorAllocator heap(kMemAnimation);
    auto* controller = new (arena.Allocate(sizeof(ControllerConstant), 16)) ControllerConstant();
    auto* machines = new (arena.Allocate(sizeof(OffsetPtr<StateMachineConstant>), 16)) OffsetPtr<StateMachineConstant>[1];
    auto* machine = new (arena.Allocate(sizeof(StateMachineConstant), 16)) StateMachineConstant();
    // With a single machine the motion set buffer count expected below is this 2.
    machine->m_MotionSetCount = 2;
    machines[0].Set(machine);
    controller->m_StateMachineArray.count = 1;
    controller->m_StateMachineArray.data.Set(machines);
    ValueArrayConstant* values = CreateValueArrayConstant(kFloatValue, 4, arena);
    // Retypes two of the four float parameters as a bool and a trigger. The byte count expected
    // below is 2, so not every parameter gets a byte.
    values->m_ValueArray[1].m_Type = kBoolValue;
    values->m_ValueArray[3].m_Type = kTriggerValue;
    controller->m_Values.Set(values);

    ControllerWorkspace* workspace = CreateControllerWorkspace(controller, heap);
    ASSERT_NE(workspace, nullptr);
    EXPECT_EQ(workspace->m_StateMachineCount, 1u);
    // The machine has its own output and workspace, reached at the same index as in the
    // controller's list.
    EXPECT_NE(workspace->m_StateMachineOutput[0], nullptr);
    EXPECT_NE(workspace->m_StateMachineWorkspace[0], nullptr);
    EXPECT_EQ(workspace->m_ValueByteCount, 2u);
    EXPECT_EQ(workspace->m_MotionSetBufferCount, 2u);
    DestroyControllerWorkspace(workspace, heap);
    EXPECT_EQ(CreateControllerWorkspace(nullptr, heap), nullptr);
    ControllerInput* input = CreateControllerInput(controller, heap);
    EXPECT_EQ(input->m_Scale, 1.0f);
    // The controller has machines but no layers, so the input is made without layer entries while
    // its scale still starts at 1.
    EXPECT_EQ(input->m_LayerCount, 0u);
    DestroyControllerInput(input, heap);
}
} // namespace
