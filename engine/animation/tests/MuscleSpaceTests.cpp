/*
 * Checks the conversion between muscle values and joint rotations in both directions: known
 * rotations, limits, joint frames, round trips, gimbal lock and the precision of the math
 * functions. OneJoint holds a minimal skeleton and pose, so a test edits one axes record, calls
 * Rotation, and reads the muscles back from the same pose. RotationToMuscle reads what the pose
 * holds, so a test first calls Rotation or writes the node's q itself. The last test compares
 * MusclesToRotations with repeated MuscleToRotation calls by their bits instead of by a tolerance.
 */
#include "engine/animation/kinemor/MuscleSpace.h"
#include "engine/animation/kinemor/QuaternionMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace
{
using namespace kinemor;

// One root node and one jointed node whose frame the test sets.
struct OneJoint
{
    // Each pair is a parent index and an axes index: node 0 has neither, node 1 hangs under node 0
    // and uses axes record 0.
    SkeletonNode nodes[2] = {{-1, -1}, {0, 0}};
    uint32_t ids[2] = {1, 2};
    BoneAxes axes;
    xform transforms[2];
    // The skeleton and pose refer to the arrays above: tests change axes, nodes and transforms
    // after construction, and the conversions see the change.
    Skeleton skeleton;
    SkeletonPose pose;

    // With the default signs and limits of one, a muscle value is its angle in radians: 0.4 on x
    // gives an x of sin(0.2) = 0.19867.
    OneJoint(int32_t kind, float4 sign = {1, 1, 1, 1}, float4 lo = {-1, -1, -1, 0}, float4 hi = {1, 1, 1, 0})
    {
        axes.m_Kind = kind;
        axes.m_Sign = sign;
        axes.m_MinLimit = lo;
        axes.m_MaxLimit = hi;
        skeleton.m_NodeCount = 2;
        skeleton.m_Nodes.Set(nodes);
        skeleton.m_IDs.Set(ids);
        skeleton.m_AxesCount = 1;
        skeleton.m_Axes.Set(&axes);
        pose.m_X.count = 2;
        pose.m_X.data.Set(transforms);
    }
    // The result also stays in transforms[1], which is where RotationToMuscle finds it afterwards.
    float4 Rotation(float4 m)
    {
        MuscleToRotation(&skeleton, &pose, m, 1);
        return transforms[1].q;
    }
};

std::string Lanes(const float4& v)
{
    return std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z) + " " +
           std::to_string(v.w);
}

// Compares lane by lane, so q and -q do not match although they are the same rotation. A NaN lane
// fails too, since its comparison is false.
void ExpectMuscleNear(const float4& a, const float4& b, float tolerance, const std::string& what)
{
    EXPECT_TRUE(std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
                std::fabs(a.z - b.z) <= tolerance && std::fabs(a.w - b.w) <= tolerance)
        << what << ": " << Lanes(a) << " vs " << Lanes(b);
}

TEST(MuscleSpaceTest, MusclesGiveTheLimitedRotations)
{
    // For kinds 1 and 2 the z of 0.037 is sin(0.15) * sin(0.25), the cross term of the x and y
    // half angles. The order in which the two turns are combined decides its sign, so the two
    // kinds differ only there.
    struct Case
    {
        const char* name;
        int32_t kind;
        float4 muscles;
        float4 expected;
        float tolerance;
    } cases[] = {
        {"zero", 1, {0, 0, 0, 0}, {0, 0, 0, 1}, 1e-6f},
        {"0.4 on x", 0, {0.4f, 0, 0, 0}, {0.19867f, 0, 0, 0.98007f}, 1e-3f},
        {"kind 1", 1, {0.3f, 0.5f, 0, 0}, {0.145f, 0.245f, -0.037f, 0.958f}, 1e-3f},
        {"kind 2", 2, {0.3f, 0.5f, 0, 0}, {0.145f, 0.245f, 0.037f, 0.958f}, 1e-3f},
        // Euler joints take radians: a quarter turn about z.
        {"kind 3", 3, {0, 0, 1.5707964f, 0}, {0, 0, 0.70710677f, 0.70710677f}, 1e-3f},
    };
    for (const Case& c : cases)
        ExpectMuscleNear(OneJoint(c.kind).Rotation(c.muscles), c.expected, c.tolerance, c.name);

    // Frames: zero muscles give P * conj(Q).
    OneJoint framed(1);
    // The two frames turn about different axes, so a swapped order or a missing conjugate would
    // give another quaternion.
    framed.axes.m_PreRotation = math::Normalize({0.0f, 0.3f, 0.0f, 1.0f});
    framed.axes.m_PostRotation = math::Normalize({0.2f, 0.0f, 0.0f, 1.0f});
    ExpectMuscleNear(framed.Rotation({0, 0, 0, 0}),
                     math::QuatMul(framed.axes.m_PreRotation, math::QuatConj(framed.axes.m_PostRotation)),
                     1e-4f, "frames");
}

TEST(MuscleSpaceTest, LimitsScaleExtrapolateAndClamp)
{
    // A positive muscle is scaled by the upper limit and a negative one by the size of the lower
    // limit: -0.5 with a lower limit of -0.8 gives -0.4. A limit on the wrong side of zero counts
    // as one, while a limit of exactly zero takes the angle away.
    struct Case
    {
        const char* name;
        float muscle, lo, hi;
        float angle; // the expected rotation angle about x
    } cases[] = {
        {"beyond +1 extrapolates", 1.5f, -1.0f, 1.0f, 1.5f},
        {"lower limit scales", -0.5f, -0.8f, 1.0f, -0.4f},
        {"positive lower limit leaves it unscaled", -0.5f, 0.3f, 1.0f, -0.5f},
        {"zero limit gives no angle", -0.5f, 0.0f, 1.0f, 0.0f},
        {"negative upper limit leaves it unscaled", 0.5f, -1.0f, -0.3f, 0.5f},
    };
    for (const Case& c : cases)
    {
        OneJoint joint(0, {1, 1, 1, 1}, {c.lo, -1, -1, 0}, {c.hi, 1, 1, 0});
        const float4 q = joint.Rotation({c.muscle, 0, 0, 0});
        // For a turn about x alone, x and w are the sine and cosine of the half angle, so twice
        // the arctangent is the signed angle.
        EXPECT_NEAR(2.0f * std::atan2(q.x, q.w), c.angle, 1e-3f) << c.name;
    }
    // At a half turn the half angle stops just short of a quarter turn: the tangent stays finite.
    const float4 q = OneJoint(0).Rotation({3.1415925f, 0, 0, 0});
    EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.w));
    EXPECT_NEAR(std::fabs(q.x), 1.0f, 1e-3f);
    // A limit of zero reads back as muscle 0.
    OneJoint zero(0, {1, 1, 1, 1}, {0, -1, -1, 0}, {1, 1, 1, 0});
    // The turn is negative, the side whose limit is zero. Dividing the angle by that limit would
    // give an infinity instead of 0.
    zero.transforms[1].q = math::Normalize({-0.2f, 0.0f, 0.0f, 1.0f});
    EXPECT_EQ(RotationToMuscle(&zero.skeleton, &zero.pose, 1).x, 0.0f);
}

TEST(MuscleSpaceTest, MusclesSurviveTheRoundTrip)
{
    const float4 muscles[] = {{0.3f, 0.5f, -0.2f, 0}, {-0.9f, 0.1f, 0.7f, 0}, {0.05f, -0.6f, -0.8f, 0}};
    const float4 signs[] = {{1, 1, 1, 1}, {-1, 1, -1, 1}, {-1, -1, -1, 1}};
    for (int32_t kind : {0, 1, 2})
        for (const float4& sign : signs)
            for (const float4& m : muscles)
            {
                // The six limits all differ in size, so one taken from the wrong axis or the wrong
                // side would not cancel out on the way back.
                OneJoint joint(kind, sign, {-0.7f, -1.2f, -0.5f, 0}, {1.1f, 0.6f, 0.9f, 0});
                joint.axes.m_PreRotation = math::Normalize({0.1f, 0.2f, 0.0f, 1.0f});
                joint.axes.m_PostRotation = math::Normalize({0.0f, -0.1f, 0.3f, 1.0f});
                joint.Rotation(m);
                ExpectMuscleNear(RotationToMuscle(&joint.skeleton, &joint.pose, 1), m, 1e-3f,
                                 "kind " + std::to_string(kind) + " sign " + Lanes(sign) + " muscles " +
                                     Lanes(m));
            }
    // Euler joints read back their angles with limits of one.
    OneJoint euler(3);
    const float4 angles = {0.4f, -0.3f, 0.8f, 0};
    euler.Rotation(angles);
    ExpectMuscleNear(RotationToMuscle(&euler.skeleton, &euler.pose, 1), angles, 2e-2f, "kind 3");

    // A node without axes: (a, b, c) to normalize(a, b, c, 1) and back.
    OneJoint bare(0);
    bare.nodes[1].m_AxesIndex = -1;
    const float4 q = bare.Rotation({0.2f, -0.4f, 0.1f, 0});
    ExpectMuscleNear(q, math::Normalize({0.2f, -0.4f, 0.1f, 1.0f}), 1e-5f, "bare rotation");
    // The four values have length 1.1, so q is (0.2, -0.4, 0.1, 1) / 1.1, and dividing x, y and z
    // by w restores the muscles.
    ExpectMuscleNear(RotationToMuscle(&bare.skeleton, &bare.pose, 1), {0.2f, -0.4f, 0.1f, 0}, 1e-4f,
                     "bare back");
    // A half turn (w 0) stays finite.
    bare.transforms[1].q = {1.0f, 0.0f, 0.0f, 0.0f};
    // Here a plain division by w would give an infinity.
    EXPECT_TRUE(std::isfinite(RotationToMuscle(&bare.skeleton, &bare.pose, 1).x));
}

TEST(MuscleSpaceTest, EulerGimbalLockFoldsTheTwist)
{
    OneJoint euler(3);
    for (float y : {1.5707964f, -1.5707964f})
    {
        // With y at a quarter turn either way, the x and z turns share one axis and only their
        // combination can be read back. It all goes to x, and z reads exactly 0: x is 0.5 - 0.2 =
        // 0.3 for the positive y and 0.5 + 0.2 = 0.7 for the negative one.
        const float a = 0.5f, c = 0.2f;
        euler.Rotation({a, y, c, 0});
        const float4 m = RotationToMuscle(&euler.skeleton, &euler.pose, 1);
        EXPECT_NEAR(m.x, y > 0 ? a - c : a + c, 2e-2f) << y;
        EXPECT_NEAR(m.y, y, 2e-2f) << y;
        EXPECT_EQ(m.z, 0.0f);
    }
}

TEST(MuscleSpaceTest, PolynomialFunctionsHoldTheirPrecision)
{
    // The range passes a whole turn, about 6.283, on both sides, so angles that must first be
    // brought back into one turn are covered.
    for (float a = -7.0f; a <= 7.0f; a += 0.37f)
    {
        EXPECT_NEAR(math::Sin(a), std::sin(a), 1e-3f) << a;
        EXPECT_NEAR(math::Cos(a), std::cos(a), 1e-3f) << a;
    }
    // The signs cover all four quadrants, and n of 0 with a negative m must give pi, not 0.
    for (float n : {-2.0f, -0.3f, 0.0f, 0.7f, 3.0f})
        for (float m : {-1.5f, -0.2f, 0.4f, 2.0f})
            EXPECT_NEAR(math::Atan2(n, m), std::atan2(n, m), 1e-2f) << n << " " << m;
    for (float d : {-1.0f, -0.5f, 0.0f, 0.3f, 0.99f})
        EXPECT_NEAR(math::Asin(d), std::asin(d), 1e-3f) << d;
}
// The four-at-a-time form against the one-node form, bit for bit: kinds 0 to 3 and a node without a joint
// frame mixed (so groups break and pad), one-sided and zero limits, flipped signs, angles past a whole turn,
// a zero and a NaN muscle vector (NaN lanes may differ in sign), and a node listed twice (its later
// rotation stays).
TEST(MuscleSpaceTest, TheFourNodeFormWritesWhatEachNodeAloneWould)
{
    constexpr int kNodes = 9;
    SkeletonNode nodes[kNodes];
    BoneAxes axes[kNodes - 1];
    // Node n uses record n - 1, except nodes 0 and 6, which use none. Node 8 therefore gets kind
    // 5, a value outside 0 to 3.
    const int32_t kinds[kNodes - 1] = {1, 2, 0, 3, 1, 1, 2, 5};
    for (int i = 0; i < kNodes; ++i)
        nodes[i] = {i - 1, i == 0 || i == 6 ? -1 : i - 1};
    for (int i = 0; i < kNodes - 1; ++i)
    {
        const float f = static_cast<float>(i);
        axes[i].m_Kind = kinds[i];
        // The frames vary with the index, so a lane that picks up its neighbour's record gives a
        // visible difference.
        axes[i].m_PreRotation = math::Normalize({0.1f * f, -0.2f, 0.3f, 1.0f});
        axes[i].m_PostRotation = math::Normalize({-0.3f, 0.05f * f, 0.1f, 1.0f});
        axes[i].m_Sign = {i % 2 ? -1.0f : 1.0f, 1.0f, i % 3 ? 1.0f : -1.0f, 1.0f};
        // Record 2 has a lower y limit above zero and record 4 an upper y limit below zero. The
        // upper z limit is zero in every record, so positive z muscles meet a zero limit.
        axes[i].m_MinLimit = {-1.2f, i == 2 ? 0.4f : -0.6f, i == 5 ? 0.0f : -0.9f, 0.0f};
        axes[i].m_MaxLimit = {0.8f + 0.1f * f, i == 4 ? -0.3f : 1.1f, 0.0f, 0.0f};
    }
    Skeleton skeleton;
    skeleton.m_NodeCount = kNodes;
    skeleton.m_Nodes.Set(nodes);
    skeleton.m_AxesCount = kNodes - 1;
    skeleton.m_Axes.Set(axes);

    const float nan = std::nanf("");
    const float4 muscles[] = {
        {0.4f, -0.3f, 0.2f, 0.0f},  {-0.9f, 0.7f, -0.5f, 0.0f}, {3.5f, -7.0f, 12.0f, 0.0f},
        {0.3f, 0.5f, -0.1f, 0.0f},  {0.0f, 0.0f, 0.0f, 0.0f},   {-0.2f, -0.8f, 0.6f, 0.0f},
        {0.5f, 0.1f, 0.2f, 0.0f},   {1.0f, -1.0f, 1.0f, 0.0f},  {nan, 0.2f, 0.1f, 0.0f},
        {-0.6f, 0.4f, -0.9f, 0.0f}, {0.25f, 0.5f, 0.75f, 0.0f}};
    // Entry i pairs muscles[i] with node order[i]. The NaN vector is entry 8, so from a count of 9
    // on it replaces the rotation that entry 1 gave node 2.
    const int32_t order[] = {1, 2, 3, 5, 6, 7, 8, 4, 2, 1, 3};
    constexpr uint32_t kCount = sizeof(order) / sizeof(order[0]);
    // Running each count from 0 to 11 covers the empty list, full groups of four and lists that
    // end inside a group.
    for (uint32_t count = 0; count <= kCount; ++count)
    {
        xform one[kNodes], four[kNodes];
        SkeletonPose onePose, fourPose;
        onePose.m_X.count = fourPose.m_X.count = kNodes;
        onePose.m_X.data.Set(one);
        fourPose.m_X.data.Set(four);
        for (uint32_t i = 0; i < count; ++i)
            MuscleToRotation(&skeleton, &onePose, muscles[i], order[i]);
        MusclesToRotations(&skeleton, &fourPose, muscles, order, count);
        // Nodes that the first count entries do not name are compared as well, so a stray write by
        // either form shows up.
        for (int n = 0; n < kNodes; ++n)
        {
            const float* a = &one[n].q.x;
            const float* b = &four[n].q.x;
            bool same = true;
            // memcmp tells 0.0 from -0.0, which == would not. NaN lanes only have to be NaN on
            // both sides.
            for (int k = 0; k < 4; ++k)
                same = same && (std::memcmp(a + k, b + k, sizeof(float)) == 0 ||
                                (std::isnan(a[k]) && std::isnan(b[k])));
            EXPECT_TRUE(same) << count << " entries, node " << n << ": " << Lanes(one[n].q) << " vs "
                              << Lanes(four[n].q);
        }
    }
}
} // namespace
