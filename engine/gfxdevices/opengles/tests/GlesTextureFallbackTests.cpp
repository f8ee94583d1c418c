// Uploads of texture formats the context cannot take, through the texture code's decoding and conversion
// (installed as the start-up installs it): the texels read back from the texture through a framebuffer equal
// the decoder's output or the converted pixels, and short or ill-sized data is refused with nothing created;
// formats it cannot translate are left empty.
#include "engine/gfx/TexturePixelHooks.h"
#include "engine/gfxdevices/opengles/CapsGLES.h"
#include "engine/gfxdevices/opengles/GfxDeviceGLES.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/textures/TextureDecompression.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
std::vector<uint8_t> PatternBytes(size_t count, uint32_t start)
{
    std::vector<uint8_t> bytes(count);
    uint32_t state = start;
    for (uint8_t& b : bytes)
    {
        state = state * 1664525u + 1013904223u;
        b = (uint8_t)(state >> 24);
    }
    return bytes;
}

class GlesTextureFallback : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallTexturePixelHooks();
        ASSERT_TRUE(m_Device.Init(kContextLevelES30));
    }
    void TearDown() override { SetTexturePixelHooks(TexturePixelHooks()); }

    // Makes the context report formats as missing, as a GPU without them would.
    static void MarkUnsupported(std::initializer_list<int32_t> formats)
    {
        for (int32_t f : formats)
            GetDeviceCapsGLES().textureFormats[f] = 0;
    }

    // One level of a 2D texture read back as RGBA32 through a framebuffer (empty when it cannot be attached).
    std::vector<uint8_t> ReadLevel(uint32_t name, int32_t level, int32_t width, int32_t height)
    {
        FunctionTableGLES& gl = m_Device.Api();
        GLuint fbo = 0;
        gl.glGenFramebuffers(1, &fbo);
        gl.BindFramebufferTarget(GL_FRAMEBUFFER, fbo);
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, level);
        std::vector<uint8_t> pixels;
        if (gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
        {
            pixels.resize((size_t)width * (size_t)height * 4);
            gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
            gl.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        }
        gl.BindFramebufferTarget(GL_FRAMEBUFFER, 0);
        gl.glDeleteFramebuffers(1, &fbo);
        return pixels;
    }

    GfxDeviceGLES m_Device;
};

TEST_F(GlesTextureFallback, UnsupportedBlockFormatsAreDecodedAndReadBackAsTheDecoderWrites)
{
    const struct
    {
        int32_t format, width, height, mips;
    } cases[] = {
        {45, 8, 8, 2},  // ETC2 RGB, two levels
        {47, 8, 4, 1},  // ETC2 RGBA8
        {54, 8, 8, 2},  // ASTC RGBA 4x4
        {49, 10, 5, 1}, // ASTC RGB 5x5
        {32, 8, 8, 1},  // PVRTC RGB 4 bits
        {10, 8, 4, 1},  // DXT1
        {12, 8, 8, 2},  // DXT5, two levels
    };
    MarkUnsupported({10, 12, 32, 45, 47, 49, 54});
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.format);
        size_t total = 0;
        for (int32_t level = 0; level < c.mips; ++level)
            total += CalculateImageLevelSize(std::max(c.width >> level, 1), std::max(c.height >> level, 1),
                                             c.format);
        const std::vector<uint8_t> data = PatternBytes(total, (uint32_t)c.format);
        const TextureID texture = m_Device.CreateTextureID();
        m_Device.UploadTexture2D(texture, 2, data.data(), data.size(), c.width, c.height, c.format, c.mips, 0,
                                 0, 0);
        const TextureRecordGLES* record = m_Device.FindTextureRecord(texture);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->format, 4);
        ASSERT_EQ(record->mipCount, c.mips);
        const uint8_t* at = data.data();
        for (int32_t level = 0; level < c.mips; ++level)
        {
            const int32_t w = std::max(c.width >> level, 1), h = std::max(c.height >> level, 1);
            const uint32_t bytes = CalculateImageLevelSize(w, h, c.format);
            std::vector<uint8_t> expected((size_t)w * (size_t)h * 4);
            ASSERT_TRUE(DecompressToRGBA32(c.format, w, h, at, bytes, w, h, expected.data()));
            EXPECT_EQ(ReadLevel(record->glName, level, w, h), expected) << "level " << level;
            at += bytes;
        }
        m_Device.DeleteTexture(texture);
    }
    EXPECT_EQ(m_Device.Api().glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(GlesTextureFallback, ShortOrIllSizedBlockDataIsRefusedAndNothingIsCreated)
{
    MarkUnsupported({30, 45});
    const struct
    {
        int32_t format, width, height;
        size_t bytes;
    } cases[] = {
        {45, 8, 8, 31},                                    // ETC2: four blocks need 32 bytes
        {30, 12, 12, CalculateImageLevelSize(12, 12, 30)}, // long enough, but PVRTC sides are powers of two
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.format);
        const std::vector<uint8_t> data = PatternBytes(std::max<size_t>(c.bytes, 1024), 7);
        const TextureID texture = m_Device.CreateTextureID();
        objects_test::LogCapture log;
        m_Device.UploadTexture2D(texture, 2, data.data(), c.bytes, c.width, c.height, c.format, 1, 0, 0, 0);
        EXPECT_EQ(m_Device.FindTextureRecord(texture), nullptr);
        EXPECT_EQ(log.Count("upload refused"), 1u);
    }
}

TEST_F(GlesTextureFallback, FormatsThePixelCodeCannotTranslateAreLeftEmpty)
{
    // ATC has no software decoder here; without the texture code installed nothing is decoded at all.
    MarkUnsupported({35, 45});
    const std::vector<uint8_t> data = PatternBytes(64, 9);
    const TextureID atc = m_Device.CreateTextureID();
    m_Device.UploadTexture2D(atc, 2, data.data(), 32, 8, 8, 35, 1, 0, 0, 0);
    SetTexturePixelHooks(TexturePixelHooks());
    const TextureID etc = m_Device.CreateTextureID();
    m_Device.UploadTexture2D(etc, 2, data.data(), 32, 8, 8, 45, 1, 0, 0, 0);
    for (TextureID texture : {atc, etc})
    {
        const TextureRecordGLES* record = m_Device.FindTextureRecord(texture);
        ASSERT_NE(record, nullptr); // a name to bind, with no levels
        EXPECT_EQ(record->format, 0);
        m_Device.DeleteTexture(texture);
    }
}

TEST_F(GlesTextureFallback, LayoutsWithoutATableEntryAreConvertedWholeAndByRegion)
{
    // ARGB32 is stored as RGBA32, BGR24 as RGB24 (read back with alpha 255).
    const std::vector<uint8_t> argb = PatternBytes(4 * 2 * 4, 3);
    const std::vector<uint8_t> bgr = PatternBytes(4 * 2 * 3, 5);
    std::vector<uint8_t> fromArgb, fromBgr;
    for (size_t i = 0; i < argb.size(); i += 4)
        fromArgb.insert(fromArgb.end(), {argb[i + 1], argb[i + 2], argb[i + 3], argb[i]});
    for (size_t i = 0; i < bgr.size(); i += 3)
        fromBgr.insert(fromBgr.end(), {bgr[i + 2], bgr[i + 1], bgr[i], 255});
    const struct
    {
        int32_t format, stored;
        const std::vector<uint8_t>& data;
        const std::vector<uint8_t>& expected;
    } cases[] = {{5, 4, argb, fromArgb}, {8, 3, bgr, fromBgr}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.format);
        const TextureID texture = m_Device.CreateTextureID();
        m_Device.UploadTexture2D(texture, 2, c.data.data(), c.data.size(), 4, 2, c.format, 1, 0, 0, 0);
        const TextureRecordGLES* record = m_Device.FindTextureRecord(texture);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->format, c.stored);
        EXPECT_EQ(ReadLevel(record->glName, 0, 4, 2), c.expected);

        // A one-pixel region in the incoming layout lands converted.
        const int32_t pixel = GetTextureFormatBytesPerPixel(c.format);
        const std::vector<uint8_t> region(c.data.begin(), c.data.begin() + pixel);
        m_Device.UploadTextureSubData2D(texture, region.data(), region.size(), 0, 3, 1, 1, 1, c.format, 0);
        std::vector<uint8_t> expected = c.expected;
        std::copy(c.expected.begin(), c.expected.begin() + 4, expected.begin() + (1 * 4 + 3) * 4);
        EXPECT_EQ(ReadLevel(record->glName, 0, 4, 2), expected);
        m_Device.DeleteTexture(texture);
    }
    EXPECT_EQ(m_Device.Api().glGetError(), (GLenum)GL_NO_ERROR);
}
} // namespace
