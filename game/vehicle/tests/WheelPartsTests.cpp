// The wheel parts' force and sound laws: the motor wheel's throttle curve and drive force, the skid
// ground's share of it, the motor loop's pitch (also for a wheel without a top speed) and volume, the
// skid wheel's spin volume, the rolling wheel's volume and the spin of a wheel without a circumference.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/vehicle/parts/WheelParts.h"

namespace wheel_tests
{
using namespace wheel_law;

TEST(WheelLaw, TheThrottleFollowsThePointFourCurveAndIsFullAfterOneSecond)
{
    struct Case
    {
        float t, throttle;
    };
    for (const Case c : {Case{0.0f, 0.0f}, Case{0.5f, 0.757858f}, Case{1.0f, 1.0f}, Case{3.0f, 1.0f}})
        EXPECT_NEAR(Throttle(c.t), c.throttle, 1e-5f) << "after " << c.t << " s";
}

TEST(WheelLaw, TheDriveForceFallsOffTowardsTheTopSpeedAndIsZeroAtOrBeyondIt)
{
    struct Case
    {
        float v, w, expected;
        const char* what;
    };
    const float throttle = 0.5f, drive = 40.0f; // throttle x drive = 20
    for (const Case c : {
             Case{0.0f, 15.0f, 20.0f, "standstill: the whole force"},
             Case{7.5f, 15.0f, 20.0f * std::sqrt(0.5f), "half the top speed"},
             Case{-7.5f, 15.0f, 20.0f * std::sqrt(0.5f), "backwards at half the top speed"},
             Case{15.0f, 15.0f, 0.0f, "at the top speed"},
             Case{16.0f, 15.0f, 0.0f, "beyond the top speed"},
             Case{-15.0f, 15.0f, 0.0f, "at the top speed backwards"},
             Case{0.0f, 0.0f, 0.0f, "an unpowered wheel"},
             Case{0.0f, -1.0f, 0.0f, "a negative top speed"},
             Case{std::numeric_limits<float>::quiet_NaN(), 15.0f, 0.0f, "an undefined speed"},
         })
        EXPECT_NEAR(DriveForce(c.v, c.w, throttle, drive), c.expected, 1e-4f) << c.what;
}

TEST(WheelLaw, SkidGroundLeavesAQuarterAtStandstillAndThreeQuartersAtTopSpeed)
{
    const float w = 15.0f;
    // Relative to the normal ground's force at the same speed.
    EXPECT_FLOAT_EQ(SkidShare(0.0f, w), 0.25f);
    EXPECT_FLOAT_EQ(SkidShare(-5.0f, w), 0.25f);
    EXPECT_FLOAT_EQ(SkidShare(w / 2, w), 0.5f);
    EXPECT_FLOAT_EQ(SkidShare(w, w), 0.75f);
    EXPECT_FLOAT_EQ(SkidShare(3.0f, 0.0f), 0.25f);
    // Against the throttle x drive force: 0.25 at rest, 0.7071 x 0.5 = 0.354 at half speed.
    EXPECT_NEAR(DriveForce(0.0f, w, 1.0f, 1.0f) * SkidShare(0.0f, w), 0.25f, 1e-6f);
    EXPECT_NEAR(DriveForce(w / 2, w, 1.0f, 1.0f) * SkidShare(w / 2, w), 0.353553f, 1e-5f);
}

TEST(WheelLaw, TheMotorPitchStaysFiniteForAWheelWithoutATopSpeed)
{
    struct Case
    {
        float g, max, pitch;
        const char* what;
    };
    for (const Case c : {
             Case{10.0f, 15.0f, 0.6f, "two thirds of the top speed"},
             Case{30.0f, 15.0f, 1.0f, "capped at 1"},
             Case{-5.0f, 15.0f, 0.1f, "backwards: the floor"},
             Case{5.0f, 0.0f, 0.1f, "unpowered: 0.9 / 0 must not reach the pitch"},
             Case{-5.0f, 0.0f, 0.1f, "unpowered backwards"},
             Case{5.0f, -2.0f, 0.1f, "a negative top speed"},
         })
    {
        const float pitch = MotorPitch(c.g, c.max);
        EXPECT_TRUE(std::isfinite(pitch)) << c.what;
        EXPECT_NEAR(pitch, c.pitch, 1e-6f) << c.what;
    }
}

TEST(WheelLaw, TheLoopVolumesFollowTheSpeed)
{
    EXPECT_NEAR(MotorVolume(3.0f), 0.3f, 1e-6f);
    EXPECT_NEAR(MotorVolume(-3.0f), 0.3f, 1e-6f);
    EXPECT_NEAR(RollingVolume(6.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(RollingVolume(-6.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(RollingVolume(1.0f), 0.0f, 1e-6f);
    // The spin: loud without headway, silent at 10 units per second in the driving direction.
    EXPECT_NEAR(SpinVolume(0.0f, false), 0.4f, 1e-6f);
    EXPECT_NEAR(SpinVolume(5.0f, false), 0.2f, 1e-6f);
    EXPECT_NEAR(SpinVolume(10.0f, false), 0.0f, 1e-6f);
    EXPECT_NEAR(SpinVolume(-5.0f, false), 0.4f, 1e-6f);
    EXPECT_NEAR(SpinVolume(-10.0f, true), 0.0f, 1e-6f);
}

TEST(WheelLaw, AWheelWithoutACircumferenceDoesNotSpin)
{
    EXPECT_NEAR(SpinDegrees(6.2831855f, 6.2831855f, 0.5f), -180.0f, 1e-4f);
    EXPECT_EQ(SpinDegrees(5.0f, 0.0f, 0.02f), 0.0f);
    EXPECT_EQ(SpinDegrees(5.0f, -1.0f, 0.02f), 0.0f);
}

TEST(WheelLaw, TheUpsideDownBandIsOpenAtBothEnds)
{
    EXPECT_FALSE(IsUpsideDown(100.0f));
    EXPECT_TRUE(IsUpsideDown(100.5f));
    EXPECT_TRUE(IsUpsideDown(180.0f));
    EXPECT_TRUE(IsUpsideDown(259.5f));
    EXPECT_FALSE(IsUpsideDown(260.0f));
    EXPECT_FALSE(IsUpsideDown(0.0f));
}
} // namespace wheel_tests
