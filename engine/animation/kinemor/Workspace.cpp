/*
 * Creates, copies and destroys the records that avatar and controller evaluation works on, with
 * all memory coming from the allocator the caller passes. Creation follows one pattern: a default
 * record is made first, its parts are attached, and if a part fails the half-built record goes to
 * its own Destroy function and null is returned. That works because parts not yet made are still
 * null and element counts are set only once their array exists. Every record must go back to the
 * allocator that made it. Skeletons, poses and human data given to CreateAvatarConstant are only
 * referred to and remain the caller's.
 */
#include "engine/animation/kinemor/Workspace.h"

#include "engine/animation/kinemor/ControllerConstant.h"
#include "engine/animation/kinemor/HumanConstant.h"
#include "engine/animation/kinemor/MotionOutputBlend.h"
#include "engine/animation/kinemor/Skeleton.h"
#include "engine/animation/kinemor/StateMachine.h"

#include <algorithm>
#include <new>

namespace kinemor
{
namespace
{
// A default record, 16-byte aligned (the records hold float4 and xform members).
template <class T> T* NewRecord(memory::Allocator& allocator)
{
    // The Destroy functions hand such blocks straight back without running a destructor, so a
    // record type must not hold members that need one.
    void* block = allocator.Allocate(sizeof(T), alignof(T) < 16 ? 16 : alignof(T));
    return block == nullptr ? nullptr : new (block) T();
}

// `count` default elements; null for 0 or when the allocator fails.
template <class T> T* NewArray(uint32_t count, memory::Allocator& allocator)
{
    // Null has two meanings here, so callers compare the count with 0 before they treat it as a
    // failure.
    if (count == 0)
        return nullptr;
    void* block = allocator.Allocate(sizeof(T) * count, alignof(T) < 16 ? 16 : alignof(T));
    if (block == nullptr)
        return nullptr;
    T* elements = static_cast<T*>(block);
    // Default construction leaves arrays of pointers filled with nulls, which the controller
    // workspace relies on for machines it skips.
    for (uint32_t i = 0; i < count; ++i)
        new (elements + i) T();
    return elements;
}

HumanPose* CreateHumanPose(memory::Allocator& allocator)
{
    void* block = allocator.Allocate(sizeof(HumanPose), 16);
    return block == nullptr ? nullptr : InitHumanPose(block);
}

// Copies the first min(source, destination) elements of each array.
template <class T> void CopyLeading(const OffsetArray<T>& source, OffsetArray<T>& destination)
{
    // Nothing is resized: with 5 source and 3 destination elements the first 3 are copied, and
    // with 3 and 5 the last 2 keep what they held.
    std::copy_n(source.begin(), std::min(source.count, destination.count), destination.begin());
}
} // namespace

AvatarInput* CreateAvatarInput(memory::Allocator& allocator)
{
    return NewRecord<AvatarInput>(allocator);
}

void DestroyAvatarInput(AvatarInput* input, memory::Allocator& allocator)
{
    allocator.Deallocate(input);
}

AvatarMemory* CreateAvatarMemory(memory::Allocator& allocator)
{
    return NewRecord<AvatarMemory>(allocator);
}

void DestroyAvatarMemory(AvatarMemory* avatarMemory, memory::Allocator& allocator)
{
    allocator.Deallocate(avatarMemory);
}

// The motion output exists when either `root` or `human` is set, and the human poses only for
// `human`. With `skipSecondPose` the base pose stays null, which is not a failure and which
// CopyEvaluationOutput passes over.
EvaluationOutput* CreateEvaluationOutput(const ValueArrayConstant* constant, bool root, bool human,
                                         bool skipSecondPose, memory::Allocator& allocator)
{
    EvaluationOutput* output = NewRecord<EvaluationOutput>(allocator);
    if (output == nullptr)
        return nullptr;
    output->m_Values = CreateValueArray(constant, allocator);
    output->m_ValuesMask = CreateValueArrayMask(constant, allocator);
    // Failures are gathered and acted on once at the end, so there is a single place that cleans
    // up.
    bool failed = output->m_Values == nullptr || output->m_ValuesMask == nullptr;
    if (root || human)
    {
        output->m_MotionOutput = NewRecord<MotionOutput>(allocator);
        failed |= output->m_MotionOutput == nullptr;
        if (output->m_MotionOutput != nullptr)
            MotionOutputInit(*output->m_MotionOutput);
    }
    if (human)
    {
        output->m_HumanPose = CreateHumanPose(allocator);
        failed |= output->m_HumanPose == nullptr;
        if (!skipSecondPose)
        {
            output->m_HumanPoseBase = CreateHumanPose(allocator);
            failed |= output->m_HumanPoseBase == nullptr;
        }
    }
    if (failed)
    {
        // Safe for any mix of made and missing parts, because the default record started with null
        // pointers.
        DestroyEvaluationOutput(output, allocator);
        return nullptr;
    }
    return output;
}

// Parts that were never made arrive here as null and go through the same calls, so the allocator
// and the value array functions have to accept null.
void DestroyEvaluationOutput(EvaluationOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    DestroyValueArray(output->m_Values, allocator);
    DestroyValueArrayMask(output->m_ValuesMask, allocator);
    allocator.Deallocate(output->m_MotionOutput);
    allocator.Deallocate(output->m_HumanPose);
    allocator.Deallocate(output->m_HumanPoseBase);
    allocator.Deallocate(output);
}

// Copies only the parts that both sides have, so outputs created with different flags can be
// combined; a part missing on one side leaves the destination's as it was.
void CopyEvaluationOutput(const EvaluationOutput& source, EvaluationOutput& destination, bool root, bool human,
                          const HumanPoseMask& bodyMask)
{
    if (source.m_Values != nullptr && destination.m_Values != nullptr)
        ValueArrayCopy(source.m_Values, destination.m_Values);
    // The destination comes first in this call and in the ones below, but second in ValueArrayCopy
    // above.
    if (source.m_ValuesMask != nullptr && destination.m_ValuesMask != nullptr)
        CopyValueArrayMask(destination.m_ValuesMask, source.m_ValuesMask);
    if (source.m_MotionOutput != nullptr && destination.m_MotionOutput != nullptr)
        MotionOutputCopy(*destination.m_MotionOutput, *source.m_MotionOutput, root, human, bodyMask);
    // The motion output is copied before this test, because it can also exist for root motion
    // alone.
    if (!human)
        return;
    if (source.m_HumanPose != nullptr && destination.m_HumanPose != nullptr)
        CopyHumanPoseMasked(destination.m_HumanPose, source.m_HumanPose, bodyMask);
    if (source.m_HumanPoseBase != nullptr && destination.m_HumanPoseBase != nullptr)
        CopyHumanPoseMasked(destination.m_HumanPoseBase, source.m_HumanPoseBase, bodyMask);
}

// Besides storing its arguments it builds the node index maps between skeletons. An avatar with
// human data gets a map from human nodes to avatar nodes and its reverse; only without human data
// is a root motion map considered. Skeletons with no nodes get no map, and that still counts as
// success.
AvatarConstant* CreateAvatarConstant(Skeleton* skeleton, SkeletonPose* skeletonPose, SkeletonPose* defaultPose,
                                     HumanConstant* human, Skeleton* rootMotionSkeleton, int32_t rootMotionBoneIndex,
                                     const xform& rootMotionBoneX, memory::Allocator& allocator)
{
    AvatarConstant* constant = NewRecord<AvatarConstant>(allocator);
    if (constant == nullptr)
        return nullptr;
    constant->m_AvatarSkeleton = skeleton;
    constant->m_AvatarSkeletonPose = skeletonPose;
    constant->m_DefaultPose = defaultPose;
    constant->m_Human = human;
    constant->m_RootMotionSkeleton = rootMotionSkeleton;
    constant->m_RootMotionBoneIndex = rootMotionBoneIndex;
    constant->m_RootMotionBoneX = rootMotionBoneX;
    // A missing skeleton counts as one without nodes, which lets the size and failure tests below
    // treat both alike.
    const uint32_t avatarNodes = skeleton == nullptr ? 0 : skeleton->m_NodeCount;
    bool failed = false;
    if (human != nullptr)
    {
        const Skeleton* humanSkeleton = human->m_Skeleton.Get();
        const uint32_t humanNodes = humanSkeleton == nullptr ? 0 : humanSkeleton->m_NodeCount;
        constant->m_HumanSkeletonIndexArray = NewArray<int32_t>(humanNodes, allocator);
        constant->m_HumanSkeletonReverseIndexArray = NewArray<int32_t>(avatarNodes, allocator);
        // NewArray also returns null for a count of 0, so only a null array with a nonzero node
        // count is a failure.
        failed = (humanNodes != 0 && constant->m_HumanSkeletonIndexArray == nullptr) ||
                 (avatarNodes != 0 && constant->m_HumanSkeletonReverseIndexArray == nullptr);
        // The forward map has one entry per human node and the reverse map one per avatar node:
        // with 25 human and 60 avatar nodes they hold 25 and 60 entries.
        if (!failed && humanNodes != 0)
        {
            constant->m_HumanSkeletonIndexCount = humanNodes;
            constant->m_HumanSkeletonReverseIndexCount = avatarNodes;
            if (skeleton != nullptr)
            {
                BuildNodeIndexMap(constant->m_HumanSkeletonIndexArray, humanSkeleton, skeleton);
                // The reverse map is derived from the forward one, so it has to be built second.
                InvertNodeIndexMap(constant->m_HumanSkeletonReverseIndexArray, constant->m_HumanSkeletonIndexArray,
                                   humanSkeleton, skeleton);
            }
            else
                std::fill_n(constant->m_HumanSkeletonIndexArray, humanNodes, -1);
        }
        else if (!failed && avatarNodes != 0)
        {
            // There are no human nodes to point to, so every avatar node gets -1, the mark for no
            // counterpart. The human map stays null with a count of 0.
            constant->m_HumanSkeletonReverseIndexCount = avatarNodes;
            std::fill_n(constant->m_HumanSkeletonReverseIndexArray, avatarNodes, -1);
        }
    }
    else if (rootMotionBoneIndex != -1 && rootMotionSkeleton != nullptr && skeleton != nullptr)
    {
        // A bone index of -1 means there is no root motion bone, and then no map is made.
        const uint32_t nodes = rootMotionSkeleton->m_NodeCount;
        constant->m_RootMotionSkeletonIndexArray = NewArray<int32_t>(nodes, allocator);
        failed = nodes != 0 && constant->m_RootMotionSkeletonIndexArray == nullptr;
        if (!failed && nodes != 0)
        {
            constant->m_RootMotionSkeletonIndexCount = nodes;
            BuildNodeIndexMap(constant->m_RootMotionSkeletonIndexArray, rootMotionSkeleton, skeleton);
        }
    }
    if (failed)
    {
        DestroyAvatarConstant(constant, allocator);
        return nullptr;
    }
    return constant;
}

// Frees only the index maps and the record. The skeletons, the poses and the human data must
// outlive the constant and are released by their owner.
void DestroyAvatarConstant(AvatarConstant* constant, memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    allocator.Deallocate(constant->m_HumanSkeletonIndexArray);
    allocator.Deallocate(constant->m_HumanSkeletonReverseIndexArray);
    allocator.Deallocate(constant->m_RootMotionSkeletonIndexArray);
    allocator.Deallocate(constant);
}

namespace
{
// Gives the human skeleton only when the whole chain of pointers is present and the skeleton has
// nodes, so that callers need a single null test.
const Skeleton* HumanSkeletonWithNodes(const AvatarConstant* constant)
{
    if (constant == nullptr || constant->m_Human == nullptr)
        return nullptr;
    const Skeleton* skeleton = constant->m_Human->m_Skeleton.Get();
    return skeleton != nullptr && skeleton->m_NodeCount != 0 ? skeleton : nullptr;
}
} // namespace

// The three body poses are made only when the avatar has both its own skeleton and a human
// skeleton with nodes. Otherwise the workspace comes back with the poses null, so a null result
// always means a failed allocation.
AvatarWorkspace* CreateAvatarWorkspace(const AvatarConstant* constant, memory::Allocator& allocator)
{
    AvatarWorkspace* workspace = NewRecord<AvatarWorkspace>(allocator);
    if (workspace == nullptr)
        return nullptr;
    const Skeleton* human = constant != nullptr && constant->m_AvatarSkeleton != nullptr
                                ? HumanSkeletonWithNodes(constant)
                                : nullptr;
    if (human != nullptr)
    {
        workspace->m_BodySkeletonPoseWs = CreateSkeletonPose(human, allocator);
        workspace->m_BodySkeletonPoseWsA = CreateSkeletonPose(human, allocator);
        workspace->m_BodySkeletonPoseWsB = CreateSkeletonPose(human, allocator);
        if (workspace->m_BodySkeletonPoseWs == nullptr || workspace->m_BodySkeletonPoseWsA == nullptr ||
            workspace->m_BodySkeletonPoseWsB == nullptr)
        {
            // One or two of the poses may already exist here; the Destroy function releases those
            // and then the record.
            DestroyAvatarWorkspace(workspace, allocator);
            return nullptr;
        }
    }
    return workspace;
}

void DestroyAvatarWorkspace(AvatarWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    DestroySkeletonPose(workspace->m_BodySkeletonPoseWs, allocator);
    DestroySkeletonPose(workspace->m_BodySkeletonPoseWsA, allocator);
    DestroySkeletonPose(workspace->m_BodySkeletonPoseWsB, allocator);
    allocator.Deallocate(workspace);
}

// Without `wholePose` a skeleton brings both a local pose and a matrix pose. With it only the
// local pose is made, and only for an avatar that has human data and a skeleton with nodes. The
// two human poses depend on the human data alone. The dynamic values and the motion output come
// later, from CreateAvatarOutputValues.
AvatarOutput* CreateAvatarOutput(const AvatarConstant* constant, bool wholePose, memory::Allocator& allocator)
{
    AvatarOutput* output = NewRecord<AvatarOutput>(allocator);
    // A null constant yields an output with no poses, while a failed allocation yields null; both
    // leave through this line.
    if (output == nullptr || constant == nullptr)
        return output;
    const Skeleton* skeleton = constant->m_AvatarSkeleton;
    bool failed = false;
    if (!wholePose && skeleton != nullptr)
    {
        output->m_SkeletonPoseOutput = CreateSkeletonPose(skeleton, allocator);
        output->m_SkeletonMatrixPoseOutput = CreateSkeletonMatrixPose(skeleton, allocator);
        failed = output->m_SkeletonPoseOutput == nullptr || output->m_SkeletonMatrixPoseOutput == nullptr;
    }
    else if (wholePose && constant->m_Human != nullptr && skeleton != nullptr && skeleton->m_NodeCount != 0)
    {
        output->m_SkeletonPoseOutput = CreateSkeletonPose(skeleton, allocator);
        failed = output->m_SkeletonPoseOutput == nullptr;
    }
    if (constant->m_Human != nullptr)
    {
        output->m_HumanPoseOutput = CreateHumanPose(allocator);
        output->m_HumanPoseBaseOutput = CreateHumanPose(allocator);
        failed |= output->m_HumanPoseOutput == nullptr || output->m_HumanPoseBaseOutput == nullptr;
    }
    if (failed)
    {
        DestroyAvatarOutput(output, allocator);
        return nullptr;
    }
    return output;
}

// Attaches the parts that ReleaseAvatarOutputValues removes. It overwrites the three pointers
// without freeing them, so an output that already has values must be released first. Nothing is
// returned: a part that could not be allocated is left null for the caller to find.
void CreateAvatarOutputValues(AvatarOutput* output, bool motion, const ValueArrayConstant* constant,
                              memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    if (motion)
    {
        output->m_MotionOutput = NewRecord<MotionOutput>(allocator);
        if (output->m_MotionOutput != nullptr)
            MotionOutputInit(*output->m_MotionOutput);
    }
    output->m_DynamicValuesOutput = CreateValueArray(constant, allocator);
    output->m_DynamicValuesMask = CreateValueArrayMask(constant, allocator);
}

void ReleaseAvatarOutputValues(AvatarOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    allocator.Deallocate(output->m_MotionOutput);
    DestroyValueArray(output->m_DynamicValuesOutput, allocator);
    DestroyValueArrayMask(output->m_DynamicValuesMask, allocator);
    // Resetting the pointers lets the values be created again on the same output, and keeps a
    // later DestroyAvatarOutput, which calls this function too, from freeing them twice.
    output->m_MotionOutput = nullptr;
    output->m_DynamicValuesOutput = nullptr;
    output->m_DynamicValuesMask = nullptr;
}

void DestroyAvatarOutput(AvatarOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    ReleaseAvatarOutputValues(output, allocator);
    DestroySkeletonPose(output->m_SkeletonPoseOutput, allocator);
    DestroySkeletonMatrixPose(output->m_SkeletonMatrixPoseOutput, allocator);
    allocator.Deallocate(output->m_HumanPoseOutput);
    allocator.Deallocate(output->m_HumanPoseBaseOutput);
    allocator.Deallocate(output);
}

ControllerInput* CreateControllerInput(const ControllerConstant* controller, memory::Allocator& allocator)
{
    ControllerInput* input = NewRecord<ControllerInput>(allocator);
    // Without a controller the input is valid but has no layers.
    if (input == nullptr || controller == nullptr)
        return input;
    const uint32_t layers = controller->m_LayerArray.count;
    input->m_LayerInputs = NewArray<ControllerLayerInput>(layers, allocator);
    if (layers != 0 && input->m_LayerInputs == nullptr)
    {
        DestroyControllerInput(input, allocator);
        return nullptr;
    }
    // Set only after the array is known to exist, so a nonzero count never goes with a null array.
    input->m_LayerCount = layers;
    return input;
}

void DestroyControllerInput(ControllerInput* input, memory::Allocator& allocator)
{
    if (input == nullptr)
        return;
    allocator.Deallocate(input->m_LayerInputs);
    allocator.Deallocate(input);
}

// Allocates the scratch memory for a controller: an output and a workspace per state machine, one
// motion set buffer for all machines, and one byte per bool or trigger value. A null controller
// gives null, just like a failed allocation.
ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant* controller, memory::Allocator& allocator)
{
    if (controller == nullptr)
        return nullptr;
    ControllerWorkspace* workspace = NewRecord<ControllerWorkspace>(allocator);
    if (workspace == nullptr)
        return nullptr;
    const uint32_t machines = controller->m_StateMachineArray.count;
    workspace->m_StateMachineOutput = NewArray<StateMachineOutput*>(machines, allocator);
    workspace->m_StateMachineWorkspace = NewArray<StateMachineWorkspace*>(machines, allocator);
    bool failed = machines != 0 && (workspace->m_StateMachineOutput == nullptr ||
                                    workspace->m_StateMachineWorkspace == nullptr);
    // The buffer is shared, so it is sized for the most demanding machine and not for the sum:
    // machines with 3, 7 and 2 motion sets need 7 entries.
    uint32_t largestMotionSetCount = 0;
    if (!failed)
    {
        // The count is set before the slots are filled, so that cleanup after a failure visits all
        // of them. Slots not filled are null from NewArray.
        workspace->m_StateMachineCount = machines;
        for (uint32_t i = 0; i < machines; ++i)
        {
            const StateMachineConstant* machine = controller->m_StateMachineArray[i].Get();
            // A missing machine keeps both of its slots null and is not a failure, so code that
            // walks the slots has to expect nulls.
            if (machine == nullptr)
                continue;
            largestMotionSetCount = std::max(largestMotionSetCount, machine->m_MotionSetCount);
            // A tree lists at most one leaf per node; a state without a tree plays one clip.
            const uint32_t leaves = std::max(StateMachineNodeCapacity(machine), 1u);
            // Output and workspace get the same leaf capacity, and it is at least 1 even when the
            // machine has no tree nodes.
            workspace->m_StateMachineOutput[i] = CreateStateMachineOutput(machine, leaves, allocator);
            workspace->m_StateMachineWorkspace[i] = CreateStateMachineWorkspace(machine, leaves, allocator);
            failed |= workspace->m_StateMachineOutput[i] == nullptr || workspace->m_StateMachineWorkspace[i] == nullptr;
        }
    }
    // This also runs when a machine has failed above; the result is then released with everything
    // else at the end.
    workspace->m_MotionSetBuffer = NewArray<uint32_t>(largestMotionSetCount, allocator);
    failed |= largestMotionSetCount != 0 && workspace->m_MotionSetBuffer == nullptr;
    if (workspace->m_MotionSetBuffer != nullptr)
        workspace->m_MotionSetBufferCount = largestMotionSetCount;
    uint32_t flags = 0;
    if (const ValueArrayConstant* values = controller->m_Values.Get())
        for (const ValueConstant& value : values->m_ValueArray)
            flags += value.m_Type == kBoolValue || value.m_Type == kTriggerValue;
    workspace->m_ValueBytes = NewArray<uint8_t>(flags, allocator);
    failed |= flags != 0 && workspace->m_ValueBytes == nullptr;
    if (workspace->m_ValueBytes != nullptr)
        workspace->m_ValueByteCount = flags;
    if (failed)
    {
        DestroyControllerWorkspace(workspace, allocator);
        return nullptr;
    }
    return workspace;
}

void DestroyControllerWorkspace(ControllerWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    // The machine records must go before the two arrays that hold their pointers. A workspace
    // whose pointer arrays failed to allocate has a count of 0, so the loop does not touch them.
    for (uint32_t i = 0; i < workspace->m_StateMachineCount; ++i)
    {
        DestroyStateMachineOutput(workspace->m_StateMachineOutput[i], allocator);
        DestroyStateMachineWorkspace(workspace->m_StateMachineWorkspace[i], allocator);
    }
    allocator.Deallocate(workspace->m_MotionSetBuffer);
    allocator.Deallocate(workspace->m_ValueBytes);
    allocator.Deallocate(workspace->m_StateMachineOutput);
    allocator.Deallocate(workspace->m_StateMachineWorkspace);
    allocator.Deallocate(workspace);
}

// Builds the state that lasts between evaluations: a memory per state machine, the layer weights,
// and the current values, which start from the controller's defaults.
ControllerMemory* CreateControllerMemory(const ControllerConstant* controller, memory::Allocator& allocator)
{
    if (controller == nullptr)
        return nullptr;
    ControllerMemory* result = NewRecord<ControllerMemory>(allocator);
    if (result == nullptr)
        return nullptr;
    bool failed = false;
    const uint32_t machines = controller->m_StateMachineArray.count;
    const uint32_t layers = controller->m_LayerArray.count;
    if (machines != 0)
    {
        // Unlike the arrays from NewArray, this block starts out uninitialised, so every slot must
        // be written before anything reads it.
        void* block = allocator.Allocate(sizeof(StateMachineMemory*) * machines, 16);
        result->m_StateMachineMemory = static_cast<StateMachineMemory**>(block);
        failed |= block == nullptr;
        if (block != nullptr)
        {
            result->m_StateMachineCount = machines;
            for (uint32_t i = 0; i < machines; ++i)
            {
                // A missing machine record keeps a null memory.
                const StateMachineConstant* machine = controller->m_StateMachineArray[i].Get();
                result->m_StateMachineMemory[i] =
                    machine == nullptr ? nullptr : CreateStateMachineMemory(machine, allocator);
                // The loop goes on after a failure on purpose of the count: m_StateMachineCount
                // already covers all slots, and DestroyControllerMemory would read unset pointers
                // if the loop stopped early.
                failed |= machine != nullptr && result->m_StateMachineMemory[i] == nullptr;
            }
        }
    }
    if (layers != 0)
    {
        result->m_LayerWeights = static_cast<float*>(allocator.Allocate(sizeof(float) * layers, 16));
        failed |= result->m_LayerWeights == nullptr;
        if (result->m_LayerWeights != nullptr)
        {
            result->m_LayerCount = layers;
            for (uint32_t i = 0; i < layers; ++i)
            {
                const LayerConstant* layer = controller->m_LayerArray[i].Get();
                // A missing layer record gets weight 0, so every entry of the uninitialised weight
                // array is set.
                result->m_LayerWeights[i] = layer == nullptr ? 0.0f : layer->m_DefaultWeight;
            }
        }
    }
    result->m_Values = CreateValueArray(controller->m_Values.Get(), allocator);
    failed |= result->m_Values == nullptr;
    // The defaults can be copied only if the value array was made. Where the defaults hold fewer
    // elements than the new array, the remaining ones keep the state CreateValueArray gave them.
    if (const ValueArray* defaults = controller->m_DefaultValues.Get(); defaults != nullptr && result->m_Values)
    {
        CopyLeading(defaults->m_BoolValues, result->m_Values->m_BoolValues);
        CopyLeading(defaults->m_IntValues, result->m_Values->m_IntValues);
        CopyLeading(defaults->m_FloatValues, result->m_Values->m_FloatValues);
        CopyLeading(defaults->m_PositionValues, result->m_Values->m_PositionValues);
        CopyLeading(defaults->m_QuaternionValues, result->m_Values->m_QuaternionValues);
        CopyLeading(defaults->m_ScaleValues, result->m_Values->m_ScaleValues);
    }
    if (failed)
    {
        DestroyControllerMemory(result, allocator);
        return nullptr;
    }
    return result;
}

void DestroyControllerMemory(ControllerMemory* controllerMemory, memory::Allocator& allocator)
{
    if (controllerMemory == nullptr)
        return;
    // Runs before the pointer array is freed below, and passes the null slots of missing machines
    // to the same call.
    for (uint32_t i = 0; i < controllerMemory->m_StateMachineCount; ++i)
        DestroyStateMachineMemory(controllerMemory->m_StateMachineMemory[i], allocator);
    DestroyValueArray(controllerMemory->m_Values, allocator);
    allocator.Deallocate(controllerMemory->m_LayerWeights);
    allocator.Deallocate(controllerMemory->m_StateMachineMemory);
    allocator.Deallocate(controllerMemory);
}
} // namespace kinemor
