// Texture2D and Cubemap against a device that records what it is sent: creation and its refusals, the
// upload paths (direct, scaled plus padded, padded only) with their flags, copy on write, pixel access and
// ReadPixels, and the stored records in every reader with the load check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/camera/QualitySettings.h"
#include "engine/core/utilities/Logging.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/objects/DestroyObject.h"
#include "platform/testsupport/KeptCorpus.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/objects/tests/support/StoredBytes.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/serialize/StreamedBinaryReader.h"
#include "engine/serialize/StreamedBinaryWriter.h"
#include "engine/serialize/TypeTreeWriter.h"
#include "engine/textures/Image.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureVolume.h"
#include "engine/textures/tests/PixelTestSupport.h"

namespace
{
// Every test here runs with the recording device installed as the global one. The global state a
// test is likely to change, the caps, the device pointer and the master limit, is put back in
// TearDown, so that tests do not depend on their order.
class Texture2DTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A full copy is taken before the test body runs, because NoNPOT edits the global caps in
        // place and TearDown has to undo that.
        m_Caps = GetGraphicsCaps();
        SetGfxDevice(&m_Device);
        // Some messages are logged once and then held back. Without this reset, a test that
        // expects a count of 1 could find its message already used up by an earlier test.
        ClearReportedOnceMessages();
    }
    void TearDown() override
    {
        // The objects go first, while m_Device is still the current device. The global pointer is
        // then cleared before the fixture, and m_Device with it, is destroyed.
        for (Object* o : m_Objects)
            DestroyObject(o);
        SetMasterTextureLimit(0, false);
        SetGfxDevice(nullptr);
        GetGraphicsCaps() = m_Caps;
    }
    // Creates an object of the asked class, brings it to its Reset state and hands it to the
    // fixture, which destroys it in TearDown. A test must therefore not destroy the result itself.
    template <class T = Texture2D> T* Make()
    {
        T* t = CreateObjectOfClass<T>();
        t->Reset();
        m_Objects.push_back(t);
        return t;
    }
    // A device without non-power-of-two textures.
    void NoNPOT()
    {
        // Both fields have to change together to describe such a device. A texture of width 100
        // then gets a GPU width of 128.
        GetGraphicsCaps().hasNonPowerOfTwoTextures = false;
        GetGraphicsCaps().npotRenderTextureLevel = 0;
    }
    pixels_test::RecordingTextureDevice m_Device;
    GraphicsCaps m_Caps;
    std::vector<Object*> m_Objects;
};

TEST_F(Texture2DTest, CreationAndItsRefusals)
{
    Texture2D* t = Make();
    objects_test::LogCapture log;
    // Three bad sides, each tried as width and as height, give the six messages counted below.
    // 16385 is one above the largest accepted side, since 16384 x 1 succeeds further down.
    for (int32_t side : {16385, 0, -4})
    {
        EXPECT_FALSE(t->InitTexture(side, 4, kTexFormatARGB32)) << side;
        EXPECT_FALSE(t->InitTexture(4, side, kTexFormatARGB32)) << side;
    }
    EXPECT_EQ(log.CountExact("Texture has out of range width / height"), 6u);
    EXPECT_FALSE(t->InitTexture(4, 4, 23));
    EXPECT_EQ(log.CountExact("TextureFormat is invalid!"), 1u);
    // Six 16384 x 16384 RGBAFloat images overflow 32 bits: refused without a message.
    const size_t before = log.Count("");
    // RGBAFloat takes 16 bytes a pixel, so one image is 2^28 * 16 = 2^32 bytes. A 32-bit size
    // would wrap to 0 for it and pass as tiny, which is why the refusal matters.
    EXPECT_FALSE(t->InitTexture(16384, 16384, kTexFormatRGBAFloat, 0, 6));
    EXPECT_EQ(log.Count(""), before);
    // None of the refused calls may leave a half-made data record behind.
    EXPECT_EQ(t->GetSharedData(), nullptr);

    // The largest side is accepted, and the same object can be initialised again after refusals
    // and after a success.
    EXPECT_TRUE(t->InitTexture(16384, 1, kTexFormatAlpha8));
    ASSERT_TRUE(t->InitTexture(3, 3, kTexFormatARGB32));
    const SharedTextureData* data = t->GetSharedData();
    ASSERT_NE(data, nullptr);
    // 3 x 3 pixels of 4 bytes are 36 bytes. The buffer may be larger than the pixels, so its size
    // is checked as a lower bound and just the pixel bytes are compared with the 0xCD fill.
    ASSERT_GE(data->GetBuffer().size(), 36u);
    for (size_t i = 0; i < 36; ++i)
        ASSERT_EQ(data->GetBuffer()[i], 0xCD) << i;
    EXPECT_EQ(t->GetDimension(), 2);
    EXPECT_FALSE(t->IsPowerOfTwoData());

    // Mip-mapped: the full chain of the GPU size.
    ASSERT_TRUE(t->InitTexture(64, 16, kTexFormatRGBA32, kTextureCreateMipMaps));
    // The longer side sets the count: 64, 32, 16, 8, 4, 2, 1 makes 7 levels, while the height
    // reaches 1 at the fifth level and stays there.
    EXPECT_EQ(t->CountMipmaps(), 7);
    EXPECT_EQ(t->GetSharedData()->GetImageSize(),
              (int32_t)CalculateFullMipChainSize(64, 16, kTexFormatRGBA32));
}

TEST_F(Texture2DTest, UploadFlagsAndTheDirectPath)
{
    Texture2D* t = Make();
    ASSERT_TRUE(t->InitTexture(8, 8, kTexFormatRGBA32));
    t->UpdateImageDataKeepMipmaps();
    t->UpdateImageDataKeepMipmaps();
    t->UploadTexture(true);
    ASSERT_EQ(m_Device.uploads.size(), 3u);
    // The first upload has the bits 1 and 2, a repeated one drops the 2, and UploadTexture(true)
    // brings it back. The 16 is the readable flag and stays in all three.
    EXPECT_EQ(m_Device.uploads[0].flags, 3u | 16u);
    EXPECT_EQ(m_Device.uploads[1].flags, 1u | 16u);
    EXPECT_EQ(m_Device.uploads[2].flags, 3u | 16u);
    EXPECT_EQ(m_Device.uploads[0].texture, t->GetTextureID().m_ID);
    // The direct path makes no second texture, so the unscaled ID falls back to the main one.
    EXPECT_EQ(t->GetUnscaledTextureID(), t->GetTextureID());
    EXPECT_EQ(FindTextureByID(t->GetTextureID()), t);
    // No copy on the direct path: the device reads the texture's own pixels.
    EXPECT_EQ(m_Device.uploads[0].data, t->GetSharedData()->GetBuffer().data());
    // An upload must give back any reference it takes. One left behind would make the data look
    // shared, and the next pixel write would then copy it.
    EXPECT_EQ(t->GetSharedData()->GetRefCount(), 1);
}

TEST_F(Texture2DTest, NonPowerOfTwoUploadsAScaledAndAPaddedCopy)
{
    NoNPOT();
    Texture2D* t = Make();
    ASSERT_TRUE(t->InitTexture(100, 100, kTexFormatRGBA32, kTextureCreateForwardedFlag));
    // 100 is rounded up to the next power of two.
    EXPECT_EQ(t->GetGPUWidth(), 128);
    ImageView view;
    ASSERT_TRUE(t->GetWritableImageView(0, 0, &view));
    for (int32_t y = 0; y < 100; ++y)
        for (int32_t x = 0; x < 100; ++x)
        {
            // Red holds the column and green the row, so any uploaded pixel tells which source
            // pixel it came from. Rows are stepped by rowBytes, which the view supplies, and not
            // by an assumed 100 * 4.
            uint8_t* p = ViewData(view) + y * view.rowBytes + x * 4;
            p[0] = (uint8_t)x;
            p[1] = (uint8_t)y;
            p[2] = 9;
            p[3] = 255;
        }
    t->UpdateImageDataKeepMipmaps();
    ASSERT_EQ(m_Device.uploads.size(), 2u);
    // The scaled copy is sent first and the padded one second. These two references are used only
    // before the next upload, because that appends to the list and could move its entries.
    const auto& scaled = m_Device.uploads[0];
    const auto& padded = m_Device.uploads[1];
    EXPECT_EQ(scaled.texture, t->GetTextureID().m_ID);
    EXPECT_EQ(scaled.width, 128);
    EXPECT_EQ(scaled.height, 128);
    EXPECT_EQ(scaled.flags, 3u | 4u | 16u);
    EXPECT_TRUE(t->HasUnscaledTexture());
    EXPECT_NE(t->GetUnscaledTextureID(), t->GetTextureID());
    EXPECT_EQ(padded.texture, t->GetUnscaledTextureID().m_ID);
    EXPECT_EQ(padded.width, 128);
    EXPECT_EQ(padded.flags, 3u | 4u); // the unscaled texture never carries the readable flag
    // The padded copy: pixels at the top-left corner, the last column and row repeated.
    auto px = [&](const pixels_test::RecordingTextureDevice::Upload& u, int x, int y)
    {
        // Both uploads are 128 pixels wide with 4 bytes a pixel. Pixel (120, 3) starts at byte (3
        // * 128 + 120) * 4 = 2016.
        return std::vector<uint8_t>(u.bytes.begin() + (y * 128 + x) * 4,
                                    u.bytes.begin() + (y * 128 + x) * 4 + 4);
    };
    EXPECT_EQ(px(padded, 5, 7), (std::vector<uint8_t>{5, 7, 9, 255}));
    // Column 120 lies past the last source column, so it repeats column 99 but keeps its own row
    // 3. At (127, 127) both coordinates are held at 99.
    EXPECT_EQ(px(padded, 120, 3), (std::vector<uint8_t>{99, 3, 9, 255}));
    EXPECT_EQ(px(padded, 127, 127), (std::vector<uint8_t>{99, 99, 9, 255}));
    // The scaled copy spans the whole picture.
    EXPECT_GE(px(scaled, 127, 0)[0], 97);
    // The second ID also has to lead back to its owner, not just the main one.
    EXPECT_EQ(FindTextureByID(t->GetUnscaledTextureID()), t);
    // The texel size follows the GPU width of 128, not the data width of 100.
    EXPECT_FLOAT_EQ(t->GetTexelSizeX(), 1.0f / 128);

    // A second upload that is not a re-upload: flags 1 for both.
    t->UpdateImageDataKeepMipmaps();
    ASSERT_EQ(m_Device.uploads.size(), 4u);
    EXPECT_EQ(m_Device.uploads[2].flags, 1u | 4u | 16u);
    EXPECT_EQ(m_Device.uploads[3].flags, 1u | 4u);
}

TEST_F(Texture2DTest, UsageModeSixUploadsThePaddedCopyOnly)
{
    NoNPOT();
    Texture2D* t = Make();
    ASSERT_TRUE(t->InitTexture(100, 100, kTexFormatRGBA32));
    // The mode is set before the upload, since the upload chooses its path by it. With the same
    // caps and size, the default mode sends two textures.
    t->SetUsageMode(kTextureUsagePaddedOnly);
    t->UpdateImageDataKeepMipmaps();
    ASSERT_EQ(m_Device.uploads.size(), 1u);
    EXPECT_EQ(m_Device.uploads[0].width, 128);
    EXPECT_EQ(m_Device.uploads[0].usage, kTextureUsagePaddedOnly);
    // The padded copy goes into the main texture here, so no second one is made.
    EXPECT_FALSE(t->HasUnscaledTexture());
    EXPECT_FLOAT_EQ(t->GetTexelSizeX(), 1.0f / 128);
    EXPECT_FLOAT_EQ(t->GetTexelSizeY(), 1.0f / 128);
    // The padded copy is separate memory, and the texture's own record ends up with its single
    // owner again.
    EXPECT_EQ(t->GetSharedData()->GetRefCount(), 1);
}

TEST_F(Texture2DTest, ApplyMakingItUnreadableDropsThePixelsForGood)
{
    Texture2D* t = Make();
    t->SetName("Gone");
    ASSERT_TRUE(t->InitTexture(4, 4, kTexFormatRGBA32));
    // The second argument gives up readability: the record is released once the pixels have been
    // sent, and the texture can no longer be reloaded.
    t->Apply(false, true);
    EXPECT_EQ(t->GetSharedData(), nullptr);
    EXPECT_FALSE(t->IsReloadable());
    objects_test::LogCapture log;
    // Reading without pixels gives a fallback colour instead of failing. It is asked three times
    // because the message has to appear just once, however often the call is repeated.
    for (int i = 0; i < 3; ++i)
    {
        const ColorRGBAf c = t->GetPixelBilinear(0, 0.5f, 0.5f);
        EXPECT_EQ(c.r, 1.0f);
        EXPECT_EQ(c.a, 1.0f);
    }
    EXPECT_EQ(log.Count("Texture 'Gone' is not readable"), 1u);
    const size_t uploads = m_Device.uploads.size();
    // Changing the limit with true reloads textures from their pixels. This one has none left, so
    // it must be passed over and keep what the device already holds.
    SetMasterTextureLimit(1, true);
    EXPECT_EQ(m_Device.uploads.size(), uploads);
    EXPECT_TRUE(t->IsUploaded());
    // Without data an upload is refused with its message.
    t->UploadTexture(false);
    EXPECT_EQ(log.CountExact("No texture data available to upload"), 1u);
}

TEST_F(Texture2DTest, PixelAccessChecksAndCopyOnWrite)
{
    Texture2D* t = Make();
    ASSERT_TRUE(t->InitTexture(4, 4, kTexFormatRGBA32, kTextureCreateMipMaps));
    // This second reference makes the record shared, which is what forces the next write to copy.
    // The test owns the reference and has to release it.
    SharedTextureData* held = t->AcquireSharedData();
    t->SetPixel(0, 1, 2, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    // The holder's copy is untouched; the texture got a new record.
    EXPECT_NE(t->GetSharedData(), held);
    // Pixel (1, 2) of a 4-wide image starts at byte (2 * 4 + 1) * 4 = 36. The held record still
    // shows the creation fill there.
    EXPECT_EQ(held->GetBuffer()[(2 * 4 + 1) * 4], 0xCD);
    // Released after the last look at its buffer, because this may be the final reference to the
    // old record.
    held->Release(kMemTexture);
    ColorRGBAf out[16];
    ASSERT_TRUE(t->GetPixels(0, 0, 4, 4, 0, out, 0));
    EXPECT_EQ(out[2 * 4 + 1].r, 1.0f);
    EXPECT_EQ(out[2 * 4 + 1].g, 0.0f);

    objects_test::LogCapture log;
    // A 4 x 4 chain has the levels 0, 1 and 2, so 3 is the first one refused. The level comes
    // before the output pointer and the image index after it.
    EXPECT_FALSE(t->GetPixels(0, 0, 1, 1, 3, out, 0));
    EXPECT_EQ(log.CountExact("Invalid mip level"), 1u);
    EXPECT_TRUE(t->GetPixels(0, 0, 0, 1, 99, out, 0)); // empty rectangles ask nothing
    EXPECT_FALSE(t->GetPixels(0, 0, 1, 1, 0, out, 1));
    EXPECT_EQ(log.CountExact("GetPixels called on an undefined image (valid values are 0 - 0"), 1u);
    t->SetPixel(1, 0, 0, ColorRGBAf());
    EXPECT_EQ(log.CountExact("SetPixel called on an undefined image (valid values are 0 - 0"), 1u);
    // The width of 0 ends the call before the null pointer, the level or the image index is looked
    // at, so nothing is logged.
    t->SetPixels(0, 0, 0, 5, 0, nullptr, 7, 7);
    EXPECT_EQ(log.Count("SetPixels"), 0u);

    // 32-bit round trip and the capacity check.
    std::vector<ColorRGBA32> colors(16);
    for (int i = 0; i < 16; ++i)
        colors[i] = ColorRGBA32((uint8_t)(i * 10), (uint8_t)i, 7, 255);
    // Sixteen colours are exactly what level 0 needs. One fewer is refused, so the caller's array
    // is not read past its end.
    ASSERT_TRUE(t->SetPixels32(0, colors.data(), 16));
    EXPECT_FALSE(t->SetPixels32(0, colors.data(), 15));
    std::vector<ColorRGBA32> back(16);
    ASSERT_TRUE(t->GetPixels32(0, back.data(), 16));
    // 16 colours of 4 bytes are 64 bytes. Comparing raw memory also shows that the channel order
    // survives the round trip.
    EXPECT_EQ(std::memcmp(back.data(), colors.data(), 64), 0);
    EXPECT_FALSE(t->GetPixels32(0, back.data(), 15));
    EXPECT_EQ(log.Count("GetPixels32 failed: insufficent pixel buffer size (15), must be at least 4 x 4"),
              1u);
    // Mip rebuilding fills level 1 from level 0.
    t->RebuildMipMap();
    // Level 1 of a 4 x 4 texture is 2 x 2, so four colours are enough.
    ColorRGBA32 level1[4];
    ASSERT_TRUE(t->GetPixelsAsColor32(0, 0, 2, 2, 1, level1, 0));
    // Every level 0 pixel has blue 7, so averaging gives 7 whatever the filter. A level that was
    // not rebuilt would still show 0xCD.
    EXPECT_EQ(level1[0].b, 7);
}

TEST_F(Texture2DTest, ReadPixelsCopiesTheTargetAndClips)
{
    Texture2D* t = Make();
    ASSERT_TRUE(t->InitTexture(8, 8, kTexFormatARGB32));
    m_Device.BeginFrame();
    objects_test::LogCapture log;
    // The arguments are image, source x and y, width and height, destination x and y, and the
    // flip. The device reports a pixel's x as red and its y as green, so the copy can be traced.
    t->ReadPixels(0, 10, 20, 4, 4, 2, 1, 0);
    ColorRGBA32 px[64];
    ASSERT_TRUE(t->GetPixelsAsColor32(0, 0, 8, 8, 0, px, 0));
    // Source (10, 20) lands on destination (2, 1), and the far corner (13, 23) lands on (5, 4).
    EXPECT_EQ(px[1 * 8 + 2].r, 10);
    EXPECT_EQ(px[1 * 8 + 2].g, 20);
    EXPECT_EQ(px[4 * 8 + 5].r, 13);
    EXPECT_EQ(px[4 * 8 + 5].g, 23);
    // Pixel (0, 0) is outside the destination rectangle and keeps the creation fill.
    EXPECT_EQ(px[0].r, 0xCD);
    // Flipped: the first row read lands on the top row of the rectangle.
    t->ReadPixels(0, 0, 0, 8, 8, 0, 0, 1);
    ASSERT_TRUE(t->GetPixelsAsColor32(0, 0, 8, 8, 0, px, 0));
    // Eight rows are read, so flipping puts source row 7 into row 0 and source row 0 into row 7.
    EXPECT_EQ(px[0].g, 7);
    EXPECT_EQ(px[7 * 8].g, 0);
    // A source left of the target shortens the width; a rectangle clipped away writes nothing.
    t->ReadPixels(0, -6, 0, 4, 4, 0, 0, 0);
    t->ReadPixels(0, 62, 0, 8, 8, 0, 0, 0);
    ASSERT_TRUE(t->GetPixelsAsColor32(0, 0, 8, 8, 0, px, 0));
    // The target is 64 columns wide, so a read of 8 starting at 62 keeps columns 62 and 63. Column
    // 2 still holds the 2 from the flipped read.
    EXPECT_EQ(px[0].r, 62);
    EXPECT_EQ(px[2].r, 2); // beyond the target's two columns the earlier pixels stay
    // Destination column 8 is one past the last column of an 8-wide texture.
    t->ReadPixels(0, 0, 0, 4, 4, 8, 0, 0);
    EXPECT_EQ(log.CountExact("Trying to read pixels out of bounds"), 1u);
    t->ReadPixels(0, 0, 0, -1, 4, 0, 0, 0);
    EXPECT_EQ(log.CountExact("Negative read pixels rectangle width|height"), 1u);
    t->ReadPixels(2, 0, 0, 4, 4, 0, 0, 0);
    EXPECT_EQ(log.CountExact("ReadPixels called on undefined image 2 (valid values are 0 - 0"), 1u);
    Texture2D* wrong = Make();
    ASSERT_TRUE(wrong->InitTexture(8, 8, kTexFormatRGBA32));
    // The format is the difference here: the same kind of read succeeded on the ARGB32 texture.
    wrong->ReadPixels(0, 0, 0, 4, 4, 0, 0, 0);
    EXPECT_EQ(log.Count("Unsupported texture format for ReadPixels"), 1u);
    m_Device.EndFrame();
}

TEST_F(Texture2DTest, CubemapCreationUploadAndFaces)
{
    Cubemap* c = Make<Cubemap>();
    objects_test::LogCapture log;
    EXPECT_FALSE(c->InitTexture(64, 32, kTexFormatRGBA32));
    EXPECT_EQ(log.CountExact("Cubemap faces must be square"), 1u);
    // 48 x 48 passes the square check, so the refusal comes from the power-of-two check alone.
    EXPECT_FALSE(c->InitTexture(48, 48, kTexFormatRGBA32));
    EXPECT_EQ(log.CountExact("Texture has non-power of two size"), 1u);
    ASSERT_TRUE(c->InitTexture(4, 4, kTexFormatRGBA32));
    EXPECT_EQ(c->GetImageCount(), 6);
    EXPECT_EQ(c->GetDimension(), 4);
    // For SetPixel the face comes first, while GetPixels takes it last. Face 5 is the highest
    // valid one, and 6 is refused below.
    c->SetPixel(5, 0, 0, ColorRGBAf(0, 1, 0, 1));
    ColorRGBAf px;
    ASSERT_TRUE(c->GetPixels(0, 0, 1, 1, 0, &px, 5));
    EXPECT_EQ(px.g, 1.0f);
    EXPECT_FALSE(c->GetPixels(0, 0, 1, 1, 0, &px, 6));
    EXPECT_EQ(log.CountExact("GetPixels called on an undefined image (valid values are 0 - 5"), 1u);
    // The wrap mode is read before and after the upload, because uploading a cubemap changes it
    // from 0 to 1.
    EXPECT_EQ(c->GetSettings().m_WrapMode, 0);
    c->UpdateImageDataKeepMipmaps();
    ASSERT_EQ(m_Device.cubeUploads.size(), 1u);
    // A face is 4 * 4 * 4 = 64 bytes, and all six go to the device in one upload. Unlike the 2D
    // uploads, the flags do not include 16.
    EXPECT_EQ(m_Device.cubeUploads[0].dataSize, 6u * 64u);
    EXPECT_EQ(m_Device.cubeUploads[0].faceDataSize, 64);
    EXPECT_EQ(m_Device.cubeUploads[0].flags, 3u);
    EXPECT_EQ(c->GetSettings().m_WrapMode, 1);
}

// ---- stored records ----

dynamic_array<uint8_t> WriteObject(Object& o)
{
    // Writes the object as a plain stream and returns its bytes. They are taken after EndWriting,
    // which closes the cache over them and reports whether writing succeeded.
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter cache(bytes);
    StreamedBinaryWriter writer(0);
    writer.GetCachedWriter().BeginWriting(&cache);
    o.TransferStreamWrite(writer);
    EXPECT_TRUE(writer.GetCachedWriter().EndWriting());
    return bytes;
}

// Reads a record into an existing object and returns the position where reading stopped. Callers
// compare it with the record's size to prove that no field was skipped or read twice.
template <class Reader> size_t ReadObject(Object& o, const dynamic_array<uint8_t>& bytes, uint32_t flags)
{
    MemoryCacheReader cache(bytes);
    Reader reader(flags, kMemDefault);
    reader.GetCachedReader().BeginReading(&cache, 0, bytes.size());
    // Decided at compile time, because the two calls take different reader types and the branch
    // not taken must not be compiled for this Reader.
    if constexpr (Reader::IsSwappingBytes())
        o.TransferStreamReadSwapped(reader);
    else
        o.TransferStreamRead(reader);
    return reader.GetCachedReader().EndReading();
}

// A Texture2D record written field by field, so that tests can store values the texture never would.
struct StoredTexture
{
    std::string m_Name = "Stored";
    int32_t version = 2;
    // The defaults form a valid record: 4 * 2 pixels of 4 bytes are 32, which agrees with
    // m_CompleteImageSize, byteCount and the length of pixels. A test can therefore spoil one
    // value and know which check it meets.
    int32_t m_Width = 4, m_Height = 2, m_CompleteImageSize = 32, m_TextureFormat = kTexFormatRGBA32;
    int32_t m_MipCount = 1;
    bool m_MipMap = false;
    bool m_IsReadable = true, m_ReadAllowed = true;
    int32_t m_ImageCount = 1, m_TextureDimension = 2;
    GLTextureSettings m_TextureSettings;
    int32_t m_LightmapFormat = 0, m_ColorSpace = 1;
    std::vector<uint8_t> pixels = std::vector<uint8_t>(32, 0x42);
    // Stored apart from the pixels and not derived from them, so a test that resizes pixels has to
    // set this too.
    uint32_t byteCount = 32;
    StreamingInfo stream;
    static const char* GetTypeString() { return "Texture2D"; }
    static constexpr bool MightContainPPtr() { return false; }
    // The stream reader has no type tree to go by, so the order of fields and the alignment here
    // must match what Texture2D reads. A field added there has to be added here at the same place.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        TRANSFER(m_Name);
        TRANSFER(m_Width);
        TRANSFER(m_Height);
        TRANSFER(m_CompleteImageSize);
        TRANSFER(m_TextureFormat);
        // Version 1 stored a yes or no for mipmaps where version 2 stores their count.
        if (version >= 2)
            TRANSFER(m_MipCount);
        else
            TRANSFER(m_MipMap);
        TRANSFER(m_IsReadable);
        TRANSFER(m_ReadAllowed);
        // The bools take one byte each, so padding is needed before the next 32-bit value.
        transfer.Align();
        TRANSFER(m_ImageCount);
        TRANSFER(m_TextureDimension);
        TRANSFER(m_TextureSettings);
        TRANSFER(m_LightmapFormat);
        TRANSFER(m_ColorSpace);
        transfer.TransferTypeless(&byteCount, "image data");
        transfer.TransferTypelessData((uint32_t)pixels.size(), pixels.data());
        transfer.TransferStreamingInfo("m_StreamData", stream);
    }
};

dynamic_array<uint8_t> WriteStored(StoredTexture& stored)
{
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter cache(bytes);
    StreamedBinaryWriter writer;
    writer.GetCachedWriter().BeginWriting(&cache);
    stored.Transfer(writer);
    EXPECT_TRUE(writer.GetCachedWriter().EndWriting());
    return bytes;
}

// The tree is built from the StoredTexture itself, so it describes the record as written, version
// included. That lets the reader match fields by name and take a version 1 record.
void ReadStoredThroughTree(StoredTexture& stored, Texture2D& texture)
{
    const dynamic_array<uint8_t> bytes = WriteStored(stored);
    TypeTree tree;
    GenerateTypeTree(stored, "Texture2D", tree);
    MemoryCacheReader cache(bytes);
    SafeBinaryReader reader(0, kMemDefault, tree.Root(), 0, static_cast<int32_t>(bytes.size()), &cache);
    texture.TransferSafeRead(reader);
    reader.EndReading();
}

// An ASSERT that fails here leaves just this function, and the calling test carries on with its
// next line.
void ExpectSameTexture(Texture2D& a, Texture2D& b)
{
    ASSERT_NE(a.GetSharedData(), nullptr);
    ASSERT_NE(b.GetSharedData(), nullptr);
    EXPECT_EQ(a.GetDataWidth(), b.GetDataWidth());
    EXPECT_EQ(a.GetDataHeight(), b.GetDataHeight());
    EXPECT_EQ(a.GetTextureFormat(), b.GetTextureFormat());
    EXPECT_EQ(a.CountMipmaps(), b.CountMipmaps());
    EXPECT_EQ(a.GetImageCount(), b.GetImageCount());
    EXPECT_EQ(a.GetSettings().m_WrapMode, b.GetSettings().m_WrapMode);
    EXPECT_EQ(a.GetStoredColorSpace(), b.GetStoredColorSpace());
    // Compares the pixel bytes of all images and no more, because a buffer may be longer than its
    // pixels.
    const size_t n = (size_t)a.GetSharedData()->GetImageSize() * a.GetImageCount();
    ASSERT_GE(b.GetSharedData()->GetBuffer().size(), n);
    EXPECT_EQ(std::memcmp(a.GetSharedData()->GetBuffer().data(), b.GetSharedData()->GetBuffer().data(), n),
              0);
}

using objects_test::SwapScalars;

// Gives neighbouring bytes different values, 1, 8, 15 and so on, and repeats after 256 bytes, so a
// shifted or swapped byte shows up in a comparison. It writes straight into the record, without
// the copy that SetPixel makes for shared data.
void FillPattern(Texture2D& t)
{
    SharedTextureData* d = t.GetSharedData();
    for (size_t i = 0; i < (size_t)d->GetImageSize() * d->GetImageCount(); ++i)
        d->GetBuffer()[i] = (uint8_t)(i * 7 + 1);
}

// Adds nothing to the fixture. It gives the record tests a suite name of their own.
class TextureRecords : public Texture2DTest
{
};

TEST_F(TextureRecords, RecordsReadBackInEveryReader)
{
    Texture2D* source = Make();
    source->SetName("Record");
    ASSERT_TRUE(source->InitTexture(8, 4, kTexFormatRGB565, kTextureCreateMipMaps));
    FillPattern(*source);
    source->SetWrapMode(1);
    source->SetStoredColorSpace(1);
    const dynamic_array<uint8_t> bytes = WriteObject(*source);

    Texture2D* stream = Make();
    objects_test::LogCapture log;
    // The first of three readers. Reaching exactly the end of the record shows that writer and
    // reader agree on its layout.
    EXPECT_EQ(ReadObject<StreamedBinaryReader>(*stream, bytes, 0), bytes.size());
    ExpectSameTexture(*source, *stream);
    EXPECT_STREQ(stream->GetName(), "Record");

    TypeTree tree;
    GenerateTypeTree(*source, "Texture2D", tree);
    EXPECT_EQ(tree.Root()->m_Version, 2);
    MemoryCacheReader cache(bytes);
    SafeBinaryReader safe(0, kMemDefault, tree.Root(), 0, (int32_t)bytes.size(), &cache);
    Texture2D* typed = Make();
    typed->TransferSafeRead(safe);
    EXPECT_EQ(safe.EndReading(), bytes.size());
    ExpectSameTexture(*source, *typed);

    // The big-endian twin: scalars reversed, RGB565 bytes swapped by 16-bit unit. Read with the swapping
    // reader it gives the same texture back.
    Texture2D* twinSource = Make();
    twinSource->SetName("Record");
    ASSERT_TRUE(twinSource->InitTexture(8, 4, kTexFormatRGB565, kTextureCreateMipMaps));
    FillPattern(*twinSource);
    SharedTextureData* d = twinSource->GetSharedData();
    // RGB565 has 2 bytes a pixel, so the size is even and no byte is left over. The first pair, 1
    // and 8, becomes 8 and 1, and the swapping reader has to turn it back.
    for (size_t i = 0; i + 1 < (size_t)d->GetImageSize(); i += 2)
        std::swap(d->GetBuffer()[i], d->GetBuffer()[i + 1]);
    twinSource->SetWrapMode(1);
    twinSource->SetStoredColorSpace(1);
    dynamic_array<uint8_t> twin = WriteObject(*twinSource);
    TypeTree twinTree;
    GenerateTypeTree(*twinSource, "Texture2D", twinTree);
    // SwapScalars walks the record by its tree and returns where it stopped. Equality with the
    // size means that every field was visited.
    EXPECT_EQ(SwapScalars(twinTree.Root(), twin.data(), 0), twin.size());
    Texture2D* swapped = Make();
    EXPECT_EQ(ReadObject<StreamedBinaryReaderSwapped>(*swapped, twin, TransferSwapBytes), twin.size());
    ExpectSameTexture(*source, *swapped);
    EXPECT_EQ(log.Count("corrupt"), 0u);

    // Without pixel data: zero sizes, mip count 1, image count 0, read back quietly as no data.
    Texture2D* empty = Make();
    const dynamic_array<uint8_t> none = WriteObject(*empty);
    Texture2D* readEmpty = Make();
    EXPECT_EQ(ReadObject<StreamedBinaryReader>(*readEmpty, none, 0), none.size());
    EXPECT_EQ(readEmpty->GetSharedData(), nullptr);
    EXPECT_EQ(log.Count("corrupt"), 0u);
}

TEST_F(TextureRecords, VersionOneAndStreamedRecords)
{
    // Needed for the sizes below: the record's 100 x 60 becomes 128 x 64 on the GPU.
    NoNPOT();
    StoredTexture old;
    old.version = 1;
    old.m_MipMap = true;
    old.m_Width = 100;
    old.m_Height = 60;
    old.m_TextureFormat = kTexFormatARGB32;
    // The chain follows the GPU size: 128, 64, 32, 16, 8, 4, 2, 1 is 8 levels, while halving 100
    // itself would give 7. The version 1 record holds just the flag, so the reader has to work out
    // this count itself.
    old.m_CompleteImageSize = (int32_t)CalculateMipChainSize(100, 60, kTexFormatARGB32, 8);
    old.pixels.assign((size_t)old.m_CompleteImageSize, 0x11);
    old.byteCount = (uint32_t)old.pixels.size();
    Texture2D* t = Make();
    objects_test::LogCapture log;
    ReadStoredThroughTree(old, *t);
    EXPECT_EQ(log.Count("corrupt"), 0u);
    EXPECT_EQ(t->CountMipmaps(), 8);
    EXPECT_EQ(t->GetGPUWidth(), 128);
    EXPECT_EQ(t->GetGPUHeight(), 64);

    // Streamed and not readable: no array at all.
    StoredTexture streamed;
    streamed.m_IsReadable = false;
    streamed.pixels.clear();
    streamed.byteCount = 0;
    streamed.stream.path.assign("archive:/texture.resS");
    streamed.stream.size = 32;
    // Reads into the texture that already holds the first record, so the old pixels also have to
    // be replaced by an empty buffer.
    ReadStoredThroughTree(streamed, *t);
    EXPECT_EQ(log.Count("corrupt"), 0u);
    ASSERT_NE(t->GetSharedData(), nullptr);
    // The data record exists and carries the sizes, but its buffer is empty: the pixels are named
    // by the stream path.
    EXPECT_TRUE(t->GetSharedData()->GetBuffer().empty());
    EXPECT_STREQ(t->GetStreamData().path.c_str(), "archive:/texture.resS");
}

TEST_F(TextureRecords, MalformedRecordsKeepNoData)
{
    // A case spoils one aspect of a valid record and names the text expected in the message's
    // parentheses.
    struct Case
    {
        const char* name;
        std::function<void(StoredTexture&)> damage;
        const char* fault;
    };
    // The bounds come from the default 4 x 2 record. Its full chain has 3 levels, so 0 and 9 both
    // fail, and its 32 bytes are what the image size and data cases miss.
    const Case cases[] = {
        {"format 23", [](StoredTexture& s) { s.m_TextureFormat = 23; }, "its format is invalid"},
        {"width 0", [](StoredTexture& s) { s.m_Width = 0; }, "its size is out of range"},
        {"height 16385", [](StoredTexture& s) { s.m_Height = 16385; }, "its size is out of range"},
        {"mip count 0", [](StoredTexture& s) { s.m_MipCount = 0; }, "its mip count does not fit its size"},
        {"mip count 9", [](StoredTexture& s) { s.m_MipCount = 9; }, "its mip count does not fit its size"},
        {"image size", [](StoredTexture& s) { s.m_CompleteImageSize = 16; },
         "its image size does not match its size and format"},
        {"image count 2", [](StoredTexture& s) { s.m_ImageCount = 2; }, "its image count is not 1 or 6"},
        {"short data",
         [](StoredTexture& s)
         {
             // Array and count change together, so the record still parses to its end and the
             // mismatch with the image size is the one fault.
             s.pixels.resize(31);
             s.byteCount = 31;
         },
         "its image data does not match its size"},
        {"long data",
         [](StoredTexture& s)
         {
             s.pixels.resize(4096);
             s.byteCount = 4096;
         },
         "its image data does not match its size"},
        {"no data, no stream",
         [](StoredTexture& s)
         {
             s.pixels.clear();
             s.byteCount = 0;
         },
         "its image data does not match its size"},
    };
    for (const Case& c : cases)
    {
        StoredTexture stored;
        c.damage(stored);
        // Both readers have to reach the same verdict. Pass 0 reads by position and pass 1 through
        // the type tree, each with a new texture and a new log, so the expected count is 1 in
        // both.
        for (int reader = 0; reader < 2; ++reader)
        {
            Texture2D* t = Make();
            objects_test::LogCapture log;
            if (reader == 0)
            {
                const dynamic_array<uint8_t> bytes = WriteStored(stored);
                // Even a refused record is consumed to its end.
                EXPECT_EQ(ReadObject<StreamedBinaryReader>(*t, bytes, 0), bytes.size()) << c.name;
            }
            else
                ReadStoredThroughTree(stored, *t);
            EXPECT_EQ(log.CountExact(std::string("Texture 'Stored' has corrupt data (") + c.fault +
                                     "); its data was cleared"),
                      1u)
                << c.name << " " << reader;
            EXPECT_EQ(t->GetSharedData(), nullptr) << c.name;
            t->UpdateImageData(); // refused with its message, no over-read
        }
    }
    // Every prefix of a good record reads without reading outside it.
    StoredTexture good;
    const dynamic_array<uint8_t> bytes = WriteStored(good);
    // The lengths run 0, 5, 10 and on, so cuts fall inside fields as well as between them.
    for (size_t cut = 0; cut < bytes.size(); cut += 5)
    {
        dynamic_array<uint8_t> prefix;
        prefix.assign(bytes.begin(), bytes.begin() + cut);
        Texture2D* t = Make();
        objects_test::LogCapture log;
        ReadObject<StreamedBinaryReader>(*t, prefix, 0);
        // Two outcomes are allowed: no data at all, or a buffer that holds the full 32 bytes of
        // the 4 x 2 image. A shorter buffer would be over-read later.
        if (t->GetSharedData() != nullptr)
        {
            EXPECT_GE(t->GetSharedData()->GetBuffer().size(), 32u);
        }
    }
}

TEST_F(TextureRecords, CubemapRecordKeepsItsSourceTextures)
{
    Cubemap* source = Make<Cubemap>();
    ASSERT_TRUE(source->InitTexture(2, 2, kTexFormatRGBA32));
    FillPattern(*source);
    // Two entries differ from the six a new cubemap starts with, so the check after reading shows
    // that the stored length replaced the default one.
    source->GetSourceTextures().resize(2);
    const dynamic_array<uint8_t> bytes = WriteObject(*source);
    Cubemap* read = Make<Cubemap>();
    EXPECT_EQ(read->GetSourceTextures().size(), 6u);
    EXPECT_EQ(ReadObject<StreamedBinaryReader>(*read, bytes, 0), bytes.size());
    EXPECT_EQ(read->GetSourceTextures().size(), 2u);
    ExpectSameTexture(*source, *read);
}
} // namespace

namespace
{
// One corpus entry of the record readers: the mode byte (reader in bits 0-1, kind in bits 2-4), then the
// record.
void RecordCorpusEntry(const std::string& name, uint8_t mode, const dynamic_array<uint8_t>& bytes)
{
    // The mode byte goes in front of the record. For example (2 << 2) | 2 is 10, which means kind
    // 2 read by reader 2.
    std::vector<uint8_t> entry(1, mode);
    entry.insert(entry.end(), bytes.begin(), bytes.end());
    KeepCorpusEntry("TORVO_TEXTURE_RECORDS_CORPUS", KeptCorpusFolder(__FILE__, 3, "texture_records"), name,
                    entry);
}
} // namespace

// The fuzz corpus of the texture record readers: writer output of every kind for each reader, the
// byte-swapped twin, a version-1 record and malformed records. It must equal the kept corpus; with
// TORVO_TEXTURE_RECORDS_CORPUS naming a folder it is written there instead.
TEST_F(TextureRecords, TextureRecordCorpus)
{
    // The entries are compared byte for byte with the kept ones, so a changed name, size or fill
    // pattern here changes the corpus too.
    Texture2D* t = Make();
    t->SetName("Corpus");
    ASSERT_TRUE(t->InitTexture(8, 4, kTexFormatRGB565, kTextureCreateMipMaps));
    FillPattern(*t);
    const dynamic_array<uint8_t> bytes = WriteObject(*t);
    RecordCorpusEntry("texture2d_stream", 0, bytes);
    RecordCorpusEntry("texture2d_typetree", 2, bytes);
    TypeTree tree;
    GenerateTypeTree(*t, "Texture2D", tree);
    dynamic_array<uint8_t> twin = bytes;
    // Swaps the scalar fields of a copy. The RGB565 pixels keep their order, unlike in the twin of
    // the reader test, where they are swapped by hand.
    SwapScalars(tree.Root(), twin.data(), 0);
    RecordCorpusEntry("texture2d_swapped", 1, twin);
    RecordCorpusEntry("texture2d_typetree_swapped", 3, twin);
    Cubemap* c = Make<Cubemap>();
    ASSERT_TRUE(c->InitTexture(2, 2, kTexFormatARGB32));
    FillPattern(*c);
    RecordCorpusEntry("cubemap_stream", 1 << 2, WriteObject(*c));
    Texture2DArray* a = Make<Texture2DArray>();
    ASSERT_TRUE(a->Create(2, 2, 3, kTexFormatRGBA32, true));
    RecordCorpusEntry("array_stream", 2 << 2, WriteObject(*a));
    RecordCorpusEntry("array_typetree", (2 << 2) | 2, WriteObject(*a));
    Texture3D* v = Make<Texture3D>();
    ASSERT_TRUE(v->Create(4, 2, 2, kTexFormatAlpha8, true));
    RecordCorpusEntry("volume_stream", 3 << 2, WriteObject(*v));
    RecordCorpusEntry("volume_typetree", (3 << 2) | 2, WriteObject(*v));
    // Written in its Reset state, without any creation call.
    RenderTexture* r = Make<RenderTexture>();
    RecordCorpusEntry("rendertexture_stream", 4 << 2, WriteObject(*r));
    StoredTexture old;
    old.version = 1;
    old.m_MipMap = true;
    // Three levels of 4 x 2, 2 x 1 and 1 x 1 are 11 pixels, or 44 bytes.
    old.m_CompleteImageSize = (int32_t)CalculateMipChainSize(4, 2, kTexFormatRGBA32, 3);
    old.pixels.assign((size_t)old.m_CompleteImageSize, 7);
    old.byteCount = (uint32_t)old.pixels.size();
    RecordCorpusEntry("texture2d_version1_stream", 0, WriteStored(old));
    StoredTexture longData;
    // Three times the 32 bytes that the sizes in the record call for.
    longData.pixels.resize(96);
    longData.byteCount = 96;
    RecordCorpusEntry("texture2d_long_data", 0, WriteStored(longData));
    StoredTexture badMips;
    badMips.m_MipCount = 30;
    RecordCorpusEntry("texture2d_bad_mips", 0, WriteStored(badMips));
    StoredTexture cubeCount;
    // Six images would need 6 * 32 = 192 bytes, but the record carries 32.
    cubeCount.m_ImageCount = 6;
    RecordCorpusEntry("texture2d_short_faces", 0, WriteStored(cubeCount));
}

TEST_F(Texture2DTest, QualityLevelSetsAnisotropyAndTheMasterLimit)
{
    Texture2D* t = Make();
    ASSERT_TRUE(t->InitTexture(64, 64, kTexFormatRGBA32, kTextureCreateMipMaps));
    // The texture has to be uploaded once before the level changes, so that there is something to
    // reload.
    t->UpdateImageDataKeepMipmaps();
    const size_t uploads = m_Device.uploads.size();
    QualitySetting level = GetDefaultQualityLevel(0);
    level.anisotropicTextures = 2;
    level.textureQuality = 1;
    ApplyTextureQualityLevel(level, 0);
    EXPECT_EQ(GetAnisotropicMode(), 2);
    EXPECT_EQ(GetMasterTextureLimit(), 1);
    // The texture was reloaded at half size: the limit skips its top level.
    ASSERT_EQ(m_Device.uploads.size(), uploads + 1);
    // 64 halved once is 32. The flags have the 2 again, as in a first upload, because the texture
    // is sent anew at another size.
    EXPECT_EQ(m_Device.uploads.back().width, 32);
    EXPECT_EQ(m_Device.uploads.back().flags, 3u | 16u);
    // TearDown resets the master limit but not the anisotropic mode, so the test itself moves the
    // mode away from 2 before it ends.
    level.anisotropicTextures = 1;
    level.textureQuality = 0;
    ApplyTextureQualityLevel(level, 0);
    EXPECT_EQ(GetAnisotropicMode(), 1);
}
