#include "engine/core/math/Vector2.h"
#include "engine/core/math/Vector3.h"
#include "engine/core/math/Vector4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <type_traits>

namespace
{
void ExpectVectorNear(const Vector3f& expected, const Vector3f& actual, float tolerance = 1e-6f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}
} // namespace

TEST(VectorTypes, AreTightlyPackedPlainValues)
{
    // Vertex streams and serialized data reinterpret arrays of these types.
    static_assert(sizeof(Vector2f) == 8 && sizeof(Vector3f) == 12 && sizeof(Vector4f) == 16);
    static_assert(std::is_trivially_copyable_v<Vector3f> &&
                  std::is_trivially_default_constructible_v<Vector3f>);
    static_assert(std::is_standard_layout_v<Vector4f>);
}

TEST(VectorOperations, CrossIsRightHanded)
{
    EXPECT_EQ(Vector3f(0, 0, 1), Cross(Vector3f::xAxis, Vector3f::yAxis));
    EXPECT_EQ(Vector3f(1, 0, 0), Cross(Vector3f::yAxis, Vector3f::zAxis));
    EXPECT_EQ(Vector3f(0, -1, 0), Cross(Vector3f::xAxis, Vector3f::zAxis));
    EXPECT_EQ(32.0f, Dot(Vector3f(1, 2, 3), Vector3f(4, 5, 6)));
    EXPECT_EQ(5.0f, Magnitude(Vector3f(3, 0, -4)));
    EXPECT_EQ(Vector3f(0, 0, 0), NormalizeSafe(Vector3f(1e-6f, 0, 0)));
    EXPECT_EQ(Vector3f(2, 3, 4), Vector3f(1, 2, 3) + Vector3f(1, 1, 1));
}

TEST(OrthoNormalVectorFast, BothBranchesGiveUnitPerpendiculars)
{
    struct Case
    {
        Vector3f n;
        Vector3f expected;
    };
    const Case cases[] = {
        {Vector3f(1, 0, 0), Vector3f(0, 1, 0)}, // abs(z) small: (-y, x, 0) / |(x, y)|
        {Vector3f(0, 1, 0), Vector3f(-1, 0, 0)},
        {Vector3f(0, 0, 1), Vector3f(0, -1, 0)}, // abs(z) large: (0, -z, y) / |(y, z)|
        {Vector3f(0, 0, -1), Vector3f(0, 1, 0)},
        {Vector3f(0.6f, 0.0f, 0.8f), Vector3f(0, -1, 0)},
    };
    for (const Case& c : cases)
    {
        Vector3f r = OrthoNormalVectorFast(c.n);
        ExpectVectorNear(c.expected, r);
        EXPECT_NEAR(0.0f, Dot(r, c.n), 1e-6f);
    }
    // Exactly at the threshold the (x, y) branch is taken.
    Vector3f atThreshold = OrthoNormalVectorFast(Vector3f(0.70710677f, 0.0f, 0.70710677f));
    EXPECT_EQ(0.0f, atThreshold.z);
}

TEST(OrthoNormalize, NormalisesAndRemovesTheParallelPart)
{
    Vector3f a(0, 0, 2), b(1, 0, 5);
    OrthoNormalize(&a, &b);
    EXPECT_EQ(Vector3f(0, 0, 1), a);
    EXPECT_EQ(Vector3f(1, 0, 0), b);

    // A too short a becomes the x axis.
    a = Vector3f(1e-6f, 0, 0);
    b = Vector3f(3, 4, 0);
    OrthoNormalize(&a, &b);
    EXPECT_EQ(Vector3f(1, 0, 0), a);
    EXPECT_EQ(Vector3f(0, 1, 0), b);

    // b parallel to a: a perpendicular from OrthoNormalVectorFast.
    a = Vector3f(0, 0, 5);
    b = Vector3f(0, 0, -3);
    OrthoNormalize(&a, &b);
    EXPECT_EQ(Vector3f(0, 0, 1), a);
    ExpectVectorNear(Vector3f(0, -1, 0), b);
}

TEST(SlerpVector, InterpolatesDirectionAndLength)
{
    // Opposite directions turn about OrthoNormalVectorFast(a) = (0, 1, 0).
    ExpectVectorNear(Vector3f(0, 0, -1), SlerpVector(Vector3f(1, 0, 0), Vector3f(-1, 0, 0), 0.5f));

    // Length 2 to length 4 at half way: length 3 at 45 degrees.
    Vector3f half = SlerpVector(Vector3f(2, 0, 0), Vector3f(0, 4, 0), 0.5f);
    const float k = 3.0f * std::sqrt(0.5f);
    ExpectVectorNear(Vector3f(k, k, 0), half, 2e-6f);

    // A zero input interpolates linearly; so do nearly parallel inputs.
    EXPECT_EQ(Vector3f(0.25f, 0.5f, 0), SlerpVector(Vector3f(0, 0, 0), Vector3f(1, 2, 0), 0.25f));
    EXPECT_EQ(Vector3f(1.5f, 0, 0), SlerpVector(Vector3f(1, 0, 0), Vector3f(2, 0, 0), 0.5f));

    // t is not clamped: 90 degrees between the ends, t = 2 reaches 180 degrees.
    ExpectVectorNear(Vector3f(-1, 0, 0), SlerpVector(Vector3f(1, 0, 0), Vector3f(0, 1, 0), 2.0f), 1e-6f);
}

TEST(NormalizeRobust, Table)
{
    struct Case
    {
        Vector3f in;
        Vector3f expected;
        float inverseLength;
    };
    const float big = 1e30f;
    const float r2 = 0.70710677f;
    const Case cases[] = {
        {Vector3f(0, 0, 0), Vector3f(0, 1, 0), 0.0f},
        {Vector3f(1e-6f, 0, 0), Vector3f(0, 1, 0), 0.0f}, // components of 1e-5 or less count as 0
        {Vector3f(1e-5f, -1e-5f, 1e-5f), Vector3f(0, 1, 0), 0.0f},
        {Vector3f(3, -4, 0), Vector3f(0.6f, -0.8f, 0), 0.2f},
        {Vector3f(0, 0, -5), Vector3f(0, 0, -1), 0.2f},
        {Vector3f(2, 1e-6f, 0), Vector3f(1, 0, 0), 0.5f},
        {Vector3f(big, big, 0), Vector3f(r2, r2, 0), r2 / big}, // no overflow
        {Vector3f(-1e-4f, 0, 0), Vector3f(-1, 0, 0), 1e4f},
    };
    for (const Case& c : cases)
    {
        float inverseLength = -1.0f;
        Vector3f r = NormalizeRobust(c.in, inverseLength);
        EXPECT_EQ(c.expected, r) << c.in.x << " " << c.in.y << " " << c.in.z;
        EXPECT_FLOAT_EQ(c.inverseLength, inverseLength);
    }
    // (3, -4, 0) is exact: 0.6 and -0.8 and 0.2 to the last bit.
    float inverseLength;
    Vector3f r = NormalizeRobust(Vector3f(3, -4, 0), inverseLength);
    EXPECT_EQ(0.6f, r.x);
    EXPECT_EQ(-0.8f, r.y);
    EXPECT_EQ(0.2f, inverseLength);
}

TEST(NormalizeRobust, TiesPreferXThenY)
{
    float inverseLength;
    // Equal x and y: x dominates, so x holds exactly k.
    Vector3f r = NormalizeRobust(Vector3f(1, 1, 0), inverseLength);
    EXPECT_EQ((float)(1.0 / std::sqrt(2.0)), r.x);
    EXPECT_FLOAT_EQ(r.x, r.y);
    // Equal y and z (larger than x): y dominates.
    r = NormalizeRobust(Vector3f(0, -2, 2), inverseLength);
    EXPECT_EQ(-(float)(1.0 / std::sqrt(2.0)), r.y);
    EXPECT_FLOAT_EQ(-r.y, r.z);
}
