/*
 * Moves twist between neighbouring limb bones while the lower bone keeps its orientation. Both
 * operations record the child's rotation in the frame of the bone's parent, change the bone,
 * correct it against its old rotation, and then solve the child's local rotation so that the
 * recorded one holds again. The recording must happen before any change and the restore after the
 * last one. The work pose carries the intermediate rotations between these steps.
 */
#include "engine/animation/kinemor/LimbTwist.h"

#include "engine/animation/kinemor/MuscleSpace.h"
#include "engine/animation/kinemor/QuaternionMath.h"

#include <cmath>

namespace kinemor
{
namespace
{
// The factor is a pointer to a member, so one table serves every limb, and the left and right
// sides read the same setting.
struct TwistPair
{
    HumanBone bone, child;
    float HumanConstant::*factor;
};

// Within each limb the lower bone comes before the upper one. In the other order, the twist handed
// down by the upper bone would be scaled a second time when the lower bone's turn came.
constexpr TwistPair kTwistPairs[] = {
    {kLeftLowerArm, kLeftHand, &HumanConstant::m_ForeArmTwist},
    {kLeftUpperArm, kLeftLowerArm, &HumanConstant::m_ArmTwist},
    {kRightLowerArm, kRightHand, &HumanConstant::m_ForeArmTwist},
    {kRightUpperArm, kRightLowerArm, &HumanConstant::m_ArmTwist},
    {kLeftLowerLeg, kLeftFoot, &HumanConstant::m_LegTwist},
    {kLeftUpperLeg, kLeftLowerLeg, &HumanConstant::m_UpperLegTwist},
    {kRightLowerLeg, kRightFoot, &HumanConstant::m_LegTwist},
    {kRightUpperLeg, kRightLowerLeg, &HumanConstant::m_UpperLegTwist},
};

// The rotations of a bone pair relative to the first bone's parent, kept in the work pose.
struct RelativeChain
{
    // Both bones must exist, since their nodes are used without a test. The slot of a's parent in
    // the work pose has to stay identity for as long as the chain is in use.
    const Skeleton* skeleton;
    SkeletonPose* local;
    SkeletonPose* work;
    int32_t a, b;

    RelativeChain(const HumanConstant* human, SkeletonPose* localPose, SkeletonPose* workPose, int32_t bone,
                  int32_t child)
        : skeleton(human->GetSkeleton()), local(localPose), work(workPose), a(human->Node(bone)),
          b(human->Node(child))
    {
        const int32_t p = skeleton->Node(a).m_ParentIndex;
        if (p != -1)
            work->m_X[p].q = math::kIdentityQuaternion;
    }
    // b's rotation in the frame of a's parent, from the local rotations of b up to a.
    float4 Compute()
    {
        ComputeGlobalRotationChain(skeleton, local, work, b, a);
        return work->m_X[b].q;
    }
    // Gives b the rotation `h` in a's parent frame again, after a changed.
    void Restore(const float4& h)
    {
        // Refreshes the work rotations above b from the changed a; without it, b's local rotation
        // would be solved against the old a.
        Compute();
        work->m_X[b].q = h;
        ComputeLocalRotationChain(skeleton, work, local, b, b);
    }
};

// The ratio of a rotation's component to its w, kept finite for a half turn.
float OverW(float v, float w)
{
    return v / (std::fabs(w) < 1e-6f ? 1e-6f : w);
}
} // namespace

// A factor of 1 leaves a bone's twist in place, and 0 hands all of it to the next bone.
void DistributeLimbTwist(const HumanConstant* human, SkeletonPose* localPose, SkeletonPose* workPose)
{
    for (const TwistPair& pair : kTwistPairs)
    {
        const float factor = human->*pair.factor;
        ScaleBoneTwist(human, localPose, workPose, pair.bone, pair.child, {factor, factor, factor, factor});
    }
}

void ScaleBoneTwist(const HumanConstant* human, SkeletonPose* localPose, SkeletonPose* workPose, int32_t bone,
                    int32_t childBone, const float4& factor)
{
    RelativeChain chain(human, localPose, workPose, bone, childBone);
    const float4 h = chain.Compute();
    const float4 old = localPose->m_X[chain.a].q;
    float4 m = RotationToMuscle(chain.skeleton, localPose, chain.a);
    // x is the twist component: with a factor of 0.5, a twist of 0.8 becomes 0.4. The swing in y
    // and z is untouched.
    m.x = factor.x * m.x;
    MuscleToRotation(chain.skeleton, localPose, m, chain.a);
    KeepBoneDirection(chain.skeleton, old, localPose->m_X[chain.a].q, chain.a);
    // Comes last because b has to be solved against the final rotation of a.
    chain.Restore(h);
}

void TransferEndTwist(const HumanConstant* human, SkeletonPose* localPose, SkeletonPose* workPose,
                      int32_t bone, int32_t childBone, int iterations, float minAngleDegrees)
{
    RelativeChain chain(human, localPose, workPose, bone, childBone);
    const Skeleton* skeleton = chain.skeleton;
    const int32_t a = chain.a, b = chain.b;
    const float4 preB = NodePreRotation(skeleton, b), postB = NodePostRotation(skeleton, b);
    // The rotations of a and b at zero muscles.
    const float4 zeroA = math::Normalize(
        math::QuatMul(NodePreRotation(skeleton, a), math::QuatConj(NodePostRotation(skeleton, a))));
    const float4 zeroB = math::Normalize(math::QuatMul(preB, math::QuatConj(postB)));

    // The target for b and the original rotation of a are taken once, before the loop, so errors
    // do not add up over the passes.
    const float4 h = chain.Compute();
    const float4 old = localPose->m_X[a].q;
    float previous = 360.0f;
    for (int i = 0; i < iterations; ++i)
    {
        // Removes the joint's pre and post rotations, so b at zero muscles gives identity here and
        // x holds the twist.
        const float4 q =
            math::Normalize(math::QuatMul(math::QuatMul(math::QuatConj(preB), localPose->m_X[b].q), postB));
        const float x = OverW(q.x, q.w);
        // An x over w of 1 gives 2 * 45 = 90 degrees.
        const float angle = std::fabs(2.0f * std::atan(x) * 57.29578f);
        // The growth test starts with the third pass, which compares the first two results of the
        // loop; the original angle is not part of it. On return the pose stays as the previous
        // pass left it, and if the first test already succeeds, nothing has changed.
        if (angle < minAngleDegrees || (i > 1 && previous < angle))
            return;
        float4 r;
        // The first pass starts both bones from zero muscles, so the result does not depend on how
        // the twist was split before.
        if (i == 0)
        {
            localPose->m_X[a].q = zeroA;
            localPose->m_X[b].q = zeroB;
            r = chain.Compute();
        }
        else
        {
            // b keeps its swing, decomposed as a kind 1 joint, and loses its twist.
            const float y = OverW(q.y, q.w), z = OverW(q.z, q.w);
            // Solves q = swing * twist for the swing, with everything divided by w. For x = 1, y =
            // 1, z = 0 both ty and tz are 0.5, and multiplying back gives y = 0.5 + 0.5 = 1 and z
            // = 0.5 - 0.5 = 0.
            const float ty = (y - x * z) / (1.0f + x * x), tz = (z + x * y) / (1.0f + x * x);
            localPose->m_X[b].q = math::Normalize(math::QuatMul(
                math::QuatMul(preB, math::Normalize({0.0f, ty, tz, 1.0f})), math::QuatConj(postB)));
            // Recomputing b alone is enough, because the restore of the previous pass left the
            // work rotations above it up to date.
            ComputeGlobalRotationChain(skeleton, localPose, workPose, b, b);
            r = workPose->m_X[b].q;
        }
        // Turns a by the difference between the wanted h and r, so that the untwisted b would land
        // on h.
        localPose->m_X[a].q =
            math::Normalize(math::QuatMul(math::QuatMul(h, math::QuatConj(r)), localPose->m_X[a].q));
        KeepBoneDirection(skeleton, old, localPose->m_X[a].q, a);
        chain.Restore(h);
        previous = angle;
    }
}
} // namespace kinemor
