/*
 * Copies an avatar's evaluation constant into plain stored records and builds such a constant
 * again from them. The storing half walks the constant and fills vectors. The building half checks
 * list lengths first, places the records in the caller's arena, links them by pointer and then has
 * the finished skeleton or human validated as a whole. A failure travels up as a null result with
 * the reason in the shared `error` string, and the first failure ends the build. The build frees
 * nothing itself, so whatever was allocated before a failure stays in the arena.
 */
#include "engine/animation/animator/AvatarStoredForm.h"

#include <algorithm>
#include <new>

#include "engine/animation/kinemor/HumanConstant.h"
#include "engine/animation/kinemor/Memory.h"
#include "engine/animation/kinemor/Skeleton.h"
#include "engine/animation/kinemor/Workspace.h"

namespace
{
using kinemor::memory::Allocator;

// A null skeleton gives empty lists, which BuildSkeleton accepts as a skeleton of no nodes. Null
// therefore comes back as an empty skeleton and not as null.
StoredSkeleton StoreSkeleton(const kinemor::Skeleton* skeleton)
{
    StoredSkeleton out;
    if (skeleton == nullptr)
        return out;
    // Nodes and IDs are pushed in the same pass, so entry i of both lists describes the same node.
    // BuildSkeleton refuses lists of different lengths.
    for (uint32_t i = 0; i < skeleton->m_NodeCount; ++i)
    {
        const kinemor::SkeletonNode& node = skeleton->Node(static_cast<int32_t>(i));
        out.m_Node.push_back({node.m_ParentIndex, node.m_AxesIndex});
        out.m_ID.push_back(skeleton->m_IDs.Get()[i]);
    }
    for (uint32_t i = 0; i < skeleton->m_AxesCount; ++i)
    {
        const kinemor::BoneAxes& a = skeleton->Axes(static_cast<int32_t>(i));
        // The values are listed by position, so their order must follow the member order of
        // StoredBoneAxes: pre, post, sign, min, max, length, type. Swapping two float4 values
        // would still compile and would exchange them silently.
        out.m_AxesArray.push_back(
            {a.m_PreRotation, a.m_PostRotation, a.m_Sign, a.m_MinLimit, a.m_MaxLimit, a.m_Length, a.m_Kind});
    }
    return out;
}

// A missing pose and a pose without data both become an empty list. BuildPose takes that back only
// for a skeleton of no nodes.
StoredSkeletonPose StorePose(const kinemor::SkeletonPose* pose)
{
    StoredSkeletonPose out;
    if (pose != nullptr && !pose->m_X.data.IsNull())
        out.m_X.assign(pose->m_X.data.Get(), pose->m_X.data.Get() + pose->m_X.count);
    return out;
}

// Takes room for `count` elements from the arena and value-initialises each in place, so fields
// the builders leave alone start at their defaults. Null means either a count of zero or a failed
// allocation; callers must look at the count to tell the two apart. No destructor is run on these
// elements here.
template <class T> T* Allocate(Allocator& arena, size_t count)
{
    if (count == 0)
        return nullptr;
    // The alignment is raised to at least 4, so a type of alignment 1 asks for 4 while one of
    // alignment 16 keeps 16.
    void* memory = arena.Allocate(sizeof(T) * count, alignof(T) < 4 ? 4 : alignof(T));
    if (memory == nullptr)
        return nullptr;
    T* elements = static_cast<T*>(memory);
    for (size_t i = 0; i < count; ++i)
        new (elements + i) T();
    return elements;
}

// The skeleton of `stored`, null with `error` set when its lists disagree or memory fails.
kinemor::Skeleton* BuildSkeleton(const StoredSkeleton& stored, Allocator& arena, const char* what,
                                 std::string& error)
{
    // The node list sets the count that the ID list must match. The joint frames have a length of
    // their own, since nodes refer to them by index and several or none may do so.
    const size_t n = stored.m_Node.size();
    if (stored.m_ID.size() != n)
    {
        error = std::string("the ") + what + " has " + std::to_string(stored.m_ID.size()) + " node IDs for " +
                std::to_string(n) + " nodes";
        return nullptr;
    }
    kinemor::Skeleton* skeleton = Allocate<kinemor::Skeleton>(arena, 1);
    kinemor::SkeletonNode* nodes = Allocate<kinemor::SkeletonNode>(arena, n);
    uint32_t* ids = Allocate<uint32_t>(arena, n);
    kinemor::BoneAxes* axes = Allocate<kinemor::BoneAxes>(arena, stored.m_AxesArray.size());
    // The node, ID and frame arrays count as failed only when they were meant to hold something.
    // With 0 nodes, `nodes` and `ids` are null and the build goes on.
    if (skeleton == nullptr || (n != 0 && (nodes == nullptr || ids == nullptr)) ||
        (!stored.m_AxesArray.empty() && axes == nullptr))
    {
        error = "out of memory";
        return nullptr;
    }
    for (size_t i = 0; i < n; ++i)
    {
        nodes[i] = {stored.m_Node[i].m_ParentId, stored.m_Node[i].m_AxesId};
        ids[i] = stored.m_ID[i];
    }
    for (size_t i = 0; i < stored.m_AxesArray.size(); ++i)
    {
        const StoredBoneAxes& a = stored.m_AxesArray[i];
        axes[i].m_PreRotation = a.m_PreQ;
        axes[i].m_PostRotation = a.m_PostQ;
        axes[i].m_Sign = a.m_Sgn;
        axes[i].m_MinLimit = a.m_Min;
        axes[i].m_MaxLimit = a.m_Max;
        axes[i].m_Length = a.m_Length;
        axes[i].m_Kind = a.m_Type;
    }
    // Counts and pointers have to be in place before the validity check below, which sees nothing
    // but the skeleton itself.
    skeleton->m_NodeCount = static_cast<uint32_t>(n);
    skeleton->m_Nodes.Set(nodes);
    skeleton->m_IDs.Set(ids);
    skeleton->m_AxesCount = static_cast<uint32_t>(stored.m_AxesArray.size());
    skeleton->m_Axes.Set(axes);
    // Indexes are copied unchecked above and judged here in one go. For example, node 2 with
    // parent 5 is refused because the parent comes later in the list.
    if (!kinemor::IsSkeletonValid(skeleton))
    {
        error = std::string("a node of the ") + what +
                " names a parent that does not come before it or a joint frame it does not have";
        return nullptr;
    }
    return skeleton;
}

// The pose of `stored` for a skeleton of `nodes` nodes; null with `error` set for another count. An empty
// stored pose of an empty skeleton is an empty pose.
kinemor::SkeletonPose* BuildPose(const StoredSkeletonPose& stored, size_t nodes, Allocator& arena,
                                 const char* what, std::string& error)
{
    // Checked before the copy, because the array is allocated for `nodes` transforms while the
    // copy runs over the stored list. With 20 nodes, a list of 19 or 21 transforms is refused.
    if (stored.m_X.size() != nodes)
    {
        error = std::string("the ") + what + " has " + std::to_string(stored.m_X.size()) +
                " transforms for " + std::to_string(nodes) + " nodes";
        return nullptr;
    }
    kinemor::SkeletonPose* pose = Allocate<kinemor::SkeletonPose>(arena, 1);
    kinemor::xform* x = Allocate<kinemor::xform>(arena, nodes);
    if (pose == nullptr || (nodes != 0 && x == nullptr))
    {
        error = "out of memory";
        return nullptr;
    }
    // For 0 nodes `x` is null and the range is empty, so nothing is written and the pose ends up
    // with count 0.
    std::copy(stored.m_X.begin(), stored.m_X.end(), x);
    pose->m_X.count = static_cast<uint32_t>(nodes);
    pose->m_X.data.Set(x);
    return pose;
}

// Builds the human with its own skeleton and pose, which are separate from the avatar's. Lengths
// are checked before anything is allocated, and indexes only at the end, when the human is
// complete.
kinemor::HumanConstant* BuildHuman(const StoredHuman& stored, Allocator& arena, std::string& error)
{
    if (stored.m_HumanBoneIndex.size() != kinemor::kHumanBoneCount ||
        stored.m_HumanBoneMass.size() != kinemor::kHumanBoneCount)
    {
        error = "the human has not one node and one mass for each of its " +
                std::to_string(kinemor::kHumanBoneCount) + " bones";
        return nullptr;
    }
    // A hand's list is measured only when its flag is set; without the flag the list is ignored,
    // whatever it holds. The copy into the fixed finger array further down relies on this check.
    if ((stored.m_HasLeftHand && stored.m_LeftHand.size() != kinemor::kHandBoneCount) ||
        (stored.m_HasRightHand && stored.m_RightHand.size() != kinemor::kHandBoneCount))
    {
        error = "a hand of the human has not " + std::to_string(kinemor::kHandBoneCount) + " finger nodes";
        return nullptr;
    }
    kinemor::Skeleton* skeleton = BuildSkeleton(stored.m_Skeleton, arena, "human skeleton", error);
    if (skeleton == nullptr)
        return nullptr;
    // The pose is measured against the human skeleton's node count, not the avatar's.
    kinemor::SkeletonPose* pose =
        BuildPose(stored.m_SkeletonPose, skeleton->m_NodeCount, arena, "human pose", error);
    kinemor::HumanConstant* human = Allocate<kinemor::HumanConstant>(arena, 1);
    if (pose == nullptr || human == nullptr)
    {
        // BuildPose has already written its reason when it returned null, and that text is kept.
        // An empty string here means the human's own allocation failed. This works because
        // BuildAvatarConstant clears `error` at the start.
        if (error.empty())
            error = "out of memory";
        return nullptr;
    }
    human->m_RootX = stored.m_RootX;
    human->m_Skeleton.Set(skeleton);
    human->m_SkeletonPose.Set(pose);
    for (int b = 0; b < kinemor::kHumanBoneCount; ++b)
    {
        human->m_HumanBoneIndex[b] = stored.m_HumanBoneIndex[size_t(b)];
        human->m_HumanBoneMass[b] = stored.m_HumanBoneMass[size_t(b)];
        // This array has no counterpart in the stored form, so each entry starts at -1 instead of
        // being read back.
        human->m_BoneExtra[b] = -1;
    }
    const std::vector<int32_t>* hands[2] = {&stored.m_LeftHand, &stored.m_RightHand};
    const bool has[2] = {stored.m_HasLeftHand, stored.m_HasRightHand};
    for (int h = 0; h < 2; ++h)
    {
        // A hand that is absent keeps the pointer its default construction gave it; no record is
        // allocated for it.
        if (!has[h])
            continue;
        kinemor::HandConstant* hand = Allocate<kinemor::HandConstant>(arena, 1);
        if (hand == nullptr)
        {
            error = "out of memory";
            return nullptr;
        }
        std::copy(hands[h]->begin(), hands[h]->end(), hand->m_HandBoneIndex);
        (h == 0 ? human->m_LeftHand : human->m_RightHand).Set(hand);
    }
    human->m_Scale = stored.m_Scale;
    human->m_ArmTwist = stored.m_ArmTwist;
    human->m_ForeArmTwist = stored.m_ForeArmTwist;
    human->m_UpperLegTwist = stored.m_UpperLegTwist;
    human->m_LegTwist = stored.m_LegTwist;
    human->m_ArmStretch = stored.m_ArmStretch;
    human->m_LegStretch = stored.m_LegStretch;
    human->m_FeetSpacing = stored.m_FeetSpacing;
    human->m_HasLeftHand = stored.m_HasLeftHand;
    human->m_HasRightHand = stored.m_HasRightHand;
    human->m_HasTDoF = stored.m_HasTDoF;
    // Must come after the bones, hands and flags are set, because the check is given only the
    // human and judges them together with its skeleton.
    if (!kinemor::IsHumanConstantValid(human))
    {
        error = "a bone or finger of the human names no node of its skeleton, or a bone it needs is missing";
        return nullptr;
    }
    return human;
}
} // namespace

// The reverse of BuildAvatarConstant. The result holds copies in its own vectors, so it stays
// usable after the constant's arena is gone.
StoredAvatar StoreAvatarConstant(const kinemor::AvatarConstant& constant)
{
    StoredAvatar out;
    out.m_AvatarSkeleton = StoreSkeleton(constant.m_AvatarSkeleton);
    out.m_AvatarSkeletonPose = StorePose(constant.m_AvatarSkeletonPose);
    out.m_DefaultPose = StorePose(constant.m_DefaultPose);
    out.m_RootMotionBoneIndex = constant.m_RootMotionBoneIndex;
    out.m_RootMotionBoneX = constant.m_RootMotionBoneX;
    // Without a human, `m_IsHuman` stays false and `m_Human` keeps its defaults, which the build
    // then skips.
    if (const kinemor::HumanConstant* human = constant.m_Human)
    {
        out.m_IsHuman = true;
        StoredHuman& h = out.m_Human;
        h.m_RootX = human->m_RootX;
        h.m_Skeleton = StoreSkeleton(human->m_Skeleton.Get());
        h.m_SkeletonPose = StorePose(human->m_SkeletonPose.Get());
        h.m_HumanBoneIndex.assign(human->m_HumanBoneIndex,
                                  human->m_HumanBoneIndex + kinemor::kHumanBoneCount);
        h.m_HumanBoneMass.assign(human->m_HumanBoneMass, human->m_HumanBoneMass + kinemor::kHumanBoneCount);
        if (human->m_HasLeftHand && !human->m_LeftHand.IsNull())
            h.m_LeftHand.assign(human->m_LeftHand.Get()->m_HandBoneIndex,
                                human->m_LeftHand.Get()->m_HandBoneIndex + kinemor::kHandBoneCount);
        if (human->m_HasRightHand && !human->m_RightHand.IsNull())
            h.m_RightHand.assign(human->m_RightHand.Get()->m_HandBoneIndex,
                                 human->m_RightHand.Get()->m_HandBoneIndex + kinemor::kHandBoneCount);
        h.m_Scale = human->m_Scale;
        h.m_ArmTwist = human->m_ArmTwist;
        h.m_ForeArmTwist = human->m_ForeArmTwist;
        h.m_UpperLegTwist = human->m_UpperLegTwist;
        h.m_LegTwist = human->m_LegTwist;
        h.m_ArmStretch = human->m_ArmStretch;
        h.m_LegStretch = human->m_LegStretch;
        h.m_FeetSpacing = human->m_FeetSpacing;
        // The flag is stored only when the hand record exists too, the same condition under which
        // the finger list was filled. A flag without a list would make BuildHuman refuse the whole
        // avatar.
        h.m_HasLeftHand = human->m_HasLeftHand && !human->m_LeftHand.IsNull();
        h.m_HasRightHand = human->m_HasRightHand && !human->m_RightHand.IsNull();
        h.m_HasTDoF = human->m_HasTDoF;
    }
    return out;
}

// Runs from the avatar skeleton to its two poses, the human and the root-motion bone, and stops at
// the first that fails. The skeleton must come first, since its node count is the measure for both
// poses and for the bone index.
kinemor::AvatarConstant* BuildAvatarConstant(const StoredAvatar& stored, Allocator& arena, std::string& error)
{
    error.clear();
    kinemor::Skeleton* skeleton = BuildSkeleton(stored.m_AvatarSkeleton, arena, "avatar skeleton", error);
    if (skeleton == nullptr)
        return nullptr;
    const size_t n = skeleton->m_NodeCount;
    kinemor::SkeletonPose* pose = BuildPose(stored.m_AvatarSkeletonPose, n, arena, "avatar pose", error);
    if (pose == nullptr)
        return nullptr;
    kinemor::SkeletonPose* defaultPose = BuildPose(stored.m_DefaultPose, n, arena, "default pose", error);
    if (defaultPose == nullptr)
        return nullptr;
    kinemor::HumanConstant* human = nullptr;
    if (stored.m_IsHuman)
    {
        human = BuildHuman(stored.m_Human, arena, error);
        if (human == nullptr)
            return nullptr;
    }
    // -1 is accepted as no bone. With 20 nodes the accepted range is -1 to 19. The cast of `n`
    // matters: compared as unsigned, -1 would turn into a huge number and be refused.
    if (stored.m_RootMotionBoneIndex < -1 || stored.m_RootMotionBoneIndex >= static_cast<int32_t>(n))
    {
        error = "the root-motion bone " + std::to_string(stored.m_RootMotionBoneIndex) +
                " is no node of the avatar";
        return nullptr;
    }
    kinemor::AvatarConstant* constant =
        kinemor::CreateAvatarConstant(skeleton, pose, defaultPose, human, nullptr,
                                      stored.m_RootMotionBoneIndex, stored.m_RootMotionBoneX, arena);
    if (constant == nullptr)
        error = "out of memory";
    return constant;
}
