/*
 * Checks the arithmetic that places a body between physics steps. Interpolation is tested as a
 * chain: two times give a single-precision difference, the difference and the step length give a
 * factor, and the factor blends kPrevious into kCurrent. Extrapolation starts from kCurrent alone
 * and carries it forward by a linear and an angular velocity. ExpectPose compares the resulting
 * poses.
 */
#include "engine/physics/RigidbodyInterpolation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
void ExpectPose(const InterpolationPose& p, const InterpolationPose& e, const char* what)
{
    EXPECT_NEAR(p.position.x, e.position.x, 1e-5f) << what;
    EXPECT_NEAR(p.position.y, e.position.y, 1e-5f) << what;
    EXPECT_NEAR(p.position.z, e.position.z, 1e-5f) << what;
    // q and -q are the same rotation.
    const float dot = p.rotation.x * e.rotation.x + p.rotation.y * e.rotation.y +
                      p.rotation.z * e.rotation.z + p.rotation.w * e.rotation.w;
    // For unit quaternions the dot product is the cosine of half the angle between them, so a
    // tolerance of 1e-5 still lets through about half a degree.
    EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5f) << what;
}

const float kHalf = std::sqrt(0.5f);
const InterpolationPose kPrevious{Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1)};
const InterpolationPose kCurrent{Vector3f(2, 4, 0), Quaternionf(0, kHalf, 0, kHalf)}; // 90 degrees about y

TEST(RigidbodyInterpolation, FactorRunsFromThePreviousToTheCurrentPose)
{
    const double fixedTime = 10.0;
    struct Case
    {
        const char* what;
        double time;
        float t;
    };
    const Case cases[] = {
        {"time at the fixed time", 10.0, 0.0f}, {"half a step", 10.01, 0.5f},
        {"a full step", 10.02, 1.0f},           {"beyond a step", 10.05, 1.0f},
        {"before the fixed time", 9.99, 0.0f},
    };
    // Float spacing near 10 is about 1e-6, which over a 0.02 step shifts the factor by roughly
    // 5e-5, well inside the tolerance of 2e-3.
    for (const Case& c : cases)
        EXPECT_NEAR(InterpolationFactor(InterpolationTimeDiff(c.time, fixedTime), 0.02f), c.t, 2e-3f)
            << c.what;
    // A NaN difference must give exactly 0, the previous pose, and not spread into the blend.
    EXPECT_EQ(InterpolationFactor(std::numeric_limits<float>::quiet_NaN(), 0.02f), 0.0f);
    // Single precision first: a difference below the float spacing of both times is 0.
    EXPECT_EQ(InterpolationTimeDiff(100000.0 + 1e-4, 100000.0), 0.0f);

    ExpectPose(InterpolatePose(kPrevious, kCurrent, 0.0f), kPrevious, "t 0");
    ExpectPose(InterpolatePose(kPrevious, kCurrent, 1.0f), kCurrent, "t 1");
    // Half of 90 degrees is 45, and a quaternion holds half its angle: 22.5 degrees, or 0.3926991
    // radians.
    const InterpolationPose halfway{Vector3f(1, 2, 0),
                                    Quaternionf(0, std::sin(0.3926991f), 0, std::cos(0.3926991f))};
    ExpectPose(InterpolatePose(kPrevious, kCurrent, 0.5f), halfway, "t 0.5");
}

TEST(RigidbodyInterpolation, ExtrapolationMovesAndTurnsByTheVelocities)
{
    ExpectPose(ExtrapolatePose(kCurrent, Vector3f(1, 0, -2), Vector3f(0, 0, 0), 0.5f),
               {Vector3f(2.5f, 4, -1), kCurrent.rotation}, "no angular velocity keeps the rotation");
    ExpectPose(ExtrapolatePose(kCurrent, Vector3f(0, 0, 0), Vector3f(0, 1e-6f, 0), 0.5f), kCurrent,
               "below 1e-5 rad/s nothing turns");
    // pi rad/s about y for half a second: another 90 degrees, 180 in all.
    ExpectPose(ExtrapolatePose(kCurrent, Vector3f(0, 0, 0), Vector3f(0, 3.14159265f, 0), 0.5f),
               {kCurrent.position, Quaternionf(0, 1, 0, 0)}, "quarter turn");
}
} // namespace
