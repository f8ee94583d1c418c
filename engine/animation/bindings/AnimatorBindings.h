#pragma once
// The binding of an animation set to one animator's hierarchy: transform channels to the transforms at
// their paths, float and object-reference curves to component and script fields, the default value of
// every bound value, and the writes of evaluated values back to the scene. One variant binds a present
// hierarchy; the other an optimised one, where only exposed transforms exist and the avatar's skeleton
// stands for the rest. Everything is made from and freed to the animator's allocator; main thread only.
#include "engine/animation/bindings/AnimationBinding.h"
#include "engine/animation/kinemor/Memory.h"

#include <cstdint>

class Transform;
struct AnimationSet;
struct AnimationSetBindings;

namespace kinemor
{
struct AvatarConstant;
struct ControllerConstant;
struct SkeletonNodeValues;
struct SkeletonPose;
struct ValueArray;
struct ValueArrayConstant;
} // namespace kinemor

// Change-mask bits of written transforms: position and rotation, and scale.
constexpr uint32_t kAnimatorTransformChanged = 3;
constexpr uint32_t kAnimatorScaleChanged = 8;

// What the evaluation of these bindings works with.
struct AnimatorBindingWorkspace
{
    // The set's value constant without the constant transform values that were not bound.
    kinemor::ValueArrayConstant* m_ValueArrayConstant = nullptr;
    kinemor::ValueArray* m_DefaultValues = nullptr;
    // Per avatar skeleton node, the value slots of its channels.
    uint32_t m_SkeletonNodeCount = 0;
    kinemor::SkeletonNodeValues* m_SkeletonNodeValues = nullptr;
    // Per controller layer, 1 when its skeleton mask lets the avatar's root-motion bone through.
    uint32_t m_LayerCount = 0;
    uint8_t* m_RootMotionLayerMask = nullptr;
    const kinemor::AvatarConstant* m_Avatar = nullptr;
    const kinemor::ControllerConstant* m_Controller = nullptr;
    const AnimationSet* m_AnimationSet = nullptr;
};

enum AnimatorCurveArray
{
    kAnimatorTransformCurves = 0,
    kAnimatorFloatCurves = 1,
    kAnimatorObjectReferenceCurves = 2,
};

struct AnimatorBindings
{
    // The transform, float and object-reference curves (AnimatorCurveArray); the destruction of a target
    // clears the curves that name it. No transform curves in the optimised variant.
    BoundCurveArrays m_Curves;
    // Optimised variant: per exposed transform, 1 when it or a parent carries a scale channel.
    uint32_t m_HasScaleCount = 0;
    uint8_t* m_HasScale = nullptr;
    uint32_t m_ChangeMask = 0;
    AnimatorBindingWorkspace* m_Workspace = nullptr;
    // Every constant transform channel matched its default and was left unbound.
    bool m_ConstantOptimized = false;
    // The animator's own channels among the bound positions, rotations (with euler) and scales; -1 none.
    int32_t m_RootPositionIndex = -1;
    int32_t m_RootRotationIndex = -1;
    int32_t m_RootScaleIndex = -1;

    const BoundCurve* TransformCurves() const { return m_Curves.arrays[kAnimatorTransformCurves]; }
    size_t TransformCurveCount() const { return m_Curves.counts[kAnimatorTransformCurves]; }
};

// One transform met by the walk of a hierarchy: the hash of its path below the root (0 for the root), and
// the avatar skeleton node it stands for (-1 none).
struct AnimatorHierarchyEntry
{
    uint32_t m_PathHash = 0;
    Transform* m_Transform = nullptr;
    int32_t m_SkeletonIndex = -1;
};

// The transforms below `root` (the root first, children in their order, depth first). With
// `byNameList` a transform's node is the position of its path hash in the avatar's name-ID list, else the
// skeleton node whose ID is the path hash. Null with `count` 0 when the allocator fails.
AnimatorHierarchyEntry* CollectAnimatorHierarchy(Transform& root, const kinemor::AvatarConstant* avatar,
                                                 bool byNameList, uint32_t& count,
                                                 kinemor::memory::Allocator& allocator);

// A constant transform channel equal to its default within this much in every component is not bound.
constexpr float kConstantBindingTolerance = 1e-5f;

AnimatorBindings* CreateAnimatorBindings(const AnimationSetBindings& set, Transform& root,
                                         const kinemor::AvatarConstant* avatar,
                                         const kinemor::ControllerConstant* controller,
                                         bool allowConstantOptimization,
                                         kinemor::memory::Allocator& allocator);
AnimatorBindings* CreateAnimatorBindingsOptimized(const AnimationSetBindings& set, Transform& root,
                                                  const kinemor::AvatarConstant* avatar,
                                                  const kinemor::ControllerConstant* controller,
                                                  Transform* const* exposed, uint32_t exposedCount,
                                                  bool allowConstantOptimization,
                                                  kinemor::memory::Allocator& allocator);
void DestroyAnimatorBindings(AnimatorBindings* bindings, kinemor::memory::Allocator& allocator);

// Writes every bound transform channel except those of `skip`.
void WriteTransformValues(const BoundCurve* curves, size_t count, const kinemor::ValueArray& values,
                          const Transform* skip);
bool HasRootChannels(const AnimatorBindings& bindings, bool skipPositionRotation);
// The root's position and rotation (unless skipped) and scale, leaving their notifications pending: this
// touches only the root's own pose and flags, so writes of other hierarchies may run beside it.
void WriteRootValuesWithoutNotification(const AnimatorBindings& bindings, const kinemor::ValueArray& values,
                                        Transform& root, bool skipPositionRotation);
// The root's position and rotation (unless skipped) and scale, then the root's pending notifications.
void WriteRootValues(const AnimatorBindings& bindings, const kinemor::ValueArray& values, Transform& root,
                     bool skipPositionRotation);
// Local position and rotation of transforms[i] from pose node i, for i from `first` on.
void WritePoseToTransforms(Transform* const* transforms, uint32_t count, const kinemor::SkeletonPose& pose,
                           uint32_t first);
// Float and object-reference curves; each component whose fields changed is re-awoken once per run of
// changes.
void WriteFloatValues(const AnimatorBindings& bindings, const kinemor::ValueArray& values);
void WriteObjectReferenceValues(const AnimatorBindings& bindings, const kinemor::ValueArray& values);
void SendPendingTransformChanges(Transform& transform);
