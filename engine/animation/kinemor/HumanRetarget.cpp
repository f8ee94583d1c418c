/*
 * Builds the avatar's local skeleton pose from a muscle pose. The root and goals are placed first,
 * then the muscles pose a copy of the human's own skeleton pose, and the global pose computed from
 * it shows where the hips sit relative to the body frame. A separate muscle pose, when given,
 * replaces the muscles after that measurement, translation values follow, and the placed root goes
 * into node 0 last. The fold edits the pose it is given, so all muscle work runs on `outPose` and
 * the inputs stay unchanged.
 */
#include "engine/animation/kinemor/HumanRetarget.h"

#include "engine/animation/kinemor/HumanRig.h"
#include "engine/animation/kinemor/QuaternionMath.h"

namespace kinemor
{
namespace
{
// The bone each translation value is measured against (its own bone is TDoFBoneIndex).
constexpr HumanBone kTDoFReference[kTDoFCount] = {kHips, kSpine, kChest, kHips, kHips, kChest, kChest};

// A transform of the human's space placed in the avatar's, its position scaled by the human scale.
xform Place(const xform& placement, const xform& x, float scale)
{
    const float4 ps = math::Held(placement.s);
    xform r;
    // Scale, then rotate, then translate: with a human scale of 2, an unrotated unit-scale
    // placement at (1, 0, 0) takes (0, 1, 0) to (1, 2, 0).
    r.t =
        math::Stored(math::Add(math::Held(placement.t),
                               math::Rotate(placement.q, math::Mul(ps, math::Mul(math::Held(x.t), scale)))));
    r.q = math::QuatMul(placement.q, x.q);
    r.s = math::Stored(math::Mul(ps, math::Held(x.s)));
    return r;
}

void ApplyMuscles(const HumanConstant* human, HumanPose* pose, SkeletonPose* local)
{
    // The fold must come first, because the muscle pass skips absent bones and their values would
    // be lost.
    FoldMissingBoneMuscles(human, pose);
    ApplyHumanMuscles(human, pose, local);
}
} // namespace

void HumanPoseToSkeletonPose(const HumanConstant* human, const HumanPose* pose, const HumanPose* musclePose,
                             const xform& placement, HumanPose* outPose, SkeletonPose* outLocal,
                             SkeletonPose* outGlobal)
{
    const Skeleton* skeleton = human->GetSkeleton();
    const float scale = human->m_Scale;
    CopyHumanPose(outPose, pose, 0);
    outPose->m_RootX = Place(placement, pose->m_RootX, scale);
    const HumanPose* goals = musclePose != nullptr ? musclePose : pose;
    for (int i = 0; i < kHumanGoalCount; ++i)
    {
        xform x = Place(placement, goals->m_GoalArray[i].m_X, scale);
        if (i < 2)
        {
            // The foot goal sits the foot's height back along the goal's own x axis.
            const int32_t foot = human->Node(kGoalLimbs[i].end);
            const int32_t axes = skeleton->Node(foot).m_AxesIndex;
            // A foot without axes has no known height, so its goal stays where it was placed.
            const float length = axes == -1 ? 0.0f : skeleton->Axes(axes).m_Length;
            x.t = math::Stored(
                math::Add(math::Held(x.t), math::Rotate(x.q, {-length * x.s.x, 0.0f, 0.0f, 0.0f})));
        }
        outPose->m_GoalArray[i].m_X = x;
    }

    SkeletonPoseCopy(human->m_SkeletonPose.Get(), outLocal);
    ApplyMuscles(human, outPose, outLocal);
    ComputeGlobalPose(skeleton, outLocal, outGlobal);

    // The hips relative to the body frame, which the root transform places.
    const xform body = ComputeBodyTransform(human, outGlobal);
    const int32_t hips = human->Node(kHips);
    // Conjugating the body rotation inverts it: with an unrotated body at height 1.0 and the hips
    // at 0.9, the local hips offset is -0.1.
    const float4 inverse = math::QuatConj(body.q);
    const xform& globalHips = outGlobal->m_X[hips];
    outLocal->m_X[hips].t =
        math::Stored(math::Rotate(inverse, math::Sub(math::Held(globalHips.t), math::Held(body.t))));
    outLocal->m_X[hips].q = math::QuatMul(inverse, globalHips.q);
    outLocal->m_X[hips].s = globalHips.s;

    // The hips keep the offset measured with `pose`, since the muscle pass starts after the hips
    // bone. The fresh copy brings unfolded muscles, so the fold has to run again.
    if (musclePose != nullptr)
    {
        CopyHumanPose(outPose, musclePose, 1);
        ApplyMuscles(human, outPose, outLocal);
    }
    if (human->m_HasTDoF)
        ApplyTranslationDoF(human, outPose, outLocal, outGlobal);
    outLocal->m_X[0] = outPose->m_RootX;
}

void ApplyTranslationDoF(const HumanConstant* human, const HumanPose* pose, SkeletonPose* localPose,
                         SkeletonPose* globalPose)
{
    const Skeleton* skeleton = human->GetSkeleton();
    for (int i = 0; i < kTDoFCount; ++i)
    {
        const int32_t n = human->Node(TDoFBoneIndex(i));
        const int32_t p = human->Node(kTDoFReference[i]);
        if (n == -1 || p == -1)
            continue;
        // Globals from n up to p, relative to an identity above p.
        const int32_t above = skeleton->Node(p).m_ParentIndex;
        // Clearing the slot above p keeps the root and everything else above the reference bone
        // out of the frame.
        if (above != -1)
            globalPose->m_X[above] = xform();
        globalPose->m_X[p] = localPose->m_X[p];
        ComputeGlobalChain(skeleton, localPose, globalPose, n, p);
        const xform& reference = globalPose->m_X[p];
        const float4 frame = math::Normalize(math::QuatMul(reference.q, NodePostRotation(skeleton, p)));
        // A value of 0.1 with a human scale of 2 and a unit reference scale moves the bone by 0.2.
        const float4 offset =
            math::Mul(math::Mul(math::Held(reference.s), math::Held(pose->m_TDoFArray[i])), human->m_Scale);
        xform& moved = globalPose->m_X[n];
        moved.t = math::Stored(math::Add(math::Held(moved.t), math::Rotate(frame, offset)));
        // Converting n alone is enough: its children keep their local transforms and move along
        // with it. Later entries rebuild their globals from the updated local pose.
        ComputeLocalChain(skeleton, globalPose, localPose, n, n);
    }
}
} // namespace kinemor
