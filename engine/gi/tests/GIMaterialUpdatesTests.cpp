// The CPU side of the GI material and environment updates: the charts' dilation and the box reduction,
// capture faces into the environment cube, the digest quantisation, the colour conversion, the debug
// texture size of input points, and the kit's buffers built from system-space textures.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/math/Color.h"
#include "engine/gi/EnlightenRuntimeManager.h"
#include "engine/gi/GIChangeDetection.h"
#include "engine/gi/GIMaterialUpdates.h"
#include "platform/gikit/MaterialData.h"

namespace
{
// Every byte starts at 0, alpha included, and alpha 0 is what marks a texel as empty for the
// dilation and for CountFilled.
std::vector<uint8_t> Image(int32_t width, int32_t height)
{
    return std::vector<uint8_t>(size_t(width) * size_t(height) * 4, 0);
}

// Only the width is needed to find a texel, at (y * width + x) * 4. Coordinates are not checked,
// so they must lie inside the image.
void Set(std::vector<uint8_t>& image, int32_t width, int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    uint8_t* texel = &image[(size_t(y) * size_t(width) + size_t(x)) * 4];
    texel[0] = r;
    texel[1] = g;
    texel[2] = b;
    texel[3] = a;
}

// Starts at byte 3 and steps by 4, so it looks at alpha alone: a black texel with non-zero alpha
// counts as filled.
int CountFilled(const std::vector<uint8_t>& image)
{
    int filled = 0;
    for (size_t i = 3; i < image.size(); i += 4)
        filled += image[i] != 0;
    return filled;
}
} // namespace

TEST(GIDilation, OneTexelSpreadsOnePerPassAndStaysInsideItsChart)
{
    // Each pass reaches one texel further in all eight directions, so p passes fill a square of
    // side 2p + 1: 9 texels after one pass and 49 after three. With two charts the block spans x =
    // 1 to 7, but only columns 1 to 4 share the centre's ID, which leaves 4 columns of 7 rows.
    struct Case
    {
        const char* name;
        int passes;
        bool ids;
        int filled;
    };
    // 9 x 9 with the texel at the centre; with IDs the right half (x >= 5) is another chart.
    for (const Case& c : {Case{"no pass", 0, false, 1}, Case{"one pass", 1, false, 9}, Case{"three passes", 3, false, 49},
                          Case{"three passes, two charts", 3, true, 7 * 4}})
    {
        std::vector<uint8_t> image = Image(9, 9);
        Set(image, 9, 4, 4, 200, 100, 50, 255);
        std::vector<int32_t> ids(81, 1);
        for (int y = 0; y < 9; ++y)
            for (int x = 5; x < 9; ++x)
                ids[size_t(y * 9 + x)] = 2;
        std::vector<uint8_t> out = Image(9, 9);
        // The zero is the number of halvings, so the output has the size of the input and shows
        // the dilation alone. The IDs are optional, and null lets colour spread everywhere.
        gi::DilateAndDownsample(image, 9, 9, 0, c.passes, out.data(), c.ids ? ids.data() : nullptr);
        EXPECT_EQ(CountFilled(out), c.filled) << c.name;
        EXPECT_EQ(out[(4 * 9 + 4) * 4], 200) << c.name << ": a filled texel is kept";
        if (c.passes == 3 && !c.ids)
        {
            // Texel (1, 1) is three diagonal steps from the centre and is reached by the last
            // pass. Its colour is still the full 200, so empty neighbours must not be averaged in.
            // Texel (0, 0) is four steps away and stays empty.
            EXPECT_EQ(out[(1 * 9 + 1) * 4 + 0], 200) << "the 7 x 7 block's corner has the texel's colour";
            EXPECT_EQ(out[(1 * 9 + 1) * 4 + 3], 255);
            EXPECT_EQ(out[(0 * 9 + 0) * 4 + 3], 0);
        }
    }
    std::vector<uint8_t> empty = Image(6, 6), out = Image(6, 6);
    gi::DilateAndDownsample(empty, 6, 6, 0, 5, out.data(), nullptr);
    EXPECT_EQ(CountFilled(out), 0) << "an empty image stays empty";
}

TEST(GIDilation, TwoHalvingsOfEightByEightAreTwoSuccessiveBoxMeans)
{
    std::vector<uint8_t> image = Image(8, 8);
    // The gradients give neighbouring texels different values, so a misplaced box changes the
    // result. The largest red value is 7 * 30 + 7 = 217, which still fits in a byte.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            Set(image, 8, x, y, uint8_t(x * 30 + y), uint8_t(y * 20), 7, 255);
    // Two halvings take 8 x 8 to 4 x 4 and then to 2 x 2. With no dilation passes, only the
    // reduction is measured.
    std::vector<uint8_t> out = Image(2, 2);
    gi::DilateAndDownsample(image, 8, 8, 2, 0, out.data(), nullptr);
    // The reference: two 2 x 2 truncated means in a row.
    std::vector<int> half(4 * 4 * 4);
    auto at = [&](int x, int y, int c) { return int(image[(size_t(y) * 8 + size_t(x)) * 4 + size_t(c)]); };
    // Each mean is cut to an integer before the next one uses it. For red in the first output
    // texel, the four means are 15, 75, 17 and 77 (from 15.5, 75.5, 17.5 and 77.5), and their sum
    // of 184 gives 46.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            for (int c = 0; c < 4; ++c)
                half[size_t((y * 4 + x) * 4 + c)] =
                    (at(2 * x, 2 * y, c) + at(2 * x + 1, 2 * y, c) + at(2 * x, 2 * y + 1, c) + at(2 * x + 1, 2 * y + 1, c)) / 4;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            for (int c = 0; c < 4; ++c)
            {
                auto h = [&](int hx, int hy) { return half[size_t((hy * 4 + hx) * 4 + c)]; };
                const int expected = (h(2 * x, 2 * y) + h(2 * x + 1, 2 * y) + h(2 * x, 2 * y + 1) + h(2 * x + 1, 2 * y + 1)) / 4;
                EXPECT_EQ(int(out[size_t((y * 2 + x) * 4 + c)]), expected) << x << " " << y << " " << c;
            }
}

TEST(GIEnvironmentCapture, FacesConvertToLinearIntoTheirPlaceOfTheCube)
{
    const int32_t r = 2;
    // Every float starts at -1, a value the conversions below do not produce, so any part of the
    // cube that was written can be told apart. Face f starts at texel f * r * r, with four floats
    // to a texel.
    std::vector<float> cube(size_t(r * r * 6 * 4), -1.0f);
    // 8-bit ARGB: byte 255 with intensity 1 gives 1, byte 10 gives (10 / 255) / 12.92.
    const uint8_t face[16] = {0, 255, 10, 0, 0, 255, 10, 0, 0, 255, 10, 0, 0, 255, 10, 0};
    gi::ConvertCaptureFace(cube.data(), r, 1.0f, face, gi::kCaptureFaceARGB8, 3, false);
    // The source bytes are in the order alpha, red, green, blue, while the cube holds red, green,
    // blue, alpha. The cube's alpha comes out as 1 although the source alpha is 0, so it is set
    // and not copied.
    for (int t = 0; t < 4; ++t)
    {
        const float* texel = &cube[size_t((3 * 4 + t) * 4)];
        EXPECT_FLOAT_EQ(texel[0], 1.0f);
        EXPECT_NEAR(texel[1], 10.0f / 255.0f / 12.92f, 1e-7f);
        EXPECT_FLOAT_EQ(texel[2], 0.0f);
        EXPECT_FLOAT_EQ(texel[3], 1.0f);
    }
    // These are the first texels of face 0 and of face 4. Face 4 begins right after the face that
    // was written, so a write running past its end would show there.
    EXPECT_FLOAT_EQ(cube[0], -1.0f) << "other faces untouched";
    EXPECT_FLOAT_EQ(cube[size_t(4 * 4 * 4)], -1.0f);
    // Float faces: linear colour space goes to gamma, times k, back to linear; gamma space times k.
    const float floats[16] = {0, 0.5f, 0.5f, 0.5f, 0, 0.5f, 0.5f, 0.5f, 0, 0.5f, 0.5f, 0.5f, 0, 0.5f, 0.5f, 0.5f};
    // The last argument tells whether the capture is in linear colour space. If it is, the
    // intensity must be applied in gamma space, hence the round trip. With false, 0.5 times 2
    // gives 1.
    gi::ConvertCaptureFace(cube.data(), r, 2.0f, floats, gi::kCaptureFaceARGBFloat, 0, true);
    EXPECT_NEAR(cube[0], GammaToLinearSpace(gi::GILinearToGamma(0.5f) * 2.0f), 1e-6f);
    gi::ConvertCaptureFace(cube.data(), r, 2.0f, floats, gi::kCaptureFaceARGBFloat, 0, false);
    EXPECT_FLOAT_EQ(cube[0], 1.0f);
    // Any other format leaves the face alone.
    gi::ConvertCaptureFace(cube.data(), r, 1.0f, floats, 7, 5, false);
    // No earlier call wrote to face 5, so the -1 from the start must still be there.
    EXPECT_FLOAT_EQ(cube[size_t(5 * 4 * 4)], -1.0f);
}

TEST(GIEnvironmentCapture, ColourConversionAndDigestQuantisation)
{
    struct Case
    {
        float in;
        float linear;
    };
    // 0.04045 is where the straight segment meets the sRGB curve, and both give about 0.00313
    // there. Above 1 the expected value is a plain 2.2 power, which differs from the sRGB curve
    // carried on: 4.595 against about 4.954 for an input of 2.
    for (const Case& c : {Case{0.0f, 0.0f}, Case{0.04045f, 0.04045f / 12.92f}, Case{0.5f, 0.21404f}, Case{1.0f, 1.0f},
                          Case{2.0f, std::pow(2.0f, 2.2f)}})
        EXPECT_NEAR(GammaToLinearSpace(c.in), c.linear, 1e-5f) << c.in;
    struct Quantised
    {
        float v;
        int32_t q;
    };
    // The finite cases fit a scale of 1000, an added 0.5 and a cut towards zero: -2 becomes
    // -1999.5 and then -1999, where rounding down would give -2000. Values out of range stop at
    // the integer limits and NaN gives 0, because converting either directly to int32_t is
    // undefined in C++.
    for (const Quantised& c : {Quantised{0.0f, 0}, Quantised{1.2344f, 1234}, Quantised{-0.0004f, 0}, Quantised{-2.0f, -1999},
                               Quantised{1e30f, std::numeric_limits<int32_t>::max()},
                               Quantised{-1e30f, std::numeric_limits<int32_t>::min()},
                               Quantised{std::numeric_limits<float>::quiet_NaN(), 0}})
        EXPECT_EQ(gi::QuantiseGIValue(c.v), c.q) << c.v;
}

TEST(GIDebugTexture, InputLightingPointsMakeANearlySquareTexture)
{
    struct Case
    {
        size_t points;
        int32_t width, height;
    };
    // The cases fit a width of the whole part of the square root, at least 1, and a height of
    // points / width + 1. Ten points give 3 and 10 / 3 + 1 = 4. The texture then has more texels
    // than points, even for a perfect square (4 x 5 for 16) or for no points at all.
    for (const Case& c : {Case{10, 3, 4}, Case{1, 1, 2}, Case{0, 1, 1}, Case{16, 4, 5}})
    {
        int32_t width = 0, height = 0;
        gi::GetInputLightingTextureSize(c.points, width, height);
        EXPECT_EQ(width, c.width) << c.points;
        EXPECT_EQ(height, c.height) << c.points;
    }
}

TEST(GIKitBuffers, PointsTakeTheTexelUnderTheirAlbedoUV)
{
    // Two points at UV (0.25, 0.5) and (0.75, 0.5) of a 2 x 1 texture.
    std::vector<float> points = {0, 0, 0, 0, 1, 0, 0.25f, 0.5f, 1, 0, 0, 0, 1, 0, 0.75f, 0.5f};
    Enlighten::InputWorkspace workspace;
    // The blocks only point into the vectors above, and their lengths are in bytes. The vectors
    // must therefore stay alive and unresized while the kit uses the workspace.
    workspace.blocks[0].data = points.data();
    workspace.blocks[0].length = int32_t(points.size() * sizeof(float));
    std::vector<float> albedoValues = {0.5f, 0.5f};
    Enlighten::ClusterAlbedoWorkspaceMaterialData material;
    material.blocks[0].data = albedoValues.data();
    material.blocks[0].length = 8;
    // The caller supplies the memory: the kit first reports the size it needs, then builds the
    // workspace inside that buffer.
    std::vector<uint8_t> dynamic(Enlighten::CalcDynamicMaterialWorkspaceSize(material));
    ASSERT_NE(Enlighten::CreateDynamicMaterialWorkspace(material, dynamic.data()), nullptr);
    // Byte 51 is 51 / 255 = 0.2. The second texel has alpha 128 on purpose: the albedo ignores it
    // and reports 1, while the emission is scaled by it.
    const uint8_t texels[8] = {255, 0, 0, 255, 0, 255, 51, 128};
    Enlighten::TextureParams texture;
    texture.data = texels;
    texture.width = 2;
    texture.height = 1;
    texture.rowBytes = 8;
    std::vector<float> albedo(8), emission(8);
    ASSERT_TRUE(Enlighten::InitialiseAlbedoBufferFromTexture(dynamic.data(), &material, &workspace, texture, 1,
                                                             albedo.data()));
    const std::vector<float> expected = {1, 0, 0, 1, 0, 1, 0.2f, 1};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(albedo[i], expected[i], 1e-6f) << i;
    // The texture step leaves the full value of 1 in the buffer. This update is what brings it
    // down to the limit of 0.97.
    ASSERT_TRUE(Enlighten::UpdateAlbedoBuffer(dynamic.data(), &material, &workspace, albedo.data()));
    EXPECT_FLOAT_EQ(albedo[0], 0.97f) << "a surface never gives back all it receives";
    ASSERT_TRUE(Enlighten::InitialiseEmissiveBufferFromTexture(dynamic.data(), &material, &workspace, texture, 1,
                                                               emission.data(), 97.0f));
    // Index 5 is the green of the second point: 1 x 0.50196 x 97, about 48.69.
    EXPECT_NEAR(emission[5], 1.0f * (128.0f / 255.0f) * 97.0f, 1e-3f) << "rgb x alpha x the fixed-point maximum";
    // A dynamic emissive colour is added to every point once it is set.
    std::vector<uint8_t> lookup(Enlighten::CalcMaterialGuidsLookupWorkspaceSize(material));
    const float colour[4] = {0.25f, 0, 0, 1};
    // Order matters here: a material's emission must be made dynamic before its colour can be set,
    // and until then the call returns false.
    EXPECT_FALSE(Enlighten::SetMaterialEmissiveColour(dynamic.data(), &material, {1, 2}, {~0ull, ~0ull},
                                                      {~0ull, ~0ull}, colour, lookup.data()))
        << "not made dynamic yet";
    ASSERT_TRUE(Enlighten::InitialiseMaterialEmissiveAsDynamic(dynamic.data(), &material, {1, 2}, {~0ull, ~0ull},
                                                               {~0ull, ~0ull}, lookup.data()));
    ASSERT_TRUE(Enlighten::SetMaterialEmissiveColour(dynamic.data(), &material, {1, 2}, {~0ull, ~0ull}, {~0ull, ~0ull},
                                                     colour, lookup.data()));
    // The emissive buffer is built again because the dynamic colour is added during this step. It
    // is added after the scaling: the first point's red is 1 x 1 x 97 + 0.25, and the second
    // point's texel has no red, so only 0.25 remains.
    ASSERT_TRUE(Enlighten::InitialiseEmissiveBufferFromTexture(dynamic.data(), &material, &workspace, texture, 1,
                                                               emission.data(), 97.0f));
    EXPECT_NEAR(emission[0], 97.0f + 0.25f, 1e-3f);
    EXPECT_NEAR(emission[4], 0.25f, 1e-6f);
    // Two texels of four bytes need rows of 8 bytes, so 4 is too short.
    texture.rowBytes = 4;
    EXPECT_FALSE(Enlighten::InitialiseAlbedoBufferFromTexture(dynamic.data(), &material, &workspace, texture, 1,
                                                              albedo.data()))
        << "rows shorter than the width are refused";
}
