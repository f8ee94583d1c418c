#include "engine/core/math/Color.h"
#include "engine/core/math/SphericalHarmonicsL2.h"
#include "engine/core/math/Vector3.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace
{
SphericalHarmonicsL2 Zero()
{
    SphericalHarmonicsL2 sh;
    sh.SetZero();
    return sh;
}
} // namespace

TEST(SphericalHarmonicsL2, LayoutIsChannelMajor)
{
    static_assert(sizeof(SphericalHarmonicsL2) == 27 * sizeof(float));
    static_assert(std::is_trivially_copyable_v<SphericalHarmonicsL2>);
    SphericalHarmonicsL2 sh = Zero();
    sh.GetCoefficient(2, 4) = 5.0f;
    EXPECT_EQ(5.0f, sh.sh[22]);
}

TEST(SphericalHarmonicsL2, DirectionalLightAlongZ)
{
    SphericalHarmonicsL2 sh = Zero();
    sh.AddDirectionalLight(Vector3f(0, 0, 1), ColorRGBAf(1, 1, 1, 0.25f));
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_NEAR(0.2352941f, sh.GetCoefficient(c, 0), 1e-6f);
        EXPECT_NEAR(0.4705882f, sh.GetCoefficient(c, 2), 1e-6f);
        EXPECT_NEAR(0.1470588f, sh.GetCoefficient(c, 6), 1e-6f);
        // The terms in x and y stay 0.
        for (int k : {1, 3, 4, 5, 7, 8})
            EXPECT_EQ(0.0f, sh.GetCoefficient(c, k)) << c << " " << k;
    }
    // The constant term is 16 pi / 17 times the product of the two constants, in float.
    EXPECT_EQ(0.28209481f * 0.28209478f * 2.956793f, sh.sh[0]);
}

TEST(SphericalHarmonicsL2, DirectionalLightChannelsAndUnnormalisedDirection)
{
    // Coefficients scale with each channel; the direction is used as given.
    SphericalHarmonicsL2 unit = Zero(), doubled = Zero();
    unit.AddDirectionalLight(Vector3f(0.6f, 0.0f, -0.8f), ColorRGBAf(1, 0.5f, 0, 1));
    doubled.AddDirectionalLight(Vector3f(1.2f, 0.0f, -1.6f), ColorRGBAf(1, 0.5f, 0, 1));
    for (int k = 0; k < 9; ++k)
    {
        EXPECT_NEAR(unit.GetCoefficient(0, k) * 0.5f, unit.GetCoefficient(1, k), 1e-7f) << k;
        EXPECT_EQ(0.0f, unit.GetCoefficient(2, k));
    }
    // Linear terms double, quadratic ones quadruple (apart from the z^2 offset).
    EXPECT_FLOAT_EQ(2.0f * unit.GetCoefficient(0, 3), doubled.GetCoefficient(0, 3));
    EXPECT_FLOAT_EQ(4.0f * unit.GetCoefficient(0, 7), doubled.GetCoefficient(0, 7));
    EXPECT_FLOAT_EQ(unit.GetCoefficient(0, 0), doubled.GetCoefficient(0, 0));
    // Basis and factor signs cancel: k = 3 follows +x, k = 7 follows +x z, k = 8 follows x^2 - y^2.
    EXPECT_GT(unit.GetCoefficient(0, 3), 0.0f);
    EXPECT_LT(unit.GetCoefficient(0, 7), 0.0f);
    EXPECT_GT(unit.GetCoefficient(0, 8), 0.0f);
    EXPECT_EQ(0.0f, unit.GetCoefficient(0, 1));
}

TEST(SphericalHarmonicsL2, AmbientAddAndWeighted)
{
    SphericalHarmonicsL2 a = Zero();
    a.AddAmbient(ColorRGBAf(0.25f, 0.5f, 2.0f, 9.0f));
    for (int i = 0; i < 27; ++i)
    {
        float expected = i == 0 ? 0.25f : i == 9 ? 0.5f : i == 18 ? 2.0f : 0.0f;
        EXPECT_EQ(expected, a.sh[i]) << i;
    }

    SphericalHarmonicsL2 b = Zero();
    for (int i = 0; i < 27; ++i)
        b.sh[i] = (float)i;
    SphericalHarmonicsL2 sum = a;
    sum.Add(b);
    SphericalHarmonicsL2 weighted = a;
    weighted.AddWeighted(b, 0.5f);
    for (int i = 0; i < 27; ++i)
    {
        EXPECT_EQ(a.sh[i] + (float)i, sum.sh[i]);
        EXPECT_EQ(a.sh[i] + (float)i * 0.5f, weighted.sh[i]);
    }
    EXPECT_TRUE(sum != a);
    sum.Clear();
    EXPECT_TRUE(sum == Zero());
}
