// The built-in textures: names, sizes, formats and settings, spot values the formulas fix, a table of pixel
// hashes, the device's built-in slots, and the per-dimension defaults with and without 3D support.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/objects/DestroyObject.h"
#include "engine/shaders/FastPropertyName.h"
#include "engine/textures/BuiltinTextures.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureVolume.h"
#include "engine/textures/tests/PixelTestSupport.h"

namespace
{
// Checks the engine's generated textures against fixed expected values. The fixture installs a
// recording device. Each fixture test runs InitializeBuiltinTextures and reads the results back by
// name, mostly through this table. TearDown then uses the same names to destroy what was made.
// Capability flags have to be set before the initialisation, because they decide which textures
// exist and in which format. The last test works outside the fixture and fills textures that it
// creates and destroys itself.
const char* const kBuiltinNames[] = {"TorvoNormalMap",      "TorvoWhite",       "TorvoBlack",
                                     "TorvoRandomRotation", "TorvoRed",         "TorvoGrey",
                                     "TorvoGrayscaleRamp",  "TorvoHalo",        "TorvoAttenuation",
                                     "TorvoBlackCube",      "TorvoDefault2D",   "TorvoDefault3D",
                                     "TorvoDefault2DArray", "TorvoDefaultCube", "TorvoDitherMask2D",
                                     "TorvoDitherMask3D",   "TorvoNHxRoughness"};

// The device pointer and the capabilities are shared by the whole process, so the fixture lends
// its own device for one test and afterwards puts back a saved copy of the capabilities.
class BuiltinTextures : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Caps = GetGraphicsCaps();
        SetGfxDevice(&m_Device);
    }
    void TearDown() override
    {
        // The textures go first, while a device is still installed. The pointer is cleared next
        // because m_Device dies with the fixture.
        DestroyAll();
        SetGfxDevice(nullptr);
        GetGraphicsCaps() = m_Caps;
    }
    static void DestroyAll()
    {
        // A name without a texture is skipped: with volume textures switched off, two of these
        // names find nothing.
        for (const char* name : kBuiltinNames)
            if (Texture* t = FindBuiltinTexture(name); t != nullptr)
                DestroyObject(t);
    }
    // The cast is unchecked, so pass only names of 2D textures. Bytes also dereferences the
    // result, so there the texture must exist.
    static Texture2D* Get2D(const char* name) { return static_cast<Texture2D*>(FindBuiltinTexture(name)); }
    // Points into the texture's own buffer, so the pointer must not be used after the texture is
    // destroyed.
    static const uint8_t* Bytes(const char* name) { return Get2D(name)->GetSharedData()->GetBuffer().data(); }
    pixels_test::RecordingTextureDevice m_Device;
    GraphicsCaps m_Caps;
};

// XORs each byte in before multiplying, with the product wrapping at 64 bits. The pinned hashes
// depend on this order and on both constants. An empty range returns the start value.
uint64_t Fnv(const uint8_t* p, size_t n)
{
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < n; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

TEST_F(BuiltinTextures, PixelsSettingsAndSlots)
{
    InitializeBuiltinTextures();
    ASSERT_TRUE(AreBuiltinTexturesInitialized());
    for (const char* name : kBuiltinNames)
    {
        Texture* t = FindBuiltinTexture(name);
        ASSERT_NE(t, nullptr) << name;
        EXPECT_EQ(t->GetHideFlags(), 61u) << name;
    }
    EXPECT_EQ(GetWhiteTexture(), FindBuiltinTexture("TorvoWhite"));
    // Only the red texture has mip maps; black and red have alpha 0.
    for (const char* name : kBuiltinNames)
        EXPECT_EQ(FindBuiltinTexture(name)->HasMipMap(), std::strcmp(name, "TorvoRed") == 0) << name;
    EXPECT_EQ(Bytes("TorvoBlack")[3], 0);
    EXPECT_EQ(Bytes("TorvoRed")[0], 255);
    EXPECT_EQ(Bytes("TorvoRed")[3], 0);
    EXPECT_EQ(Bytes("TorvoNormalMap")[2], 255);
    // The halo: 0 at the corners, 255 at the four centre pixels.
    const uint8_t* halo = Bytes("TorvoHalo");
    // One byte a pixel in rows of 64: index 63 ends the first row and 64 * 63 = 4032 begins the
    // last.
    EXPECT_EQ(halo[0], 0);
    EXPECT_EQ(halo[63], 0);
    EXPECT_EQ(halo[64 * 63], 0);
    // A side of 64 has no middle pixel; the centre lies between 31 and 32 on both axes.
    for (int y : {31, 32})
        for (int x : {31, 32})
            EXPECT_EQ(halo[y * 64 + x], 255);
    EXPECT_EQ(Get2D("TorvoHalo")->GetSettings().m_WrapMode, 1);
    EXPECT_EQ(Get2D("TorvoWhite")->GetSettings().m_WrapMode, 0);
    EXPECT_EQ(Get2D("TorvoWhite")->GetSettings().m_Aniso, 0);
    EXPECT_EQ(Get2D("TorvoWhite")->GetStoredColorSpace(), 1);
    EXPECT_EQ(Get2D("TorvoNormalMap")->GetStoredColorSpace(), 0);
    // Attenuation starts at full strength (16-bit) and falls to 0 at the end.
    EXPECT_EQ(Get2D("TorvoAttenuation")->GetTextureFormat(), kTexFormatAlpha16);
    const uint8_t* att = Bytes("TorvoAttenuation");
    // The low byte comes first: 255 | (255 << 8) = 65535.
    EXPECT_EQ(att[0] | (att[1] << 8), 65535);
    // Bytes 2046 and 2047 form 16-bit value number 1023. Staying under 64 means less than 0.1 % of
    // full strength.
    EXPECT_LT(att[2046] | (att[2047] << 8), 64);
    // The ramp: pixel x is x in every channel.
    EXPECT_EQ(Bytes("TorvoGrayscaleRamp")[4 * 200 + 1], 200);
    // Dither cells: cell 0 all 0, cell 15 all 255, cell 7 has 7 lit pixels and cell 8 has 9.
    const uint8_t* dither = Bytes("TorvoDitherMask2D");
    // A cell is 16 consecutive bytes, so cell 7 covers bytes 112 to 127. Only bytes of exactly 255
    // count as lit.
    auto lit = [&](int cell)
    {
        int n = 0;
        for (int i = 0; i < 16; ++i)
            n += dither[cell * 16 + i] == 255;
        return n;
    };
    EXPECT_EQ(lit(0), 0);
    EXPECT_EQ(lit(15), 16);
    EXPECT_EQ(lit(7), 7);
    EXPECT_EQ(lit(8), 9);
    Texture3D* dither3D = static_cast<Texture3D*>(FindBuiltinTexture("TorvoDitherMask3D"));
    // 16 cells of 16 bytes make 256: the volume holds the same bytes in the same order as the flat
    // mask.
    EXPECT_EQ(std::memcmp(dither3D->GetImageData(), dither, 256), 0);
    EXPECT_EQ(dither3D->GetSettings().m_FilterMode, 0);

    // Pixel hashes of every 2D texture, pinned.
    struct Pinned
    {
        const char* name;
        uint64_t hash;
    };
    const Pinned pinned[] = {
#include "engine/textures/tests/BuiltinTextureHashes.inc"
    };
    for (const Pinned& p : pinned)
    {
        Texture2D* t = Get2D(p.name);
        // The buffer holds the images one after another, so one image's size times their number
        // covers them all.
        const size_t n = (size_t)t->GetSharedData()->GetImageSize() * t->GetImageCount();
        const uint64_t h = Fnv(t->GetSharedData()->GetBuffer().data(), n);
        // Prints rows in the table's own initialiser form, ready to paste after a formula changes.
        // Only names already in the table are printed, so a new texture needs a row first.
        if (std::getenv("TORVO_PRINT_BUILTIN_HASHES") != nullptr)
            std::printf("    {\"%s\", 0x%016llXull},\n", p.name, (unsigned long long)h);
        EXPECT_EQ(h, p.hash) << p.name;
    }

    // The device slots and the per-dimension defaults.
    const BuiltinShaderParamValues& values = m_Device.GetBuiltinParamValues();
    EXPECT_EQ(values.textures[0].texture, GetWhiteTexture()->GetTextureID());
    // The dimension numbers used here are 2 for flat textures, 3 for volumes and 4 for cubes.
    EXPECT_EQ(values.textures[8].texture, GetBlackCubeTextureID());
    EXPECT_EQ(values.textures[8].dimension, 4);
    EXPECT_EQ(values.textures[15].texture, dither3D->GetTextureID());
    EXPECT_EQ(values.textures[15].dimension, 3);
    EXPECT_EQ(values.textures[12].texture, GetBlackTextureID());
    EXPECT_EQ(GetDefaultTextureID(2), FindBuiltinTexture("TorvoDefault2D")->GetTextureID());
    // Dimension 6 borrows the 2D default texture but still reports 6 as its own dimension.
    EXPECT_EQ(GetDefaultTexEnv(6).texture, GetDefaultTextureID(2));
    EXPECT_EQ(GetDefaultTexEnv(6).dimension, 6);
    EXPECT_EQ(GetDefaultTexEnv(0).expectedDimension, 6);
    // Every environment carries the index of the ordinary property name "default TexEnvs".
    const int32_t envName = ShaderLab::GetPropertyIndex("default TexEnvs");
    EXPECT_NE(envName, kFastPropertyNameUninitialized);
    EXPECT_EQ(envName & (int32_t)kShaderPropKindMask, 0);
    for (int32_t d = 0; d < 7; ++d)
        EXPECT_EQ(GetDefaultTexEnv(d).propertyNameIndex, envName) << d;
    // Index 0 has an environment, as the loop above shows, yet no default texture.
    EXPECT_FALSE(GetDefaultTextureID(0).IsValid());
}

TEST_F(BuiltinTextures, WithoutVolumeSupportTheSlotsStayEmpty)
{
    // Both flags must be cleared before the initialisation runs. TearDown brings back the values
    // saved in SetUp.
    GetGraphicsCaps().has3DTextures = false;
    GetGraphicsCaps().hasAlpha16Texture = false;
    InitializeBuiltinTextures();
    EXPECT_EQ(FindBuiltinTexture("TorvoDefault3D"), nullptr);
    EXPECT_EQ(FindBuiltinTexture("TorvoDitherMask3D"), nullptr);
    EXPECT_FALSE(GetDefaultTextureID(3).IsValid());
    const BuiltinShaderParamValues& values = m_Device.GetBuiltinParamValues();
    // Slot 15 normally holds the 3D dither mask. Without volumes it gets no substitute and its
    // dimension stays 0.
    EXPECT_FALSE(values.textures[15].texture.IsValid());
    EXPECT_EQ(values.textures[15].dimension, 0);
    // The fallback has one byte a pixel, so full strength is 255 instead of 65535.
    EXPECT_EQ(Get2D("TorvoAttenuation")->GetTextureFormat(), kTexFormatAlpha8);
    EXPECT_EQ(Bytes("TorvoAttenuation")[0], 255);
}
} // namespace

TEST(BuiltinResourceTextures, GeneratedPictures)
{
    Texture2D* soft = CreateObjectOfClass<Texture2D>();
    ASSERT_TRUE(GenerateBuiltinResourceTexture("Soft.psd", *soft));
    EXPECT_EQ(soft->GetDataWidth(), 64);
    ColorRGBA32 centre, corner;
    // Reads a block of 1 x 1 pixels. Column 32 is one of the two middle columns of a picture 64
    // wide.
    ASSERT_TRUE(soft->GetPixelsAsColor32(32, 32, 1, 1, 0, &centre, 0));
    ASSERT_TRUE(soft->GetPixelsAsColor32(0, 0, 1, 1, 0, &corner, 0));
    EXPECT_GT(centre.a, 240);
    EXPECT_EQ(corner.a, 0);
    EXPECT_EQ(centre.r, 255);
    Texture2D* sign = CreateObjectOfClass<Texture2D>();
    ASSERT_TRUE(GenerateBuiltinResourceTexture("WarningSign.psd", *sign));
    ColorRGBA32 yellow, outside;
    ASSERT_TRUE(sign->GetPixelsAsColor32(10, 4, 1, 1, 0, &yellow, 0));
    ASSERT_TRUE(sign->GetPixelsAsColor32(1, 30, 1, 1, 0, &outside, 0));
    EXPECT_EQ(yellow.r, 255);
    EXPECT_EQ(yellow.b, 0);
    EXPECT_EQ(outside.a, 0);
    Texture2D* hover = CreateObjectOfClass<Texture2D>();
    Texture2D* plain = CreateObjectOfClass<Texture2D>();
    ASSERT_TRUE(GenerateBuiltinResourceTexture("GameSkin/button hover.png", *hover));
    ASSERT_TRUE(GenerateBuiltinResourceTexture("GameSkin/button.png", *plain));
    ColorRGBA32 a, b;
    ASSERT_TRUE(hover->GetPixelsAsColor32(5, 5, 1, 1, 0, &a, 0));
    ASSERT_TRUE(plain->GetPixelsAsColor32(5, 5, 1, 1, 0, &b, 0));
    // Compares the two pictures at the same pixel, so their shades may change as long as hover
    // stays the brighter one.
    EXPECT_GT(a.r, b.r);
    for (Texture2D* t : {soft, sign, hover, plain})
        DestroyObject(t);
}
