/*
 * Drives HumanPoseToSkeletonPose on a synthetic T-pose avatar and checks both of its results: the
 * human pose it writes out and the local transforms of the skeleton. Each test fills a pose in
 * muscle, goal or translation values, changes the blob where the case needs it, and only then runs
 * the conversion. Expected rotations come from MuscleToRotation on a second pose, so the tests pin
 * down which muscle reaches which bone and axis rather than the rotation formula itself.
 */
#include "engine/animation/kinemor/HumanRetarget.h"
#include "engine/animation/kinemor/HumanRig.h"
#include "engine/animation/kinemor/QuaternionMath.h"
#include "engine/animation/tests/HumanTestBlob.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace kinemor;
using kinemor::testing::HumanTestBlob;

constexpr float kRetargetTolerance = 1e-4f;

// Compares component by component, so a quaternion and its negation count as different although
// they describe the same rotation. The label tells apart the several comparisons made within one
// test.
void ExpectRetargetNear(const float4& a, const float4& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, kRetargetTolerance) << what;
    EXPECT_NEAR(a.y, b.y, kRetargetTolerance) << what;
    EXPECT_NEAR(a.z, b.z, kRetargetTolerance) << what;
    EXPECT_NEAR(a.w, b.w, kRetargetTolerance) << what;
}

struct Retarget
{
    // Declared before the pose pointers because the constructor takes both poses from this blob's
    // allocator; they live no longer than the blob does.
    HumanTestBlob blob;
    SkeletonPose* local = nullptr;
    SkeletonPose* global = nullptr;
    HumanPose out;

    Retarget()
    {
        local = CreateSkeletonPose(blob.skeleton(), blob.allocator());
        global = CreateSkeletonPose(blob.skeleton(), blob.allocator());
    }
    // The blob is read only at the time of the call, so a test may change scale, flags or bones
    // between construction and Run.
    void Run(const HumanPose& pose, const HumanPose* musclePose = nullptr, const xform& placement = xform())
    {
        HumanPoseToSkeletonPose(blob.human, &pose, musclePose, placement, &out, local, global);
    }
    float4 LocalT(HumanBone bone) const { return math::Held(local->m_X[bone + 1].t); }
};

TEST(HumanRetargetTest, GoalsArePlacedAndFeetMovedBackByTheirHeight)
{
    Retarget r;
    HumanPose pose;
    // The foot is turned about y so that the later check can tell an offset along the foot's own
    // axis from one along the world's x axis.
    const float4 footQ = math::Normalize({0.0f, 0.4f, 0.0f, 1.0f});
    pose.m_GoalArray[0].m_X.q = footQ;
    pose.m_GoalArray[0].m_WeightT = 0.5f;
    xform placement;
    placement.t = {1.0f, 2.0f, 3.0f};
    r.Run(pose, nullptr, placement);
    ExpectRetargetNear(math::Held(r.out.m_GoalArray[2].m_X.t), {1, 2, 3, 0}, "left hand");
    ExpectRetargetNear(math::Held(r.out.m_GoalArray[3].m_X.t), {1, 2, 3, 0}, "right hand");
    // The blob gives the foot a length of 0.06, and the goal ends up that far back along the
    // foot's rotated x axis. The hand goals above get no such shift.
    const float length = r.blob.axes(kLeftFoot).m_Length;
    ExpectRetargetNear(math::Held(r.out.m_GoalArray[0].m_X.t),
                       math::Sub({1, 2, 3, 0}, math::Rotate(footQ, {length, 0, 0, 0})), "left foot");
    ExpectRetargetNear(math::Held(r.out.m_RootX.t), {1, 2, 3, 0}, "root");
    EXPECT_EQ(r.out.m_GoalArray[0].m_WeightT, 0.0f) << "weights are not copied";

    // The placement's rotation, scale and the human scale enter the root.
    Retarget scaled;
    // With the root at (0, 1, 0), the human scale of 2 gives (0, 2, 0), the placement scale of 3
    // gives (0, 6, 0), and the quarter turn about z gives (-6, 0, 0). Leaving out any one factor
    // changes the result.
    scaled.blob.human->m_Scale = 2.0f;
    HumanPose moved;
    moved.m_RootX.t = {0.0f, 1.0f, 0.0f};
    xform turned;
    turned.q = {0.0f, 0.0f, 0.70710677f, 0.70710677f};
    turned.s = {3.0f, 3.0f, 3.0f};
    scaled.Run(moved, nullptr, turned);
    ExpectRetargetNear(math::Held(scaled.out.m_RootX.t), {-6, 0, 0, 0}, "scaled root");
    ExpectRetargetNear(math::Held(scaled.local->m_X[0].t), {-6, 0, 0, 0}, "root node");
    ExpectRetargetNear(math::Held(scaled.out.m_RootX.s), {3, 3, 3, 0}, "root scale");
}

TEST(HumanRetargetTest, MusclesComeFromTheMusclePoseWhenGiven)
{
    HumanPose pose, muscles;
    pose.m_DoFArray[0] = 0.5f; // spine front-back
    muscles.m_DoFArray[0] = -0.25f;
    // Set only in the muscle pose, to show that the goals follow the same source as the muscles: y
    // is 1 in the split run and 0 in the plain one.
    muscles.m_GoalArray[2].m_X.t = {0.0f, 1.0f, 0.0f};
    Retarget plain, split;
    plain.Run(pose);
    split.Run(pose, &muscles);
    SkeletonPose* expected = CreateSkeletonPose(plain.blob.skeleton(), plain.blob.allocator());
    // Muscle 0 acts on the z component of the spine. The same scratch pose serves both
    // comparisons, since the second call rewrites the spine's rotation.
    MuscleToRotation(plain.blob.skeleton(), expected, {0, 0, 0.5f, 0}, kSpine + 1);
    ExpectRetargetNear(plain.local->m_X[kSpine + 1].q, expected->m_X[kSpine + 1].q, "from pose");
    MuscleToRotation(plain.blob.skeleton(), expected, {0, 0, -0.25f, 0}, kSpine + 1);
    ExpectRetargetNear(split.local->m_X[kSpine + 1].q, expected->m_X[kSpine + 1].q, "from muscle pose");
    EXPECT_EQ(split.out.m_DoFArray[0], -0.25f);
    EXPECT_NEAR(split.out.m_GoalArray[2].m_X.t.y, 1.0f, kRetargetTolerance);
    EXPECT_NEAR(plain.out.m_GoalArray[2].m_X.t.y, 0.0f, kRetargetTolerance);
}

TEST(HumanRetargetTest, TheHipsAreExpressedInTheBodyFrame)
{
    Retarget r;
    HumanPose pose;
    r.Run(pose);
    // The T-pose body frame is unrotated: the hips' local position is their offset from the mass centre.
    SkeletonPose* global = CreateSkeletonPose(r.blob.skeleton(), r.blob.allocator());
    // Rebuilt from the default pose instead of reading r.global, so the expected mass centre does
    // not depend on the conversion under test.
    ComputeGlobalPose(r.blob.skeleton(), r.blob.defaultPose(), global);
    const xform body = ComputeBodyTransform(r.blob.human, global);
    ExpectRetargetNear(r.LocalT(kHips), math::Sub(math::Held(global->m_X[kHips + 1].t), math::Held(body.t)),
                       "hips");
    ExpectRetargetNear(r.local->m_X[kHips + 1].q, {0, 0, 0, 1}, "hips rotation");
    // Every other bone keeps its default offset.
    ExpectRetargetNear(r.LocalT(kLeftHand), math::Held(r.blob.defaultPose()->m_X[kLeftHand + 1].t), "hand");
}

TEST(HumanRetargetTest, TranslationValuesMoveBonesOnlyWhenEnabledAndPresent)
{
    HumanPose pose;
    // The value is an offset added to the bone's default local position, and it applies only if
    // the bone it is measured against exists.
    pose.m_TDoFArray[0] = {0.0f, 0.1f, 0.0f};  // spine, against the hips
    pose.m_TDoFArray[2] = {0.0f, 0.0f, 0.05f}; // neck, against the chest
    struct Case
    {
        const char* name;
        bool enabled;
        bool chestMissing;
        float spineDy, neckDz;
    } cases[] = {{"disabled", false, false, 0.0f, 0.0f},
                 {"enabled", true, false, 0.1f, 0.05f},
                 {"reference missing", true, true, 0.1f, 0.0f}};
    for (const Case& c : cases)
    {
        // A new fixture for every case, because Remove and the flag change the blob and would
        // carry over into the next case.
        Retarget r;
        r.blob.human->m_HasTDoF = c.enabled;
        if (c.chestMissing)
            r.blob.Remove(kChest);
        r.blob.human->m_Scale = 1.0f;
        r.Run(pose);
        const float4 spine = math::Held(r.blob.defaultPose()->m_X[kSpine + 1].t);
        const float4 neck = math::Held(r.blob.defaultPose()->m_X[kNeck + 1].t);
        ExpectRetargetNear(r.LocalT(kSpine), math::Add(spine, {0, c.spineDy, 0, 0}), c.name);
        // Removing the chest drops only the neck's offset; the spine still moves by 0.1 because
        // its reference, the hips, is present. The chest node stays in the skeleton, so the neck's
        // default offset remains the right base.
        ExpectRetargetNear(r.LocalT(kNeck), math::Add(neck, {0, 0, c.neckDz, 0}), c.name);
    }
}

TEST(HumanRetargetTest, AnAvatarWithoutANeckStillGetsAPose)
{
    Retarget r;
    r.blob.Remove(kNeck);
    HumanPose pose;
    pose.m_DoFArray[6] = 0.2f; // neck nod
    pose.m_DoFArray[9] = 0.3f; // head nod
    r.Run(pose);
    // The missing neck's nod is added to the head's: 0.2 + 0.3 = 0.5. The source muscle is then
    // cleared, so the nod is not counted twice.
    EXPECT_FLOAT_EQ(r.out.m_DoFArray[9], 0.5f);
    EXPECT_EQ(r.out.m_DoFArray[6], 0.0f);
    SkeletonPose* expected = CreateSkeletonPose(r.blob.skeleton(), r.blob.allocator());
    MuscleToRotation(r.blob.skeleton(), expected, {0, 0, 0.5f, 0}, kHead + 1);
    ExpectRetargetNear(r.local->m_X[kHead + 1].q, expected->m_X[kHead + 1].q, "head takes the nod");
    ExpectRetargetNear(r.local->m_X[kNeck + 1].q, {0, 0, 0, 1}, "the unused neck node keeps its default");
}
} // namespace
