// The Texture base: initial state, sampler settings as they reach the device (anisotropy limits and modes,
// point filtering), setters that only apply changes, the texture map, GPU sizes and the master limit.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/StreamedBinaryReader.h"
#include "engine/serialize/StreamedBinaryWriter.h"
#include "engine/textures/TextureFormat.h"
#include "engine/textures/tests/PixelTestSupport.h"

namespace
{
// Runs against a recording device in place of a GPU: each application of sampler settings adds an
// entry to params_, and the tests judge a setter by the newest entry or by how many there are.
// SetUp and TearDown bracket the process-wide state the tests change.
class TextureBase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A copy, not a reference, since SizesAndMasterLimit writes into the global record and
        // TearDown puts this copy back.
        m_Caps = GetGraphicsCaps();
        SetGfxDevice(&m_Device);
        m_Texture = CreateObjectOfClass<RenderTexture>();
        ASSERT_NE(nullptr, m_Texture);
        RenderTextureDesc desc;
        desc.width = 64;
        desc.height = 64;
        m_Texture->SetDesc(desc);
        // Leaves filter 1, anisotropy 1 and wrap 0, the starting point the tests count changes
        // from; the render texture's own Reset would set wrap to 1.
        m_Texture->GetSettings().Reset();
    }
    void TearDown() override
    {
        // The texture goes first, while the recording device is still installed.
        Object::DeleteInstance(m_Texture);
        // Anisotropy mode and limits are global, and one test leaves the limits at 0 and 17, so
        // they return to 1 and 16 here.
        SetAnisotropicMode(1, true);
        SetUserAnisoLevels(1, 16);
        SetGfxDevice(nullptr);
        GetGraphicsCaps() = m_Caps;
    }
    // Needs at least one recorded entry, as back() on an empty list is undefined.
    const GfxTextureSamplerParams& Last() const { return m_Device.params_.back().params; }

    pixels_test::RecordingTextureDevice m_Device;
    GraphicsCaps m_Caps;
    RenderTexture* m_Texture = nullptr;
};

TEST_F(TextureBase, InitialStateAndMap)
{
    // The description alone does not set the texel size: it is still 1, not 1/64.
    EXPECT_EQ(1.0f, m_Texture->GetTexelSizeX());
    EXPECT_EQ(1.0f, m_Texture->GetTexelSizeY());
    EXPECT_EQ(1, m_Texture->CountMipmaps());
    EXPECT_FALSE(m_Texture->HasMipMap());
    EXPECT_EQ(1, m_Texture->GetSettings().m_FilterMode);
    EXPECT_EQ(1, m_Texture->GetSettings().m_Aniso);
    EXPECT_EQ(0, m_Texture->GetSettings().m_WrapMode);
    EXPECT_TRUE(m_Texture->GetTextureID().IsValid());
    m_Texture->Reset();
    EXPECT_EQ(1, m_Texture->GetSettings().m_WrapMode); // render textures clamp

    // Kept by value because the lookup after the deletion still needs it.
    const TextureID id = m_Texture->GetTextureID();
    AddTextureToMap(id, m_Texture);
    AddTextureToMap(id, nullptr); // an ID already present keeps its entry
    EXPECT_EQ(m_Texture, FindTextureByID(id));
    GLTextureSettings settings;
    // One value above the range and one below it: 7 comes down to 2, -3 goes up to 0.
    settings.m_FilterMode = 7;
    settings.m_WrapMode = -3;
    settings.CheckConsistency();
    EXPECT_EQ(2, settings.m_FilterMode);
    EXPECT_EQ(0, settings.m_WrapMode);
    Object::DeleteInstance(m_Texture);
    m_Texture = nullptr;
    EXPECT_EQ(nullptr, FindTextureByID(id));
    // TearDown deletes m_Texture, so a new one takes the place of the one destroyed above.
    m_Texture = CreateObjectOfClass<RenderTexture>();
}

TEST_F(TextureBase, AnisotropyModesAndLimits)
{
    m_Texture->ApplySettings();
    EXPECT_EQ(1, Last().anisotropy);
    SetAnisotropicMode(2, false);
    m_Texture->ApplySettings();
    // Mode 2 raises the texture's own level of 1 to 9.
    EXPECT_EQ(9, Last().anisotropy);
    // Point filtering brings anisotropy down to 1 even in mode 2; the setter records this without
    // a call to ApplySettings.
    m_Texture->SetFilterMode(0);
    EXPECT_EQ(1, Last().anisotropy);
    EXPECT_EQ(0, Last().filter);
    m_Texture->SetFilterMode(1);
    m_Texture->SetAnisoLevel(12);
    // The 9 of mode 2 is a floor, not a fixed value: a level of 12 passes through.
    EXPECT_EQ(12, Last().anisotropy);
    SetAnisotropicMode(0, false);
    m_Texture->ApplySettings();
    // Mode 0 wins over the texture's level, which is still 12.
    EXPECT_EQ(1, Last().anisotropy);
    // Out-of-range user limits are reported and kept.
    objects_test::LogCapture log;
    SetUserAnisoLevels(0, 17);
    EXPECT_EQ(1u, log.CountExact("gUserMinAniso < 1"));
    EXPECT_EQ(1u, log.CountExact("gUserMaxAniso > 16"));
    int32_t minLevel = 0, maxLevel = 0;
    GetUserAnisoLevels(&minLevel, &maxLevel);
    EXPECT_EQ(0, minLevel);
    EXPECT_EQ(17, maxLevel);
}

TEST_F(TextureBase, SettersApplyOnlyChanges)
{
    // The three calls below repeat the values SetUp left, so the count must stay the same.
    const size_t before = m_Device.params_.size();
    m_Texture->SetFilterMode(1);
    m_Texture->SetAnisoLevel(1);
    m_Texture->SetWrapMode(0);
    EXPECT_EQ(before, m_Device.params_.size());
    m_Texture->SetWrapMode(1);
    EXPECT_EQ(before + 1, m_Device.params_.size());
    EXPECT_EQ(1, Last().wrapU);
    // The stored colour space reaches the device only while the active colour space is linear.
    m_Texture->SetStoredColorSpace(1);
    EXPECT_EQ(0u, Last().flags & kSamplerSRGB);
    SetTexturesActiveColorSpaceLinear(true);
    m_Texture->ApplySettings();
    EXPECT_EQ(kSamplerSRGB, Last().flags & kSamplerSRGB);
    // TearDown does not restore this global switch, so the test turns it off itself.
    SetTexturesActiveColorSpaceLinear(false);
}

TEST_F(TextureBase, SizesAndMasterLimit)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.hasNonPowerOfTwoTextures = true;
    EXPECT_EQ(100, GetGPUTextureSize(100, true, kTexFormatRGBA32));
    // ETC2 stores blocks of 4 x 4 texels, so 10 rounds up to 12.
    EXPECT_EQ(12, GetGPUTextureSize(10, false, kTexFormatETC2_RGB));
    caps.hasNonPowerOfTwoTextures = false;
    caps.npotRenderTextureLevel = 1;
    EXPECT_EQ(100, GetGPUTextureSize(100, false, kTexFormatRGBA32));
    // At level 1 the second argument decides: with false 100 stays, with true it grows to the next
    // power of two.
    EXPECT_EQ(128, GetGPUTextureSize(100, true, kTexFormatRGBA32));
    // The compressed format goes to a power of two even with false: 10 becomes 16, not the 12 of
    // whole blocks.
    EXPECT_EQ(16, GetGPUTextureSize(10, false, kTexFormatETC2_RGB));
    // Width needs two halvings (256, 128, 64) and height none; the larger count is the result.
    EXPECT_EQ(2, GetMipLevelForDestination(256, 100, 64, 100));
    // A destination larger than the source gives level 0, not a negative one.
    EXPECT_EQ(0, GetMipLevelForDestination(64, 64, 128, 128));

    GLTextureSettings settings;
    // With the third argument false, the initial filter falls to point; with true, below, filter 2
    // is kept.
    ApplyFloatFilterFallback(settings, kTexFormatRGBAHalf, false, true);
    EXPECT_EQ(0, settings.m_FilterMode);
    settings.m_FilterMode = 2;
    ApplyFloatFilterFallback(settings, kTexFormatRGBAHalf, true, false);
    EXPECT_EQ(2, settings.m_FilterMode);

    EXPECT_EQ(0, GetMasterTextureLimit());
    SetGlobalTextureQuality(1, false);
    EXPECT_EQ(1, GetGlobalMipLimit());
    SetMasterTextureLimit(0, true);
    EXPECT_EQ(0, GetMasterTextureLimit());
}

TEST(TextureSettingsTransfer, FourPlainFieldsRoundTrip)
{
    GLTextureSettings settings;
    settings.m_FilterMode = 2;
    settings.m_Aniso = 9;
    settings.m_MipBias = -0.5f;
    settings.m_WrapMode = 1;
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter cache(bytes);
    StreamedBinaryWriter writer;
    writer.GetCachedWriter().BeginWriting(&cache);
    settings.Transfer(writer);
    // Writing must end before the bytes are inspected, and its result tells whether it succeeded.
    ASSERT_TRUE(writer.GetCachedWriter().EndWriting());
    ASSERT_EQ(16u, bytes.size());
    int32_t aniso = 0;
    // Four fields of four bytes make 16, with anisotropy second, at offset 4. The copy avoids
    // reading an integer through a byte pointer.
    std::memcpy(&aniso, bytes.data() + 4, 4);
    EXPECT_EQ(9, aniso);

    // A separate object, so the written values can only arrive through the bytes.
    GLTextureSettings read;
    MemoryCacheReader readCache(bytes);
    StreamedBinaryReader reader(0, kMemDefault);
    reader.GetCachedReader().BeginReading(&readCache, 0, bytes.size());
    read.Transfer(reader);
    // The end position equals the size written, so the reader consumed the whole record.
    EXPECT_EQ(16u, reader.GetCachedReader().EndReading());
    EXPECT_EQ(2, read.m_FilterMode);
    EXPECT_EQ(9, read.m_Aniso);
    // Exact comparison works because -0.5 has an exact binary form and its bits are stored
    // unchanged.
    EXPECT_EQ(-0.5f, read.m_MipBias);
    EXPECT_EQ(1, read.m_WrapMode);
}
} // namespace
