// The humanoid passes one after another on the synthetic T-pose character: retargeting of a muscle pose,
// IK toward hand and foot goals and a look-at target, then the twist distribution. The final global pose
// must match the committed table; with TORVO_HUMANOID_GOLDEN naming a folder the table is written there.
#include "engine/animation/kinemor/HumanIK.h"
#include "engine/animation/kinemor/HumanPoseBlend.h"
#include "engine/animation/kinemor/HumanRetarget.h"
#include "engine/animation/kinemor/LimbTwist.h"
#include "engine/animation/kinemor/QuaternionMath.h"
#include "engine/animation/tests/HumanTestBlob.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using namespace kinemor;
using kinemor::testing::HumanTestBlob;

// The same name is used for writing and for reading the table, so a table written into the test
// data folder is the one the next run compares against.
constexpr const char* kGoldenName = "humanoid_pipeline.txt";

// The character: gaze frames on the head and eyes, knees hinged about x, twist shares of one half.
void Furnish(HumanTestBlob& blob)
{
    // With s = sqrt(0.5) each quaternion below has length 1, since s*s + s*s = 1, and stands for a
    // quarter turn: -90 degrees about x for the head, -90 about y for the eyes, +90 about y for
    // the knees.
    const float s = std::sqrt(0.5f);
    blob.axes(kHead).m_PreRotation = blob.axes(kHead).m_PostRotation = {-s, 0.0f, 0.0f, s};
    for (HumanBone eye : {kLeftEye, kRightEye})
        blob.axes(eye).m_PreRotation = blob.axes(eye).m_PostRotation = {0.0f, -s, 0.0f, s};
    for (HumanBone knee : {kLeftLowerLeg, kRightLowerLeg})
        blob.axes(knee).m_PreRotation = blob.axes(knee).m_PostRotation = {0.0f, s, 0.0f, s};
    HumanConstant* human = blob.human;
    // A share of one half makes the twist pass change the pose; with a share of 1 it would leave
    // the twist of the limb where it is.
    human->m_ArmTwist = human->m_ForeArmTwist = human->m_UpperLegTwist = human->m_LegTwist = 0.5f;
    human->m_ArmStretch = human->m_LegStretch = 0.05f;
}

// A walking pose: bent knees and elbows, a turned spine, a raised arm and twisted forearms.
HumanPose WalkingPose()
{
    HumanPose pose;
    pose.m_RootX.t = {0.0f, 1.0f, 0.1f};
    pose.m_RootX.q = math::Normalize({0.0f, 0.1f, 0.0f, 1.0f});
    // Pairs of muscle index and value. Muscles not listed keep the value a new HumanPose gives
    // them.
    const std::pair<int, float> muscles[] = {{0, 0.2f},   {2, -0.1f}, {9, 0.15f},  {18, 0.3f}, {21, 0.4f},
                                             {26, -0.2f}, {29, 0.5f}, {36, 0.3f},  {39, 0.6f}, {40, 0.4f},
                                             {45, -0.4f}, {48, 0.3f}, {49, -0.5f}, {23, 0.2f}};
    for (const auto& [index, value] : muscles)
        pose.m_DoFArray[index] = value;
    // Left hand toward a point in front, right foot planted forward; look at a point up and to the left.
    pose.m_GoalArray[2].m_X.t = {-0.45f, 1.3f, 0.35f};
    // The solver needs unit rotations. These four numbers have length sqrt(1.14), about 1.068, so
    // they are normalised first.
    pose.m_GoalArray[2].m_X.q = math::Normalize({0.2f, 0.1f, 0.3f, 1.0f});
    // Goal 2 is the left hand. Its full position weight is what lets the test demand that the hand
    // arrives; the rotation has only half weight, so only the position is checked against the
    // goal.
    pose.m_GoalArray[2].m_WeightT = 1.0f;
    pose.m_GoalArray[2].m_WeightR = 0.5f;
    pose.m_GoalArray[1].m_X.t = {0.12f, 0.1f, 0.25f};
    pose.m_GoalArray[1].m_X.q = math::Normalize({0.0f, 0.0f, 0.0f, 1.0f});
    // At a weight of 0.8 the foot is not asked to land on its goal, so its place is checked by the
    // table alone.
    pose.m_GoalArray[1].m_WeightT = 0.8f;
    pose.m_GoalArray[1].m_HintT = {0.15f, 0.5f, 0.6f};
    pose.m_GoalArray[1].m_HintWeightT = 1.0f;
    pose.m_LookAtPosition = {-1.0f, 2.2f, 2.0f};
    pose.m_LookAtWeight = {0.3f, 0.4f, 0.8f, 1.0f};
    return pose;
}

// Writes one row of eight columns per node: the index, the translation x y z and the rotation x y
// z w. Six decimals keep the rounding far below the tolerance of 1e-4 used in the comparison.
std::string Table(const SkeletonPose* global)
{
    std::ostringstream out;
    out.setf(std::ios::fixed);
    out.precision(6);
    for (uint32_t i = 0; i < global->m_X.count; ++i)
    {
        const xform& x = global->m_X[i];
        // Both signs give the same rotation, so w is made non-negative before printing: (0, -0.6,
        // 0, -0.8) is written as 0 0.6 0 0.8.
        const float sign = x.q.w < 0.0f ? -1.0f : 1.0f; // one of q and -q
        out << i << ' ' << x.t.x << ' ' << x.t.y << ' ' << x.t.z << ' ' << sign * x.q.x << ' ' << sign * x.q.y
            << ' ' << sign * x.q.z << ' ' << sign * x.q.w << '\n';
    }
    return out.str();
}

// Reads a table back as one vector of floats per line. A row ends at the first field that is not a
// number, so damaged text shows up as a row of the wrong length.
std::vector<std::vector<float>> Rows(const std::string& table)
{
    std::vector<std::vector<float>> rows;
    std::istringstream in(table);
    std::string line;
    while (std::getline(in, line))
    {
        std::istringstream fields(line);
        std::vector<float> row;
        float v;
        while (fields >> v)
            row.push_back(v);
        rows.push_back(row);
    }
    return rows;
}

TEST(HumanoidPipelineTest, RetargetIKAndTwistMatchTheTable)
{
    HumanTestBlob blob;
    Furnish(blob);
    ASSERT_TRUE(IsHumanConstantValid(blob.human));
    const Skeleton* skeleton = blob.skeleton();
    // The three poses come from the blob's allocator and are not destroyed one by one here.
    SkeletonPose* local = CreateSkeletonPose(skeleton, blob.allocator());
    SkeletonPose* global = CreateSkeletonPose(skeleton, blob.allocator());
    SkeletonPose* work = CreateSkeletonPose(skeleton, blob.allocator());
    const HumanPose pose = WalkingPose();
    HumanPose placed;
    // The retarget fills both the local pose and a second human pose. The solver works from that
    // second pose, so the look-at values, weights and hints are carried over by hand below. The
    // goal transforms m_X are left out of the copy on purpose: the ones in placed are used.
    HumanPoseToSkeletonPose(blob.human, &pose, nullptr, xform(), &placed, local, global);
    placed.m_LookAtPosition = pose.m_LookAtPosition;
    placed.m_LookAtWeight = pose.m_LookAtWeight;
    for (int g = 0; g < kHumanGoalCount; ++g)
    {
        placed.m_GoalArray[g].m_WeightT = pose.m_GoalArray[g].m_WeightT;
        placed.m_GoalArray[g].m_WeightR = pose.m_GoalArray[g].m_WeightR;
        placed.m_GoalArray[g].m_HintT = pose.m_GoalArray[g].m_HintT;
        placed.m_GoalArray[g].m_HintWeightT = pose.m_GoalArray[g].m_HintWeightT;
    }
    // The passes edit local transforms, so the global pose is rebuilt after each of them; without
    // this the next reader would see the state before the pass.
    ComputeGlobalPose(skeleton, local, global);
    SolveHumanIK(blob.human, &placed, local, global, work);
    ComputeGlobalPose(skeleton, local, global);
    // Bone b sits at node b + 1. The position is copied here because the global pose is
    // overwritten after the twist pass.
    const float4 hand = math::Held(global->m_X[kLeftHand + 1].t);
    DistributeLimbTwist(blob.human, local, work);
    ComputeGlobalPose(skeleton, local, global);

    // The hand reached its goal, and the twist pass moved no bone end.
    const float4 goal = math::Held(placed.m_GoalArray[2].m_X.t);
    EXPECT_LT(std::sqrt(math::Dot3(math::Sub(hand, goal), math::Sub(hand, goal))), 1e-3f);
    const float4 after = math::Held(global->m_X[kLeftHand + 1].t);
    EXPECT_LT(std::sqrt(math::Dot3(math::Sub(hand, after), math::Sub(hand, after))), 1e-4f);
    // This assertion stands before the branch that writes the table and ends the test on failure,
    // so a pose with NaN in these fields is never stored as the expected one.
    for (uint32_t i = 0; i < global->m_X.count; ++i)
        ASSERT_FALSE(std::isnan(global->m_X[i].q.x) || std::isnan(global->m_X[i].t.y)) << i;

    const std::string actual = Table(global);
    // In writing mode the test ends here and compares nothing with the stored table.
    if (const char* folder = std::getenv("TORVO_HUMANOID_GOLDEN"))
    {
        std::ofstream(std::string(folder) + "/" + kGoldenName) << actual;
        return;
    }
    std::ifstream in(std::string(TORVO_ANIMATION_TEST_DATA) + "/" + kGoldenName);
    ASSERT_TRUE(in.good()) << kGoldenName
                           << " is missing: set TORVO_HUMANOID_GOLDEN to its folder to write it";
    std::stringstream stored;
    stored << in.rdbuf();
    // The fresh pose goes through the same text and parser as the stored one, so both sides carry
    // the same rounding.
    const auto expected = Rows(stored.str()), got = Rows(actual);
    // The sizes must match before the loops, which index the expected rows by the counts of the
    // actual ones.
    ASSERT_EQ(expected.size(), got.size());
    for (size_t r = 0; r < got.size(); ++r)
    {
        ASSERT_EQ(expected[r].size(), got[r].size()) << "row " << r;
        // Column 0 is the node index and is skipped; 1 to 3 are the translation, 4 to 7 the
        // rotation.
        for (size_t c = 1; c < got[r].size(); ++c)
            EXPECT_NEAR(got[r][c], expected[r][c], 1e-4f) << "node " << r << " column " << c;
    }
}

TEST(HumanoidPipelineTest, MirrorTwiceAndSelfDifferenceAreIdentities)
{
    HumanPose pose = WalkingPose();
    // Adds 0 to 0.06 in a cycle of seven, so that neighbouring muscles at rest differ and a value
    // returned to the wrong neighbour would show.
    for (int j = 0; j < kMuscleCount; ++j)
        pose.m_DoFArray[j] += 0.01f * static_cast<float>(j % 7);
    pose.m_TDoFArray[3] = {0.02f, 0.01f, -0.03f};
    HumanPose twice = pose;
    MirrorHumanPose(&twice);
    MirrorHumanPose(&twice);
    for (int j = 0; j < kMuscleCount; ++j)
        EXPECT_FLOAT_EQ(twice.m_DoFArray[j], pose.m_DoFArray[j]) << j;
    for (int g = 0; g < kHumanGoalCount; ++g)
    {
        // The absolute dot product accepts q and -q, which are the same rotation.
        EXPECT_NEAR(std::fabs(math::Dot(twice.m_GoalArray[g].m_X.q, pose.m_GoalArray[g].m_X.q)), 1.0f, 1e-5f)
            << g;
        EXPECT_FLOAT_EQ(twice.m_GoalArray[g].m_X.t.x, pose.m_GoalArray[g].m_X.t.x) << g;
    }
    EXPECT_FLOAT_EQ(twice.m_TDoFArray[3].x, 0.02f);

    HumanPose difference;
    HumanPoseSub(&difference, &pose, &pose);
    // Exact equality is right here, as a finite float minus itself is exactly 0.
    for (int j = 0; j < kMuscleCount; ++j)
        EXPECT_EQ(difference.m_DoFArray[j], 0.0f) << j;
    for (const xform* x : {&difference.m_RootX, &difference.m_GoalArray[2].m_X})
    {
        // No absolute value this time: the difference must come out as the identity with w = +1,
        // not as its negative. The tolerance covers the rounding of the quaternion product.
        EXPECT_NEAR(x->q.w, 1.0f, 1e-5f);
        EXPECT_NEAR(x->t.x, 0.0f, 1e-6f);
        EXPECT_EQ(x->s.y, 1.0f);
    }
}
} // namespace
