#pragma once
// The run-time records of one animator and of the playables that evaluate for it: the evaluation input,
// the avatar memory kept between evaluations, the output set of an animation playable, and a controller's
// memory (one state machine memory each, the layer weights and the parameter values). All are created and
// freed through the caller's allocator; a count of 0 leaves its array null and destroying null does
// nothing.
#include "engine/animation/kinemor/ClipMotion.h"
#include "engine/animation/kinemor/HumanPose.h"
#include "engine/animation/kinemor/Memory.h"
#include "engine/animation/kinemor/ValueArray.h"

#include <cstdint>

namespace kinemor
{
struct ControllerConstant;
struct StateMachineMemory;

struct AvatarInput
{
    float m_DeltaTime = 0.0f;
    int32_t m_TargetIndex = -1;
    float m_TargetNormalizedTime = 1.0f;
    float m_FeetPivotActive = 1.0f;
    uint8_t m_StabilizeFeet = 0;
    // Copied into the animator's evaluation constant.
    uint8_t m_ForceStateTime = 0;
    // The animator's linear-velocity blending.
    uint8_t m_LinearVelocityBlending = 0;
    uint8_t m_Reserved = 0;
};

struct AvatarMemory
{
    xform m_AvatarX;
    xform m_LeftFootX;
    xform m_RightFootX;
    float4 m_Pivot = {0.0f, 0.0f, 0.0f, 0.0f};
    float m_PivotWeight = 0.5f;
    bool m_FirstEval = true;
    bool m_SkeletonPoseOutputReady = false;
};

// What one animation playable evaluates into.
struct EvaluationOutput
{
    ValueArray* m_Values = nullptr;
    ValueArrayMask* m_ValuesMask = nullptr;
    MotionOutput* m_MotionOutput = nullptr;
    HumanPose* m_HumanPose = nullptr;
    HumanPose* m_HumanPoseBase = nullptr;
};

struct ControllerMemory
{
    uint32_t m_StateMachineCount = 0;
    StateMachineMemory** m_StateMachineMemory = nullptr;
    uint32_t m_LayerCount = 0;
    float* m_LayerWeights = nullptr;
    ValueArray* m_Values = nullptr;
    int32_t m_FirstEval = 0;
    bool m_InPlayback = false;
};

AvatarInput* CreateAvatarInput(memory::Allocator& allocator);
void DestroyAvatarInput(AvatarInput* input, memory::Allocator& allocator);
AvatarMemory* CreateAvatarMemory(memory::Allocator& allocator);
void DestroyAvatarMemory(AvatarMemory* avatarMemory, memory::Allocator& allocator);

// Values and mask for `constant`; a motion output with the root or the human flag; with the human flag a
// pose and, unless `skipSecondPose`, a second one. Null when the allocator fails.
EvaluationOutput* CreateEvaluationOutput(const ValueArrayConstant* constant, bool root, bool human,
                                         bool skipSecondPose, memory::Allocator& allocator);
void DestroyEvaluationOutput(EvaluationOutput* output, memory::Allocator& allocator);
// Values, mask, the motion groups the flags select and, with the human flag, the pose under the body mask
// and the second pose where the destination has one.
void CopyEvaluationOutput(const EvaluationOutput& source, EvaluationOutput& destination, bool root, bool human,
                          const HumanPoseMask& bodyMask);

// The controller's run-time memory: layer weights at their defaults and parameters at the controller's
// default values. Null without a controller or when the allocator fails.
ControllerMemory* CreateControllerMemory(const ControllerConstant* controller, memory::Allocator& allocator);
void DestroyControllerMemory(ControllerMemory* controllerMemory, memory::Allocator& allocator);
} // namespace kinemor
