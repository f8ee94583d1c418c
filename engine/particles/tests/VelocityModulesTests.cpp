#include "engine/particles/ParticleStore.h"
#include "engine/particles/ParticleSystem.h"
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

// A store of n particles at the given normalized age with seeds 1..n and no velocity.
void FillStore(ParticleStore& store, size_t n, float agePercent)
{
    store.Resize(n);
    for (size_t i = 0; i < n; ++i)
    {
        store.velocityX[i] = store.velocityY[i] = store.velocityZ[i] = 0.0f;
        store.agePercent[i] = agePercent;
        store.randomSeed[i] = uint32_t(i + 1);
    }
}

// The force adds force x dt per step: nothing by default, a constant whatever the age, a world-space force
// turned into a local system's axes, a random pick fixed per particle unless drawn per frame.
TEST(ForceModuleTests, UpdateAddsTheForceInTheSystemsSpace)
{
    ParticleSystemSettings settings;
    ParticleSystemRunState runState;
    ParticleStore store;
    ForceModule force;
    FillStore(store, 4, 0.0f);
    force.Update(settings, runState, store, 0, 4, 0.1f);
    EXPECT_EQ(store.velocityX[0], 0.0f);

    force.x = particle_module_detail::ScalarCurve(10.0f);
    for (float age : {0.0f, 50.0f, 99.0f})
    {
        FillStore(store, 4, age);
        force.Update(settings, runState, store, 1, 4, 0.1f);
        force.Update(settings, runState, store, 1, 4, 0.1f);
        EXPECT_EQ(store.velocityX[0], 0.0f); // outside the range
        EXPECT_FLOAT_EQ(store.velocityX[3], 2.0f) << age;
    }

    // Local simulation, world-space force, emitter turned 90 degrees about z: world x is local -y.
    settings.moveWithTransform = true;
    force.inWorldSpace = true;
    runState.worldToLocal = Matrix4x4f(Matrix4x4f::kIdentity);
    runState.worldToLocal.Get(0, 0) = 0.0f, runState.worldToLocal.Get(1, 1) = 0.0f;
    runState.worldToLocal.Get(0, 1) = 1.0f, runState.worldToLocal.Get(1, 0) = -1.0f;
    FillStore(store, 1, 0.0f);
    force.Update(settings, runState, store, 0, 1, 0.1f);
    EXPECT_NEAR(store.velocityX[0], 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(store.velocityY[0], -1.0f);
    force.inWorldSpace = false;

    // Random between -1 and 1 on all axes: fixed per particle, different per particle; per frame it
    // changes every step and advances the module's generator by three draws per particle.
    for (MinMaxCurve* axis : {&force.x, &force.y, &force.z})
        SetMinMaxConstants(*axis, -1.0f, 1.0f);
    FillStore(store, 2, 10.0f);
    force.Update(settings, runState, store, 0, 2, 1.0f);
    const float first0 = store.velocityX[0], first1 = store.velocityX[1];
    EXPECT_NE(first0, first1);
    force.Update(settings, runState, store, 0, 2, 1.0f);
    EXPECT_FLOAT_EQ(store.velocityX[0], 2.0f * first0);
    force.randomizePerFrame = true;
    Rand expected = force.random;
    FillStore(store, 1, 10.0f);
    force.Update(settings, runState, store, 0, 1, 1.0f);
    const float r = Rand::ToFloat(expected.Get());
    EXPECT_FLOAT_EQ(store.velocityX[0], -1.0f + 2.0f * r);
    expected.Get(), expected.Get();
    EXPECT_EQ(force.random.Get(), expected.Get());
}

// Mixed states with every fast form: each axis takes its upper curve, no random pick.
TEST(ForceModuleTests, MixedStatesWithFastFormsTakeTheUpperCurve)
{
    ParticleSystemSettings settings;
    ParticleSystemRunState runState;
    ParticleStore store;
    ForceModule force;
    SetMinMaxConstants(force.x, 2.0f, 4.0f); // random between constants: upper 4
    force.y.minMaxState = kMinMaxOneCurve;
    force.y.scalar = 3.0f;
    force.y.Rebuild();
    ASSERT_TRUE(force.x.fastValid && force.y.fastValid && force.z.fastValid);
    FillStore(store, 3, 25.0f);
    force.Update(settings, runState, store, 0, 3, 1.0f);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ(store.velocityX[i], 4.0f);
        EXPECT_FLOAT_EQ(store.velocityY[i], force.y.maxFast.Evaluate(0.25f));
    }
}

// The bounds are the double integrals over a lifetime; in world axes the box around the turned corners.
TEST(ForceModuleTests, BoundsCoverTheDisplacementOverALifetime)
{
    ForceModule force;
    force.x = particle_module_detail::ScalarCurve(2.0f);
    force.y = particle_module_detail::ScalarCurve(-4.0f);
    Vector3f lo, hi;
    const Matrix4x4f identity(Matrix4x4f::kIdentity);
    force.GetBounds(lo, hi, identity, 3.0f);
    EXPECT_FLOAT_EQ(hi.x, 9.0f); // 2 × 3² / 2
    EXPECT_FLOAT_EQ(lo.y, -18.0f);
    EXPECT_FLOAT_EQ(lo.x, 0.0f);
    Matrix4x4f turn = identity;
    turn.Get(0, 0) = 0.0f, turn.Get(1, 1) = 0.0f, turn.Get(0, 1) = 1.0f, turn.Get(1, 0) = -1.0f;
    turn.Get(0, 3) = 100.0f; // the translation does not move a displacement
    force.inWorldSpace = true;
    force.GetBounds(lo, hi, turn, 3.0f);
    EXPECT_FLOAT_EQ(lo.x, -18.0f); // local x is world y
    EXPECT_FLOAT_EQ(hi.x, 0.0f);
    EXPECT_FLOAT_EQ(lo.y, -9.0f); // local y is world -x
    EXPECT_FLOAT_EQ(hi.y, 0.0f);
}

// The velocity over lifetime adds to the animated velocity only (the particle's own velocity stays), in
// the system's space; with fast forms in mixed states each axis takes its upper curve.
TEST(VelocityModuleTests, UpdateAddsToTheAnimatedVelocity)
{
    ParticleSystemSettings settings;
    ParticleSystemRunState runState;
    ParticleStore store;
    VelocityModule velocity;
    FillStore(store, 3, 40.0f);
    for (size_t i = 0; i < 3; ++i)
        store.animatedVelocityX[i] = store.animatedVelocityY[i] = store.animatedVelocityZ[i] = 0.0f;
    velocity.Update(settings, runState, store, 0, 3);
    EXPECT_EQ(store.animatedVelocityX[0], 0.0f);

    velocity.x = particle_module_detail::ScalarCurve(2.0f);
    velocity.Update(settings, runState, store, 1, 3);
    EXPECT_EQ(store.animatedVelocityX[0], 0.0f);
    EXPECT_FLOAT_EQ(store.animatedVelocityX[2], 2.0f);
    EXPECT_EQ(store.velocityX[2], 0.0f);

    // World x on a local system turned 90 degrees about z: local -y.
    velocity.inWorldSpace = true;
    runState.worldToLocal.Get(0, 0) = 0.0f, runState.worldToLocal.Get(1, 1) = 0.0f;
    runState.worldToLocal.Get(0, 1) = 1.0f, runState.worldToLocal.Get(1, 0) = -1.0f;
    velocity.Update(settings, runState, store, 0, 1);
    EXPECT_FLOAT_EQ(store.animatedVelocityY[0], -2.0f);
    velocity.inWorldSpace = false;

    // Random between constants on every axis: fixed per particle from its salted draws.
    for (MinMaxCurve* axis : {&velocity.x, &velocity.y, &velocity.z})
        SetMinMaxConstants(*axis, -1.0f, 1.0f);
    FillStore(store, 1, 10.0f);
    store.animatedVelocityX[0] = 0.0f;
    velocity.Update(settings, runState, store, 0, 1);
    Rand draws(store.randomSeed[0] + kVelocityModuleSalt);
    EXPECT_FLOAT_EQ(store.animatedVelocityX[0], -1.0f + 2.0f * Rand::ToFloat(draws.Get()));

    SetMinMaxConstants(velocity.x, 2.0f, 4.0f);
    velocity.y.minMaxState = kMinMaxOneCurve;
    velocity.y.scalar = 3.0f;
    velocity.y.Rebuild();
    velocity.z = particle_module_detail::ScalarCurve(1.0f);
    store.animatedVelocityX[0] = 0.0f;
    velocity.Update(settings, runState, store, 0, 1);
    EXPECT_FLOAT_EQ(store.animatedVelocityX[0], 4.0f);
}

// The velocity bounds are the integrals over a lifetime.
TEST(VelocityModuleTests, BoundsCoverTheDisplacementOverALifetime)
{
    VelocityModule velocity;
    velocity.x = particle_module_detail::ScalarCurve(2.0f);
    velocity.z = particle_module_detail::ScalarCurve(-1.0f);
    Vector3f lo, hi;
    velocity.GetBounds(lo, hi, Matrix4x4f(Matrix4x4f::kIdentity), 3.0f);
    EXPECT_FLOAT_EQ(hi.x, 6.0f);
    EXPECT_FLOAT_EQ(lo.z, -3.0f);
    EXPECT_FLOAT_EQ(lo.x, 0.0f);
}

// A store of n particles with angular velocity reset, speed (speed, 0, 0) and the given age.
void FillSpinning(ParticleStore& store, size_t n, float speed)
{
    store.EnableAngularVelocity();
    FillStore(store, n, 50.0f);
    for (size_t i = 0; i < n; ++i)
    {
        store.angularVelocityZ[i] = 0.0f;
        store.velocityX[i] = speed;
        store.animatedVelocityX[i] = store.animatedVelocityY[i] = store.animatedVelocityZ[i] = 0.0f;
    }
}

// The default rotation turns at pi/4 per second, signed by the birth direction: direction 1 turns every
// particle negatively, 0 positively; a store without angular velocity is left alone.
TEST(RotationModuleTests, TheRotationFollowsTheBirthDirection)
{
    RotationModule rotation;
    ParticleStore plain;
    FillStore(plain, 2, 0.0f);
    rotation.Update(plain, 0, 2, 0.0f); // no angular velocity kept: nothing to write
    for (const auto& c : {std::pair{1.0f, -1.0f}, std::pair{0.0f, 1.0f}})
    {
        ParticleStore store;
        FillSpinning(store, 8, 0.0f);
        rotation.Update(store, 0, 8, c.first);
        for (size_t i = 0; i < 8; ++i)
            EXPECT_FLOAT_EQ(store.angularVelocityZ[i], c.second * 0.7853982f) << c.first;
    }
}

// By speed: range (0, 1) maps speeds past 1 to the curve's end. A range of one point or a NaN range, as a
// binding write may store, takes the curve's start instead of dividing by zero.
TEST(RotationModuleTests, BySpeedMapsTheSpeedThroughTheRange)
{
    RotationBySpeedModule bySpeed;
    bySpeed.curve.minMaxState = kMinMaxOneCurve;
    SetCurveToRamp(bySpeed.curve.maxCurve, bySpeed.curve.maxFast);
    bySpeed.curve.scalar = 2.0f;
    bySpeed.curve.Rebuild();
    const struct
    {
        float lo, hi, speed, spin;
    } cases[] = {
        {0.0f, 1.0f, 5.0f, 2.0f}, {0.0f, 1.0f, 0.5f, 1.0f}, {0.0f, 4.0f, 1.0f, 0.5f},
        {2.0f, 2.0f, 3.0f, 0.0f}, {NAN, 1.0f, 3.0f, 0.0f},  {0.0f, 1.0f, NAN, 0.0f},
    };
    for (const auto& c : cases)
    {
        bySpeed.range = Vector2f(c.lo, c.hi);
        ParticleStore store;
        FillSpinning(store, 1, c.speed);
        bySpeed.Update(store, 0, 1, 0.0f);
        EXPECT_FLOAT_EQ(store.angularVelocityZ[0], c.spin) << c.lo << " " << c.hi << " " << c.speed;
    }
    // Stored data keeps the range's width: (2, 2) loads as (2, 2.001).
    bySpeed.range = Vector2f(2.0f, 2.0f);
    bySpeed.Validate();
    EXPECT_FLOAT_EQ(bySpeed.range.y, 2.001f);
}

// The excess over the limit shrinks by 1 - (1 - dampen)^(30 dt): halved at 1/30 s with 0.5, three quarters
// at 1/15 s, all of it with 1, none with 0 or no time; per axis each component keeps its sign.
TEST(ClampVelocityModuleTests, TheExcessShrinksByTheStepsDampening)
{
    ParticleSystemSettings settings;
    ParticleSystemRunState runState;
    const struct
    {
        bool separate;
        float dampen, dt;
        Vector3f v, expected;
    } cases[] = {
        {false, 0.5f, 1.0f / 30.0f, {10.0f, 0.0f, 0.0f}, {7.5f, 0.0f, 0.0f}},
        {false, 0.5f, 1.0f / 15.0f, {0.0f, 10.0f, 0.0f}, {0.0f, 6.25f, 0.0f}},
        {false, 1.0f, 0.01f, {0.0f, 0.0f, -10.0f}, {0.0f, 0.0f, -5.0f}},
        {false, 0.0f, 0.1f, {10.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f}},
        {false, 0.5f, 0.0f, {10.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f}},
        {false, 1.0f, 0.1f, {3.0f, 4.0f, 0.0f}, {3.0f, 4.0f, 0.0f}},
        {true, 1.0f, 0.1f, {-10.0f, 2.0f, 0.0f}, {-5.0f, 2.0f, 0.0f}},
        {true, 0.5f, 1.0f / 30.0f, {7.0f, -9.0f, 1.0f}, {6.0f, -7.0f, 1.0f}},
    };
    for (const auto& c : cases)
    {
        ClampVelocityModule clamp;
        clamp.separateAxis = c.separate;
        clamp.dampen = c.dampen;
        for (MinMaxCurve* limit : {&clamp.x, &clamp.y, &clamp.z, &clamp.magnitude})
            *limit = particle_module_detail::ScalarCurve(5.0f);
        ParticleStore store;
        FillStore(store, 1, 30.0f);
        store.velocityX[0] = c.v.x, store.velocityY[0] = c.v.y, store.velocityZ[0] = c.v.z;
        store.animatedVelocityX[0] = store.animatedVelocityY[0] = store.animatedVelocityZ[0] = 0.0f;
        clamp.Update(settings, runState, store, 0, 1, c.dt);
        EXPECT_NEAR(store.velocityX[0], c.expected.x, 1e-5f) << c.separate << " " << c.dampen << " " << c.dt;
        EXPECT_NEAR(store.velocityY[0], c.expected.y, 1e-5f) << c.separate << " " << c.dampen << " " << c.dt;
        EXPECT_NEAR(store.velocityZ[0], c.expected.z, 1e-5f) << c.separate << " " << c.dampen << " " << c.dt;
    }
}

// The clamp works on velocity plus animated velocity and stores velocity only: a particle at rest ends
// with minus its animated velocity. Per axis in world axes on a local, turned system clamps world axes.
TEST(ClampVelocityModuleTests, TheAnimatedVelocityAndWorldAxes)
{
    ParticleSystemSettings settings;
    ParticleSystemRunState runState;
    ClampVelocityModule clamp;
    ParticleStore store;
    FillStore(store, 1, 0.0f);
    store.animatedVelocityX[0] = 1e-6f, store.animatedVelocityY[0] = 0.0f, store.animatedVelocityZ[0] = 0.0f;
    clamp.Update(settings, runState, store, 0, 1, 0.1f);
    EXPECT_EQ(store.velocityX[0], -1e-6f);

    // Local x is world y (turned 90 degrees about z): a local x velocity 10 is a world y velocity, clamped
    // by the y limit 2, and the x limit 100 leaves it.
    clamp.separateAxis = true;
    clamp.inWorldSpace = true;
    clamp.x = particle_module_detail::ScalarCurve(100.0f);
    clamp.y = particle_module_detail::ScalarCurve(2.0f);
    clamp.z = particle_module_detail::ScalarCurve(100.0f);
    runState.localToWorld = Matrix4x4f(Matrix4x4f::kIdentity);
    runState.localToWorld.Get(0, 0) = 0.0f, runState.localToWorld.Get(1, 1) = 0.0f;
    runState.localToWorld.Get(1, 0) = 1.0f, runState.localToWorld.Get(0, 1) = -1.0f;
    runState.worldToLocal = runState.localToWorld;
    runState.worldToLocal.Get(1, 0) = -1.0f, runState.worldToLocal.Get(0, 1) = 1.0f;
    FillStore(store, 1, 0.0f);
    store.animatedVelocityX[0] = 0.0f;
    store.velocityX[0] = 10.0f;
    clamp.Update(settings, runState, store, 0, 1, 0.1f);
    EXPECT_NEAR(store.velocityX[0], 2.0f, 1e-5f);
    EXPECT_NEAR(store.velocityY[0], 0.0f, 1e-5f);
}
} // namespace

namespace
{
// A store of n particles born at the origin, at the given normalized age of a life of the given length,
// with seeds 1..n and no velocity.
void FillAged(ParticleStore& store, size_t n, float agePercent, float lifetime)
{
    FillStore(store, n, agePercent);
    for (size_t i = 0; i < n; ++i)
    {
        store.positionX[i] = store.positionY[i] = store.positionZ[i] = 0.0f;
        store.animatedVelocityX[i] = store.animatedVelocityY[i] = store.animatedVelocityZ[i] = 0.0f;
        store.rotationZ[i] = 0.0f;
        store.invStartLifetime[i] = 1.0f / lifetime;
    }
}

// x: random between the constant 1 (lower) and the ramp 0..1 (upper); its fast and piecewise forms.
void SetRandomRampOrOne(MinMaxCurve& curve, bool fast)
{
    curve.minMaxState = kMinMaxRandomBetweenCurves;
    curve.scalar = 1.0f;
    SetCurveToRamp(curve.maxCurve, curve.maxFast);
    SetCurveToConstant(curve.minCurve, curve.minFast, 1.0f);
    curve.Rebuild();
    ASSERT_TRUE(curve.fastValid);
    ASSERT_TRUE(curve.CanBuildPiecewise());
    curve.fastValid = fast;
}

float FirstAxisRandom(uint32_t seed, uint32_t salt)
{
    Rand rand(seed + salt);
    return Rand::ToFloat(rand.Get());
}
} // namespace

// Closed form of the velocity: a life of 4 s at half age has moved L x the integral of the curve so far
// and moves at the curve's value now; the fast and piecewise forms agree, the upper curve weighted by the
// particle's pick; world axes are turned into a local system's.
TEST(VelocityModuleTests, IntegrateMovesByTheIntegralOfTheLifeSoFar)
{
    ParticleSystemSettings settings;
    ParticleSystemRunState runState;
    for (bool fast : {true, false})
    {
        VelocityModule velocity;
        velocity.y = particle_module_detail::ScalarCurve(2.0f);
        SetRandomRampOrOne(velocity.x, fast);
        ParticleStore store;
        FillAged(store, 3, 50.0f, 4.0f);
        velocity.Integrate(settings, runState, store);
        for (size_t i = 0; i < 3; ++i)
        {
            const float r = FirstAxisRandom(uint32_t(i + 1), kVelocityModuleSalt);
            // Lower 1 over [0, 0.5] integrates to 0.5, the ramp to 0.125.
            EXPECT_NEAR(store.positionX[i], 4.0f * ((1.0f - r) * 0.5f + r * 0.125f), 1e-5f) << fast;
            EXPECT_NEAR(store.animatedVelocityX[i], (1.0f - r) + r * 0.5f, 1e-5f) << fast;
            EXPECT_FLOAT_EQ(store.positionY[i], 4.0f);
            EXPECT_FLOAT_EQ(store.animatedVelocityY[i], 2.0f);
            EXPECT_EQ(store.velocityX[i], 0.0f); // the step's velocity is the force's, not this module's
        }
    }

    VelocityModule velocity;
    velocity.x = particle_module_detail::ScalarCurve(1.0f);
    velocity.inWorldSpace = true;
    settings.moveWithTransform = true;
    runState.worldToLocal = Matrix4x4f(Matrix4x4f::kIdentity);
    runState.worldToLocal.Get(0, 0) = 0.0f, runState.worldToLocal.Get(1, 1) = 0.0f;
    runState.worldToLocal.Get(0, 1) = 1.0f, runState.worldToLocal.Get(1, 0) = -1.0f;
    ParticleStore store;
    FillAged(store, 1, 100.0f, 2.0f);
    velocity.Integrate(settings, runState, store);
    EXPECT_NEAR(store.positionX[0], 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(store.positionY[0], -2.0f);
    EXPECT_FLOAT_EQ(store.animatedVelocityY[0], -1.0f);
}

// Closed form of the force: velocity L x integral, position L^2 x double integral, the same pick as the
// steps make; stepping the same particle lands close to the closed form.
TEST(ForceModuleTests, IntegrateMatchesTheStepsOverTheLifeSoFar)
{
    ParticleSystemSettings settings;
    ParticleSystemRunState runState;
    ForceModule force;
    force.z = particle_module_detail::ScalarCurve(10.0f);
    for (bool fast : {true, false})
    {
        SetRandomRampOrOne(force.x, fast);
        ParticleStore store;
        FillAged(store, 2, 50.0f, 2.0f);
        force.Integrate(settings, runState, store);
        for (size_t i = 0; i < 2; ++i)
        {
            const float r = FirstAxisRandom(uint32_t(i + 1), kForceModuleSalt);
            EXPECT_NEAR(store.velocityX[i], 2.0f * ((1.0f - r) * 0.5f + r * 0.125f), 1e-5f) << fast;
            // Double integrals over [0, 0.5]: 1 gives 0.125, the ramp 1/48.
            EXPECT_NEAR(store.positionX[i], 4.0f * ((1.0f - r) * 0.125f + r / 48.0f), 1e-5f) << fast;
            EXPECT_FLOAT_EQ(store.velocityZ[i], 10.0f);
            EXPECT_FLOAT_EQ(store.positionZ[i], 5.0f);
        }
    }

    // 1000 steps of 1 ms over the first second of a 2 s life, moving by the velocity after each.
    ParticleStore stepped;
    FillAged(stepped, 1, 0.0f, 2.0f);
    for (int k = 0; k < 1000; ++k)
    {
        force.Update(settings, runState, stepped, 0, 1, 0.001f);
        stepped.positionX[0] += stepped.velocityX[0] * 0.001f;
        stepped.agePercent[0] += 0.05f;
    }
    ParticleStore closed;
    FillAged(closed, 1, 50.0f, 2.0f);
    force.Integrate(settings, runState, closed);
    EXPECT_NEAR(stepped.velocityX[0], closed.velocityX[0], 2e-3f);
    EXPECT_NEAR(stepped.positionX[0], closed.positionX[0], 2e-3f);
}

// Closed form of the rotation: the default pi/4 per second over one second of a 2 s life turns by pi/4,
// signed by the birth direction; with separate axes each axis takes its own curve.
TEST(RotationModuleTests, IntegrateTurnsByTheLifeSoFar)
{
    for (const auto& c : {std::pair{1.0f, -1.0f}, std::pair{0.0f, 1.0f}})
    {
        RotationModule rotation;
        ParticleStore store;
        FillAged(store, 4, 50.0f, 2.0f);
        rotation.Integrate(store, c.first);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(store.rotationZ[i], c.second * 0.7853982f, 1e-6f) << c.first;
    }

    RotationModule rotation;
    rotation.separateAxes = true;
    rotation.x = particle_module_detail::ScalarCurve(2.0f);
    SetRandomRampOrOne(rotation.y, false);
    ParticleStore store;
    store.Enable3DRotation();
    FillAged(store, 2, 100.0f, 3.0f);
    for (size_t i = 0; i < 2; ++i)
        store.rotationX[i] = store.rotationY[i] = 0.0f;
    rotation.Integrate(store, 0.0f);
    for (size_t i = 0; i < 2; ++i)
    {
        const float r = ParticleRandom01(uint32_t(i + 1), kRotationModuleSalt);
        EXPECT_FLOAT_EQ(store.rotationX[i], 6.0f);
        EXPECT_NEAR(store.rotationY[i], 3.0f * ((1.0f - r) + r * 0.5f), 1e-5f);
        EXPECT_NEAR(store.rotationZ[i], 3.0f * 0.7853982f, 1e-5f);
    }
}

// The per-step inherited share: nothing in local space nor for initial constants (their share came at
// birth); in current mode the emitter velocity of now times the scalar or the curve; in initial mode with a
// curve, the velocity at birth times the curve of the age.
TEST(InheritVelocityModuleTests, UpdateAddsTheStepsShareOfTheEmitterVelocity)
{
    struct Case
    {
        const char* name;
        bool local;
        int32_t mode;
        bool curve; // a one-curve state of scalar 0.5, else the scalar 1
        float expectedX;
    };
    const Case cases[] = {
        {"local space changes nothing", true, kInheritVelocityCurrent, false, 0.0f},
        {"initial constant: nothing per step", false, kInheritVelocityInitial, false, 0.0f},
        {"current scalar 1: the emitter's (2, 0, 0)", false, kInheritVelocityCurrent, false, 2.0f},
        {"current curve 0.5: half of it", false, kInheritVelocityCurrent, true, 1.0f},
        {"initial curve 0.5: half the birth velocity (4, 0, 0)", false, kInheritVelocityInitial, true, 2.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParticleSystemSettings settings;
        settings.moveWithTransform = c.local;
        ParticleSystemRunState runState;
        runState.emitterVelocity[0] = 2.0f;
        ParticleStore store;
        store.EnableEmitterVelocity();
        store.Reserve(64);
        FillStore(store, 2, 30.0f);
        for (size_t i = 0; i < 2; ++i)
        {
            store.animatedVelocityX[i] = store.animatedVelocityY[i] = store.animatedVelocityZ[i] = 0.0f;
            store.emitterVelocityAtBirthX[i] = 4.0f;
            store.emitterVelocityAtBirthY[i] = store.emitterVelocityAtBirthZ[i] = 0.0f;
        }
        InheritVelocityModule inherit;
        inherit.enabled = true;
        inherit.m_Mode = c.mode;
        inherit.m_Curve = particle_module_detail::ScalarCurve(c.curve ? 0.5f : 1.0f);
        if (c.curve)
        {
            inherit.m_Curve.minMaxState = kMinMaxOneCurve;
            inherit.m_Curve.Rebuild();
        }
        inherit.Update(settings, runState, store, 0, 2);
        for (size_t i = 0; i < 2; ++i)
        {
            EXPECT_FLOAT_EQ(store.animatedVelocityX[i], c.expectedX) << i;
            EXPECT_EQ(store.animatedVelocityY[i], 0.0f) << i;
        }
    }
}
