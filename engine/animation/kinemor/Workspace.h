#pragma once
// The run-time records of one animator and of the playables that evaluate for it: the evaluation input,
// the avatar memory kept between evaluations, the output set of an animation playable, and a controller's
// memory (one state machine memory each, the layer weights and the parameter values). All are created and
// freed through the caller's allocator; a count of 0 leaves its array null and destroying null does
// nothing.
#include "engine/animation/kinemor/ClipMotion.h"
#include "engine/animation/kinemor/HumanPose.h"
#include "engine/animation/kinemor/Memory.h"
#include "engine/animation/kinemor/StateMachine.h"
#include "engine/animation/kinemor/ValueArray.h"

#include <cstdint>

namespace kinemor
{
struct ControllerConstant;
struct HumanConstant;
struct Skeleton;
struct SkeletonMatrixPose;
struct SkeletonPose;
struct StateMachineMemory;
struct StateMachineOutput;
struct StateMachineWorkspace;

// The avatar as the evaluation sees it, with the maps between the avatar's and the human's skeletons.
struct AvatarConstant
{
    Skeleton* m_AvatarSkeleton = nullptr;
    SkeletonPose* m_AvatarSkeletonPose = nullptr;
    SkeletonPose* m_DefaultPose = nullptr;
    uint32_t m_SkeletonNameIDCount = 0;
    uint32_t* m_SkeletonNameIDArray = nullptr;
    HumanConstant* m_Human = nullptr;
    // Per human skeleton node, the avatar skeleton node of the same ID (-1 none).
    uint32_t m_HumanSkeletonIndexCount = 0;
    int32_t* m_HumanSkeletonIndexArray = nullptr;
    // Per avatar skeleton node, the human skeleton node that maps to it (-1 none).
    uint32_t m_HumanSkeletonReverseIndexCount = 0;
    int32_t* m_HumanSkeletonReverseIndexArray = nullptr;
    int32_t m_RootMotionBoneIndex = -1;
    xform m_RootMotionBoneX;
    Skeleton* m_RootMotionSkeleton = nullptr;
    SkeletonPose* m_RootMotionSkeletonPose = nullptr;
    // Per root-motion skeleton node, the avatar skeleton node of the same ID (-1 none).
    uint32_t m_RootMotionSkeletonIndexCount = 0;
    int32_t* m_RootMotionSkeletonIndexArray = nullptr;
};

struct AvatarWorkspace
{
    // Poses of the human's skeleton; null without a human skeleton with nodes.
    SkeletonPose* m_BodySkeletonPoseWs = nullptr;
    SkeletonPose* m_BodySkeletonPoseWsA = nullptr;
    SkeletonPose* m_BodySkeletonPoseWsB = nullptr;
    xform m_RootX;
    bool m_FullPass = false;
    bool m_RunIK = false;
    bool m_WritePending = false;
};

struct AvatarOutput
{
    ValueArray* m_DynamicValuesOutput = nullptr;
    ValueArrayMask* m_DynamicValuesMask = nullptr;
    SkeletonPose* m_SkeletonPoseOutput = nullptr;
    SkeletonMatrixPose* m_SkeletonMatrixPoseOutput = nullptr;
    MotionOutput* m_MotionOutput = nullptr;
    HumanPose* m_HumanPoseOutput = nullptr;
    HumanPose* m_HumanPoseBaseOutput = nullptr;
};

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

// Six words per layer that the controller playable hands to the layer's state machine: its go-to-state
// request.
struct ControllerLayerInput
{
    GotoStateRequest m_GotoState;
};
static_assert(sizeof(ControllerLayerInput) == 24, "six words per layer");

struct ControllerInput
{
    float m_Scale = 1.0f;
    uint64_t m_Reserved[2] = {};
    ControllerLayerInput* m_LayerInputs = nullptr;
    uint32_t m_LayerCount = 0;
};

struct ControllerWorkspace
{
    StateMachineOutput** m_StateMachineOutput = nullptr;
    StateMachineWorkspace** m_StateMachineWorkspace = nullptr;
    // One byte per controller value of type bool or trigger; null when there is none.
    uint8_t* m_ValueBytes = nullptr;
    uint32_t m_ValueByteCount = 0;
    uint32_t m_StateMachineCount = 0;
    // Sized by the largest motion-set count of the machines; null when that is 0.
    uint32_t* m_MotionSetBuffer = nullptr;
    uint32_t m_MotionSetBufferCount = 0;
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

// The avatar of the given parts. With a human both human index lists are built, else with a root-motion
// bone the root-motion index list. An animator without avatar passes all parts null, index -1 and the
// identity. Null when the allocator fails.
AvatarConstant* CreateAvatarConstant(Skeleton* skeleton, SkeletonPose* skeletonPose, SkeletonPose* defaultPose,
                                     HumanConstant* human, Skeleton* rootMotionSkeleton, int32_t rootMotionBoneIndex,
                                     const xform& rootMotionBoneX, memory::Allocator& allocator);
void DestroyAvatarConstant(AvatarConstant* constant, memory::Allocator& allocator);
AvatarWorkspace* CreateAvatarWorkspace(const AvatarConstant* constant, memory::Allocator& allocator);
void DestroyAvatarWorkspace(AvatarWorkspace* workspace, memory::Allocator& allocator);
// The poses: without `wholePose` and with a skeleton, a pose and a matrix pose of the avatar skeleton; with
// it and a human, a pose (when the skeleton has nodes); with a human, two human poses.
AvatarOutput* CreateAvatarOutput(const AvatarConstant* constant, bool wholePose, memory::Allocator& allocator);
// With `motion` a motion output, then the values and mask of `constant`.
void CreateAvatarOutputValues(AvatarOutput* output, bool motion, const ValueArrayConstant* constant,
                              memory::Allocator& allocator);
void ReleaseAvatarOutputValues(AvatarOutput* output, memory::Allocator& allocator);
void DestroyAvatarOutput(AvatarOutput* output, memory::Allocator& allocator);

ControllerInput* CreateControllerInput(const ControllerConstant* controller, memory::Allocator& allocator);
void DestroyControllerInput(ControllerInput* input, memory::Allocator& allocator);
ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant* controller, memory::Allocator& allocator);
void DestroyControllerWorkspace(ControllerWorkspace* workspace, memory::Allocator& allocator);

// The controller's run-time memory: layer weights at their defaults and parameters at the controller's
// default values. Null without a controller or when the allocator fails.
ControllerMemory* CreateControllerMemory(const ControllerConstant* controller, memory::Allocator& allocator);
void DestroyControllerMemory(ControllerMemory* controllerMemory, memory::Allocator& allocator);
} // namespace kinemor
