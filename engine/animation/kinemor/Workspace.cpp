#include "engine/animation/kinemor/Workspace.h"

#include "engine/animation/kinemor/ControllerConstant.h"
#include "engine/animation/kinemor/MotionOutputBlend.h"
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
    void* block = allocator.Allocate(sizeof(T), alignof(T) < 16 ? 16 : alignof(T));
    return block == nullptr ? nullptr : new (block) T();
}

HumanPose* CreateHumanPose(memory::Allocator& allocator)
{
    void* block = allocator.Allocate(sizeof(HumanPose), 16);
    return block == nullptr ? nullptr : InitHumanPose(block);
}

// Copies the first min(source, destination) elements of each array.
template <class T> void CopyLeading(const OffsetArray<T>& source, OffsetArray<T>& destination)
{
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

EvaluationOutput* CreateEvaluationOutput(const ValueArrayConstant* constant, bool root, bool human,
                                         bool skipSecondPose, memory::Allocator& allocator)
{
    EvaluationOutput* output = NewRecord<EvaluationOutput>(allocator);
    if (output == nullptr)
        return nullptr;
    output->m_Values = CreateValueArray(constant, allocator);
    output->m_ValuesMask = CreateValueArrayMask(constant, allocator);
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
        DestroyEvaluationOutput(output, allocator);
        return nullptr;
    }
    return output;
}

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

void CopyEvaluationOutput(const EvaluationOutput& source, EvaluationOutput& destination, bool root, bool human,
                          const HumanPoseMask& bodyMask)
{
    if (source.m_Values != nullptr && destination.m_Values != nullptr)
        ValueArrayCopy(source.m_Values, destination.m_Values);
    if (source.m_ValuesMask != nullptr && destination.m_ValuesMask != nullptr)
        CopyValueArrayMask(destination.m_ValuesMask, source.m_ValuesMask);
    if (source.m_MotionOutput != nullptr && destination.m_MotionOutput != nullptr)
        MotionOutputCopy(*destination.m_MotionOutput, *source.m_MotionOutput, root, human, bodyMask);
    if (!human)
        return;
    if (source.m_HumanPose != nullptr && destination.m_HumanPose != nullptr)
        CopyHumanPoseMasked(destination.m_HumanPose, source.m_HumanPose, bodyMask);
    if (source.m_HumanPoseBase != nullptr && destination.m_HumanPoseBase != nullptr)
        CopyHumanPoseMasked(destination.m_HumanPoseBase, source.m_HumanPoseBase, bodyMask);
}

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
                result->m_LayerWeights[i] = layer == nullptr ? 0.0f : layer->m_DefaultWeight;
            }
        }
    }
    result->m_Values = CreateValueArray(controller->m_Values.Get(), allocator);
    failed |= result->m_Values == nullptr;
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
    for (uint32_t i = 0; i < controllerMemory->m_StateMachineCount; ++i)
        DestroyStateMachineMemory(controllerMemory->m_StateMachineMemory[i], allocator);
    DestroyValueArray(controllerMemory->m_Values, allocator);
    allocator.Deallocate(controllerMemory->m_LayerWeights);
    allocator.Deallocate(controllerMemory->m_StateMachineMemory);
    allocator.Deallocate(controllerMemory);
}
} // namespace kinemor
