#include "engine/particles/modules/VelocityModules.h"
#include "engine/particles/tests/ParticleTransferTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace particle_tests;

TEST(VelocityModulesTests, DefaultsAndStoredForms)
{
    RotationModule rotation;
    EXPECT_FALSE(rotation.enabled);
    EXPECT_FLOAT_EQ(EvaluateMinMaxCurve(rotation.curve, 0.3f, 0.3f), 0.7853982f);
    rotation.separateAxes = true;
    ExpectByteIdenticalRoundTrip(rotation, "rotation");
    RotationBySpeedModule bySpeed;
    bySpeed.range = Vector2f(3.0f, 4.0f);
    ExpectByteIdenticalRoundTrip(bySpeed, "rotation by speed");
    VelocityModule velocity;
    velocity.inWorldSpace = true;
    EXPECT_EQ(EvaluateMinMaxCurve(velocity.y, 0.5f, 0.5f), 0.0f);
    ExpectByteIdenticalRoundTrip(velocity, "velocity");
    ClampVelocityModule clamp;
    clamp.dampen = 0.25f;
    clamp.separateAxis = true;
    ExpectByteIdenticalRoundTrip(clamp, "clamp velocity");
    ForceModule force;
    force.randomizePerFrame = true;
    ExpectByteIdenticalRoundTrip(force, "force");
    InheritVelocityModule inherit;
    inherit.m_Mode = kInheritVelocityCurrent;
    ExpectByteIdenticalRoundTrip(inherit, "inherit velocity");

    ClampVelocityModule read;
    ReadStream(read, WriteStream(clamp));
    EXPECT_TRUE(read.separateAxis);
    EXPECT_FALSE(read.inWorldSpace);
    EXPECT_EQ(read.dampen, 0.25f);
}

TEST(VelocityModulesTests, ClampsAfterTransfer)
{
    RotationBySpeedModule rotation;
    rotation.range = Vector2f(5.0f, 5.0f);
    rotation.Validate();
    EXPECT_FLOAT_EQ(rotation.range.y, 5.001f);
    rotation.range = Vector2f(0.0f, 2.0f);
    rotation.Validate();
    EXPECT_EQ(rotation.range.y, 2.0f);

    ClampVelocityModule clamp;
    clamp.dampen = 4.0f;
    clamp.magnitude.scalar = -2.0f;
    clamp.x.scalar = NAN;
    clamp.CheckConsistency();
    EXPECT_EQ(clamp.dampen, 1.0f);
    EXPECT_EQ(clamp.magnitude.scalar, 0.0f);
    EXPECT_EQ(clamp.x.scalar, 0.0f);
    EXPECT_TRUE(clamp.magnitude.fastValid);

    InheritVelocityModule inherit;
    inherit.m_Curve.scalar = -1e9f;
    inherit.Validate();
    EXPECT_EQ(inherit.m_Curve.scalar, -100000.0f);
}
} // namespace
