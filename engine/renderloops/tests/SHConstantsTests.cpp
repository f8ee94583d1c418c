// Light-probe SH packing: the seven built-in vectors from the 27 coefficients, where they land in the
// device's built-in block, and the ambient holder's zeroed start.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/math/Vector4.h"
#include "engine/gfx/BuiltinShaderParams.h"
#include "engine/gfx/GfxDeviceNull.h"
#include "engine/renderloops/SHConstants.h"

namespace
{
// Plain aggregate, so the expected vectors in the tables below can be written as bare braces in x,
// y, z, w order.
struct V4
{
    float x, y, z, w;
};

// Compares with exact equality rather than a tolerance. The inputs are small whole numbers, and so
// are their packed sums and products, which a float holds without rounding.
void ExpectVector(const V4& expected, const Vector4f& actual, const char* what)
{
    EXPECT_EQ(expected.x, actual.x) << what;
    EXPECT_EQ(expected.y, actual.y) << what;
    EXPECT_EQ(expected.z, actual.z) << what;
    EXPECT_EQ(expected.w, actual.w) << what;
}

// Indexed by the packed vector's position, so the order must match that of PackSHConstants's
// output.
const char* const kNames[kSHVectorCount] = {"SHAr", "SHAg", "SHAb", "SHBr", "SHBg", "SHBb", "SHC"};
} // namespace

// The table fixes the packing. Each channel owns nine coefficients in a row: red from 0, green
// from 9, blue from 18. With i + 1 in every slot, SHAr is (c3, c1, c2, c0 - c6) = (4, 2, 3, 1 -
// 7), SHBr is (c4, c5, 3 * c6, c7) = (5, 6, 21, 8), and SHC gathers the ninth coefficient of each
// channel, (9, 18, 27), with a constant 1 in w.
TEST(SHConstants, PackingTable)
{
    struct Case
    {
        const char* name;
        int32_t setIndex; // -1: every coefficient i is i + 1
        V4 expected[kSHVectorCount];
    };
    const Case cases[] = {
        {"r0 = 1",
         0,
         {{0, 0, 0, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 1}}},
        {"g6 = 1",
         9 + 6,
         {{0, 0, 0, 0}, {0, 0, 0, -1}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 3, 0}, {0, 0, 0, 0}, {0, 0, 0, 1}}},
        {"b8 = 1",
         18 + 8,
         {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 1, 1}}},
        {"all distinct",
         -1,
         {{4, 2, 3, 1 - 7},
          {13, 11, 12, 10 - 16},
          {22, 20, 21, 19 - 25},
          {5, 6, 21, 8},
          {14, 15, 48, 17},
          {23, 24, 75, 26},
          {9, 18, 27, 1}}},
    };
    for (const Case& c : cases)
    {
        // Starts at zero, so in the single-coefficient cases every other term drops out and a
        // misplaced one shows up alone.
        float sh[kSHCoefficientCount] = {};
        if (c.setIndex >= 0)
            sh[c.setIndex] = 1.0f;
        else
            for (int32_t i = 0; i < kSHCoefficientCount; ++i)
                sh[i] = (float)(i + 1);
        Vector4f packed[kSHVectorCount];
        PackSHConstants(sh, packed);
        for (int32_t v = 0; v < kSHVectorCount; ++v)
            ExpectVector(c.expected[v], packed[v], (std::string(c.name) + " " + kNames[v]).c_str());
    }
}

TEST(SHConstants, VectorsLandInTheirBuiltinSlotsAndTheHolderStartsZeroed)
{
    const int32_t* indices = GetSHBuiltinVectorIndices();
    const char* const names[kSHVectorCount] = {"torvo_SHAr", "torvo_SHAg", "torvo_SHAb", "torvo_SHBr",
                                               "torvo_SHBg", "torvo_SHBb", "torvo_SHC"};
    for (int32_t v = 0; v < kSHVectorCount; ++v)
        EXPECT_STREQ(names[v], GetBuiltinShaderParamName(kBuiltinVector, indices[v]));

    // The current device is global state. It is remembered here and put back at the end, before
    // the local null device goes out of scope.
    GfxDevice* previous = IsGfxDevice() ? &GetGfxDevice() : nullptr;
    GfxDeviceNull device;
    SetGfxDevice(&device);
    BuiltinShaderParamValues& params = device.GetBuiltinParamValues();
    const int32_t untouched = indices[6] + 1; // the vector after "torvo_SHC"
    // A marker value that must survive SetSHConstants, which shows that the write stops after the
    // seventh vector.
    params.vectors[untouched] = Vector4f(7, 7, 7, 7);

    float sh[kSHCoefficientCount] = {};
    sh[9 + 6] = 1.0f;
    SetSHConstants(params, sh);
    ExpectVector({0, 0, 0, -1}, params.vectors[indices[1]], "SHAg");
    ExpectVector({0, 0, 3, 0}, params.vectors[indices[4]], "SHBg");
    ExpectVector({7, 7, 7, 7}, params.vectors[untouched], "the next vector");

    // Fives replace the values of the previous step, many of them already zero, so the zeros
    // checked below can only come from the holder's Init.
    for (int32_t v = 0; v < kSHVectorCount; ++v)
        params.vectors[indices[v]] = Vector4f(5, 5, 5, 5);
    AmbientProbeHolder holder;
    int first = 0, second = 0;
    holder.Init(&first, &second);
    EXPECT_EQ(&first, holder.GetFirst());
    EXPECT_EQ(&second, holder.GetSecond());
    // Index 26 is the last of the 27 coefficients, so the zeroing must reach the end of the set.
    EXPECT_EQ(0.0f, holder.GetCoefficients(1)[26]);
    for (int32_t v = 0; v < 6; ++v)
        ExpectVector({0, 0, 0, 0}, params.vectors[indices[v]], names[v]);
    // The constant 1 in w does not depend on the coefficients, so an all-zero probe still packs
    // it.
    ExpectVector({0, 0, 0, 1}, params.vectors[indices[6]], "torvo_SHC");
    SetGfxDevice(previous);
}
