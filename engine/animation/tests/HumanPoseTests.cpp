/*
 * Runs the value operations on HumanPose: initialising, resetting, masking, copying, accumulating,
 * layering, subtracting, scaling and mirroring. Sample builds filled poses whose salt makes two of
 * them differ, and Fresh gives the initial pose. Results are checked field by field or through
 * Differences, which returns an empty string for a match. Several expected poses are themselves
 * made with CopyHumanPose or ApplyHumanPoseMask, so a change to either can fail tests of other
 * operations. A new pose field needs a line in both Sample and Differences to take part in the
 * comparisons.
 */
#include "engine/animation/kinemor/HumanPose.h"
#include "engine/animation/kinemor/HumanPoseBlend.h"
#include "engine/animation/kinemor/QuaternionMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
using namespace kinemor;

// An absolute limit for each component, not scaled by the size of the value.
constexpr float kPoseTolerance = 1e-4f;

float4 UnitQuaternion(float x, float y, float z, float w)
{
    return math::Normalize({x, y, z, w});
}

// A pose with a distinct value in every field the operations touch, and in the ones they must keep.
HumanPose Sample(float salt = 0.0f)
{
    // The same salt gives the same pose, so tests call Sample() again to get the untouched
    // original. Salt reaches only some fields; the look-at values, the left hand and the goal
    // weights are equal in any two samples.
    HumanPose pose;
    pose.m_RootX = {
        {1.0f + salt, 2.0f, 3.0f}, UnitQuaternion(0.1f, 0.2f + salt, 0.3f, 0.9f), {1.0f, 1.0f, 1.0f}};
    for (int i = 0; i < kHumanGoalCount; ++i)
    {
        HumanGoal& g = pose.m_GoalArray[i];
        g.m_X = {{0.5f * i, 1.0f + salt, -0.25f * i},
                 UnitQuaternion(0.2f * i, -0.1f, 0.3f + salt, 0.8f),
                 {1.0f, 1.0f, 1.0f}};
        g.m_WeightT = 0.1f * (i + 1);
        g.m_WeightR = 0.2f * (i + 1);
        g.m_HintT = {1.0f, 0.0f, static_cast<float>(i)};
        g.m_HintWeightT = 0.05f * i;
    }
    // Counting from j + 1 keeps muscle 0 at 0.01 and not 0, so clearing it is visible even without
    // salt.
    for (int j = 0; j < kMuscleCount; ++j)
        pose.m_DoFArray[j] = 0.01f * (j + 1) + salt;
    for (int j = 0; j < kHandDoFCount; ++j)
    {
        // The left hand's values fall with j while the right hand's rise, so swapping the hands
        // shows up.
        pose.m_LeftHandPose.m_DoFArray[j] = 0.5f - 0.01f * j;
        pose.m_RightHandPose.m_DoFArray[j] = -0.2f + 0.02f * j + salt;
    }
    for (int j = 0; j < kTDoFCount; ++j)
        pose.m_TDoFArray[j] = {0.1f * j, -0.05f * j + salt, 0.02f};
    pose.m_LookAtPosition = {4.0f, 5.0f, 6.0f};
    pose.m_LookAtWeight = {0.5f, 0.25f, 0.1f, 1.0f};
    pose.m_LeftHandPose.m_Grab = 0.75f;
    return pose;
}

// Each differing field by name, for one failure line per field.
std::string Differences(const HumanPose& a, const HumanPose& b, float tolerance = kPoseTolerance)
{
    std::string out;
    auto near = [&](float x, float y, const std::string& what)
    {
        // Written as a negated <= so that NaN counts as a difference. A plain > would be false for
        // NaN and let it pass.
        if (!(std::fabs(x - y) <= tolerance))
            out += what + " " + std::to_string(x) + " vs " + std::to_string(y) + "\n";
    };
    auto nearX = [&](const xform& x, const xform& y, const std::string& what)
    {
        near(x.t.x, y.t.x, what + ".t.x");
        near(x.t.y, y.t.y, what + ".t.y");
        near(x.t.z, y.t.z, what + ".t.z");
        // q and -q are one rotation.
        const float sign = math::Dot(x.q, y.q) < 0.0f ? -1.0f : 1.0f;
        near(x.q.x, sign * y.q.x, what + ".q.x");
        near(x.q.y, sign * y.q.y, what + ".q.y");
        near(x.q.z, sign * y.q.z, what + ".q.z");
        near(x.q.w, sign * y.q.w, what + ".q.w");
        near(x.s.x, y.s.x, what + ".s.x");
        near(x.s.y, y.s.y, what + ".s.y");
        near(x.s.z, y.s.z, what + ".s.z");
    };
    nearX(a.m_RootX, b.m_RootX, "root");
    for (int i = 0; i < kHumanGoalCount; ++i)
    {
        const std::string g = "goal" + std::to_string(i);
        nearX(a.m_GoalArray[i].m_X, b.m_GoalArray[i].m_X, g);
        near(a.m_GoalArray[i].m_WeightT, b.m_GoalArray[i].m_WeightT, g + ".weightT");
        near(a.m_GoalArray[i].m_HintT.z, b.m_GoalArray[i].m_HintT.z, g + ".hint");
    }
    for (int j = 0; j < kMuscleCount; ++j)
        near(a.m_DoFArray[j], b.m_DoFArray[j], "muscle" + std::to_string(j));
    for (int j = 0; j < kHandDoFCount; ++j)
    {
        near(a.m_LeftHandPose.m_DoFArray[j], b.m_LeftHandPose.m_DoFArray[j], "left" + std::to_string(j));
        near(a.m_RightHandPose.m_DoFArray[j], b.m_RightHandPose.m_DoFArray[j], "right" + std::to_string(j));
    }
    for (int j = 0; j < kTDoFCount; ++j)
    {
        near(a.m_TDoFArray[j].x, b.m_TDoFArray[j].x, "tdof" + std::to_string(j) + ".x");
        near(a.m_TDoFArray[j].y, b.m_TDoFArray[j].y, "tdof" + std::to_string(j) + ".y");
        near(a.m_TDoFArray[j].z, b.m_TDoFArray[j].z, "tdof" + std::to_string(j) + ".z");
    }
    near(a.m_LookAtWeight.x, b.m_LookAtWeight.x, "lookAtWeight");
    near(a.m_LeftHandPose.m_Grab, b.m_LeftHandPose.m_Grab, "grab");
    // Callers compare this with "", so a failing test prints the fields that differ along with
    // both values.
    return out;
}

HumanPose Fresh()
{
    // The buffer is reused by later calls, but the pose is returned by value, so poses obtained
    // earlier are unaffected. The alignment matches the storage InitHumanPose is given in the clip
    // tests.
    alignas(16) static unsigned char memory[sizeof(HumanPose)];
    return *InitHumanPose(memory);
}

TEST(HumanPoseTest, InitAndResetKeepWhatTheyMust)
{
    HumanPose fresh = Fresh();
    EXPECT_EQ(fresh.m_RootX.q.w, 1.0f);
    EXPECT_EQ(fresh.m_RootX.s.y, 1.0f);
    EXPECT_EQ(fresh.m_GoalArray[3].m_HintWeightT, 0.0f);

    HumanPose pose = Sample();
    // Sample gives this weight 0.1, so 0.7 surviving the reset shows that the pose's own value was
    // kept and not some default.
    pose.m_GoalArray[0].m_WeightT = 0.7f;
    ResetHumanPose(&pose);
    EXPECT_EQ(pose.m_GoalArray[0].m_WeightT, 0.7f);
    EXPECT_EQ(pose.m_LookAtWeight.x, 0.5f);
    EXPECT_EQ(pose.m_LeftHandPose.m_Grab, 0.75f);
    HumanPose expected = Sample();
    expected.m_GoalArray[0].m_WeightT = 0.7f;
    // Resetting must give the same result as applying an empty mask: transforms and muscle values
    // are cleared, while goal weights, look-at weight and grab stay.
    ApplyHumanPoseMask(&expected, {});
    EXPECT_EQ(Differences(pose, expected), "");
    // Sample set this muscle to 0.01 * 52 = 0.52, so 0 here is the work of the reset.
    EXPECT_EQ(pose.m_DoFArray[51], 0.0f);
}

TEST(HumanPoseTest, MaskedCopiesTakeExactlyTheSelectedParts)
{
    const HumanPose source = Sample(0.5f);
    // The yardstick for the masked copies: an unmasked copy with no flags over a destination that
    // differs from the source.
    HumanPose plain = Sample();
    CopyHumanPose(&plain, &source, 0);

    // The full mask and one with an extra meaningless bit give what a plain copy gives.
    for (HumanPoseMask mask : {FullHumanPoseMask(), HumanPoseMask{~0u, ~0u, 7u}})
    {
        // A new destination for each mask, so that one pass cannot hide what the next one failed
        // to write.
        HumanPose copy = Sample();
        CopyHumanPoseMasked(&copy, &source, mask);
        EXPECT_EQ(Differences(copy, plain), "") << mask.word2;
    }

    // An empty mask gives identities and zeros whatever the source.
    HumanPose empty = Sample();
    CopyHumanPoseMasked(&empty, &source, {});
    HumanPose cleared = Sample();
    ApplyHumanPoseMask(&cleared, {});
    EXPECT_EQ(Differences(empty, cleared), "");
    EXPECT_EQ(empty.m_RootX.t.x, 0.0f);
    EXPECT_EQ(empty.m_TDoFArray[6].y, 0.0f);

    // Bit by bit: the root, muscle 0, goal 2, the right hand and translation value 6.
    HumanPose partial = Sample();
    // Mask bits are numbered across three words of 32. The root is bit 0 and muscle 0 is bit 1.
    // Goal 2 is bit 55, which is bit 23 of word1, and the right hand is bit 58, bit 26 of word1.
    // Translation value 6 is bit 65, bit 1 of word2.
    const HumanPoseMask mask = {1u | 2u, 1u << (55 - 32) | 1u << (58 - 32), 1u << (65 - 64)};
    CopyHumanPoseMasked(&partial, &source, mask);
    EXPECT_EQ(partial.m_RootX.t.x, source.m_RootX.t.x);
    EXPECT_EQ(partial.m_DoFArray[0], source.m_DoFArray[0]);
    // The destination held 0.02 here. A masked copy clears what is not selected, unlike
    // BlendHumanPose, which leaves unselected parts as they were.
    EXPECT_EQ(partial.m_DoFArray[1], 0.0f);
    EXPECT_EQ(partial.m_GoalArray[2].m_X.t.y, source.m_GoalArray[2].m_X.t.y);
    EXPECT_EQ(partial.m_GoalArray[1].m_X.t.y, 0.0f);
    EXPECT_EQ(partial.m_RightHandPose.m_DoFArray[3], source.m_RightHandPose.m_DoFArray[3]);
    EXPECT_EQ(partial.m_LeftHandPose.m_DoFArray[3], 0.0f);
    EXPECT_EQ(partial.m_TDoFArray[6].y, source.m_TDoFArray[6].y);
    EXPECT_EQ(partial.m_TDoFArray[5].x, 0.0f);

    // Flags bit 0 keeps the destination's root and goals.
    HumanPose valuesOnly = Sample();
    CopyHumanPose(&valuesOnly, &source, 1);
    // Salt makes the two poses differ here: the destination's root x is 1 and the source's 1.5, so
    // an overwritten root would be seen.
    EXPECT_EQ(valuesOnly.m_RootX.t.x, Sample().m_RootX.t.x);
    EXPECT_EQ(valuesOnly.m_GoalArray[3].m_X.t.y, Sample().m_GoalArray[3].m_X.t.y);
    EXPECT_EQ(valuesOnly.m_DoFArray[7], source.m_DoFArray[7]);
}

TEST(HumanPoseTest, FootGoalBitsAreThoseOfTheGoals)
{
    // Bit 21 of word1 is mask bit 53, goal 0, the left foot; bit 22 is goal 1, the right foot. Bit
    // 23 is goal 2, a hand, so neither query may report it.
    struct Case
    {
        HumanPoseMask mask;
        bool left, right;
    } cases[] = {{{0, 1u << 21, 0}, true, false},
                 {{0, 1u << 22, 0}, false, true},
                 {{0, 1u << 23, 0}, false, false},
                 {FullHumanPoseMask(), true, true}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(MaskHasLeftFootGoal(c.mask), c.left) << c.mask.word1;
        EXPECT_EQ(MaskHasRightFootGoal(c.mask), c.right) << c.mask.word1;
        HumanPose pose = Sample();
        ApplyHumanPoseMask(&pose, c.mask);
        // The queries have to agree with what masking keeps. Sample sets every goal's y to 1, so a
        // non-zero y means the goal survived.
        EXPECT_EQ(pose.m_GoalArray[0].m_X.t.y != 0.0f, c.left);
        EXPECT_EQ(pose.m_GoalArray[1].m_X.t.y != 0.0f, c.right);
    }
}

TEST(HumanPoseBlendTest, AccumulationAveragesAndFillsWithTheIdentity)
{
    const HumanPose input = Sample();
    // The target starts with unrelated values, so anything ZeroHumanPoseForAccumulate left behind
    // would spoil the sum. Accumulation must begin with that call.
    HumanPose sum = Sample(3.0f);
    ZeroHumanPoseForAccumulate(&sum);
    AccumulateHumanPose(&sum, &input, 1.0f);
    NormalizeAccumulatedHumanPose(&sum, 1.0f);
    EXPECT_EQ(Differences(sum, input), "");

    HumanPose half = Sample(3.0f);
    ZeroHumanPoseForAccumulate(&half);
    AccumulateHumanPose(&half, &input, 0.5f);
    // A total weight of 0.5 is not scaled up to 1; the missing half is filled with the identity.
    // Muscle 10 goes from 0.11 to 0.055 and the root's x from 1 to 0.5.
    NormalizeAccumulatedHumanPose(&half, 0.5f);
    EXPECT_NEAR(half.m_RootX.t.x, 0.5f * input.m_RootX.t.x, kPoseTolerance);
    EXPECT_NEAR(half.m_DoFArray[10], 0.5f * input.m_DoFArray[10], kPoseTolerance);
    // For rotations the missing share is half an identity quaternion added to half the input, with
    // the sum normalised.
    const float4 halfway = math::Normalize(math::Add(math::Mul(input.m_RootX.q, 0.5f), {0, 0, 0, 0.5f}));
    EXPECT_NEAR(half.m_RootX.q.y, halfway.y, kPoseTolerance);
    EXPECT_NEAR(half.m_RootX.q.w, halfway.w, kPoseTolerance);

    // Two opposite rotations sum to one, not to zero.
    HumanPose flipped = input;
    // The negated quaternion is the same rotation, yet a plain sum would be 0.5q - 0.5q = 0.
    // Accumulation has to bring the signs into line first.
    flipped.m_RootX.q = math::Neg(input.m_RootX.q);
    HumanPose both = Sample();
    ZeroHumanPoseForAccumulate(&both);
    AccumulateHumanPose(&both, &input, 0.5f);
    AccumulateHumanPose(&both, &flipped, 0.5f);
    NormalizeAccumulatedHumanPose(&both, 1.0f);
    EXPECT_NEAR(std::fabs(math::Dot(both.m_RootX.q, input.m_RootX.q)), 1.0f, kPoseTolerance);
}

// Nothing accumulated and a total weight of 1 leaves zero rotations, which normalise to the identity.
TEST(HumanPoseBlendTest, AnEmptyAccumulationGivesIdentityRotationsNotNaN)
{
    HumanPose pose = Sample();
    ZeroHumanPoseForAccumulate(&pose);
    // A total of 1 leaves no missing share for the identity to fill, so the rotations are still
    // zero when they are normalised.
    NormalizeAccumulatedHumanPose(&pose, 1.0f);
    for (const xform& x : {pose.m_RootX, pose.m_GoalArray[0].m_X, pose.m_GoalArray[3].m_X})
    {
        EXPECT_EQ(x.q.x, 0.0f);
        EXPECT_EQ(x.q.w, 1.0f);
    }
}

TEST(HumanPoseBlendTest, OverrideAndAdditiveLayersFollowTheMask)
{
    const HumanPose input = Sample(0.5f);
    const HumanPoseMask full = FullHumanPoseMask();
    struct Case
    {
        const char* name;
        // Weights at or below 0 leave the pose alone, and weights at or above 1 give a full copy.
        // The comparison below uses tolerance 0, so these ends must be exact and not the result of
        // a mix.
        float weight;
        bool changes;
    } cases[] = {{"w 0", 0.0f, false}, {"w -1", -1.0f, false}, {"w 1", 1.0f, true}, {"w 2", 2.0f, true}};
    for (const Case& c : cases)
    {
        HumanPose pose = Sample();
        BlendHumanPose(&pose, &input, full, c.weight);
        HumanPose expected = Sample();
        if (c.changes)
            CopyHumanPose(&expected, &input, 0);
        EXPECT_EQ(Differences(pose, expected, 0.0f), "") << c.name;
    }

    HumanPose partial = Sample();
    // Mask 2u is bit 1, muscle 0. The blend gives 0.75 * 0.01 + 0.25 * 0.51 = 0.135.
    BlendHumanPose(&partial, &input, {2u, 0u, 0u}, 0.25f);
    EXPECT_NEAR(partial.m_DoFArray[0], 0.75f * Sample().m_DoFArray[0] + 0.25f * input.m_DoFArray[0],
                kPoseTolerance);
    EXPECT_EQ(partial.m_DoFArray[1], Sample().m_DoFArray[1]);
    EXPECT_EQ(partial.m_RootX.t.x, Sample().m_RootX.t.x);

    // An identity additive layer changes nothing at any weight.
    HumanPose identity = Fresh();
    // Additive weights are not held to 1, as the 2.5 here and the 2 below show.
    for (float w : {0.3f, 1.0f, 2.5f})
    {
        HumanPose pose = Sample();
        AddHumanPoseWeighted(&pose, &identity, full, w);
        EXPECT_EQ(Differences(pose, Sample()), "") << w;
    }
    // Muscle 0 and the root selected: values add w times the input, the root moves in its own frame.
    HumanPose added = Fresh();
    added.m_RootX.t = {1.0f, 2.0f, 3.0f};
    added.m_RootX.s = {2.0f, 2.0f, 2.0f};
    added.m_DoFArray[0] = 0.5f;
    added.m_DoFArray[1] = 0.5f;
    HumanPose layer = Fresh();
    layer.m_RootX.t = {1.0f, 0.0f, 0.0f};
    layer.m_RootX.q = UnitQuaternion(0.0f, 0.0f, 1.0f, 1.0f);
    layer.m_DoFArray[0] = 0.25f;
    layer.m_DoFArray[1] = 0.25f;
    // Muscle 0 becomes 0.5 + 2 * 0.25 = 1, while muscle 1 is outside the mask and keeps its 0.5.
    AddHumanPoseWeighted(&added, &layer, {1u | 2u, 0u, 0u}, 2.0f);
    EXPECT_FLOAT_EQ(added.m_DoFArray[0], 1.0f);
    EXPECT_EQ(added.m_DoFArray[1], 0.5f);
    // The layer's offset of 1 is multiplied by the weight 2 and by the root's own scale 2, so x
    // becomes 1 + 4 = 5. The layer's scale is 1, which leaves the root's scale at 2.
    EXPECT_NEAR(added.m_RootX.t.x, 1.0f + 2.0f * 1.0f * 2.0f, kPoseTolerance);
    EXPECT_EQ(added.m_RootX.s.x, 2.0f);
    const float4 expected = math::QuatScale(layer.m_RootX.q, 2.0f);
    EXPECT_NEAR(added.m_RootX.q.z, expected.z, kPoseTolerance);
}

TEST(HumanPoseBlendTest, DifferenceAndScalingAreIdentitiesWhereTheyMustBe)
{
    const HumanPose x = Sample(0.25f);
    HumanPose difference = Sample();
    HumanPoseSub(&difference, &x, &x);
    // Weights, hints and look-at are kept from the destination; everything else is the identity.
    HumanPose identity = Fresh();
    for (int i = 0; i < kHumanGoalCount; ++i)
    {
        // Takes over the kept weights and hints from the result, then resets the transform, so
        // that the comparison asks for an identity in the transform alone.
        identity.m_GoalArray[i] = difference.m_GoalArray[i];
        identity.m_GoalArray[i].m_X = xform();
    }
    identity.m_LookAtWeight = difference.m_LookAtWeight;
    identity.m_LeftHandPose.m_Grab = difference.m_LeftHandPose.m_Grab;
    EXPECT_EQ(Differences(difference, identity), "");
    EXPECT_EQ(difference.m_DoFArray[5], 0.0f);
    EXPECT_NEAR(difference.m_RootX.q.w, 1.0f, kPoseTolerance);
    EXPECT_NEAR(difference.m_GoalArray[2].m_X.t.y, 0.0f, kPoseTolerance);
    EXPECT_EQ(difference.m_RootX.s.x, 1.0f);

    // a + (b - a) is b, in place.
    const HumanPose b = Sample(0.75f);
    HumanPose result = b;
    // The output is also an operand in both calls, so each function must read a field of its
    // inputs before overwriting it. The looser tolerance of 1e-3 covers the rounding of two steps.
    HumanPoseSub(&result, &result, &x);
    HumanPoseAdd(&result, &x, &result);
    EXPECT_EQ(Differences(result, b, 1e-3f), "");

    HumanPose scaled = x;
    // Weight 0 turns rotations into the identity, with w = 1, and not into zero quaternions.
    // Translations do become 0.
    HumanPoseWeight(&scaled, &scaled, 0.0f);
    EXPECT_NEAR(scaled.m_RootX.q.w, 1.0f, kPoseTolerance);
    EXPECT_EQ(scaled.m_RootX.t.x, 0.0f);
    EXPECT_EQ(scaled.m_TDoFArray[2].x, 0.0f);
    // The destination was just cleared, so a match with x means weight 1 wrote the values back in
    // full.
    HumanPoseWeight(&scaled, &x, 1.0f);
    EXPECT_EQ(Differences(scaled, x), "");
}

TEST(HumanPoseBlendTest, MirroringFlipsSidesAndTwiceRestores)
{
    const HumanPose pose = Sample(0.1f);
    HumanPose mirrored = pose;
    MirrorHumanPose(&mirrored);
    // Muscles fall into three groups: some stay as they are, such as 0; some change sign, such as
    // 1 and 15; and paired ones trade places without a sign change, such as 34 with 43 and 18 with
    // 26.
    EXPECT_EQ(mirrored.m_DoFArray[0], pose.m_DoFArray[0]);
    EXPECT_EQ(mirrored.m_DoFArray[1], -pose.m_DoFArray[1]);
    EXPECT_EQ(mirrored.m_DoFArray[15], -pose.m_DoFArray[15]);
    EXPECT_EQ(mirrored.m_DoFArray[34], pose.m_DoFArray[43]);
    EXPECT_EQ(mirrored.m_DoFArray[26], pose.m_DoFArray[18]);
    EXPECT_EQ(mirrored.m_LeftHandPose.m_DoFArray[0], pose.m_RightHandPose.m_DoFArray[0]);
    // Goal 0 takes goal 1's transform with x negated. Its own x was 0 and goal 1's 0.5, so the
    // expected -0.5 needs both the swap and the sign change.
    EXPECT_EQ(mirrored.m_GoalArray[0].m_X.t.x, -pose.m_GoalArray[1].m_X.t.x);
    // The goal weights are not swapped with the transforms: goal 0 keeps 0.1 although goal 1 has
    // 0.2.
    EXPECT_EQ(mirrored.m_GoalArray[0].m_WeightT, pose.m_GoalArray[0].m_WeightT);
    // Translation values 3 and 4 are a pair, so value 3 receives 4's x of 0.4 as -0.4.
    EXPECT_EQ(mirrored.m_TDoFArray[3].x, -pose.m_TDoFArray[4].x);
    EXPECT_EQ(mirrored.m_RootX.q.y, -pose.m_RootX.q.y);
    // Mirroring is its own inverse. A pair swapped in one direction only, or a sign changed on one
    // side only, would remain as a difference here.
    MirrorHumanPose(&mirrored);
    EXPECT_EQ(Differences(mirrored, pose), "");
}
} // namespace
