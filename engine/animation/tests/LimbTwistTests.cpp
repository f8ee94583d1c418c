/*
 * Checks how the twist of a limb bone, the x component of its muscle values, is scaled or passed
 * between neighbouring bones. Each case sets muscles on a fresh rig, runs one pass on the local
 * pose and reads the muscles back. The other rule under test is that the child bone keeps its
 * orientation as seen from the limb's parent, so that a change of twist does not turn the hand.
 */
#include "engine/animation/kinemor/LimbTwist.h"
#include "engine/animation/kinemor/MuscleSpace.h"
#include "engine/animation/kinemor/QuaternionMath.h"
#include "engine/animation/tests/HumanTestBlob.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace kinemor;
using kinemor::testing::HumanTestBlob;

// The blob supplies both the skeleton and the memory of the two poses, so they are valid only as
// long as the rig.
struct TwistRig
{
    HumanTestBlob blob;
    SkeletonPose* local = nullptr;
    SkeletonPose* work = nullptr;

    TwistRig()
    {
        local = CreateSkeletonPose(blob.skeleton(), blob.allocator());
        work = CreateSkeletonPose(blob.skeleton(), blob.allocator());
        // Starts from the default pose, since the tests set only a few bones; the work pose is
        // scratch space for the passes.
        SkeletonPoseCopy(blob.defaultPose(), local);
    }
    void SetMuscles(HumanBone bone, const float4& m)
    {
        // Node 0 comes before the bones, hence bone + 1 here and below.
        MuscleToRotation(blob.skeleton(), local, m, bone + 1);
    }
    float4 Muscles(HumanBone bone) const { return RotationToMuscle(blob.skeleton(), local, bone + 1); }
    // The rotation of `child` in the frame of `bone`'s parent.
    float4 Relative(HumanBone bone, HumanBone child) const
    {
        // Multiplying the two local rotations gives the child as its grandparent sees it: for
        // forearm and hand, the hand in the upper arm's frame.
        return math::QuatMul(local->m_X[bone + 1].q, local->m_X[child + 1].q);
    }
};

void ExpectSameRotation(const float4& a, const float4& b, float tolerance, const char* what)
{
    // The absolute value lets q and -q count as equal.
    EXPECT_NEAR(std::fabs(math::Dot(a, b)), 1.0f, tolerance) << what;
}

TEST(LimbTwistTest, ScalingKeepsTheFactorOfTheTwistAndTheChildOrientation)
{
    struct Case
    {
        float factor;
        float4 expected;
    } cases[] = {
        {0.3f, {0.15f, 0.3f, -0.4f, 0}}, {1.0f, {0.5f, 0.3f, -0.4f, 0}}, {0.0f, {0.0f, 0.3f, -0.4f, 0}}};
    for (const Case& c : cases)
    {
        TwistRig rig;
        rig.SetMuscles(kLeftLowerArm, {0.5f, 0.3f, -0.4f, 0});
        rig.SetMuscles(kLeftHand, {0.0f, 0.2f, 0.1f, 0});
        // Taken before the pass, which changes the local rotations in place.
        const float4 before = rig.Relative(kLeftLowerArm, kLeftHand);
        ScaleBoneTwist(rig.blob.human, rig.local, rig.work, kLeftLowerArm, kLeftHand, {c.factor, 0, 0, 0});
        const float4 m = rig.Muscles(kLeftLowerArm);
        // Only x is scaled: a factor of 0.3 turns 0.5 into 0.15, while y and z stay at 0.3 and
        // -0.4.
        EXPECT_NEAR(m.x, c.expected.x, 1e-3f) << c.factor;
        EXPECT_NEAR(m.y, c.expected.y, 1e-3f) << c.factor;
        EXPECT_NEAR(m.z, c.expected.z, 1e-3f) << c.factor;
        ExpectSameRotation(rig.Relative(kLeftLowerArm, kLeftHand), before, 1e-5f, "hand orientation kept");
    }
}

TEST(LimbTwistTest, DistributionUsesTheAvatarFactors)
{
    TwistRig rig;
    rig.blob.human->m_ForeArmTwist = 0.5f;
    rig.blob.human->m_ArmTwist = 1.0f;
    rig.blob.human->m_LegTwist = 0.0f;
    rig.blob.human->m_UpperLegTwist = 1.0f;
    rig.SetMuscles(kRightLowerArm, {0.4f, 0, 0, 0});
    rig.SetMuscles(kLeftLowerLeg, {-0.6f, 0, 0.2f, 0});
    rig.SetMuscles(kRightUpperArm, {0.2f, 0.1f, 0, 0});
    DistributeLimbTwist(rig.blob.human, rig.local, rig.work);
    // Each bone uses its own factor: the forearm keeps 0.4 * 0.5 = 0.2, the lower leg loses all
    // its twist but keeps its bend, and the upper arm with factor 1 is unchanged.
    EXPECT_NEAR(rig.Muscles(kRightLowerArm).x, 0.2f, 1e-3f);
    EXPECT_NEAR(rig.Muscles(kLeftLowerLeg).x, 0.0f, 1e-3f);
    EXPECT_NEAR(rig.Muscles(kLeftLowerLeg).z, 0.2f, 1e-3f);
    EXPECT_NEAR(rig.Muscles(kRightUpperArm).x, 0.2f, 1e-3f);
}

TEST(LimbTwistTest, EndTwistMovesIntoTheMiddleBone)
{
    // Below the threshold nothing changes.
    TwistRig still;
    still.SetMuscles(kLeftHand, {0.0004f, 0.2f, 0, 0});
    // Copies of the rotations, compared exactly below because a skipped pass must not even
    // renormalise them.
    const float4 forearm = still.local->m_X[kLeftLowerArm + 1].q, hand = still.local->m_X[kLeftHand + 1].q;
    TransferEndTwist(still.blob.human, still.local, still.work, kLeftLowerArm, kLeftHand, 1, 0.05f);
    EXPECT_EQ(still.local->m_X[kLeftLowerArm + 1].q.x, forearm.x);
    EXPECT_EQ(still.local->m_X[kLeftHand + 1].q.y, hand.y);

    // One iteration keeps the hand's orientation in the upper arm's frame and leaves it less twisted.
    for (int iterations : {1, 4})
    {
        TwistRig rig;
        rig.SetMuscles(kLeftLowerArm, {0.1f, 0, 0.5f, 0});
        rig.SetMuscles(kLeftHand, {0.8f, 0.3f, 0.2f, 0});
        const float4 before = rig.Relative(kLeftLowerArm, kLeftHand);
        TransferEndTwist(rig.blob.human, rig.local, rig.work, kLeftLowerArm, kLeftHand, iterations, 0.05f);
        ExpectSameRotation(rig.Relative(kLeftLowerArm, kLeftHand), before, 1e-5f, "hand kept");
        // The hand started with a twist of 0.8, and even a single iteration must bring it below
        // half of that, 0.4.
        EXPECT_LT(std::fabs(rig.Muscles(kLeftHand).x), 0.8f * 0.5f) << iterations;
        EXPECT_FALSE(std::isnan(rig.local->m_X[kLeftLowerArm + 1].q.x));
    }
}
} // namespace
