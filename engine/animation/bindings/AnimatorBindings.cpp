/*
 * Resolves the merged bindings of an animation set against one concrete hierarchy and writes
 * evaluated values back into it. `Build` hashes the transform paths, finds a transform or skeleton
 * node for each transform binding, binds the field curves, creates the workspace with its slots
 * and reads the default values. Value slots carry no names: they follow from binding order, so
 * builder and writers must walk the bindings in the same order with the same counter per kind. The
 * transform writers leave their changes pending until `SendPendingTransformChanges` runs. Bound
 * curves stay tracked from the end of `Build` until `DestroyAnimatorBindings`.
 */
#include "engine/animation/bindings/AnimatorBindings.h"

#include "engine/animation/animator/AvatarRootSearch.h"
#include "engine/animation/bindings/AnimationSetBindings.h"
#include "engine/animation/bindings/BindingAllocation.h"
#include "engine/animation/kinemor/ClipValues.h"
#include "engine/animation/kinemor/ControllerConstant.h"
#include "engine/animation/kinemor/HumanConstant.h"
#include "engine/animation/kinemor/Skeleton.h"
#include "engine/animation/kinemor/ValueArray.h"
#include "engine/animation/kinemor/Workspace.h"
#include "engine/core/math/MathUtility.h"
#include "engine/core/math/Quaternion.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/objects/transform/TransformTree.h"

#include <cmath>

using namespace kinemor;

namespace
{
// The awake mode that tells a component its fields were changed by animation.
constexpr int32_t kValuesChangedAwakeMode = 0x10;

// Drops the fourth component; `FromVector` fills it with 0 on the way back.
Vector3f ToVector(const float4& v)
{
    return Vector3f(v.x, v.y, v.z);
}
Quaternionf ToQuaternion(const float4& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}
float4 FromVector(const Vector3f& v)
{
    return {v.x, v.y, v.z, 0.0f};
}
float4 FromQuaternion(const Quaternionf& q)
{
    return {q.x, q.y, q.z, q.w};
}

// Counts the transform itself plus its descendants, so a root with two children, one of which has
// a child, gives 4. `Collect` must visit exactly the same transforms, because it fills an array of
// this size without a bounds check.
uint32_t CountHierarchy(const Transform& transform)
{
    uint32_t count = 1;
    for (int32_t i = 0; i < transform.GetChildCount(); ++i)
        count += CountHierarchy(transform.GetChild(i));
    return count;
}

// Returns the position in the name ID list, or -1. `Build` later compares this number with
// skeleton node indices, so the list position is treated as a node index. With equal hashes the
// first entry wins.
int32_t NameListIndex(const AvatarConstant& avatar, uint32_t hash)
{
    for (uint32_t i = 0; i < avatar.m_SkeletonNameIDCount; ++i)
        if (avatar.m_SkeletonNameIDArray[i] == hash)
            return int32_t(i);
    return -1;
}

// Fills the entries in depth-first order, parents before children. `reg` is the unfinished hash of
// the path so far, so a child extends its parent's value instead of hashing the whole path again.
// `at` is shared by the entire recursion and ends as the number of entries written.
void Collect(Transform& transform, uint32_t reg, const AvatarConstant* avatar, bool byNameList,
             AnimatorHierarchyEntry* entries, uint32_t& at)
{
    AnimatorHierarchyEntry& entry = entries[at++];
    // The complement finishes the hash for this entry only; the children below continue from the
    // plain register.
    entry.m_PathHash = ~reg;
    entry.m_Transform = &transform;
    // Without an avatar the entry keeps its initial skeleton index.
    if (avatar != nullptr)
        entry.m_SkeletonIndex = byNameList ? NameListIndex(*avatar, entry.m_PathHash)
                                           : FindSkeletonNodeById(avatar->m_AvatarSkeleton, entry.m_PathHash);
    for (int32_t i = 0; i < transform.GetChildCount(); ++i)
    {
        Transform& child = transform.GetChild(i);
        // `reg` is passed by value, so siblings start from the same parent path and do not see
        // each other's names.
        Collect(child, AppendPathHash(reg, child.GetName()), avatar, byNameList, entries, at);
    }
}

// Zero without an avatar or skeleton. The range checks against this count then reject any node
// index.
uint32_t SkeletonNodeCount(const AvatarConstant* avatar)
{
    return avatar != nullptr && avatar->m_AvatarSkeleton != nullptr ? avatar->m_AvatarSkeleton->m_NodeCount
                                                                    : 0;
}

// Prefers the avatar's default pose and falls back to its skeleton pose. The result can be null,
// which callers must check.
const SkeletonPose* DefaultPose(const AvatarConstant* avatar)
{
    if (avatar == nullptr)
        return nullptr;
    return avatar->m_DefaultPose != nullptr ? avatar->m_DefaultPose : avatar->m_AvatarSkeletonPose;
}

// Whether avatar node `node` is one of the bones the human pose drives (body bones and finger bones).
bool IsHumanBone(const AvatarConstant* avatar, int32_t node)
{
    if (avatar == nullptr || avatar->m_Human == nullptr || node < 0 ||
        uint32_t(node) >= avatar->m_HumanSkeletonReverseIndexCount)
        return false;
    const HumanConstant& human = *avatar->m_Human;
    const Skeleton* skeleton = human.GetSkeleton();
    if (skeleton == nullptr || skeleton->m_NodeCount == 0)
        return false;
    // Avatar nodes and human skeleton nodes are numbered separately, and this table translates the
    // first into the second. A negative result has to leave here: a negative entry in the bone
    // tables below would otherwise compare equal to it.
    const int32_t humanNode = avatar->m_HumanSkeletonReverseIndexArray[node];
    if (humanNode < 0)
        return false;
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
        if (human.m_HumanBoneIndex[bone] == humanNode)
            return true;
    for (const HandConstant* hand : {human.m_LeftHand.Get(), human.m_RightHand.Get()})
        if (hand != nullptr)
            for (int32_t bone = 0; bone < kHandBoneCount; ++bone)
                if (hand->m_HandBoneIndex[bone] == humanNode)
                    return true;
    return false;
}

// Takes the first match in collection order. Siblings that share a name have the same path hash,
// so the one visited first receives the curves and the later ones none.
const AnimatorHierarchyEntry* FindByPath(const AnimatorHierarchyEntry* entries, uint32_t count, uint32_t path)
{
    for (uint32_t i = 0; i < count; ++i)
        if (entries[i].m_PathHash == path)
            return &entries[i];
    return nullptr;
}

// What each transform binding was resolved to.
struct TransformTarget
{
    // Null in optimised mode, when no transform has the binding's path, and when the transform is
    // a bone that the human pose drives.
    Transform* transform = nullptr;
    // Can be set while `transform` is null, as for a human bone: its channel is not bound to the
    // transform, but its value slot is still recorded for the node.
    int32_t node = -1;
};

// The channel of binding `type` read from a local transform, as the floats of its constant value.
uint32_t ReadChannel(int32_t type, const Vector3f& position, const Quaternionf& rotation,
                     const Vector3f& scale, float out[4])
{
    switch (type)
    {
    case kTransformBindingPosition:
        out[0] = position.x, out[1] = position.y, out[2] = position.z;
        return 3;
    case kTransformBindingScale:
        out[0] = scale.x, out[1] = scale.y, out[2] = scale.z;
        return 3;
    case kTransformBindingRotation:
        out[0] = rotation.x, out[1] = rotation.y, out[2] = rotation.z, out[3] = rotation.w;
        return 4;
    case kTransformBindingEuler:
    {
        // Euler constants are compared in degrees, so the reading is converted from radians. The
        // comparison is per component: a constant of 370 does not match a reading of 10, and the
        // channel then simply stays bound.
        const Vector3f euler = QuaternionToEuler(rotation);
        out[0] = Rad2Deg(euler.x), out[1] = Rad2Deg(euler.y), out[2] = Rad2Deg(euler.z);
        return 3;
    }
    default:
        // Zero floats can't equal the 3 that `ChannelFloats` reports for an unknown type, so
        // `KeptByDefaults` counts such a binding as differing and keeps it.
        return 0;
    }
}

// The step through the packed constant values. It must agree with `ReadChannel`, which returns the
// same count for the four known channels.
uint32_t ChannelFloats(int32_t type)
{
    return type == kTransformBindingRotation ? 4u : 3u;
}

// How many transform bindings must stay bound: all animated ones, and the constant ones up to the last
// whose constant differs from what its target holds.
uint32_t KeptByDefaults(const AnimationSetBindings& set, const TransformTarget* targets,
                        const AvatarConstant* avatar, bool optimized)
{
    // Animated bindings are kept without a test; only the constant tail can shrink.
    uint32_t kept = set.animatedTransformCount;
    const SkeletonPose* pose = DefaultPose(avatar);
    // Counts floats, not bindings: constant position, rotation and scale bindings in a row start
    // at 0, 3 and 7.
    uint32_t at = 0;
    for (uint32_t i = set.animatedTransformCount; i < set.transformBindingsCount; ++i)
    {
        const int32_t type = set.transformBindings[i].bindingType;
        const uint32_t floats = ChannelFloats(type);
        const float* constant =
            at + floats <= set.constantCurveValueCount ? set.constantCurveValues + at : nullptr;
        // Advanced before either `continue` below. A binding without a target still owns its
        // floats, and skipping them would compare later bindings with the wrong constants.
        at += floats;
        float current[4];
        uint32_t read = 0;
        if (optimized)
        {
            const int32_t node = targets[i].node;
            // With no node to hold the value there is nothing to compare, so this binding gives no
            // reason to extend the kept range.
            if (pose == nullptr || node < 0 || uint32_t(node) >= pose->m_X.count)
                continue;
            const xform& x = pose->m_X[uint32_t(node)];
            read = ReadChannel(type, Vector3f(x.t.x, x.t.y, x.t.z), Quaternionf(x.q.x, x.q.y, x.q.z, x.q.w),
                               Vector3f(x.s.x, x.s.y, x.s.z), current);
        }
        else
        {
            const Transform* target = targets[i].transform;
            if (target == nullptr)
                continue;
            read = ReadChannel(type, target->GetLocalPosition(), target->GetLocalRotation(),
                               target->GetLocalScale(), current);
        }
        // A constant that lies past the end of the value array, or a channel that could not be
        // read, counts as different, which keeps the binding.
        bool differs = constant == nullptr || read != floats;
        for (uint32_t c = 0; c < read && !differs; ++c)
            differs = !(std::fabs(current[c] - constant[c]) <= kConstantBindingTolerance);
        // Bindings can only be dropped from the end, because slots are numbered by position. With
        // 5 animated bindings and constants at 5 to 8 of which only 6 differs, the result is 7:
        // binding 5 stays although it matches, while 7 and 8 go.
        if (differs)
            kept = i + 1;
    }
    return kept;
}

// Per controller layer: does its skeleton mask let the avatar's root-motion bone through?
bool FillRootMotionLayers(AnimatorBindingWorkspace& workspace, const AvatarConstant* avatar,
                          const ControllerConstant& controller, memory::Allocator& allocator)
{
    // Stays 0 when the avatar has no valid root-motion bone; 0 is also the path that `Build`
    // resolves to the root itself.
    uint32_t rootMotionPath = 0;
    if (avatar != nullptr && avatar->m_AvatarSkeleton != nullptr && avatar->m_RootMotionBoneIndex >= 0 &&
        uint32_t(avatar->m_RootMotionBoneIndex) < avatar->m_AvatarSkeleton->m_NodeCount)
        rootMotionPath = avatar->m_AvatarSkeleton->m_IDs.Get()[avatar->m_RootMotionBoneIndex];
    bool failed = false;
    workspace.m_LayerCount = controller.m_LayerArray.count;
    workspace.m_RootMotionLayerMask = AllocateArray<uint8_t>(allocator, workspace.m_LayerCount, failed);
    for (uint32_t l = 0; l < workspace.m_LayerCount && !failed; ++l)
    {
        const LayerConstant* layer = controller.m_LayerArray[l].Get();
        const SkeletonMask* mask = layer != nullptr ? layer->m_SkeletonMask.Get() : nullptr;
        // A missing or empty mask lets the bone through. A mask with entries starts closed, so one
        // that does not list the path blocks it. The search goes on after a match of weight 0, and
        // a later entry for the same path with a positive weight still opens the layer.
        uint8_t through = mask == nullptr || mask->m_Data.count == 0 ? 1 : 0;
        for (uint32_t e = 0; mask != nullptr && e < mask->m_Data.count && through == 0; ++e)
            if (mask->m_Data[e].m_PathHash == rootMotionPath)
                through = mask->m_Data[e].m_Weight > 0.0f ? 1 : 0;
        workspace.m_RootMotionLayerMask[l] = through;
    }
    return !failed;
}

// Also takes a half-built workspace from `CreateWorkspace`. The avatar, controller and animation
// set are merely referenced by it and are not released here.
void DestroyWorkspace(AnimatorBindingWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    DestroyValueArray(workspace->m_DefaultValues, allocator);
    DestroyValueArrayConstant(workspace->m_ValueArrayConstant, allocator);
    allocator.Deallocate(workspace->m_SkeletonNodeValues);
    allocator.Deallocate(workspace->m_RootMotionLayerMask);
    // The allocator just takes memory back, so the destructor is run by hand before the block is
    // returned.
    workspace->~AnimatorBindingWorkspace();
    allocator.Deallocate(workspace);
}

AnimatorBindingWorkspace* CreateWorkspace(const AnimationSet& animationSet, uint32_t valueCount,
                                          const AvatarConstant* avatar, const ControllerConstant* controller,
                                          memory::Allocator& allocator)
{
    bool failed = false;
    AnimatorBindingWorkspace* workspace = AllocateArray<AnimatorBindingWorkspace>(allocator, 1, failed);
    if (workspace == nullptr)
        return nullptr;
    workspace->m_Avatar = avatar;
    workspace->m_Controller = controller;
    workspace->m_AnimationSet = &animationSet;
    // A copy of its own, limited to `valueCount` values. The set is shared between animators, so
    // dropping constant channels for one hierarchy must not alter the set's own description.
    workspace->m_ValueArrayConstant =
        CopyValueArrayConstant(animationSet.m_DynamicFullValuesConstant, valueCount, allocator);
    workspace->m_DefaultValues = workspace->m_ValueArrayConstant != nullptr
                                     ? CreateValueArray(workspace->m_ValueArrayConstant, allocator)
                                     : nullptr;
    workspace->m_SkeletonNodeCount = SkeletonNodeCount(avatar);
    workspace->m_SkeletonNodeValues =
        AllocateArray<SkeletonNodeValues>(allocator, workspace->m_SkeletonNodeCount, failed);
    if (controller != nullptr && !FillRootMotionLayers(*workspace, avatar, *controller, allocator))
        failed = true;
    // A null `m_DefaultValues` covers two failures, since it is also null when the copy of the
    // value description failed.
    if (failed || workspace->m_DefaultValues == nullptr)
    {
        DestroyWorkspace(workspace, allocator);
        return nullptr;
    }
    return workspace;
}

// Runs over transform bindings [0, count) with per-kind running indices: f(binding index, kind, index).
template <class F> void ForEachChannel(const AnimationSetBindings& set, uint32_t count, F f)
{
    // Rotation and euler bindings share a counter because both fill quaternion slots, and both are
    // reported as rotation. The sequence position, euler, position, rotation, scale yields
    // position 0, rotation 0, position 1, rotation 1, scale 0. A walk must start at binding 0 for
    // the indices to be right; `count` may cut the end.
    int32_t positions = 0, rotations = 0, scales = 0;
    for (uint32_t i = 0; i < count; ++i)
        switch (set.transformBindings[i].bindingType)
        {
        case kTransformBindingPosition:
            f(i, kTransformBindingPosition, positions++);
            break;
        case kTransformBindingRotation:
        case kTransformBindingEuler:
            f(i, kTransformBindingRotation, rotations++);
            break;
        case kTransformBindingScale:
            f(i, kTransformBindingScale, scales++);
            break;
        default:
            break;
        }
}

// Records which value slot feeds a channel of a skeleton node. Bindings without a node arrive here
// with -1 and are ignored. If two bindings name the same node and kind, the later slot replaces
// the earlier one.
void StoreNodeValue(AnimatorBindingWorkspace& workspace, int32_t node, int32_t kind, int32_t index)
{
    if (node < 0 || uint32_t(node) >= workspace.m_SkeletonNodeCount)
        return;
    SkeletonNodeValues& entry = workspace.m_SkeletonNodeValues[node];
    if (kind == kTransformBindingPosition)
        entry.m_PositionIndex = index;
    else if (kind == kTransformBindingRotation)
        entry.m_RotationIndex = index;
    else
        entry.m_ScaleIndex = index;
}

// The object-reference curves of native component fields are never bound.
bool BindsObjectReference(const GenericBinding& binding)
{
    return binding.customType != 0 || binding.classID == kScriptComponentClassID;
}

// Binds curve `i` from binding `i`. A binding that is skipped or finds no game object leaves its
// element as it was, rather than closing the gap, because the element's index is also the index of
// its value slot.
template <class Find>
void BindFields(const GenericBinding* bindings, uint32_t count, BoundCurve* curves, bool objectReferences,
                const Find& find)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        if (objectReferences && !BindsObjectReference(bindings[i]))
            continue;
        Transform* transform = find(bindings[i].path);
        GameObject* gameObject = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
        if (gameObject != nullptr)
            BindCurve(bindings[i], *gameObject, curves[i]);
    }
}

// Reads the current value of the bound fields into the slots with the same index. Slots of unbound
// curves keep what the value array was created with.
void ReadFieldDefaults(const AnimatorBindings& bindings, ValueArray& defaults)
{
    const BoundCurve* floats = bindings.m_Curves.arrays[kAnimatorFloatCurves];
    for (size_t i = 0; i < bindings.m_Curves.counts[kAnimatorFloatCurves] && i < defaults.m_FloatValues.count;
         ++i)
        if (floats[i].targetType != kUnboundCurve)
            defaults.m_FloatValues[uint32_t(i)] = GetCurveFloatValue(floats[i]);
    const BoundCurve* references = bindings.m_Curves.arrays[kAnimatorObjectReferenceCurves];
    for (size_t i = 0;
         i < bindings.m_Curves.counts[kAnimatorObjectReferenceCurves] && i < defaults.m_IntValues.count; ++i)
        if (references[i].targetType != kUnboundCurve)
            defaults.m_IntValues[uint32_t(i)] = GetCurveIntValue(references[i]);
}

// The controller's default parameter values into the float slots of the curves that drive parameters.
void CopyControllerDefaults(const AnimationSet& animationSet, const ControllerConstant* controller,
                            const ValueArrayConstant& constant, ValueArray& defaults)
{
    // The index array has one entry per controller value, so it is used only when the counts
    // agree. An entry 2 that holds 5, for instance, sends controller value 2 to float slot 5.
    if (controller == nullptr || controller->m_Values.IsNull() || controller->m_DefaultValues.IsNull() ||
        animationSet.m_AdditionalIndexArray == nullptr ||
        animationSet.m_AdditionalCount != controller->m_Values.Get()->m_ValueArray.count)
        return;
    ValueArrayCopyBySource(controller->m_Values.Get(), controller->m_DefaultValues.Get(), &constant,
                           &defaults, animationSet.m_AdditionalIndexArray);
}

// The common path of both creators. `optimized` selects skeleton nodes instead of transforms as
// the targets of transform channels, and only then is `exposed` consulted. Returns null when the
// set has no value description or a required allocation fails; those exits after the first
// allocation release the partial bindings and the temporaries.
AnimatorBindings* Build(const AnimationSetBindings& set, Transform& root, const AvatarConstant* avatar,
                        const ControllerConstant* controller, Transform* const* exposed,
                        uint32_t exposedCount, bool optimized, bool allowConstantOptimization,
                        memory::Allocator& allocator)
{
    if (set.animationSet == nullptr || set.animationSet->m_DynamicFullValuesConstant == nullptr)
        return nullptr;
    const AnimationSet& animationSet = *set.animationSet;
    bool failed = false;
    uint32_t entryCount = 0;
    AnimatorHierarchyEntry* entries =
        CollectAnimatorHierarchy(root, avatar, optimized, entryCount, allocator);
    TransformTarget* targets = AllocateArray<TransformTarget>(allocator, set.transformBindingsCount, failed);
    AnimatorBindings* bindings = AllocateArray<AnimatorBindings>(allocator, 1, failed);
    // Both temporaries are needed until the defaults have been read, so every exit from here on
    // has to run this.
    auto cleanUp = [&]
    {
        allocator.Deallocate(targets);
        allocator.Deallocate(entries);
    };
    if (failed || entries == nullptr)
    {
        DestroyAnimatorBindings(bindings, allocator);
        cleanUp();
        return nullptr;
    }

    // Transform bindings to transforms (present) or skeleton nodes (optimised). A bone that the human pose
    // drives is never bound from a transform curve.
    const bool human = avatar != nullptr && avatar->m_Human != nullptr &&
                       avatar->m_Human->GetSkeleton() != nullptr &&
                       avatar->m_Human->GetSkeleton()->m_NodeCount != 0;
    for (uint32_t i = 0; i < set.transformBindingsCount; ++i)
    {
        const uint32_t path = set.transformBindings[i].path;
        if (optimized)
        {
            // The binding's path hash is looked up directly as a skeleton node ID, so the
            // transform need not exist in the hierarchy.
            targets[i].node = avatar != nullptr ? FindSkeletonNodeById(avatar->m_AvatarSkeleton, path) : -1;
            continue;
        }
        if (const AnimatorHierarchyEntry* entry = FindByPath(entries, entryCount, path))
        {
            // The node is stored before the human bone test, so that a bone without a bound
            // transform still gets its slot recorded in the workspace.
            targets[i].node = entry->m_SkeletonIndex;
            if (!(human && IsHumanBone(avatar, entry->m_SkeletonIndex)))
                targets[i].transform = entry->m_Transform;
        }
    }
    const uint32_t kept = allowConstantOptimization ? KeptByDefaults(set, targets, avatar, optimized)
                                                    : set.transformBindingsCount;

    BoundCurveArrays& curves = bindings->m_Curves;
    if (!optimized)
    {
        curves.arrays[kAnimatorTransformCurves] = AllocateArray<BoundCurve>(allocator, kept, failed);
        // A failed allocation gives count 0, which makes the walk below a no-op; the failure
        // itself is handled at the common check further down.
        curves.counts[kAnimatorTransformCurves] =
            curves.arrays[kAnimatorTransformCurves] != nullptr ? kept : 0;
        ForEachChannel(
            set, curves.counts[kAnimatorTransformCurves],
            [&](uint32_t i, int32_t kind, int32_t index)
            {
                BoundCurve& curve = curves.arrays[kAnimatorTransformCurves][i];
                // Set even when there is no target, because `WriteTransformValues` counts slots by
                // this type and a gap would shift the later values of that kind. The binding type
                // is stored unchanged, so its numbers must match the curve's transform types.
                curve.targetType = set.transformBindings[i].bindingType;
                curve.targetObject = targets[i].transform;
                if (targets[i].transform == nullptr)
                    return;
                bindings->m_ChangeMask |=
                    kAnimatorTransformChanged | (kind == kTransformBindingScale ? kAnimatorScaleChanged : 0u);
                // The slots of the root's own channels are remembered so that `WriteRootValues`
                // can write them apart from the other transforms. This happens only in the mode
                // that binds transforms.
                if (targets[i].transform != &root)
                    return;
                int32_t& rootIndex = kind == kTransformBindingPosition   ? bindings->m_RootPositionIndex
                                     : kind == kTransformBindingRotation ? bindings->m_RootRotationIndex
                                                                         : bindings->m_RootScaleIndex;
                rootIndex = index;
            });
    }

    // Float and object-reference curves bind against the game object at their path.
    auto find = [&](uint32_t path) -> Transform*
    {
        if (!optimized)
        {
            // Searches the collected entries and not `targets`, so components on a human bone can
            // still be animated although the bone's transform channels are not bound.
            const AnimatorHierarchyEntry* entry = FindByPath(entries, entryCount, path);
            return entry != nullptr ? entry->m_Transform : nullptr;
        }
        // Optimised: the exposed transform that stands for the path's skeleton node; the root for its own.
        if (path == 0)
            return &root;
        // A field below the root binds only if its path names a skeleton node, a collected
        // transform stands for that node, and that transform is among the exposed ones. Otherwise
        // the curve stays unbound.
        const int32_t node = avatar != nullptr ? FindSkeletonNodeById(avatar->m_AvatarSkeleton, path) : -1;
        for (uint32_t i = 0; node >= 0 && i < entryCount; ++i)
            if (entries[i].m_SkeletonIndex == node)
                for (uint32_t e = 0; e < exposedCount; ++e)
                    if (exposed[e] == entries[i].m_Transform)
                        return exposed[e];
        return nullptr;
    };
    curves.arrays[kAnimatorFloatCurves] =
        AllocateArray<BoundCurve>(allocator, set.floatBindingsCount, failed);
    curves.arrays[kAnimatorObjectReferenceCurves] =
        AllocateArray<BoundCurve>(allocator, set.objectReferenceBindingsCount, failed);
    if (failed)
    {
        DestroyAnimatorBindings(bindings, allocator);
        cleanUp();
        return nullptr;
    }
    // The counts are set after the check above, so the destroy call on failure does not walk an
    // array that was not allocated.
    curves.counts[kAnimatorFloatCurves] = set.floatBindingsCount;
    curves.counts[kAnimatorObjectReferenceCurves] = set.objectReferenceBindingsCount;
    BindFields(set.floatBindings, set.floatBindingsCount, curves.arrays[kAnimatorFloatCurves], false, find);
    BindFields(set.objectReferenceBindings, set.objectReferenceBindingsCount,
               curves.arrays[kAnimatorObjectReferenceCurves], true, find);

    // True only when every constant channel could be dropped; one that differs from its target is
    // enough to make it false.
    bindings->m_ConstantOptimized = allowConstantOptimization && kept == set.animatedTransformCount;

    // The dropped constant channels are the last values of the set.
    const uint32_t valueCount =
        animationSet.m_DynamicFullValuesConstant->m_ValueArray.count - (set.transformBindingsCount - kept);
    // A transform binding takes one value whatever its number of floats. With 40 values, 12
    // transform bindings and 9 of them kept, the workspace gets 40 - 3 = 37.
    bindings->m_Workspace = CreateWorkspace(animationSet, valueCount, avatar, controller, allocator);
    if (bindings->m_Workspace == nullptr)
    {
        DestroyAnimatorBindings(bindings, allocator);
        cleanUp();
        return nullptr;
    }
    AnimatorBindingWorkspace& workspace = *bindings->m_Workspace;
    // Stops at `kept`, because the dropped channels no longer have a slot in this workspace.
    ForEachChannel(set, kept,
                   [&](uint32_t i, int32_t kind, int32_t index)
                   { StoreNodeValue(workspace, targets[i].node, kind, index); });

    if (optimized)
    {
        // A node is scaled when it or an ancestor carries a scale channel, except below a human bone,
        // which the human pose drives unscaled.
        const uint32_t nodeCount = workspace.m_SkeletonNodeCount;
        uint8_t* scaled = AllocateArray<uint8_t>(allocator, nodeCount, failed);
        bindings->m_HasScale = AllocateArray<uint8_t>(allocator, exposedCount, failed);
        // The count follows the array, so a failed allocation leaves no flags to read.
        bindings->m_HasScaleCount = bindings->m_HasScale != nullptr ? exposedCount : 0;
        if (scaled != nullptr && avatar != nullptr && avatar->m_AvatarSkeleton != nullptr)
        {
            ForEachChannel(set, kept,
                           [&](uint32_t i, int32_t kind, int32_t)
                           {
                               if (kind == kTransformBindingScale && targets[i].node >= 0 &&
                                   uint32_t(targets[i].node) < nodeCount)
                                   scaled[targets[i].node] = 1;
                           });
            const Skeleton& skeleton = *avatar->m_AvatarSkeleton;
            // One forward pass is enough because a parent is consulted only if its index is lower,
            // which means its flag is already final. If node 1 is scaled and 2, 3 and 4 form a
            // chain below it with 3 a human bone, the flags from 1 to 4 become 1, 1, 0, 0.
            for (uint32_t n = 1; n < nodeCount; ++n)
            {
                const int32_t parent = skeleton.Node(int32_t(n)).m_ParentIndex;
                // Tested before the parent, so it also clears a scale channel of the bone's own. A
                // node below it is scaled again only if it carries a channel itself.
                if (human && IsHumanBone(avatar, int32_t(n)))
                    scaled[n] = 0;
                else if (parent >= 0 && uint32_t(parent) < n && scaled[parent])
                    scaled[n] = 1;
            }
        }
        // The flags are ordered like `exposed`. A transform without a skeleton index keeps its
        // initial flag.
        for (uint32_t e = 0; e < bindings->m_HasScaleCount; ++e)
            for (uint32_t i = 0; i < entryCount; ++i)
                if (entries[i].m_Transform == exposed[e] && entries[i].m_SkeletonIndex >= 0 &&
                    scaled != nullptr)
                    bindings->m_HasScale[e] = scaled[entries[i].m_SkeletonIndex];
        allocator.Deallocate(scaled);
    }

    // Tracking starts once the arrays are complete. `DestroyAnimatorBindings` must pass the same
    // arrays, counts and owner to undo it, so none of them may be replaced in between.
    for (int a = 0; a < 3; ++a)
        TrackBoundTargets(curves.arrays[a], curves.counts[a], &bindings->m_Curves);

    // Defaults: what the bound targets hold now.
    ValueArray& defaults = *workspace.m_DefaultValues;
    if (optimized)
    {
        // The scene need not hold these nodes as transforms, so the defaults come from the
        // avatar's pose. Without a pose the values stay as created.
        if (const SkeletonPose* pose = DefaultPose(avatar))
            DefaultPoseToValues(workspace.m_SkeletonNodeCount, *pose, workspace.m_SkeletonNodeValues,
                                defaults);
    }
    else
        ForEachChannel(set, curves.counts[kAnimatorTransformCurves],
                       [&](uint32_t i, int32_t kind, int32_t index)
                       {
                           // A slot without a bound transform keeps its created value. Euler
                           // channels arrive here as rotations, so their default is stored as a
                           // quaternion too.
                           const Transform* target = targets[i].transform;
                           if (target == nullptr)
                               return;
                           const uint32_t at = uint32_t(index);
                           if (kind == kTransformBindingPosition && at < defaults.m_PositionValues.count)
                               defaults.m_PositionValues[at] = FromVector(target->GetLocalPosition());
                           else if (kind == kTransformBindingRotation &&
                                    at < defaults.m_QuaternionValues.count)
                               defaults.m_QuaternionValues[at] = FromQuaternion(target->GetLocalRotation());
                           else if (kind == kTransformBindingScale && at < defaults.m_ScaleValues.count)
                               defaults.m_ScaleValues[at] = FromVector(target->GetLocalScale());
                       });
    // Controller defaults are copied after the field readings and therefore win in a float slot
    // that both fill.
    ReadFieldDefaults(*bindings, defaults);
    CopyControllerDefaults(animationSet, controller, *workspace.m_ValueArrayConstant, defaults);
    cleanUp();
    return bindings;
}

// Re-awakes each target whose fields changed, once per run of changes on the same target.
class ChangedTargets
{
public:
    // The callback for a target is held back until a different target arrives or `Flush` is
    // called. The sequence A, A, B, A awakes A, B and A again. There is no flush on destruction,
    // so a user must end with `Flush` or lose the last target.
    void Changed(Object* target)
    {
        if (target == m_Last)
            return;
        Flush();
        m_Last = target;
    }
    void Flush()
    {
        if (m_Last != nullptr)
            m_Last->AfterLoad(kValuesChangedAwakeMode);
        // Cleared so that a second flush does not awake the same target again.
        m_Last = nullptr;
    }

private:
    Object* m_Last = nullptr;
};
} // namespace

// Counts first, then fills an array of exactly that size, with the root as the first entry. The
// caller owns the array and returns it to the same allocator. `byNameList` selects whether
// skeleton indices come from the avatar's name list or from its skeleton.
AnimatorHierarchyEntry* CollectAnimatorHierarchy(Transform& root, const AvatarConstant* avatar,
                                                 bool byNameList, uint32_t& count,
                                                 memory::Allocator& allocator)
{
    bool failed = false;
    const uint32_t total = CountHierarchy(root);
    AnimatorHierarchyEntry* entries = AllocateArray<AnimatorHierarchyEntry>(allocator, total, failed);
    // Reset before the allocation is checked, so a null result comes with a count of 0.
    count = 0;
    if (entries == nullptr)
        return nullptr;
    Collect(root, kEmptyPathRegister, avatar, byNameList, entries, count);
    return entries;
}

// Binds transform channels directly to the transforms under `root`, matched by path.
AnimatorBindings* CreateAnimatorBindings(const AnimationSetBindings& set, Transform& root,
                                         const AvatarConstant* avatar, const ControllerConstant* controller,
                                         bool allowConstantOptimization, memory::Allocator& allocator)
{
    return Build(set, root, avatar, controller, nullptr, 0, false, allowConstantOptimization, allocator);
}

// Binds transform channels to skeleton nodes. Field curves can reach only `root` and the `exposed`
// transforms, and `m_HasScale` gets one flag per exposed transform.
AnimatorBindings* CreateAnimatorBindingsOptimized(const AnimationSetBindings& set, Transform& root,
                                                  const AvatarConstant* avatar,
                                                  const ControllerConstant* controller,
                                                  Transform* const* exposed, uint32_t exposedCount,
                                                  bool allowConstantOptimization,
                                                  memory::Allocator& allocator)
{
    return Build(set, root, avatar, controller, exposed, exposedCount, true, allowConstantOptimization,
                 allocator);
}

// Accepts null and also bindings that `Build` gave up on halfway.
void DestroyAnimatorBindings(AnimatorBindings* bindings, memory::Allocator& allocator)
{
    if (bindings == nullptr)
        return;
    for (int a = 0; a < 3; ++a)
    {
        // Untracking comes before the release, because the tracking was given these very arrays
        // and must not be left with freed memory.
        UntrackBoundTargets(bindings->m_Curves.arrays[a], bindings->m_Curves.counts[a], &bindings->m_Curves);
        allocator.Deallocate(bindings->m_Curves.arrays[a]);
    }
    DestroyWorkspace(bindings->m_Workspace, allocator);
    allocator.Deallocate(bindings->m_HasScale);
    bindings->~AnimatorBindings();
    allocator.Deallocate(bindings);
}

// Repeats the slot numbering of `ForEachChannel` from the curve types alone, so `curves` must
// begin at the first transform curve. Changes are left pending; nobody is notified here. `skip`
// leaves out one transform, such as a root that is written separately.
void WriteTransformValues(const BoundCurve* curves, size_t count, const ValueArray& values,
                          const Transform* skip)
{
    uint32_t positions = 0, rotations = 0, scales = 0;
    // The value arrays are the animator's own, which no transform write reaches: their counts and places
    // are read once rather than again after every call.
    const uint32_t positionCount = values.m_PositionValues.count;
    const uint32_t rotationCount = values.m_QuaternionValues.count;
    const uint32_t scaleCount = values.m_ScaleValues.count;
    const kinemor::float4* const positionValues = values.m_PositionValues.data.Get();
    const kinemor::float4* const rotationValues = values.m_QuaternionValues.data.Get();
    const kinemor::float4* const scaleValues = values.m_ScaleValues.data.Get();
    for (size_t i = 0; i < count; ++i)
    {
        const BoundCurve& curve = curves[i];
        // The cast relies on `Build` storing nothing but transforms or null as the targets of this
        // array.
        Transform* target = static_cast<Transform*>(curve.targetObject);
        const bool write = target != nullptr && target != skip;
        switch (curve.targetType)
        {
        case kBindTransformPosition:
            if (write && positions < positionCount)
                target->SetLocalPositionWithoutNotification(ToVector(positionValues[positions]));
            // Advanced even when nothing was written. If the first position curve has no target,
            // the second must still read slot 1, not slot 0.
            ++positions;
            break;
        case kBindTransformRotation:
        case kBindTransformEuler:
            // Euler curves are written the same way, since their slots already hold quaternions.
            if (write && rotations < rotationCount)
                target->SetLocalRotationWithoutNotification(ToQuaternion(rotationValues[rotations]));
            ++rotations;
            break;
        case kBindTransformScale:
            if (write && scales < scaleCount)
                target->SetLocalScaleWithoutNotification(ToVector(scaleValues[scales]));
            ++scales;
            break;
        default:
            break;
        }
    }
}

// A scale channel counts even with `skipPositionRotation`, because that switch does not cover
// scale.
bool HasRootChannels(const AnimatorBindings& bindings, bool skipPositionRotation)
{
    return bindings.m_RootScaleIndex != -1 || (!skipPositionRotation && (bindings.m_RootPositionIndex != -1 ||
                                                                         bindings.m_RootRotationIndex != -1));
}

// Writes the root from the slots that `Build` remembered. A channel that is absent (-1) or whose
// slot lies beyond the array leaves the root's present value alone.
void WriteRootValuesWithoutNotification(const AnimatorBindings& bindings, const ValueArray& values,
                                        Transform& root, bool skipPositionRotation)
{
    const int32_t position = bindings.m_RootPositionIndex;
    const int32_t rotation = bindings.m_RootRotationIndex;
    const int32_t scale = bindings.m_RootScaleIndex;
    if (!skipPositionRotation)
    {
        if (position >= 0 && uint32_t(position) < values.m_PositionValues.count)
            root.SetLocalPositionWithoutNotification(ToVector(values.m_PositionValues[uint32_t(position)]));
        if (rotation >= 0 && uint32_t(rotation) < values.m_QuaternionValues.count)
            root.SetLocalRotationWithoutNotification(
                ToQuaternion(values.m_QuaternionValues[uint32_t(rotation)]));
    }
    if (scale >= 0 && uint32_t(scale) < values.m_ScaleValues.count)
        root.SetLocalScaleWithoutNotification(ToVector(values.m_ScaleValues[uint32_t(scale)]));
}

void WriteRootValues(const AnimatorBindings& bindings, const ValueArray& values, Transform& root,
                     bool skipPositionRotation)
{
    // The channels are written first and sent together, so the pending changes go out once, not
    // after each write.
    WriteRootValuesWithoutNotification(bindings, values, root, skipPositionRotation);
    SendPendingTransformChanges(root);
}

// Writes position and rotation but leaves scale alone. `transforms` runs parallel to the pose's
// nodes and may contain null entries; with `first` at 1, node 0 is left untouched. Changes stay
// pending.
void WritePoseToTransforms(Transform* const* transforms, uint32_t count, const SkeletonPose& pose,
                           uint32_t first)
{
    for (uint32_t i = first; i < count && i < pose.m_X.count; ++i)
        if (Transform* transform = transforms[i])
        {
            const xform& x = pose.m_X[i];
            transform->SetLocalPositionWithoutNotification(Vector3f(x.t.x, x.t.y, x.t.z));
            transform->SetLocalRotationWithoutNotification(ToQuaternion(x.q));
        }
}

// Curve `i` takes float slot `i`. A target is reported only when the setter returns true, and its
// awake call is put off so that consecutive curves on one target cause a single call.
void WriteFloatValues(const AnimatorBindings& bindings, const ValueArray& values)
{
    const BoundCurve* curves = bindings.m_Curves.arrays[kAnimatorFloatCurves];
    ChangedTargets changed;
    for (size_t i = 0; i < bindings.m_Curves.counts[kAnimatorFloatCurves] && i < values.m_FloatValues.count;
         ++i)
        if (curves[i].targetType != kUnboundCurve &&
            SetCurveFloatValue(curves[i], values.m_FloatValues[uint32_t(i)]))
            changed.Changed(curves[i].targetObject);
    // Awakes the target of the last run, which no later change would push out.
    changed.Flush();
}

// Works like `WriteFloatValues`, but reads the integer slots, where object references are held as
// instance IDs.
void WriteObjectReferenceValues(const AnimatorBindings& bindings, const ValueArray& values)
{
    const BoundCurve* curves = bindings.m_Curves.arrays[kAnimatorObjectReferenceCurves];
    ChangedTargets changed;
    for (size_t i = 0;
         i < bindings.m_Curves.counts[kAnimatorObjectReferenceCurves] && i < values.m_IntValues.count; ++i)
        if (curves[i].targetType != kUnboundCurve &&
            SetCurveIntValue(curves[i], values.m_IntValues[uint32_t(i)]))
            changed.Changed(curves[i].targetObject);
    changed.Flush();
}

void SendPendingTransformChanges(Transform& transform)
{
    // A hierarchy without a listener has nobody to tell: its pending flags are cleared, which is all the
    // flush would leave behind.
    if (TransformTree* tree = transform.GetTree();
        tree != nullptr && tree->ClearPendingIfUnheard(static_cast<int32_t>(transform.GetTreeIndex())))
        return;
    // Reached when the transform has no tree, or when the call above reports that it did not clear
    // the flags.
    transform.FlushPendingChanges();
}
