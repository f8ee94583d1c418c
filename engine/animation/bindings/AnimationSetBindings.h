#pragma once
// The analysed binding set of the clips that one asset plays (a controller's clips, or the one clip of a
// clip playable): every distinct binding of every clip, merged, ordered and given a typed slot in one value
// array, the transform channels that hold one constant in every clip set apart, and per clip the index
// tables that map its sampled curve values into those slots. Built once per asset and shared by every
// animator that uses it; binding it to a hierarchy is the animator's business.
#include "engine/animation/clips/AnimationClip.h"
#include "engine/animation/kinemor/Memory.h"
#include "engine/animation/kinemor/ValueArray.h"

#include <cstdint>

namespace kinemor
{
struct ControllerConstant;
}

// The channel of a transform binding.
enum TransformBindingType : int32_t
{
    kTransformBindingPosition = 1,
    kTransformBindingRotation = 2,
    kTransformBindingScale = 3,
    kTransformBindingEuler = 4,
};

// A clip's float offsets are 16-bit: a clip with more animated floats than this is left out of the set.
constexpr int32_t kMaxAnimationSetClipFloats = 32767;
constexpr uint32_t kAnimationSetObjectReferenceStride = 4;

struct TransformBinding
{
    uint32_t path = 0;
    int32_t bindingType = 0;
};

// One clip of the set. Each index array maps a slot of its kind to the clip's sampled value that fills it
// (the first float of a vector), -1 where the clip does not animate the slot. A clip without muscle data,
// or one whose offsets do not fit 16 bits, keeps an empty entry (no clip, every count 0).
struct AnimationSetClip
{
    AnimationClip* m_Clip = nullptr;
    // How many leading curves of the clip must be sampled.
    uint32_t m_UsedCurveCount = 0;
    int16_t* m_PositionIndex = nullptr;
    int16_t* m_QuaternionIndex = nullptr;
    // Euler curves fill quaternion slots; their arrays have the quaternion count.
    int16_t* m_EulerIndex = nullptr;
    // The rotation order (0 to 5) of each euler slot.
    int16_t* m_EulerOrder = nullptr;
    int16_t* m_ScaleIndex = nullptr;
    int16_t* m_FloatIndex = nullptr;
    int16_t* m_IntIndex = nullptr;
    // The instance IDs that the clip's object-reference curves index.
    int32_t* m_ObjectReferences = nullptr;
    uint32_t m_ObjectReferenceCount = 0;
};

struct AnimationSet
{
    uint32_t m_LayerCount = 0;
    uint32_t m_ClipCount = 0;
    AnimationSetClip* m_ClipConstant = nullptr;
    // For each controller value, the float binding that drives it; -1 none.
    uint32_t m_AdditionalCount = 0;
    int32_t* m_AdditionalIndexArray = nullptr;
    kinemor::ValueArrayConstant* m_DynamicFullValuesConstant = nullptr;
    // One mask per layer; null entries until filled for a controller.
    kinemor::ValueArrayMask** m_LayerMaskArray = nullptr;
    int32_t m_GravityWeightIndex = -1;
    uint32_t m_IntegerRemapStride = kAnimationSetObjectReferenceStride;
    // Some clip carries root-motion curves.
    bool m_HasMotionCurves = false;
    // The slot counts of each kind, the lengths of every clip's index arrays.
    uint32_t m_PositionCount = 0;
    uint32_t m_QuaternionCount = 0;
    uint32_t m_ScaleCount = 0;
    uint32_t m_FloatCount = 0;
    uint32_t m_IntCount = 0;
};

struct AnimationSetBindings
{
    uint32_t floatBindingsCount = 0;
    GenericBinding* floatBindings = nullptr;
    uint32_t objectReferenceBindingsCount = 0;
    GenericBinding* objectReferenceBindings = nullptr;
    // How many leading transform bindings vary in at least one clip.
    uint32_t animatedTransformCount = 0;
    uint32_t transformBindingsCount = 0;
    TransformBinding* transformBindings = nullptr;
    // The constant values of the trailing constant transform bindings, in binding order, 3 or 4 floats each.
    uint32_t constantCurveValueCount = 0;
    float* constantCurveValues = nullptr;
    AnimationSet* animationSet = nullptr;
};

// The number of curves (floats) one binding covers.
uint32_t BindingFloatCount(const GenericBinding& binding);

// Builds the set of `clipCount` clips (null entries allowed) for `layerCount` layers; `controllerValues`
// (or null) are the controller's values that animator curves may drive. Null when the allocator fails.
AnimationSetBindings* CreateAnimationSetBindings(AnimationClip* const* clips, uint32_t clipCount,
                                                 uint32_t layerCount,
                                                 const kinemor::ValueArrayConstant* controllerValues,
                                                 kinemor::memory::Allocator& allocator);
// The set of a controller's clips (null references allowed), with the controller's layers, values and one
// value mask per layer from its skeleton masks. Null without a controller constant.
AnimationSetBindings* CreateControllerAnimationSetBindings(const kinemor::ControllerConstant* controller,
                                                           const PPtr<AnimationClip>* clips, uint32_t clipCount,
                                                           kinemor::memory::Allocator& allocator);
void DestroyAnimationSetBindings(AnimationSetBindings* bindings, kinemor::memory::Allocator& allocator);
