#include "engine/animation/kinemor/MuscleSpace.h"
#include "engine/animation/kinemor/QuaternionMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
using namespace kinemor;

// One root node and one jointed node whose frame the test sets.
struct OneJoint
{
    SkeletonNode nodes[2] = {{-1, -1}, {0, 0}};
    uint32_t ids[2] = {1, 2};
    BoneAxes axes;
    xform transforms[2];
    Skeleton skeleton;
    SkeletonPose pose;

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

void ExpectMuscleNear(const float4& a, const float4& b, float tolerance, const std::string& what)
{
    EXPECT_TRUE(std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
                std::fabs(a.z - b.z) <= tolerance && std::fabs(a.w - b.w) <= tolerance)
        << what << ": " << Lanes(a) << " vs " << Lanes(b);
}

TEST(MuscleSpaceTest, MusclesGiveTheLimitedRotations)
{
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
    framed.axes.m_PreRotation = math::Normalize({0.0f, 0.3f, 0.0f, 1.0f});
    framed.axes.m_PostRotation = math::Normalize({0.2f, 0.0f, 0.0f, 1.0f});
    ExpectMuscleNear(framed.Rotation({0, 0, 0, 0}),
                     math::QuatMul(framed.axes.m_PreRotation, math::QuatConj(framed.axes.m_PostRotation)),
                     1e-4f, "frames");
}

TEST(MuscleSpaceTest, LimitsScaleExtrapolateAndClamp)
{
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
        EXPECT_NEAR(2.0f * std::atan2(q.x, q.w), c.angle, 1e-3f) << c.name;
    }
    // At a half turn the half angle stops just short of a quarter turn: the tangent stays finite.
    const float4 q = OneJoint(0).Rotation({3.1415925f, 0, 0, 0});
    EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.w));
    EXPECT_NEAR(std::fabs(q.x), 1.0f, 1e-3f);
    // A limit of zero reads back as muscle 0.
    OneJoint zero(0, {1, 1, 1, 1}, {0, -1, -1, 0}, {1, 1, 1, 0});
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
    ExpectMuscleNear(RotationToMuscle(&bare.skeleton, &bare.pose, 1), {0.2f, -0.4f, 0.1f, 0}, 1e-4f,
                     "bare back");
    // A half turn (w 0) stays finite.
    bare.transforms[1].q = {1.0f, 0.0f, 0.0f, 0.0f};
    EXPECT_TRUE(std::isfinite(RotationToMuscle(&bare.skeleton, &bare.pose, 1).x));
}

TEST(MuscleSpaceTest, EulerGimbalLockFoldsTheTwist)
{
    OneJoint euler(3);
    for (float y : {1.5707964f, -1.5707964f})
    {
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
    for (float a = -7.0f; a <= 7.0f; a += 0.37f)
    {
        EXPECT_NEAR(math::Sin(a), std::sin(a), 1e-3f) << a;
        EXPECT_NEAR(math::Cos(a), std::cos(a), 1e-3f) << a;
    }
    for (float n : {-2.0f, -0.3f, 0.0f, 0.7f, 3.0f})
        for (float m : {-1.5f, -0.2f, 0.4f, 2.0f})
            EXPECT_NEAR(math::Atan2(n, m), std::atan2(n, m), 1e-2f) << n << " " << m;
    for (float d : {-1.0f, -0.5f, 0.0f, 0.3f, 0.99f})
        EXPECT_NEAR(math::Asin(d), std::asin(d), 1e-3f) << d;
}
} // namespace
