/*
 * Poses a small test skeleton with the human IK solver and checks where the limbs, head and eyes
 * end up. A test usually builds an IKRig, edits its local pose or the goals and weights of its
 * HumanPose, calls Solve, and then reads global positions or compares local rotations with a
 * second, unsolved rig. Global transforms are derived from the local ones, so after a direct edit
 * of the local pose Sync must run before a position is read or a solve starts. Tests that call
 * SolveTwoBoneLimb or StretchLimb directly bypass Solve and the Sync it ends with.
 */
#include "engine/animation/kinemor/HumanIK.h"
#include "engine/animation/kinemor/MuscleSpace.h"
#include "engine/animation/kinemor/QuaternionMath.h"
#include "engine/animation/tests/HumanTestBlob.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>

namespace
{
using namespace kinemor;
using kinemor::testing::HumanTestBlob;

// The dot product takes x, y and z, so whatever the vectors carry in w does not count toward the
// distance.
float Distance(const float4& a, const float4& b)
{
    const float4 d = math::Sub(a, b);
    return std::sqrt(math::Dot3(d, d));
}

// The T-pose with a face: the head and eyes look along +z (their gaze axes turned by their frames) and the
// elbows and knees slightly bent, so that every limb has a bend plane.
struct IKRig
{
    HumanTestBlob blob;
    SkeletonPose* local = nullptr;
    SkeletonPose* global = nullptr;
    SkeletonPose* work = nullptr;
    HumanPose pose;

    IKRig()
    {
        // The sine and cosine of 45 degrees. A quaternion with s (or -s) on one axis and s in w is
        // therefore a quarter turn about that axis.
        const float s = std::sqrt(0.5f);
        // A turn of -90 degrees about x, which takes -y to +z. GazeAngle rotates -y for this
        // reason, so a change to this frame must be matched there.
        blob.axes(kHead).m_PreRotation = blob.axes(kHead).m_PostRotation = {-s, 0.0f, 0.0f, s};
        // A turn of -90 degrees about y, which takes +x to +z. The eye check in the look-at test
        // rotates +x accordingly.
        for (HumanBone eye : {kLeftEye, kRightEye})
            blob.axes(eye).m_PreRotation = blob.axes(eye).m_PostRotation = {0.0f, -s, 0.0f, s};
        local = CreateSkeletonPose(blob.skeleton(), blob.allocator());
        global = CreateSkeletonPose(blob.skeleton(), blob.allocator());
        work = CreateSkeletonPose(blob.skeleton(), blob.allocator());
        SkeletonPoseCopy(blob.defaultPose(), local);
        // The knees hinge about x: their frames turn the bend muscle's z axis onto x.
        for (HumanBone knee : {kLeftLowerLeg, kRightLowerLeg})
        {
            blob.axes(knee).m_PreRotation = blob.axes(knee).m_PostRotation = {0.0f, s, 0.0f, s};
            // A bone's transform sits at its index plus one in the pose arrays, the same shift
            // that N() applies. The bend is 2 * atan(0.15), about 17 degrees.
            local->m_X[knee + 1].q = math::Normalize({0.15f, 0.0f, 0.0f, 1.0f});
        }
        for (HumanBone elbow : {kLeftLowerArm, kRightLowerArm})
            local->m_X[elbow + 1].q = math::Normalize({0.0f, 0.0f, 0.15f, 1.0f});
        Sync();
    }
    void Sync() { ComputeGlobalPose(blob.skeleton(), local, global); }
    // The solver changes the local pose. The Sync afterwards rebuilds the global pose from it, so
    // Pos reads the solved result.
    void Solve()
    {
        SolveHumanIK(blob.human, &pose, local, global, work);
        Sync();
    }
    float4 Pos(HumanBone bone) const { return math::Held(global->m_X[bone + 1].t); }
    int32_t N(HumanBone bone) const { return bone + 1; }
};

// The same local rotation, within `tolerance` (0: bit for bit).
bool SameLocal(const SkeletonPose* a, const SkeletonPose* b, HumanBone bone, float tolerance)
{
    // Rotations alone are compared, so a changed bone translation goes unnoticed here. At
    // tolerance 0, q and -q count as different.
    const float4 qa = a->m_X[bone + 1].q, qb = b->m_X[bone + 1].q;
    if (tolerance == 0.0f)
        return qa.x == qb.x && qa.y == qb.y && qa.z == qb.z && qa.w == qb.w;
    // The absolute value makes q and -q equal. The dot product is the cosine of half the angle
    // between the rotations, so a tolerance of 1e-5 still accepts a turn of about half a degree.
    return std::fabs(std::fabs(math::Dot(qa, qb)) - 1.0f) <= tolerance;
}

TEST(HumanIKTest, NoWeightsTouchNothing)
{
    IKRig rig;
    IKRig reference;
    // The goal and the look-at target are far from the rest pose, so any weight that was not zero
    // would show as a changed rotation.
    rig.pose.m_GoalArray[2].m_X.t = {5.0f, 5.0f, 5.0f};
    rig.pose.m_LookAtPosition = {0.0f, 0.0f, 10.0f};
    rig.Solve();
    for (int b = 0; b < kHumanBoneCount; ++b)
        EXPECT_TRUE(SameLocal(rig.local, reference.local, static_cast<HumanBone>(b), 0.0f)) << BoneName(b);
}

TEST(HumanIKTest, AReachableGoalPutsTheHandOnIt)
{
    IKRig rig;
    // Taken from the shoulder before solving. The goal is sqrt(0.09 + 0.0625 + 0.04) = 0.44 away,
    // inside the 0.28 + 0.25 = 0.53 that the hint test uses as the arm's length. Goal 2 is the
    // left hand, goal 3 the right.
    const float4 goal = math::Add(rig.Pos(kLeftUpperArm), {-0.3f, -0.25f, 0.2f, 0});
    rig.pose.m_GoalArray[2].m_X.t = math::Stored(goal);
    rig.pose.m_GoalArray[2].m_WeightT = 1.0f;
    rig.Solve();
    EXPECT_LT(Distance(rig.Pos(kLeftHand), goal), 1e-4f);
    // The other hand stays.
    IKRig reference;
    EXPECT_LT(Distance(rig.Pos(kRightHand), reference.Pos(kRightHand)), 1e-6f);
}

TEST(HumanIKTest, HalfAWeightBlendsTheMiddleJointHalfway)
{
    IKRig full, half;
    const float4 goal = math::Add(full.Pos(kRightUpperArm), {0.25f, -0.3f, 0.1f, 0});
    const HumanBone top = kRightUpperArm, mid = kRightLowerArm, end = kRightHand;
    // Saved now because the solve overwrites the elbow's local rotation, and the expected blend
    // needs both ends.
    const float4 saved = half.local->m_X[mid + 1].q;
    SolveTwoBoneLimb(full.blob.skeleton(), full.N(top), full.N(mid), full.N(end), goal, full.local,
                     full.global, 1.0f);
    SolveTwoBoneLimb(half.blob.skeleton(), half.N(top), half.N(mid), half.N(end), goal, half.local,
                     half.global, 0.5f);
    const float4 solved = full.local->m_X[mid + 1].q;
    // Half a weight means a component-wise mix, normalised afterwards: saved + 0.5 * (solved -
    // saved).
    const float4 expected = math::Normalize(math::Add(saved, math::Mul(math::Sub(solved, saved), 0.5f)));
    const float4 got = half.local->m_X[mid + 1].q;
    EXPECT_NEAR(std::fabs(math::Dot(got, expected)), 1.0f, 1e-5f);
    // The limbs were solved directly, so both rigs need their global poses rebuilt before hand
    // positions are measured.
    half.Sync();
    full.Sync();
    // A fresh rig supplies the unsolved distance. The half-weighted hand must end strictly between
    // that and the fully solved one.
    const float before = Distance(IKRig().Pos(end), goal);
    const float after = Distance(half.Pos(end), goal);
    EXPECT_LT(after, before);
    EXPECT_GT(after, Distance(full.Pos(end), goal));
}

// A zero-length bone or a straight limb has no bend: the limb is left unchanged, without NaN.
TEST(HumanIKTest, DegenerateLimbsAreLeftAlone)
{
    struct Case
    {
        const char* name;
        bool zeroLength;
    } cases[] = {{"straight", false}, {"zero-length forearm", true}};
    for (const Case& c : cases)
    {
        IKRig rig;
        // Replaces the slight elbow bend the rig sets up. Without this line the limb would have a
        // bend plane and could reach the goal.
        rig.local->m_X[kLeftLowerArm + 1].q = math::kIdentityQuaternion;
        if (c.zeroLength)
            rig.local->m_X[kLeftHand + 1].t = {0.0f, 0.0f, 0.0f};
        rig.Sync();
        const float4 hand = rig.Pos(kLeftHand);
        // The goal is 0.2 from the shoulder at full weight, so staying put must come from the
        // degenerate limb and not from a missing pull.
        rig.pose.m_GoalArray[2].m_X.t =
            math::Stored(math::Add(rig.Pos(kLeftUpperArm), {-0.2f, 0.0f, 0.0f, 0}));
        rig.pose.m_GoalArray[2].m_WeightT = 1.0f;
        rig.Solve();
        const float4 moved = rig.Pos(kLeftHand);
        EXPECT_FALSE(std::isnan(moved.x) || std::isnan(moved.y)) << c.name;
        EXPECT_LT(Distance(moved, hand), 1e-5f) << c.name;
    }
    // A zero-length limb does not stretch.
    IKRig flat;
    // Both segments get length 0, so dividing the target distance by the limb's length would be a
    // division by zero. The equality check below fails on NaN too.
    for (HumanBone bone : {kLeftLowerArm, kLeftHand})
        flat.local->m_X[bone + 1].t = {0.0f, 0.0f, 0.0f};
    flat.Sync();
    StretchLimb(flat.blob.skeleton(), flat.N(kLeftUpperArm), flat.N(kLeftLowerArm), flat.N(kLeftHand),
                {1.0f, 1.0f, 1.0f, 0.0f}, 0.5f, flat.local, flat.global);
    EXPECT_EQ(flat.local->m_X[kLeftHand + 1].t.x, 0.0f);
}

TEST(HumanIKTest, StretchGrowsTheSegmentsTowardAFarTarget)
{
    struct Case
    {
        // `reach` is the target distance in limb lengths. For a non-zero stretch the factors fit 1
        // + stretch * t * t, where t = (reach - (1 - stretch)) / (2 * stretch), held to 0..1.
        // Stretch 0.5 at reach 0.9 gives t = 0.4 and 1.08; stretch 0.2 gives t = 0.25 and 1.0125
        // at reach 0.9, and 1 at reach 0.7.
        float stretch, reach, factor;
    } cases[] = {{0.5f, 2.45f, 1.5f},
                 {0.5f, 0.9f, 1.08f},
                 {0.0f, 3.0f, 1.0f},
                 {0.2f, 0.9f, 1.0125f},
                 {0.2f, 0.7f, 1.0f}};
    for (const Case& c : cases)
    {
        IKRig rig;
        rig.local->m_X[kLeftLowerArm + 1].q = math::kIdentityQuaternion;
        rig.Sync();
        const float4 a = rig.Pos(kLeftUpperArm);
        const float length =
            Distance(rig.Pos(kLeftLowerArm), a) + Distance(rig.Pos(kLeftHand), rig.Pos(kLeftLowerArm));
        // Copied before the call, since stretching rewrites these local translations.
        const float3 mid = rig.local->m_X[kLeftLowerArm + 1].t, end = rig.local->m_X[kLeftHand + 1].t;
        StretchLimb(rig.blob.skeleton(), rig.N(kLeftUpperArm), rig.N(kLeftLowerArm), rig.N(kLeftHand),
                    math::Add(a, {-c.reach * length, 0, 0, 0}), c.stretch, rig.local, rig.global);
        EXPECT_NEAR(rig.local->m_X[kLeftLowerArm + 1].t.x, mid.x * c.factor, 1e-5f)
            << c.stretch << " " << c.reach;
        EXPECT_NEAR(rig.local->m_X[kLeftHand + 1].t.x, end.x * c.factor, 1e-5f)
            << c.stretch << " " << c.reach;
    }
}

TEST(HumanIKTest, ARotationGoalTurnsTheHandExactly)
{
    IKRig rig;
    const float4 goal = math::Normalize({0.3f, -0.2f, 0.5f, 0.8f});
    rig.pose.m_GoalArray[3].m_X.q = goal;
    // Only the rotation weight is set. The goal is compared with the hand's global rotation, so it
    // is not relative to the forearm.
    rig.pose.m_GoalArray[3].m_WeightR = 1.0f;
    rig.Solve();
    EXPECT_NEAR(std::fabs(math::Dot(rig.global->m_X[kRightHand + 1].q, goal)), 1.0f, 1e-5f);
}

TEST(HumanIKTest, HintsActOnBentLimbsEvenWithoutAPositionGoal)
{
    struct Case
    {
        float bend; // the elbow's distance from the shoulder-hand line, as a share of the arm's length
        bool acts;
    } cases[] = {{0.3f, true}, {0.075f, true}, {0.03f, false}};
    for (const Case& c : cases)
    {
        IKRig rig;
        // Bend the elbow backwards (-z) by the given share.
        const float4 a = rig.Pos(kLeftUpperArm);
        const float upper = 0.28f, lower = 0.25f;
        // For a bend of 0.3, d = 0.3 * 0.53 = 0.159. The shoulder then turns back by asin(0.159 /
        // 0.28), about 35 degrees, and the forearm has to come forward by asin(0.159 / 0.25),
        // about 39 degrees.
        const float d = c.bend * (upper + lower);
        const float angle = std::asin(d / upper);
        rig.local->m_X[kLeftUpperArm + 1].q = {0.0f, std::sin(-angle / 2), 0.0f, std::cos(-angle / 2)};
        const float angle2 = std::asin(d / lower);
        // The elbow's local turn first undoes the shoulder's angle and then adds its own, which
        // brings the hand back onto the line through the shoulder and leaves the elbow d behind
        // it.
        rig.local->m_X[kLeftLowerArm + 1].q = {0.0f, std::sin((angle + angle2) / 2), 0.0f,
                                               std::cos((angle + angle2) / 2)};
        rig.Sync();
        const float4 elbow = rig.Pos(kLeftLowerArm);
        rig.pose.m_GoalArray[2].m_HintT = math::Stored(math::Add(a, {-0.2f, -0.3f, 0.0f, 0}));
        rig.pose.m_GoalArray[2].m_HintWeightT = 1.0f;
        rig.Solve();
        const float4 moved = rig.Pos(kLeftLowerArm);
        // Checks both directions: a hint must move the elbow at 0.075 and must not at 0.03, so the
        // cutoff lies between those shares.
        EXPECT_EQ(Distance(moved, elbow) > 1e-4f, c.acts) << c.bend;
        if (c.acts && c.bend > 0.1f)
        {
            // The elbow starts d behind the line and the hint lies below it, so a complete swing
            // would lower the elbow by d. At least half of that is required.
            EXPECT_GT(elbow.y - moved.y, 0.5f * d) << "the elbow turns toward the hint";
        }
    }
}

TEST(HumanIKTest, LookAtWeightsTurnTheirOwnBones)
{
    struct Case
    {
        const char* name;
        // y weights the body, z the head and w the eyes. x is the clamp, left at 0 here.
        float4 weight;
        std::initializer_list<HumanBone> turned;
    } cases[] = {{"body", {0, 1, 0, 0}, {kSpine, kChest}},
                 {"head", {0, 0, 1, 0}, {kNeck, kHead}},
                 {"eyes", {0, 0, 0, 1}, {kLeftEye, kRightEye}}};
    const HumanBone watched[] = {kSpine, kChest, kNeck, kHead, kLeftEye, kRightEye};
    for (const Case& c : cases)
    {
        IKRig rig, reference;
        rig.pose.m_LookAtPosition = math::Stored(math::Add(rig.Pos(kHead), {2.0f, 1.0f, 2.0f, 0}));
        rig.pose.m_LookAtWeight = c.weight;
        rig.Solve();
        for (HumanBone bone : watched)
        {
            const bool turned = std::find(c.turned.begin(), c.turned.end(), bone) != c.turned.end();
            EXPECT_EQ(!SameLocal(rig.local, reference.local, bone, 1e-5f), turned)
                << c.name << " " << BoneName(bone);
        }
    }

    // The eyes end up looking at the target.
    IKRig eyes;
    const float4 target = math::Add(eyes.Pos(kHead), {1.0f, 0.5f, 3.0f, 0});
    eyes.pose.m_LookAtPosition = math::Stored(target);
    eyes.pose.m_LookAtWeight = {0, 0, 0, 1};
    eyes.Solve();
    const xform& eye = eyes.global->m_X[kLeftEye + 1];
    const float4 gaze =
        math::Rotate(math::QuatMul(eye.q, eyes.blob.axes(kLeftEye).m_PostRotation), {1, 0, 0, 0});
    // Measured from the eye itself and not from the head that the target was placed around,
    // because the two positions need not coincide.
    const float4 wanted = math::Sub(target, math::Held(eye.t));
    EXPECT_NEAR(math::Dot3(gaze, wanted) / std::sqrt(math::Dot3(wanted, wanted)), 1.0f, 1e-4f);
}

// The angle in degrees between the head's gaze and +z, with the look-at weights given.
float GazeAngle(const float4& offset, const float4& weight)
{
    IKRig rig;
    rig.pose.m_LookAtPosition = math::Stored(math::Add(rig.Pos(kHead), offset));
    rig.pose.m_LookAtWeight = weight;
    rig.Solve();
    const xform& head = rig.global->m_X[kHead + 1];
    const float4 gaze =
        math::Rotate(math::QuatMul(head.q, rig.blob.axes(kHead).m_PostRotation), {0.0f, -1.0f, 0.0f, 0.0f});
    EXPECT_FALSE(std::isnan(gaze.x));
    // Rounding can push the cosine slightly past 1, where acos returns NaN, hence the clamp. The
    // factor converts radians to degrees.
    return std::acos(std::clamp(gaze.z / std::sqrt(math::Dot3(gaze, gaze)), -1.0f, 1.0f)) * 57.29578f;
}

TEST(HumanIKTest, TheClampKeepsTheHeadInItsCone)
{
    // Clamp 0.5 allows 90 degrees: a target at 40 degrees is looked at, one at 120 degrees is pulled in.
    const float4 near = {3.0f * std::sin(0.6981317f), 0.0f, 3.0f * std::cos(0.6981317f), 0};
    // 2.094 radians is 120 degrees and the 0.698 above is 40, both at a distance of 3 and level
    // with the head.
    const float4 far = {3.0f * std::sin(2.0943952f), 0.0f, 3.0f * std::cos(2.0943952f), 0};
    EXPECT_NEAR(GazeAngle(near, {0.5f, 0, 1, 0}), 40.0f, 3.0f);
    // With clamp 0 the head follows the target all the way to 120 degrees, which shows that the
    // smaller angle below is the work of the clamp.
    EXPECT_NEAR(GazeAngle(far, {0.0f, 0, 1, 0}), 120.0f, 3.0f);
    const float clamped = GazeAngle(far, {0.5f, 0, 1, 0});
    EXPECT_GT(clamped, 60.0f);
    EXPECT_LT(clamped, 90.0f);
}

TEST(HumanIKTest, MissingOptionalBonesAreSkipped)
{
    struct Case
    {
        const char* name;
        float4 weight;
        HumanBone turned;
    } cases[] = {{"spine takes the body weight", {0, 1, 0, 0}, kSpine}, {"head alone", {0, 0, 1, 0}, kHead}};
    for (const Case& c : cases)
    {
        IKRig rig, reference;
        // The bones are removed from this rig alone, and `reference` keeps the full set. Their
        // slots in the local pose are still compared below and must stay bit for bit the same.
        for (HumanBone bone : {kChest, kNeck, kLeftEye, kRightEye})
            rig.blob.Remove(bone);
        rig.pose.m_LookAtPosition = math::Stored(math::Add(rig.Pos(kHead), {2.0f, 1.0f, 2.0f, 0}));
        rig.pose.m_LookAtWeight = c.weight;
        rig.Solve();
        EXPECT_FALSE(SameLocal(rig.local, reference.local, c.turned, 1e-5f)) << c.name;
        for (HumanBone bone : {kChest, kNeck, kLeftEye, kRightEye})
            EXPECT_TRUE(SameLocal(rig.local, reference.local, bone, 0.0f)) << c.name << " " << BoneName(bone);
    }
}
} // namespace
