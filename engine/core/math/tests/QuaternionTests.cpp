#include "engine/core/math/Matrix3x3.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
const float kHalfPi = 1.5707964f;

void ExpectQuaternionNear(const Quaternionf& expected, const Quaternionf& actual, float tolerance = 1e-6f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
    EXPECT_NEAR(expected.w, actual.w, tolerance);
}

void ExpectMatrixNear(const Matrix3x3f& expected, const Matrix3x3f& actual, float tolerance)
{
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(expected[i], actual[i], tolerance) << "element " << i;
}

Matrix3x3f AxisRotation(int axis, float angle)
{
    Vector3f axes[3] = {Vector3f::xAxis, Vector3f::yAxis, Vector3f::zAxis};
    Matrix3x3f m;
    m.SetAxisAngle(axes[axis], angle);
    return m;
}

// The matrix of an Euler rotation built independently: the axis named first is applied first.
Matrix3x3f EulerMatrixByOrder(const Vector3f& angles, RotationOrder order)
{
    static const int kAxes[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};
    Matrix3x3f result;
    result.SetIdentity();
    for (int step = 0; step < 3; ++step)
    {
        int axis = kAxes[order][step];
        result = AxisRotation(axis, angles[axis]) * result;
    }
    return result;
}

Matrix3x3f ToMatrix(const Quaternionf& q)
{
    Matrix3x3f m;
    QuaternionToMatrix(q, m);
    return m;
}
} // namespace

TEST(QuaternionToMatrix, ExactElementsWithoutNormalising)
{
    // (1, 1, 0, 0) is not unit length; the formulas are applied as they are.
    Matrix3x3f m = ToMatrix(Quaternionf(1, 1, 0, 0));
    const float expected[9] = {-1, 2, 0, 2, -1, 0, 0, 0, -3}; // column-major
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(expected[i], m[i]) << i;

    // The 4x4 form: translation 0 and row 3 (0, 0, 0, 1).
    Matrix4x4f m4;
    for (float& e : m4.m_Data)
        e = 7.0f;
    QuaternionToMatrix(Quaternionf(0, 0, 1, 0), m4);
    const float expected4[16] = {-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(expected4[i], m4[i]) << i;
}

TEST(QuaternionToMatrix, AgreesWithAxisAngleAndRotatesVectors)
{
    const Vector3f axis = Normalize(Vector3f(1, 2, -3));
    const float angle = 0.7f;
    Quaternionf q = AxisAngleToQuaternion(axis, angle);
    Matrix3x3f expected;
    expected.SetAxisAngle(axis, angle);
    ExpectMatrixNear(expected, ToMatrix(q), 1e-6f);

    Vector3f v(0.3f, -2.0f, 5.0f);
    Vector3f byMatrix = ToMatrix(q).MultiplyVector3(v);
    Vector3f byQuaternion = RotateVectorByQuat(q, v);
    EXPECT_TRUE(CompareApproximately(byMatrix, byQuaternion, 1e-5f));

    // A quarter turn about z takes x to y (right-handed).
    Vector3f y = RotateVectorByQuat(AxisAngleToQuaternion(Vector3f::zAxis, kHalfPi), Vector3f::xAxis);
    EXPECT_TRUE(CompareApproximately(Vector3f::yAxis, y, 1e-6f));
}

TEST(MatrixToQuaternion, RoundTripsThroughEveryBranch)
{
    const Quaternionf cases[] = {
        Quaternionf(0, 0, 0, 1),                          // trace > 0
        Normalize(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f)),   // trace > 0
        Quaternionf(1, 0, 0, 0),                          // i = 0
        Normalize(Quaternionf(0.9f, 0.1f, -0.2f, 0.1f)),  // i = 0
        Quaternionf(0, 1, 0, 0),                          // i = 1
        Normalize(Quaternionf(0.2f, -0.9f, 0.1f, 0.05f)), // i = 1
        Quaternionf(0, 0, 1, 0),                          // i = 2
        Normalize(Quaternionf(-0.1f, 0.3f, 0.9f, 0.1f)),  // i = 2
    };
    for (const Quaternionf& q : cases)
    {
        Quaternionf r = MatrixToQuaternion(ToMatrix(q));
        EXPECT_TRUE(CompareRotationApproximately(q, r, 1e-6f))
            << q.x << " " << q.y << " " << q.z << " " << q.w;
        EXPECT_NEAR(1.0f, Magnitude(r), 1e-6f);
    }
    // The result is normalised even for a scaled rotation matrix.
    Matrix3x3f scaled = ToMatrix(Quaternionf(0, 0, 0, 1));
    scaled.Scale(Vector3f(2, 2, 2));
    EXPECT_EQ(Quaternionf(0, 0, 0, 1), MatrixToQuaternion(scaled));
    // The 4x4 form reads its upper 3x3.
    Matrix4x4f m4;
    m4.SetTR(Vector3f(5, 6, 7), cases[3]);
    EXPECT_TRUE(CompareRotationApproximately(cases[3], MatrixToQuaternion(m4), 1e-6f));
}

TEST(Slerp, Branches)
{
    const Quaternionf q1(0, 0, 0, 1);
    const Quaternionf quarter = AxisAngleToQuaternion(Vector3f::zAxis, kHalfPi);

    // Spherical branch: half way between 0 and 90 degrees is 45 degrees.
    ExpectQuaternionNear(AxisAngleToQuaternion(Vector3f::zAxis, kHalfPi * 0.5f), Slerp(q1, quarter, 0.5f));
    ExpectQuaternionNear(q1, Slerp(q1, quarter, 0.0f));
    ExpectQuaternionNear(quarter, Slerp(q1, quarter, 1.0f));
    // t is not clamped: extrapolates to 180 degrees.
    ExpectQuaternionNear(AxisAngleToQuaternion(Vector3f::zAxis, 2.0f * kHalfPi), Slerp(q1, quarter, 2.0f));
    // The shorter arc: -quarter is the same rotation.
    ExpectQuaternionNear(AxisAngleToQuaternion(Vector3f::zAxis, kHalfPi * 0.5f), Slerp(q1, -quarter, 0.5f));

    // q2 = -q1 gives q1.
    const Quaternionf unit = Normalize(Quaternionf(0.1f, -0.5f, 0.3f, 0.8f));
    ExpectQuaternionNear(unit, Slerp(unit, -unit, 0.3f));

    // A dot product of exactly the single-precision 0.95 takes the normalised linear blend.
    const Quaternionf near(0.0f, 0.0f, std::sqrt(1.0f - 0.95f * 0.95f), 0.95f);
    ASSERT_EQ(0.95f, Dot(q1, near));
    const float t = 0.25f;
    Quaternionf blended = q1 + (near - q1) * t;
    Quaternionf expected = blended / Magnitude(blended);
    Quaternionf r = Slerp(q1, near, t);
    EXPECT_EQ(expected, r);
    // ... which differs from the spherical formula at this t.
    float angle = std::acos(0.95f);
    float spherical = (q1.w * std::sin((1 - t) * angle) + near.w * std::sin(t * angle)) / std::sin(angle);
    EXPECT_NE(spherical, r.w);
}

TEST(EulerToQuaternion, EveryOrderMatchesTheAxisProduct)
{
    const Vector3f angles[] = {Vector3f(0.3f, -0.7f, 1.1f), Vector3f(-2.0f, 0.4f, -0.25f),
                               Vector3f(1.0f, 2.0f, 3.0f)};
    for (int order = 0; order < kRotationOrderCount; ++order)
    {
        for (const Vector3f& a : angles)
        {
            Matrix3x3f expected = EulerMatrixByOrder(a, (RotationOrder)order);
            ExpectMatrixNear(expected, ToMatrix(EulerToQuaternion(a, (RotationOrder)order)), 2e-6f);
        }
    }
    // Order 4 is the default and agrees with Matrix3x3f::EulerToMatrix.
    Matrix3x3f direct;
    direct.EulerToMatrix(angles[0]);
    ExpectMatrixNear(direct, ToMatrix(EulerToQuaternion(angles[0])), 2e-6f);
    // A single axis is exact half angles.
    EXPECT_EQ(Quaternionf(std::sin(0.25f), 0, 0, std::cos(0.25f)), EulerToQuaternion(Vector3f(0.5f, 0, 0)));
}

TEST(QuaternionToEuler, RoundTripsAwayFromGimbalLock)
{
    // Every component within +-1.5 radians, so the middle angle of each order is in asin's range
    // and the angles come back as they went in.
    const Vector3f angles[] = {Vector3f(0.3f, -0.7f, 1.1f), Vector3f(-1.2f, 1.4f, -0.25f), Vector3f(0, 0, 0),
                               Vector3f(1.45f, -1.3f, 1.2f), Vector3f(-0.01f, 0.02f, -0.03f)};
    for (int order = 0; order < kRotationOrderCount; ++order)
    {
        for (const Vector3f& a : angles)
        {
            Quaternionf q = EulerToQuaternion(a, (RotationOrder)order);
            Vector3f back = QuaternionToEuler(q, (RotationOrder)order);
            EXPECT_TRUE(CompareApproximately(a, back, 1e-4f))
                << "order " << order << ": " << a.x << " " << a.y << " " << a.z << " -> " << back.x << " "
                << back.y << " " << back.z;
        }
    }
    // Outside that range an equivalent set of angles comes back: the same rotation.
    const Vector3f wide[] = {Vector3f(2.5f, -3.0f, 3.0f), Vector3f(-1.2f, 2.5f, -0.25f),
                             Vector3f(3.1f, 3.1f, -3.1f)};
    for (int order = 0; order < kRotationOrderCount; ++order)
    {
        for (const Vector3f& a : wide)
        {
            Quaternionf q = EulerToQuaternion(a, (RotationOrder)order);
            Vector3f back = QuaternionToEuler(q, (RotationOrder)order);
            EXPECT_TRUE(CompareRotationApproximately(q, EulerToQuaternion(back, (RotationOrder)order), 1e-5f))
                << "order " << order;
        }
    }
}

TEST(QuaternionToEuler, GimbalLockKeepsTheRotation)
{
    // The middle rotation of each order at +-90 degrees; the replacement angle takes the whole of
    // the first and last rotation, and the angle named zero is exactly 0.
    static const int kMiddleAxis[6] = {1, 2, 2, 0, 0, 1};
    static const int kZeroedAxis[6] = {0, 0, 1, 1, 2, 2};
    for (int order = 0; order < kRotationOrderCount; ++order)
    {
        for (float sign : {1.0f, -1.0f})
        {
            Vector3f a(0.4f, -0.9f, 0.3f);
            a[kMiddleAxis[order]] = sign * kHalfPi;
            Quaternionf q = EulerToQuaternion(a, (RotationOrder)order);
            Vector3f back = QuaternionToEuler(q, (RotationOrder)order);
            EXPECT_EQ(0.0f, back[kZeroedAxis[order]]) << "order " << order;
            Quaternionf again = EulerToQuaternion(back, (RotationOrder)order);
            EXPECT_TRUE(CompareRotationApproximately(q, again, 2e-3f))
                << "order " << order << " sign " << sign;
        }
    }

    // At exactly 90 degrees of X in order 4 the Z angle is 0 and the whole yaw is in Y.
    Quaternionf q = EulerToQuaternion(Vector3f(kHalfPi, 0.5f, 0.0f), kRotationOrderZXY);
    Vector3f back = QuaternionToEuler(q, kRotationOrderZXY);
    EXPECT_EQ(0.0f, back.z);
    EXPECT_NEAR(kHalfPi, back.x, 1e-3f);
    EXPECT_NEAR(0.5f, back.y, 1e-3f);
}

TEST(LookRotationToQuaternion, ResultsAndFailures)
{
    Quaternionf out(9, 9, 9, 9);
    EXPECT_TRUE(LookRotationToQuaternion(Vector3f(0, 0, 5), Vector3f(0, 1, 0), &out));
    EXPECT_EQ(Quaternionf(0, 0, 0, 1), out);

    // Looking along +x: a quarter turn about y.
    EXPECT_TRUE(LookRotationToQuaternion(Vector3f(1, 0, 0), Vector3f(0, 1, 0), &out));
    ExpectQuaternionNear(AxisAngleToQuaternion(Vector3f::yAxis, kHalfPi), out);

    // View parallel to up and a zero view fail and leave the output untouched.
    out = Quaternionf(9, 9, 9, 9);
    EXPECT_FALSE(LookRotationToQuaternion(Vector3f(0, 3, 0), Vector3f(0, 1, 0), &out));
    EXPECT_EQ(Quaternionf(9, 9, 9, 9), out);
    EXPECT_FALSE(LookRotationToQuaternion(Vector3f(0, 0, 0), Vector3f(0, 1, 0), &out));
    EXPECT_EQ(Quaternionf(9, 9, 9, 9), out);
}

TEST(FromToQuaternion, Table)
{
    // Equal directions: identity.
    EXPECT_EQ(Quaternionf(0, 0, 0, 1), FromToQuaternionSafe(Vector3f(0, 2, 0), Vector3f(0, 3, 0)));
    // Opposite x directions: a half turn about y (left = (0, 0, 1), up = (0, 1, 0)).
    EXPECT_EQ(Quaternionf(0, 1, 0, 0), FromToQuaternionSafe(Vector3f(1, 0, 0), Vector3f(-1, 0, 0)));
    // A zero-length input: identity.
    EXPECT_EQ(Quaternionf(0, 0, 0, 1), FromToQuaternionSafe(Vector3f(0, 0, 0), Vector3f(1, 0, 0)));
    EXPECT_EQ(Quaternionf(0, 0, 0, 1), FromToQuaternionSafe(Vector3f(1, 0, 0), Vector3f(0, 9e-6f, 0)));
    // Nearly opposite (dot below -(1 - 1e-6)) counts as opposite: a half turn.
    Quaternionf nearlyOpposite = FromToQuaternionSafe(Vector3f(0, 0, 1), Vector3f(0.001f, 0, -1));
    EXPECT_EQ(0.0f, nearlyOpposite.w);

    // General directions: the result takes from onto to.
    const Vector3f pairs[][2] = {{Vector3f(1, 0, 0), Vector3f(0, 1, 0)},
                                 {Vector3f(1, 2, 3), Vector3f(-3, 0.5f, 2)},
                                 {Vector3f(0, 0, 1), Vector3f(0.01f, 0, -1)},
                                 {Vector3f(0, 1, 0), Vector3f(0, -1, 0)}};
    for (const auto& pair : pairs)
    {
        Quaternionf q = FromToQuaternionSafe(pair[0], pair[1]);
        EXPECT_NEAR(1.0f, Magnitude(q), 1e-6f);
        Vector3f rotated = RotateVectorByQuat(q, Normalize(pair[0]));
        EXPECT_TRUE(CompareApproximately(Normalize(pair[1]), rotated, 1e-5f)) << pair[1].x;
    }
}

TEST(QuaternionOperations, ProductConjugateAndInverse)
{
    Quaternionf a = AxisAngleToQuaternion(Vector3f::xAxis, 0.5f);
    Quaternionf b = AxisAngleToQuaternion(Vector3f::yAxis, -1.0f);
    // (a * b) applies b first.
    Vector3f v(1, 2, 3);
    EXPECT_TRUE(CompareApproximately(RotateVectorByQuat(a, RotateVectorByQuat(b, v)),
                                     RotateVectorByQuat(a * b, v), 1e-5f));
    ExpectQuaternionNear(Quaternionf::identity, a * Conjugate(a));
    Quaternionf scaled = a * 2.0f;
    ExpectQuaternionNear(Quaternionf::identity, scaled * Inverse(scaled));
    EXPECT_EQ(Quaternionf::identity, NormalizeSafe(Quaternionf(0, 0, 1e-6f, 0)));
}
