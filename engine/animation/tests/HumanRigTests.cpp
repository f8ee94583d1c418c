/*
 * Tests the building blocks of the human rig one at a time: folding muscles of absent bones,
 * applying body and finger muscles, finding the body's mass centre and rotation, and looking up
 * goal hints, goal axes and translation bones. Input is a synthetic T-pose blob whose masses,
 * indices and frames are altered to reach each case. Tests that need world positions use a global
 * pose computed once at construction, so later changes to the human description affect the
 * functions under test but not the node positions.
 */
#include "engine/animation/kinemor/HumanRig.h"
#include "engine/animation/kinemor/MuscleSpace.h"
#include "engine/animation/kinemor/QuaternionMath.h"
#include "engine/animation/tests/HumanTestBlob.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace kinemor;
using kinemor::testing::HumanTestBlob;

constexpr float kRigTolerance = 1e-4f;

// An absolute tolerance per component, including w. A NaN in the result fails the check too, which
// matters for the case with no mass.
void ExpectRigNear(const float4& a, const float4& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, kRigTolerance) << what;
    EXPECT_NEAR(a.y, b.y, kRigTolerance) << what;
    EXPECT_NEAR(a.z, b.z, kRigTolerance) << what;
    EXPECT_NEAR(a.w, b.w, kRigTolerance) << what;
}

// The T-pose's global pose.
struct GlobalTPose
{
    HumanTestBlob blob;
    SkeletonPose* global = nullptr;

    GlobalTPose()
    {
        global = CreateSkeletonPose(blob.skeleton(), blob.allocator());
        ComputeGlobalPose(blob.skeleton(), blob.defaultPose(), global);
    }
    // Reads the node directly and ignores the human bone index, so it still returns a position
    // after the bone has been removed.
    float4 Pos(HumanBone bone) const { return math::Held(global->m_X[bone + 1].t); }
};

TEST(HumanRigTest, MusclesOfMissingBonesFoldOntoTheirNeighbours)
{
    // Each row names the absent bone, the muscle that loses its value, the one that receives it
    // and the fraction passed on. Neck and chest hand over the full value, shoulders only a part.
    struct Case
    {
        const char* name;
        HumanBone missing;
        int from, to;
        float share;
    } cases[] = {
        {"neck nod to head", kNeck, 6, 9, 1.0f},
        {"neck turn to head", kNeck, 8, 11, 1.0f},
        {"chest to spine", kChest, 4, 1, 1.0f},
        {"left shoulder down-up", kLeftShoulder, 34, 36, 0.15f},
        {"left shoulder front-back", kLeftShoulder, 35, 37, 0.28125f},
        {"right shoulder front-back", kRightShoulder, 44, 46, 0.28125f},
    };
    for (const Case& c : cases)
    {
        HumanTestBlob blob;
        blob.Remove(c.missing);
        HumanPose pose;
        // Every muscle gets its own value, so reading the wrong source shows up. For the neck nod,
        // 0.07 goes onto 0.10 and gives 0.17; for the left shoulder's down-up, 0.15 * 0.35 goes
        // onto 0.37 and gives 0.4225.
        for (int j = 0; j < kMuscleCount; ++j)
            pose.m_DoFArray[j] = 0.01f * (j + 1);
        // Both values are saved first because folding changes the pose in place and zeroes the
        // source.
        const float from = pose.m_DoFArray[c.from], to = pose.m_DoFArray[c.to];
        FoldMissingBoneMuscles(blob.human, &pose);
        EXPECT_FLOAT_EQ(pose.m_DoFArray[c.to], to + c.share * from) << c.name;
        EXPECT_EQ(pose.m_DoFArray[c.from], 0.0f) << c.name;
    }
    // With every bone present nothing moves.
    HumanTestBlob full;
    HumanPose pose;
    pose.m_DoFArray[6] = 0.5f;
    FoldMissingBoneMuscles(full.human, &pose);
    EXPECT_EQ(pose.m_DoFArray[6], 0.5f);
}

TEST(HumanRigTest, TheMuscleRigSetsBonesAndFingersButNeverTheHips)
{
    HumanTestBlob blob;
    HandConstant hand;
    // An index of -1 means that the phalanx has no node, so only the single entry set below can
    // move anything.
    for (int32_t& index : hand.m_HandBoneIndex)
        index = -1;
    hand.m_HandBoneIndex[0] = kLeftToes + 1; // the thumb's proximal phalanx, on a spare node
    blob.human->m_LeftHand.Set(&hand);
    blob.human->m_RightHand.Set(&hand);

    HumanPose pose;
    for (int j = 0; j < kMuscleCount; ++j)
        pose.m_DoFArray[j] = 0.3f;
    pose.m_LeftHandPose.m_DoFArray[0] = 0.5f; // thumb 1 Stretched
    pose.m_LeftHandPose.m_DoFArray[1] = 0.2f; // thumb Spread
    // Only the left hand's flag is switched. With it off, the hand description is ignored even
    // though it is set.
    for (bool hands : {false, true})
    {
        blob.human->m_HasLeftHand = hands;
        SkeletonPose* local = CreateSkeletonPose(blob.skeleton(), blob.allocator());
        // A unit quaternion (0.36 + 0.64 = 1) that differs from identity, so both a write and a
        // reset of the hips would be noticed.
        const float4 marker = {0.0f, 0.0f, 0.6f, 0.8f};
        local->m_X[kHips + 1].q = marker;
        ApplyHumanMuscles(blob.human, &pose, local);
        ExpectRigNear(local->m_X[kHips + 1].q, marker, "hips untouched");
        // Spine: muscles 2, 1, 0 on x, y, z.
        SkeletonPose* expected = CreateSkeletonPose(blob.skeleton(), blob.allocator());
        MuscleToRotation(blob.skeleton(), expected, {0.3f, 0.3f, 0.3f, 0.0f}, kSpine + 1);
        ExpectRigNear(local->m_X[kSpine + 1].q, expected->m_X[kSpine + 1].q, "spine");
        // The thumb's node carries the toes' muscle unless the hand flag is set.
        MuscleToRotation(blob.skeleton(), expected,
                         hands ? float4{0.0f, 0.2f, 0.5f, 0.0f} : float4{0, 0, 0.3f, 0}, kLeftToes + 1);
        ExpectRigNear(local->m_X[kLeftToes + 1].q, expected->m_X[kLeftToes + 1].q, hands ? "thumb" : "toes");
    }
}

TEST(HumanRigTest, TheBodyFrameIsTheMassCentreAndTheHipShoulderFrame)
{
    GlobalTPose t;
    const xform body = ComputeBodyTransform(t.blob.human, t.global);
    float4 average = {0, 0, 0, 0};
    // A plain sum is enough because the blob gives all bones a mass of 1; with unequal masses the
    // expected value would have to be weighted.
    for (int b = 0; b < kHumanBoneCount; ++b)
        average = math::Add(average, BodyPartPosition(t.blob.human, t.global, b));
    average = math::Mul(average, 1.0f / kHumanBoneCount);
    ExpectRigNear(math::Held(body.t), {average.x, average.y, average.z, 0}, "plain average");
    // The symmetric T-pose faces the identity.
    ExpectRigNear(body.q, {0, 0, 0, 1}, "symmetric");

    // The hips part is the average of the upper legs and the spine; a missing chest pulls the spine's part
    // towards the arms.
    const float4 hips = BodyPartPosition(t.blob.human, t.global, kHips);
    // In the T-pose the three heights are 0.95, 0.95 and 1.1, so the hips part lies at y = 1.0.
    ExpectRigNear(hips,
                  math::Mul(math::Add(math::Add(t.Pos(kLeftUpperLeg), t.Pos(kRightUpperLeg)), t.Pos(kSpine)),
                            0.33333334f),
                  "hips part");
    t.blob.Remove(kChest);
    const float4 spine = BodyPartPosition(t.blob.human, t.global, kSpine);
    // With the spine at 1.1 and the upper arm at 1.45, this is 0.11 + 1.305 = 1.415.
    EXPECT_NEAR(spine.y, 0.1f * t.Pos(kSpine).y + 0.9f * t.Pos(kLeftUpperArm).y, kRigTolerance);

    // A missing bone adds neither point nor mass: a heavy jaw pulls the centre up, a missing one does not.
    const float before = ComputeBodyTransform(t.blob.human, t.global).t.y;
    t.blob.human->m_HumanBoneMass[kJaw] = 100.0f;
    EXPECT_GT(ComputeBodyTransform(t.blob.human, t.global).t.y, before + 0.3f);
    // The jaw's mass of 100 stays in the array. It must be left out of the total as well as the
    // sum, or the centre would be divided by far too much.
    t.blob.Remove(kJaw);
    float sum = 0.0f;
    int present = 0;
    for (int b = 0; b < kHumanBoneCount; ++b)
        if (t.blob.human->Node(b) != -1)
        {
            sum += BodyPartPosition(t.blob.human, t.global, b).y;
            ++present;
        }
    // The chest and the jaw are both absent by now, which leaves 22 of the 24 bones, each with
    // mass 1.
    EXPECT_EQ(present, kHumanBoneCount - 2);
    EXPECT_NEAR(ComputeBodyTransform(t.blob.human, t.global).t.y, sum / present, kRigTolerance);

    // The reference rotation is taken out.
    const float4 r = math::Normalize({0.0f, 0.3f, 0.0f, 1.0f});
    t.blob.human->m_RootX.q = r;
    // The T-pose frame is the identity, so what remains after removing the reference is just its
    // conjugate.
    ExpectRigNear(ComputeBodyRotation(t.blob.human, t.global), math::QuatConj(r), "root corrected");
}

TEST(HumanRigTest, FingerBonesTakeTheirHandValues)
{
    HumanTestBlob blob(true);
    // Checked before anything is changed, so that the failure at the end can only come from the
    // altered index.
    ASSERT_TRUE(IsHumanConstantValid(blob.human));
    // Hand bones are stored finger by finger from the proximal phalanx outwards, so finger 2
    // starts at entry 6 and its distal phalanx is entry 8.
    const int32_t middleProximal = blob.human->m_RightHand.Get()->m_HandBoneIndex[2 * kPhalanxCount];
    const int32_t middleDistal = blob.human->m_RightHand.Get()->m_HandBoneIndex[2 * kPhalanxCount + 2];
    HumanPose pose;
    pose.m_RightHandPose.m_DoFArray[2 * kFingerDoFCount + 0] = 0.4f; // 1 Stretched
    pose.m_RightHandPose.m_DoFArray[2 * kFingerDoFCount + 1] = 0.1f; // Spread
    pose.m_RightHandPose.m_DoFArray[2 * kFingerDoFCount + 3] = 0.7f; // 3 Stretched
    SkeletonPose* local = CreateSkeletonPose(blob.skeleton(), blob.allocator());
    ApplyHumanMuscles(blob.human, &pose, local);
    SkeletonPose* expected = CreateSkeletonPose(blob.skeleton(), blob.allocator());
    MuscleToRotation(blob.skeleton(), expected, {0.0f, 0.1f, 0.4f, 0.0f}, middleProximal);
    // Both expectations fit in one pose because they concern different nodes.
    MuscleToRotation(blob.skeleton(), expected, {0.0f, 0.0f, 0.7f, 0.0f}, middleDistal);
    ExpectRigNear(local->m_X[middleProximal].q, expected->m_X[middleProximal].q,
                  "proximal: spread and stretch");
    ExpectRigNear(local->m_X[middleDistal].q, expected->m_X[middleDistal].q, "distal: its stretch only");
    // A hand description whose index leaves the skeleton makes the blob unusable.
    blob.human->m_LeftHand.Get()->m_HandBoneIndex[4] = 900;
    EXPECT_FALSE(IsHumanConstantValid(blob.human));
}

// Without any mass the centre stays at the root instead of 0/0.
TEST(HumanRigTest, AZeroMassTotalLeavesTheCentreAtTheRoot)
{
    GlobalTPose t;
    for (float& mass : t.blob.human->m_HumanBoneMass)
        mass = 0.0f;
    // Moved after the global pose was computed, so the other nodes stay where they were and only
    // node 0 can supply this position.
    t.global->m_X[0].t = {1.0f, 2.0f, 3.0f};
    const xform body = ComputeBodyTransform(t.blob.human, t.global);
    ExpectRigNear(math::Held(body.t), {1.0f, 2.0f, 3.0f, 0.0f}, "root");
}

TEST(HumanRigTest, GoalHintsAndAxesAndTranslationBones)
{
    GlobalTPose t;
    t.blob.human->m_Scale = 2.0f;
    // Goals 0 and 1 are the left and right foot, 2 and 3 the left and right hand. An arm's hint is
    // the elbow position itself, unaffected by the scale of 2.
    ExpectRigNear(ComputeGoalHint(t.blob.human, t.global, 2), t.Pos(kLeftLowerArm), "left elbow");
    ExpectRigNear(ComputeGoalHint(t.blob.human, t.global, 3), t.Pos(kRightLowerArm), "right elbow");
    ExpectRigNear(ComputeGoalHint(t.blob.human, t.global, 0),
                  math::Sub(t.Pos(kLeftLowerLeg), {0, 0.5f, 0, 0}), "left knee");
    // The foot's frame turns the hint direction with it.
    t.blob.axes(kRightFoot).m_PostRotation = {0.0f, 0.0f, 0.70710677f, 0.70710677f};
    ExpectRigNear(ComputeGoalHint(t.blob.human, t.global, 1),
                  math::Add(t.Pos(kRightLowerLeg), {0.5f, 0, 0, 0}), "right knee");

    const float4 hand = GoalAxisRotation(2);
    // Compared exactly, because the rounded constant differs from the true root by about 2e-7, far
    // below the tolerance used elsewhere. Computing the value instead would break these two
    // checks.
    EXPECT_EQ(hand.x, 0.707107f);
    EXPECT_NE(hand.x, static_cast<float>(std::sqrt(0.5)));
    ExpectRigNear(GoalAxisRotation(0), {0.5f, -0.5f, 0.5f, 0.5f}, "left foot");
    ExpectRigNear(GoalAxisRotation(3), {0, 0.707107f, 0, 0.707107f}, "right hand");

    struct Case
    {
        // Indices just outside the range, -1 and 7, give -1 instead of a bone. The order is not
        // that of the bone list: 0 is the spine, while 3 is the left upper leg.
        int index, bone;
    } cases[] = {{7, -1}, {-1, -1}, {3, kLeftUpperLeg}, {0, kSpine}, {6, kRightShoulder}};
    for (const Case& c : cases)
        EXPECT_EQ(TDoFBoneIndex(c.index), c.bone) << c.index;
}
} // namespace
