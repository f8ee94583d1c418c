#pragma once
// A synthetic humanoid for the human run-time tests and benchmarks: a root node and the 24 human bones in a
// T-pose (arms along x, legs down y, face towards +z), node b + 1 for bone b, optionally followed by the 15
// finger bones of each hand, in one block of a chained allocator, laid out as an avatar's `HumanConstant`
// blob. Every joint has identity frames, sign 1, limits of ±1 radian and kind 1; a test changes what it
// needs before use.
#include "engine/animation/kinemor/HumanConstant.h"
#include "engine/animation/kinemor/Memory.h"

#include <cmath>
#include <cstring>
#include <new>

namespace kinemor::testing
{
struct TPoseBone
{
    int32_t parentBone; // -1: the root node
    float3 offset;      // from the parent, in the parent's space
};

inline constexpr TPoseBone kTPoseBones[kHumanBoneCount] = {
    {-1, {0.0f, 1.0f, 0.0f}},               // Hips
    {kHips, {-0.1f, -0.05f, 0.0f}},         // LeftUpperLeg
    {kHips, {0.1f, -0.05f, 0.0f}},          // RightUpperLeg
    {kLeftUpperLeg, {0.0f, -0.45f, 0.0f}},  // LeftLowerLeg
    {kRightUpperLeg, {0.0f, -0.45f, 0.0f}}, // RightLowerLeg
    {kLeftLowerLeg, {0.0f, -0.42f, 0.0f}},  // LeftFoot
    {kRightLowerLeg, {0.0f, -0.42f, 0.0f}}, // RightFoot
    {kHips, {0.0f, 0.1f, 0.0f}},            // Spine
    {kSpine, {0.0f, 0.15f, 0.0f}},          // Chest
    {kChest, {0.0f, 0.25f, 0.0f}},          // Neck
    {kNeck, {0.0f, 0.1f, 0.0f}},            // Head
    {kChest, {-0.05f, 0.2f, 0.0f}},         // LeftShoulder
    {kChest, {0.05f, 0.2f, 0.0f}},          // RightShoulder
    {kLeftShoulder, {-0.12f, 0.0f, 0.0f}},  // LeftUpperArm
    {kRightShoulder, {0.12f, 0.0f, 0.0f}},  // RightUpperArm
    {kLeftUpperArm, {-0.28f, 0.0f, 0.0f}},  // LeftLowerArm
    {kRightUpperArm, {0.28f, 0.0f, 0.0f}},  // RightLowerArm
    {kLeftLowerArm, {-0.25f, 0.0f, 0.0f}},  // LeftHand
    {kRightLowerArm, {0.25f, 0.0f, 0.0f}},  // RightHand
    {kLeftFoot, {0.0f, -0.06f, 0.14f}},     // LeftToes
    {kRightFoot, {0.0f, -0.06f, 0.14f}},    // RightToes
    {kHead, {-0.03f, 0.06f, 0.08f}},        // LeftEye
    {kHead, {0.03f, 0.06f, 0.08f}},         // RightEye
    {kHead, {0.0f, -0.02f, 0.04f}},         // Jaw
};

class HumanTestBlob
{
public:
    static constexpr uint32_t kNodeCount = kHumanBoneCount + 1;
    static constexpr uint32_t kNodeCountWithFingers = kNodeCount + 2 * kHandBoneCount;

    explicit HumanTestBlob(bool withFingers = false) : m_Allocator(64 * 1024)
    {
        m_Allocator.Reserve(64 * 1024);
        const uint32_t nodeCount = withFingers ? kNodeCountWithFingers : kNodeCount;
        const uint32_t axesCount = nodeCount - 1;
        human = new (Allocate<HumanConstant>(1)) HumanConstant();
        Skeleton* skeleton = new (Allocate<Skeleton>(1)) Skeleton();
        SkeletonNode* nodes = Allocate<SkeletonNode>(nodeCount);
        uint32_t* ids = Allocate<uint32_t>(nodeCount);
        BoneAxes* axes = Allocate<BoneAxes>(axesCount);
        SkeletonPose* pose = new (Allocate<SkeletonPose>(1)) SkeletonPose();
        xform* transforms = Allocate<xform>(nodeCount);

        nodes[0] = {-1, -1};
        ids[0] = 1000;
        transforms[0] = xform();
        for (int b = 0; b < kHumanBoneCount; ++b)
        {
            const TPoseBone& bone = kTPoseBones[b];
            nodes[b + 1] = {bone.parentBone + 1, b};
            ids[b + 1] = 2000 + static_cast<uint32_t>(b);
            transforms[b + 1] = xform();
            transforms[b + 1].t = bone.offset;
            BoneAxes& a = axes[b];
            a = BoneAxes();
            a.m_Sign = {1.0f, 1.0f, 1.0f, 1.0f};
            a.m_MinLimit = {-1.0f, -1.0f, -1.0f, 0.0f};
            a.m_MaxLimit = {1.0f, 1.0f, 1.0f, 0.0f};
            a.m_Kind = 1;
            human->m_HumanBoneIndex[b] = b + 1;
            human->m_HumanBoneMass[b] = 1.0f;
            human->m_BoneExtra[b] = -1;
        }
        // A bone's length is the distance to its first child.
        for (int b = kHumanBoneCount - 1; b >= 0; --b)
        {
            const TPoseBone& bone = kTPoseBones[b];
            if (bone.parentBone >= 0)
            {
                const float3 o = bone.offset;
                axes[bone.parentBone].m_Length = std::sqrt(o.x * o.x + o.y * o.y + o.z * o.z);
            }
        }
        axes[kLeftFoot].m_Length = axes[kRightFoot].m_Length = 0.06f;
        if (withFingers)
            AddFingers(nodes, ids, axes, transforms);

        skeleton->m_NodeCount = nodeCount;
        skeleton->m_Nodes.Set(nodes);
        skeleton->m_IDs.Set(ids);
        skeleton->m_AxesCount = axesCount;
        skeleton->m_Axes.Set(axes);
        pose->m_X.count = nodeCount;
        pose->m_X.data.Set(transforms);
        human->m_Skeleton.Set(skeleton);
        human->m_SkeletonPose.Set(pose);
        human->m_Scale = 1.0f;
    }

    Skeleton* skeleton() const { return human->m_Skeleton.Get(); }
    SkeletonPose* defaultPose() const { return human->m_SkeletonPose.Get(); }
    BoneAxes& axes(int bone) const { return skeleton()->m_Axes.Get()[bone]; }
    memory::Allocator& allocator() { return m_Allocator; }

    // Marks an optional bone as absent; its node stays in the skeleton.
    void Remove(HumanBone bone) { human->m_HumanBoneIndex[bone] = -1; }

    HumanConstant* human = nullptr;

private:
    // Five fingers of three phalanges on each hand, spread along the hand's outward axis.
    void AddFingers(SkeletonNode* nodes, uint32_t* ids, BoneAxes* axes, xform* transforms)
    {
        uint32_t node = kNodeCount;
        for (int side = 0; side < 2; ++side)
        {
            HandConstant* hand = new (Allocate<HandConstant>(1)) HandConstant();
            const HumanBone handBone = side == 0 ? kLeftHand : kRightHand;
            const float outward = side == 0 ? -1.0f : 1.0f;
            for (int f = 0; f < kFingerCount; ++f)
                for (int j = 0; j < kPhalanxCount; ++j)
                {
                    const int32_t parent = j == 0 ? handBone + 1 : static_cast<int32_t>(node - 1);
                    nodes[node] = {parent, static_cast<int32_t>(node - 1)};
                    ids[node] = 3000 + node;
                    transforms[node] = xform();
                    transforms[node].t = j == 0 ? float3{outward * 0.08f, 0.0f, 0.04f * (f - 2)}
                                                : float3{outward * 0.03f, 0.0f, 0.0f};
                    BoneAxes& a = axes[node - 1];
                    a = BoneAxes();
                    a.m_MinLimit = {-1.0f, -1.0f, -1.0f, 0.0f};
                    a.m_MaxLimit = {1.0f, 1.0f, 1.0f, 0.0f};
                    a.m_Kind = 1;
                    a.m_Length = 0.03f;
                    hand->m_HandBoneIndex[f * kPhalanxCount + j] = static_cast<int32_t>(node);
                    ++node;
                }
            (side == 0 ? human->m_LeftHand : human->m_RightHand).Set(hand);
        }
        human->m_HasLeftHand = human->m_HasRightHand = true;
    }

    template <class T> T* Allocate(uint32_t count)
    {
        void* block = m_Allocator.Allocate(sizeof(T) * count, alignof(T) < 16 ? 16 : alignof(T));
        std::memset(block, 0, sizeof(T) * count);
        return static_cast<T*>(block);
    }

    memory::ChainedAllocator m_Allocator;
};
} // namespace kinemor::testing
