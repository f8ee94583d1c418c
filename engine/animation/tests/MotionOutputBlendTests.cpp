// Blending motion outputs: the groups the flags and body mask select, the hemisphere of accumulated
// rotations, the identity that takes the weight left over, and the layer blend.
#include <gtest/gtest.h>
#include "engine/animation/kinemor/MotionOutputBlend.h"
#include "engine/animation/kinemor/QuaternionMath.h"

#include <cmath>

namespace
{
using kinemor::float4;
using kinemor::HumanPoseMask;
using kinemor::MotionOutput;

const float kHalf = std::sqrt(0.5f);
// 90 degrees about y.
const float4 kTurn = {0.0f, kHalf, 0.0f, kHalf};

MotionOutput Turning(const float4& q, float speed)
{
    MotionOutput output;
    kinemor::MotionOutputInit(output);
    output.m_MotionX.q = q;
    output.m_MotionX.t = {speed, 0.0f, 0.0f};
    output.m_Velocity = {speed, 0.0f, 0.0f};
    output.m_GravityWeight = 1.0f;
    return output;
}

TEST(MotionOutputBlendTest, AccumulatedRotationsShareAHemisphereAndTheRestGoesToTheIdentity)
{
    const HumanPoseMask none;
    struct Case
    {
        const char* name;
        float4 first;
        float4 second;
        float weight;
        float4 sum;      // before the finish step
        float4 finished; // after it
    };
    const float4 identity = {0.0f, 0.0f, 0.0f, 1.0f};
    const float halfTurnW = 0.5f * kHalf + 0.5f;
    const float halfTurnN = 1.0f / std::sqrt(0.25f * 0.5f + halfTurnW * halfTurnW);
    const Case cases[] = {
        {"a quarter and a quarter leave half to the identity", kTurn, kTurn, 0.25f, {0.0f, 0.5f * kHalf, 0.0f, 0.5f * kHalf},
         {0.0f, 0.5f * kHalf * halfTurnN, 0.0f, halfTurnW * halfTurnN}},
        {"q and -q with equal weights give 2q", kTurn, kinemor::math::Neg(kTurn), 1.0f, {0.0f, 2 * kHalf, 0.0f, 2 * kHalf},
         kTurn},
        {"no weight at all is the identity", kTurn, kTurn, 0.0f, {0.0f, 0.0f, 0.0f, 0.0f}, identity},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MotionOutput sum;
        kinemor::MotionOutputClearBlend(sum);
        kinemor::MotionOutputAccumulate(sum, Turning(c.first, 2.0f), true, false, none, c.weight);
        kinemor::MotionOutputAccumulate(sum, Turning(c.second, 2.0f), true, false, none, c.weight);
        EXPECT_NEAR(sum.m_MotionX.q.y, c.sum.y, 1e-6f);
        EXPECT_NEAR(sum.m_MotionX.q.w, c.sum.w, 1e-6f);
        EXPECT_NEAR(sum.m_Velocity.x, 4.0f * c.weight, 1e-6f);
        kinemor::MotionOutputFinishBlend(sum, true, false, none, 2.0f * c.weight);
        EXPECT_NEAR(sum.m_MotionX.q.y, c.finished.y, 1e-5f);
        EXPECT_NEAR(sum.m_MotionX.q.w, c.finished.w, 1e-5f);
        // The weight is divided by a total above 0 only.
        EXPECT_NEAR(sum.m_GravityWeight, c.weight > 0.0f ? 1.0f : 0.0f, 1e-6f);
    }
}

TEST(MotionOutputBlendTest, FlagsAndTheBodyMaskSelectTheFields)
{
    MotionOutput source = Turning(kTurn, 3.0f);
    source.m_PrevLeftFootX.t = {1.0f, 2.0f, 3.0f};
    source.m_PrevRightFootX.t = {4.0f, 5.0f, 6.0f};
    source.m_HorizontalMotionFactor = 0.5f;
    HumanPoseMask leftFootOnly;
    leftFootOnly.word1 = 1u << (kinemor::kLeftFootMaskBit - 32);

    MotionOutput human;
    kinemor::MotionOutputCopy(human, source, false, true, leftFootOnly);
    EXPECT_EQ(human.m_PrevLeftFootX.t.z, 3.0f);
    EXPECT_EQ(human.m_PrevRightFootX.t.z, 0.0f);
    EXPECT_EQ(human.m_Velocity.x, 0.0f); // the root group needs the body-root bit
    EXPECT_EQ(human.m_MotionX.t.x, 0.0f); // motion transforms need the root flag
    EXPECT_EQ(human.m_HorizontalMotionFactor, 0.5f);

    MotionOutput nothing;
    kinemor::MotionOutputCopy(nothing, source, false, false, leftFootOnly);
    EXPECT_EQ(nothing.m_PrevLeftFootX.t.z, 0.0f);
    EXPECT_EQ(nothing.m_HorizontalMotionFactor, 0.0f);

    // Reset keeps the previous motion transform and the foot speeds.
    source.m_PrevMotionX.t.x = 9.0f;
    source.m_LeftFootLinearSpeed = 2.0f;
    kinemor::MotionOutputReset(source);
    EXPECT_EQ(source.m_PrevMotionX.t.x, 9.0f);
    EXPECT_EQ(source.m_LeftFootLinearSpeed, 2.0f);
    EXPECT_EQ(source.m_MotionX.q.y, 0.0f);
    EXPECT_EQ(source.m_Velocity.x, 0.0f);
}

TEST(MotionOutputBlendTest, LayersBlendOverTheResult)
{
    const HumanPoseMask none;
    MotionOutput base = Turning({0.0f, 0.0f, 0.0f, 1.0f}, 0.0f);
    const MotionOutput layer = Turning(kinemor::math::Neg(kTurn), 2.0f);
    MotionOutput half = base;
    kinemor::MotionOutputBlendLayer(half, layer, true, false, none, 0.5f);
    EXPECT_NEAR(half.m_Velocity.x, 1.0f, 1e-6f);
    // The layer's rotation is taken in the base's hemisphere: 45 degrees about +y.
    EXPECT_NEAR(half.m_MotionX.q.y, 0.38268343f, 1e-5f); // sin(22.5 degrees)
    EXPECT_GT(half.m_MotionX.q.w, 0.0f);
    // A weight of 1 copies the layer exactly, without normalising.
    MotionOutput whole = base;
    MotionOutput unnormalised = layer;
    unnormalised.m_MotionX.q = {0.0f, 2.0f, 0.0f, 0.0f};
    kinemor::MotionOutputBlendLayer(whole, unnormalised, true, false, none, 1.0f);
    EXPECT_EQ(whole.m_MotionX.q.y, 2.0f);
}
} // namespace
