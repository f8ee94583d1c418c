// The avatar steps after an evaluation on the synthetic humanoid: the root delta with the avatar's scale and
// the human scale, the pivot weight between the feet, and the feet held against sliding below the speeds
// the root and the feet allow.
#include "engine/animation/kinemor/AvatarMotion.h"
#include "engine/animation/kinemor/QuaternionMath.h"
#include "engine/animation/kinemor/Skeleton.h"
#include "engine/animation/tests/HumanTestBlob.h"
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace avatar_motion_test
{
using namespace kinemor;

constexpr float kEps = 1e-5f;

float4 YRotation(float radians)
{
    return {0.0f, std::sin(radians * 0.5f), 0.0f, std::cos(radians * 0.5f)};
}

// One animator's avatar records over the synthetic humanoid.
struct Avatar
{
    kinemor::testing::HumanTestBlob blob;
    AvatarConstant constant;
    AvatarInput input;
    AvatarMemory memory;
    AvatarWorkspace workspace;
    MotionOutput motion;
    HumanPose first;
    HumanPose second;
    AvatarOutput output;

    Avatar()
    {
        constant.m_Human = blob.human;
        output.m_MotionOutput = &motion;
        output.m_HumanPoseOutput = &first;
        output.m_HumanPoseBaseOutput = &second;
        ResetHumanPose(&first);
        ResetHumanPose(&second);
    }
    HumanGoal& Goal(AvatarFoot foot) { return second.m_GoalArray[foot]; }
};

TEST(AvatarMotionTest, TheRootDeltaMovesTheRootInItsOwnFrameAndScale)
{
    struct Case
    {
        const char* what;
        bool human;
        float humanScale;
        float3 expected;
    };
    const Case cases[] = {
        {"generic", false, 1.5f, {0.0f, 0.0f, -2.0f}},
        {"humanoid", true, 1.5f, {0.0f, 0.0f, -3.0f}},
    };
    for (const Case& c : cases)
    {
        Avatar avatar;
        avatar.blob.human->m_Scale = c.humanScale;
        if (!c.human)
            avatar.constant.m_Human = nullptr;
        avatar.memory.m_AvatarX.q = YRotation(float(M_PI) * 0.5f);
        avatar.memory.m_AvatarX.s = {2.0f, 2.0f, 2.0f};
        avatar.motion.m_DeltaTime = 0.5f;
        avatar.motion.m_Velocity = {2.0f, 0.0f, 0.0f};
        avatar.motion.m_AngularVelocity = {0.0f, float(M_PI), 0.0f};
        ApplyRootDelta(&avatar.constant, avatar.input, avatar.output, avatar.memory);
        const xform& root = avatar.memory.m_AvatarX;
        EXPECT_NEAR(root.t.x, c.expected.x, kEps) << c.what;
        EXPECT_NEAR(root.t.z, c.expected.z, kEps) << c.what;
        // A quarter turn, then another from the angular velocity (its sine is approximated).
        const float4 half = YRotation(float(M_PI));
        EXPECT_NEAR(std::fabs(math::Dot(root.q, half)), 1.0f, 1e-4f) << c.what;
        EXPECT_NEAR(root.s.x, 2.0f, kEps) << c.what;
    }
}

TEST(AvatarMotionTest, ThePivotWeightFollowsTheFasterFoot)
{
    struct Case
    {
        const char* what;
        float deltaTime;
        float leftMove; // how far the left foot goal is from where it was
        float factor;   // horizontal-motion factor
        float weight;
    };
    const Case cases[] = {
        {"no time passes", 0.0f, 1.0f, 1.0f, 0.5f},
        {"both feet still", 0.1f, 0.0f, 1.0f, 0.5f},
        {"left foot moves", 0.1f, 0.2f, 1.0f, 1.0f},
        {"left foot moves, half the horizontal motion", 0.1f, 0.2f, 0.5f, 0.75f},
    };
    for (const Case& c : cases)
    {
        Avatar avatar;
        avatar.motion.m_DeltaTime = c.deltaTime;
        avatar.motion.m_HorizontalMotionFactor = c.factor;
        avatar.motion.m_PrevLeftFootX.t = {-0.1f, 0.0f, 0.0f};
        avatar.motion.m_PrevRightFootX.t = {0.1f, 0.0f, 0.0f};
        avatar.Goal(kLeftFootGoal).m_X.t = {-0.1f, 0.0f, c.leftMove};
        avatar.Goal(kRightFootGoal).m_X.t = {0.1f, 0.0f, 0.0f};
        ComputeRootWithPivot(&avatar.constant, avatar.input, avatar.memory, avatar.workspace, avatar.output);
        EXPECT_NEAR(avatar.memory.m_PivotWeight, c.weight, kEps) << c.what;
        const float w = c.weight;
        EXPECT_NEAR(avatar.memory.m_Pivot.x, -0.1f + 0.2f * w, kEps) << c.what;
        EXPECT_NEAR(avatar.memory.m_Pivot.z, c.leftMove * (1.0f - w), kEps) << c.what;
    }
}

// After the first evaluation the root moves by the error of the pivot the previous evaluation chose.
TEST(AvatarMotionTest, ThePreviousPivotErrorCorrectsTheRootMotion)
{
    struct Case
    {
        const char* what;
        bool firstEvaluation;
        float pivotActive;
        float velocity; // x, after the step
    };
    const Case cases[] = {
        {"first evaluation", true, 1.0f, 0.0f},
        {"corrected", false, 1.0f, 0.5f},
        {"pivot inactive", false, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        Avatar avatar;
        avatar.blob.human->m_Scale = 2.0f;
        avatar.memory.m_FirstEval = c.firstEvaluation;
        avatar.memory.m_Pivot = {0.05f, 0.0f, 0.0f, 0.0f};
        avatar.memory.m_PivotWeight = 0.5f;
        avatar.input.m_FeetPivotActive = c.pivotActive;
        avatar.motion.m_DeltaTime = 0.1f;
        avatar.motion.m_HorizontalMotionFactor = 1.0f;
        avatar.motion.m_PrevLeftFootX.t = {-0.1f, 0.0f, 0.0f};
        avatar.motion.m_PrevRightFootX.t = {0.1f, 0.0f, 0.0f};
        avatar.Goal(kLeftFootGoal).m_X.t = {-0.1f, 0.0f, 0.0f};
        avatar.Goal(kRightFootGoal).m_X.t = {0.1f, 0.0f, 0.0f};
        ComputeRootWithPivot(&avatar.constant, avatar.input, avatar.memory, avatar.workspace, avatar.output);
        EXPECT_NEAR(avatar.motion.m_Velocity.x, c.velocity, kEps) << c.what;
        // The new root takes the corrected step, scaled by the human scale.
        EXPECT_NEAR(avatar.workspace.m_RootX.t.x, c.velocity * 0.1f * 2.0f, kEps) << c.what;
    }
}

TEST(AvatarMotionTest, FeetAreHeldBelowTheAllowedSpeeds)
{
    struct Case
    {
        const char* what;
        bool firstEvaluation;
        float footSpeed;   // the clip's own linear speed of the foot
        float footTurning; // and its angular speed
        float goalMove;    // along z over the step of 0.1 s
        float goalTurn;    // radians about y over the step
        float heldMove;    // where the foot ends
        float heldTurn;
    };
    const float degree = float(M_PI) / 180.0f;
    const Case cases[] = {
        {"first evaluation follows the goal", true, 0.0f, 0.0f, 0.05f, 5.0f * degree, 0.05f, 5.0f * degree},
        {"slower than 0.1 m/s is held", false, 0.05f, 0.0f, 0.05f, 0.0f, 0.0f, 0.0f},
        {"0.5 m/s limits the step", false, 0.5f, 0.0f, 0.2f, 0.0f, 0.05f, 0.0f},
        {"above 1 m/s the allowance doubles", false, 1.5f, 0.0f, 0.5f, 0.0f, 0.3f, 0.0f},
        {"turning below 10 degrees a second is held", false, 0.0f, 9.0f * degree, 0.0f, 5.0f * degree, 0.0f,
         0.0f},
        {"turning at 50 degrees a second", false, 0.0f, 50.0f * degree, 0.0f, 20.0f * degree, 0.0f,
         5.0f * degree},
        {"turning above 100 degrees a second doubles", false, 0.0f, 150.0f * degree, 0.0f, 40.0f * degree,
         0.0f, 30.0f * degree},
    };
    for (const Case& c : cases)
    {
        Avatar avatar;
        avatar.blob.human->m_FeetSpacing = 0.0f;
        avatar.input.m_StabilizeFeet = 1;
        avatar.input.m_DeltaTime = 0.1f;
        avatar.memory.m_FirstEval = c.firstEvaluation;
        avatar.motion.m_LeftFootLinearSpeed = c.footSpeed;
        avatar.motion.m_LeftFootAngularSpeed = c.footTurning;
        avatar.Goal(kLeftFootGoal).m_X.t = {0.0f, 0.0f, c.goalMove};
        avatar.Goal(kLeftFootGoal).m_X.q = YRotation(c.goalTurn);
        StabilizeFoot(kLeftFootGoal, &avatar.constant, avatar.input, avatar.memory, avatar.workspace,
                      avatar.output);
        const HumanGoal& goal = avatar.Goal(kLeftFootGoal);
        EXPECT_EQ(goal.m_WeightT, 1.0f) << c.what;
        EXPECT_EQ(goal.m_WeightR, 1.0f) << c.what;
        EXPECT_NEAR(goal.m_X.t.z, c.heldMove, kEps) << c.what;
        EXPECT_NEAR(std::fabs(math::Dot(goal.m_X.q, YRotation(c.heldTurn))), 1.0f, kEps) << c.what;
    }
}

TEST(AvatarMotionTest, FeetStandTheirShareOfTheSpacingOutToTheSide)
{
    Avatar avatar;
    avatar.blob.human->m_FeetSpacing = 0.1f;
    avatar.blob.human->m_Scale = 2.0f;
    avatar.memory.m_AvatarX.s = {1.5f, 1.5f, 1.5f};
    // The goal turned a quarter about z: its x axis points up, which the offset drops.
    avatar.Goal(kRightFootGoal).m_X.q = {0.0f, 0.0f, std::sin(float(M_PI) / 8.0f),
                                         std::cos(float(M_PI) / 8.0f)};
    StabilizeFoot(kLeftFootGoal, &avatar.constant, avatar.input, avatar.memory, avatar.workspace,
                  avatar.output);
    StabilizeFoot(kRightFootGoal, &avatar.constant, avatar.input, avatar.memory, avatar.workspace,
                  avatar.output);
    EXPECT_NEAR(avatar.Goal(kLeftFootGoal).m_X.t.x, -0.3f, kEps);
    const float3 right = avatar.Goal(kRightFootGoal).m_X.t;
    EXPECT_NEAR(right.x, 0.3f * std::cos(float(M_PI) / 4.0f), kEps);
    EXPECT_NEAR(right.y, 0.0f, kEps);
}
// Without weights nothing is solved: the root lands in node 0, the feet goals are remembered and the
// weights stay clear; with a hand goal the solve moves the arm and every weight is cleared after.
TEST(AvatarMotionTest, InverseKinematicsRunsOnlyForWeightedGoalsAndClearsThem)
{
    Avatar avatar;
    const Skeleton* skeleton = avatar.blob.human->GetSkeleton();
    memory::KinemorAllocator heap{kMemAnimation};
    avatar.workspace.m_BodySkeletonPoseWs = CreateSkeletonPose(skeleton, heap);
    avatar.workspace.m_BodySkeletonPoseWsA = CreateSkeletonPose(skeleton, heap);
    avatar.workspace.m_BodySkeletonPoseWsB = CreateSkeletonPose(skeleton, heap);
    SkeletonPose* local = avatar.workspace.m_BodySkeletonPoseWs;
    SkeletonPoseCopy(avatar.blob.human->m_SkeletonPose.Get(), local);
    avatar.second.m_RootX.t = {0.0f, 0.5f, 0.0f};
    avatar.Goal(kLeftFootGoal).m_X.t = {-0.2f, 0.0f, 0.3f};
    avatar.Goal(kRightFootGoal).m_X.t = {0.2f, 0.0f, -0.3f};
    const xform arm = local->m_X[kLeftUpperArm + 1];

    SolveInverseKinematics(&avatar.constant, avatar.output, avatar.memory, avatar.workspace, false);
    EXPECT_EQ(local->m_X[0].t.y, 0.5f);
    EXPECT_EQ(avatar.memory.m_LeftFootX.t.z, 0.3f);
    EXPECT_EQ(avatar.memory.m_RightFootX.t.z, -0.3f);
    EXPECT_EQ(local->m_X[kLeftUpperArm + 1].q.x, arm.q.x);
    EXPECT_EQ(local->m_X[kLeftUpperArm + 1].q.z, arm.q.z);

    // The left hand's goal in front of the body, the elbow bent a little: some bone of the arm turns.
    local->m_X[kLeftLowerArm + 1].q = math::Normalize({0.0f, 0.0f, 0.15f, 1.0f});
    HumanGoal& hand = avatar.second.m_GoalArray[2];
    hand.m_X.t = {-0.3f, 1.2f, 0.4f};
    hand.m_WeightT = 1.0f;
    std::vector<xform> before(local->m_X.data.Get(), local->m_X.data.Get() + local->m_X.count);
    SolveInverseKinematics(&avatar.constant, avatar.output, avatar.memory, avatar.workspace, true);
    int turned = 0;
    for (HumanBone bone : {kLeftShoulder, kLeftUpperArm, kLeftLowerArm, kLeftHand})
    {
        const float4 a = before[bone + 1].q;
        const float4 b = local->m_X[bone + 1].q;
        turned += std::fabs(std::fabs(math::Dot(a, b)) - 1.0f) > 1e-6f;
    }
    EXPECT_GT(turned, 0);
    EXPECT_EQ(hand.m_WeightT, 0.0f);
    for (int g = 0; g < kHumanGoalCount; ++g)
        EXPECT_FALSE(std::isnan(avatar.second.m_GoalArray[g].m_HintT.x)) << g;

    DestroySkeletonPose(avatar.workspace.m_BodySkeletonPoseWs, heap);
    DestroySkeletonPose(avatar.workspace.m_BodySkeletonPoseWsA, heap);
    DestroySkeletonPose(avatar.workspace.m_BodySkeletonPoseWsB, heap);
}

// The retarget onto an avatar skeleton that holds the 25 human nodes and a prop under the left hand (a node
// of no human bone): the human nodes take the human pose's places in the avatar's space, the prop keeps its
// rest offset from the moved hand, and node 0 takes the root pose.
TEST(AvatarMotionTest, TheRetargetPlacesTheHumanNodesAndCarriesANodeBelowThem)
{
    kinemor::testing::HumanTestBlob blob;
    const Skeleton* human = blob.skeleton();
    const uint32_t n = human->m_NodeCount + 1;
    std::vector<SkeletonNode> nodes(human->m_Nodes.Get(), human->m_Nodes.Get() + human->m_NodeCount);
    std::vector<uint32_t> ids(human->m_IDs.Get(), human->m_IDs.Get() + human->m_NodeCount);
    const int32_t hand = blob.human->Node(kLeftHand);
    nodes.push_back({hand, -1});
    ids.push_back(5000);
    std::vector<xform> rest(blob.defaultPose()->m_X.begin(), blob.defaultPose()->m_X.end());
    rest.push_back(xform());
    rest.back().t = {-0.1f, 0.02f, 0.0f};
    Skeleton skeleton;
    skeleton.m_NodeCount = n;
    skeleton.m_Nodes.Set(nodes.data());
    skeleton.m_IDs.Set(ids.data());
    SkeletonPose restPose;
    restPose.m_X.count = n;
    restPose.m_X.data.Set(rest.data());

    memory::KinemorAllocator heap{kMemAnimation};
    AvatarConstant* constant = CreateAvatarConstant(&skeleton, &restPose, &restPose, blob.human, nullptr, -1, xform(), heap);
    ASSERT_NE(constant, nullptr);
    AvatarWorkspace* workspace = CreateAvatarWorkspace(constant, heap);
    ASSERT_NE(workspace, nullptr);
    ASSERT_NE(workspace->m_BodySkeletonPoseWs, nullptr);
    SkeletonPose* out = CreateSkeletonPose(&skeleton, heap);
    ASSERT_NE(out, nullptr);

    // The solved human pose: the rest pose with the left elbow bent a quarter turn and the body raised.
    SkeletonPose& local = *workspace->m_BodySkeletonPoseWs;
    SkeletonPoseCopy(blob.defaultPose(), &local);
    local.m_X[uint32_t(blob.human->Node(kLeftLowerArm))].q = YRotation(1.5707964f);
    local.m_X[0].t = {0.0f, 0.2f, 0.0f};
    AvatarMemory memory;
    memory.m_AvatarX.t = {5.0f, 0.0f, 0.0f};
    AvatarOutput output;
    output.m_SkeletonPoseOutput = out;
    RetargetToAvatarSkeleton(constant, output, memory, *workspace);

    EXPECT_EQ(out->m_X[0].t.x, 5.0f) << "node 0 is the root pose";
    SkeletonPose* humanGlobal = CreateSkeletonPose(human, heap);
    ComputeGlobalPose(human, &local, humanGlobal);
    // The avatar's globals with node 0 at the identity, as the retarget placed them.
    std::vector<xform> global(n);
    for (uint32_t i = 1; i < n; ++i)
    {
        const int32_t parent = nodes[i].m_ParentIndex;
        global[i] = parent > 0 ? TransformMul(global[uint32_t(parent)], out->m_X[i]) : out->m_X[i];
    }
    for (uint32_t i = 1; i < human->m_NodeCount; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(global[i].t.x, humanGlobal->m_X[i].t.x, 1e-4f);
        EXPECT_NEAR(global[i].t.y, humanGlobal->m_X[i].t.y, 1e-4f);
        EXPECT_NEAR(global[i].t.z, humanGlobal->m_X[i].t.z, 1e-4f);
        EXPECT_NEAR(std::fabs(math::Dot(global[i].q, humanGlobal->m_X[i].q)), 1.0f, 1e-4f);
    }
    // The prop rides on the hand: its rest offset in the hand's frame, wherever the elbow put the hand.
    EXPECT_NEAR(out->m_X[n - 1].t.x, -0.1f, 1e-4f);
    EXPECT_NEAR(out->m_X[n - 1].t.y, 0.02f, 1e-4f);
    const xform& handGlobal = global[uint32_t(hand)];
    EXPECT_GT(std::fabs(handGlobal.t.z - (humanGlobal->m_X[uint32_t(blob.human->Node(kLeftLowerArm))].t.z)), 0.2f)
        << "the bent elbow moved the hand off the arm's line";

    DestroySkeletonPose(humanGlobal, heap);
    DestroySkeletonPose(out, heap);
    DestroyAvatarWorkspace(workspace, heap);
    DestroyAvatarConstant(constant, heap);
}
} // namespace avatar_motion_test
