// Texture2DArray and Texture3D: creation and its refusals, the fill of new blocks, uploads, mip rebuilding,
// and their stored records with the block check.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/serialize/StreamedBinaryReader.h"
#include "engine/serialize/StreamedBinaryWriter.h"
#include "engine/serialize/TypeTreeWriter.h"
#include "engine/textures/Image.h"
#include "engine/textures/TextureVolume.h"
#include "engine/textures/tests/PixelTestSupport.h"

namespace
{
// Keeps the arguments of each volume and array upload but not the pixels, so tests can check
// sizes, mip counts and flags without a real device.
class VolumeRecordingDevice : public pixels_test::RecordingTextureDevice
{
public:
    struct Upload
    {
        uint32_t texture;
        size_t size;
        int32_t elementSize, width, height, depth, format, mips;
        uint32_t flags;
    };
    void UploadTexture3D(TextureID texture, const uint8_t*, size_t dataSize, int32_t width, int32_t height,
                         int32_t depth, int32_t format, int32_t mipCount, uint32_t flags) override
    {
        // Volumes have no slice size, so elementSize is recorded as 0 here.
        volumes.push_back({texture.m_ID, dataSize, 0, width, height, depth, format, mipCount, flags});
    }
    void UploadTexture2DArray(TextureID texture, const uint8_t*, size_t dataSize, int32_t elementSize,
                              int32_t width, int32_t height, int32_t depth, int32_t format, int32_t mipCount,
                              uint32_t flags) override
    {
        arrays.push_back(
            {texture.m_ID, dataSize, elementSize, width, height, depth, format, mipCount, flags});
    }
    std::vector<Upload> volumes, arrays;
};

class TextureVolumes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The caps are global and one test lowers and raises them; this copy lets TearDown put
        // them back for the tests that follow.
        m_Caps = GetGraphicsCaps();
        SetGfxDevice(&m_Device);
    }
    void TearDown() override
    {
        // The objects go while m_Device is still installed, so a device call made during their
        // destruction still has a receiver.
        for (Object* o : m_Objects)
            DestroyObject(o);
        SetGfxDevice(nullptr);
        GetGraphicsCaps() = m_Caps;
    }
    // Objects made here belong to the fixture: TearDown destroys them, so a test must not destroy
    // them itself.
    template <class T> T* Make()
    {
        T* t = CreateObjectOfClass<T>();
        t->Reset();
        m_Objects.push_back(t);
        return t;
    }
    VolumeRecordingDevice m_Device;
    GraphicsCaps m_Caps;
    std::vector<Object*> m_Objects;
};

dynamic_array<uint8_t> WriteVolume(Object& o)
{
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter cache(bytes);
    StreamedBinaryWriter writer(0);
    writer.GetCachedWriter().BeginWriting(&cache);
    o.TransferStreamWrite(writer);
    // The writer is cached, so the bytes are complete only once EndWriting has run.
    EXPECT_TRUE(writer.GetCachedWriter().EndWriting());
    return bytes;
}

// Returns the offset at which reading ended. Comparing it with bytes.size() shows that the whole
// record was consumed, also when its pixels were refused.
size_t ReadVolume(Object& o, const dynamic_array<uint8_t>& bytes)
{
    MemoryCacheReader cache(bytes);
    StreamedBinaryReader reader(0, kMemDefault);
    reader.GetCachedReader().BeginReading(&cache, 0, bytes.size());
    o.TransferStreamRead(reader);
    return reader.GetCachedReader().EndReading();
}

TEST_F(TextureVolumes, Texture3DCreationFillAndUpload)
{
    Texture3D* t = Make<Texture3D>();
    // Sides of 16, 8, 4, 2 and 1 make five levels: (4096 + 512 + 64 + 8 + 1) texels of 4 bytes are
    // 18724 bytes.
    ASSERT_TRUE(t->Create(16, 16, 16, kTexFormatRGBA32, true));
    EXPECT_EQ(t->CountMipmaps(), 5);
    EXPECT_EQ(t->GetImageDataSize(), 18724u);
    // The loop runs four bytes past GetImageDataSize(), so the fill of the bytes kept behind the
    // image is checked too.
    for (uint32_t i = 0; i < 18728; ++i)
        ASSERT_EQ(t->GetImageData()[i], 0xCD) << i;
    EXPECT_EQ(t->GetDimension(), 3);
    EXPECT_EQ(t->GetLayerCount(), 16);
    t->Apply(true);
    ASSERT_EQ(m_Device.volumes.size(), 1u);
    EXPECT_EQ(m_Device.volumes[0].size, 18724u);
    EXPECT_EQ(m_Device.volumes[0].mips, 5);
    EXPECT_EQ(m_Device.volumes[0].flags, 2u);
    t->Apply(false);
    EXPECT_EQ(m_Device.volumes[1].flags, 0u);

    objects_test::LogCapture log;
    // Each refused request breaks one rule only, so its message shows which check fired: a
    // compressed format at a good size, then a side of 12, then 4096, which is a power of two but
    // above 2048.
    EXPECT_FALSE(t->Create(16, 16, 16, kTexFormatDXT1, false));
    EXPECT_EQ(log.CountExact("Texture3D does not support compressed formats (format 10)"), 1u);
    EXPECT_FALSE(t->Create(16, 12, 16, kTexFormatRGBA32, false));
    EXPECT_EQ(log.CountExact("Texture3D has non-power of two size (16x12x16)"), 1u);
    EXPECT_FALSE(t->Create(4096, 1, 1, kTexFormatAlpha8, false));
    EXPECT_EQ(
        log.CountExact("Texture3D has out of range width / height / depth (4096x1x1, max allowed 2048)"), 1u);
    EXPECT_EQ(t->GetImageDataSize(), 18724u); // failures leave the texture as it was
}

TEST_F(TextureVolumes, Texture2DArrayCreationAndRefusals)
{
    Texture2DArray* a = Make<Texture2DArray>();
    // A slice holds its whole mip chain: (16 + 4 + 1) texels of 4 bytes are 84 bytes, and three
    // slices make 252.
    ASSERT_TRUE(a->Create(4, 4, 3, kTexFormatRGBA32, true));
    EXPECT_EQ(a->CountMipmaps(), 3);
    EXPECT_EQ(a->GetSliceSize(), 84u);
    for (uint32_t i = 0; i < a->GetImageDataSize(); ++i)
        ASSERT_EQ(a->GetImageData()[i], 0xFF);
    a->Apply(false);
    ASSERT_EQ(m_Device.arrays.size(), 1u);
    EXPECT_EQ(m_Device.arrays[0].elementSize, 84);
    EXPECT_EQ(m_Device.arrays[0].depth, 3);
    EXPECT_EQ(a->GetImageData() != nullptr, true); // arrays keep their block

    objects_test::LogCapture log;
    // Raising the limit lets the 2048 sides through to the total size check. 2048 x 2048 x 512
    // texels of 16 bytes are 2^35 bytes, far beyond 2 GB.
    GetGraphicsCaps().maxTextureSize = 16384;
    EXPECT_FALSE(a->Create(2048, 2048, 512, kTexFormatRGBAFloat, false));
    EXPECT_EQ(log.CountExact("Texture2DArray is too large; only support up to 2GB sizes"), 1u);
    EXPECT_FALSE(a->Create(6, 4, 1, kTexFormatRGBA32, false));
    EXPECT_EQ(log.CountExact("Texture2DArray has non-power of two size"), 1u);
    EXPECT_FALSE(a->Create(4, 4, 0, kTexFormatRGBA32, false));
    // The expected text stops before the supported maximum, so this uses Count and not CountExact.
    EXPECT_EQ(log.Count("Texture2DArray has out of range depth (got 0 max supported"), 1u);
    // Cleared last, because every array creation after it would be refused for this reason and
    // hide the other checks.
    GetGraphicsCaps().has2DArrayTextures = false;
    EXPECT_FALSE(a->Create(4, 4, 1, kTexFormatRGBA32, false));
    EXPECT_EQ(log.CountExact("Texture2DArray is not supported on this platform/GPU"), 1u);
    EXPECT_EQ(a->GetSliceSize(), 84u);
}

TEST_F(TextureVolumes, RecordsReadBackAndBadBlocksAreRefused)
{
    Texture3D* v = Make<Texture3D>();
    ASSERT_TRUE(v->Create(4, 2, 2, kTexFormatAlpha8, true));
    // Multiples of 3 differ at each byte of a block this small, so a shifted or reordered read
    // would fail the memcmp below.
    for (uint32_t i = 0; i < v->GetImageDataSize(); ++i)
        v->GetImageData()[i] = (uint8_t)(i * 3);
    dynamic_array<uint8_t> bytes = WriteVolume(*v);
    Texture3D* read = Make<Texture3D>();
    objects_test::LogCapture log;
    EXPECT_EQ(ReadVolume(*read, bytes), bytes.size());
    ASSERT_EQ(read->GetImageDataSize(), v->GetImageDataSize());
    EXPECT_EQ(std::memcmp(read->GetImageData(), v->GetImageData(), v->GetImageDataSize()), 0);
    EXPECT_EQ(read->CountMipmaps(), v->CountMipmaps());

    Texture2DArray* a = Make<Texture2DArray>();
    ASSERT_TRUE(a->Create(2, 2, 2, kTexFormatRGBA32, false));
    dynamic_array<uint8_t> arrayBytes = WriteVolume(*a);
    TypeTree tree;
    // The tree describes the layout that was just written, and the safe reader goes by it, so this
    // covers the second way of reading the same bytes.
    GenerateTypeTree(*a, "Texture2DArray", tree);
    MemoryCacheReader cache(arrayBytes);
    SafeBinaryReader safe(0, kMemDefault, tree.Root(), 0, (int32_t)arrayBytes.size(), &cache);
    Texture2DArray* readArray = Make<Texture2DArray>();
    readArray->TransferSafeRead(safe);
    EXPECT_EQ(safe.EndReading(), arrayBytes.size());
    // 2 x 2 texels of 4 bytes are 16 bytes a slice; two slices make 32, so index 31 below is the
    // last byte.
    EXPECT_EQ(readArray->GetSliceSize(), 16u);
    EXPECT_EQ(readArray->GetImageData()[31], 0xFF);
    EXPECT_EQ(log.Count("corrupt"), 0u);

    // A depth that disagrees with the block: the record keeps no pixels. The depth is the third int after
    // the empty name's 4-byte length and the width and height.
    const size_t depthAt = 4 + 8;
    // Three slices would need 48 bytes, but the stored block still has 32.
    const int32_t depth = 3;
    std::memcpy(arrayBytes.data() + depthAt, &depth, 4);
    // A refused block is still read to its end, so the returned offset stays the full length.
    EXPECT_EQ(ReadVolume(*readArray, arrayBytes), arrayBytes.size());
    EXPECT_EQ(log.Count("' has corrupt data (its image data does not match its size)"), 1u);
    EXPECT_EQ(readArray->GetImageData(), nullptr);
    std::memcpy(bytes.data() + 4 + 8, &depth, 4); // the volume's depth
    EXPECT_EQ(ReadVolume(*read, bytes), bytes.size());
    // The log is shared with the array case above, so the count is now two.
    EXPECT_EQ(log.Count("' has corrupt data (its image data does not match its size)"), 2u);
    EXPECT_EQ(read->GetImageData(), nullptr);
    // Truncated copies read without going past their bytes.
    for (size_t cut = 0; cut < bytes.size(); cut += 3)
    {
        dynamic_array<uint8_t> prefix;
        // The first prefix is empty and each later one is three bytes longer. Nothing is asserted:
        // the reads only have to return without touching memory outside the prefix.
        prefix.assign(bytes.begin(), bytes.begin() + cut);
        ReadVolume(*read, prefix);
    }
}
} // namespace

namespace
{
// Rebuilding the mips of a float volume blits without any conversion scratch (found by fuzzing).
TEST_F(TextureVolumes, FloatVolumeMipsRebuildWithoutScratch)
{
    Texture3D* t = Make<Texture3D>();
    ASSERT_TRUE(t->Create(2, 2, 2, kTexFormatRGFloat, true));
    // The first level has 8 texels of two floats, f[0] to f[15], so f[16] is the first component
    // of the 1x1x1 level: (0 + 2 + ... + 14) / 8 = 7.
    float* f = reinterpret_cast<float*>(t->GetImageData());
    for (int i = 0; i < 16; ++i)
        f[i] = (float)i;
    t->RebuildMipMap();
    EXPECT_FLOAT_EQ(f[16], 7.0f); // the mean of the even components
}
} // namespace
