// The default font's glyph texture on the OpenGL ES device (software rasteriser): the atlas of the sample
// text matches the stored PNG byte for byte, and the device's copy read back equals it.
//
// The stored atlas holds FreeType 2.12.1's rasterisation of DejaVu Sans and Droid Sans Fallback (Debian 12).
// To regenerate it after a change of the packer, the rasteriser or the fonts, run
//   TORVO_UPDATE_GOLDENS=1 build-asan/engine_e2e_tests --gtest_filter='FontOnGles.*'
// and check the new engine/text/tests/data/default_font_atlas.png by eye.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/gfx/GraphicsCaps.h"
#include "engine/gfxdevices/opengles/GfxDeviceGLES.h"
#include "engine/gfxdevices/opengles/tests/GlesDeviceTest.h"
#include "engine/objects/DestroyObject.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/StreamedBinaryReader.h"
#include "engine/serialize/StreamedBinaryWriter.h"
#include "engine/text/Font.h"
#include "engine/text/FontResources.h"
#include "engine/textures/Texture2D.h"
#include "tools/imagediff/ImageDiff.h"

using namespace TextRenderingPrivate;

namespace
{
class FontOnGles : public gles_test::DeviceTest
{
protected:
    // The red channel of level 0 of a device texture, rows bottom first.
    std::vector<uint8_t> ReadRed(TextureID id, int32_t width, int32_t height)
    {
        const TextureRecordGLES* record = m_Device->FindTextureRecord(id);
        if (record == nullptr || record->width != width || record->height != height)
            return {};
        FunctionTableGLES& gl = m_Device->Api();
        GLuint fbo = 0;
        gl.glGenFramebuffers(1, &fbo);
        gl.BindFramebufferTarget(GL_FRAMEBUFFER, fbo);
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, record->glName, 0);
        std::vector<uint8_t> rgba((size_t)width * height * 4);
        if (gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
            gl.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        else
            rgba.clear();
        gl.BindFramebufferTarget(GL_FRAMEBUFFER, 0);
        gl.glDeleteFramebuffers(1, &fbo);
        std::vector<uint8_t> red;
        for (size_t i = 0; i < rgba.size(); i += 4)
            red.push_back(rgba[i]);
        return red;
    }
    // The default font as the data builder writes it, read back into a new object and loaded as from a
    // file; texture is its own texture.
    Font* LoadDefaultFont(Texture2D*& texture)
    {
        texture = Make<Texture2D>();
        Font* written = Make<Font>();
        if (!MakeDefaultDynamicFont(*written, kDefaultFontFacePath))
            return nullptr;
        written->SetName("Arial.ttf");
        written->m_Texture = PPtr<Texture>(texture);
        dynamic_array<uint8_t> bytes;
        {
            MemoryCacheWriter cache(bytes);
            StreamedBinaryWriter writer(0);
            writer.GetCachedWriter().BeginWriting(&cache);
            written->TransferStreamWrite(writer);
            if (!writer.GetCachedWriter().EndWriting())
                return nullptr;
        }
        Font* font = Make<Font>();
        {
            MemoryCacheReader cache(bytes);
            StreamedBinaryReader reader(0, kMemDefault);
            reader.GetCachedReader().BeginReading(&cache, 0, bytes.size());
            font->TransferStreamRead(reader);
            reader.GetCachedReader().EndReading();
        }
        font->AfterLoad(3);
        return font;
    }
};

// Coverage as an opaque grey picture, texture row 0 at the bottom of the picture.
imagediff::Image AtlasImage(const uint8_t* texels, int32_t width, int32_t height)
{
    imagediff::Image image;
    image.width = width;
    image.height = height;
    for (int32_t y = height - 1; y >= 0; --y)
        for (int32_t x = 0; x < width; ++x)
        {
            const uint8_t v = texels[(size_t)y * width + x];
            image.rgba.insert(image.rgba.end(), {v, v, v, 255});
        }
    return image;
}

TEST_F(FontOnGles, TheSampleTextAtlasMatchesTheStoredPictureAndTheDeviceCopy)
{
    Texture2D* texture = nullptr;
    Font* font = LoadDefaultFont(texture);
    ASSERT_NE(font, nullptr);
    const std::u16string text = u"Hello \u2014 World \u4f60\u597d";
    const std::vector<uint16_t> codes(text.begin(), text.end());
    for (int32_t size : {16, 24})
        for (int32_t style : {0, 2})
            ASSERT_TRUE(font->PrepareGlyphs(codes.data(), (int32_t)codes.size(), size, style, nullptr, 1.0f));
    ASSERT_EQ(texture->GetDataWidth(), 256);
    ASSERT_TRUE(texture->IsUploaded());
    const uint8_t* texels = texture->GetSharedData()->GetBuffer().data();
    const imagediff::Image actual = AtlasImage(texels, 256, 256);

    gles_test::ExpectMatchesGolden(actual, TORVO_TEXT_TEST_DATA, "default_font_atlas.png", 0, 0.0,
                                   "font-golden-failures");

    const std::vector<uint8_t> device = ReadRed(texture->GetTextureID(), 256, 256);
    ASSERT_EQ(device.size(), 256u * 256u);
    EXPECT_EQ(0, std::memcmp(device.data(), texels, device.size()));
}

// Without the image capability each glyph, and the zeroed texture of every rebuild, goes to the device as
// a region upload: the device ends with the texels the image path gives it, for the sample text and for a
// text that fills the texture (a growth and a rebuild over a texture that already held glyphs).
TEST_F(FontOnGles, WithoutTheImageCapabilityRegionUploadsGiveTheDeviceTheSameTexels)
{
    std::vector<uint16_t> sample;
    for (char16_t c : std::u16string(u"Hello \u2014 World \u4f60\u597d"))
        sample.push_back(c);
    std::vector<uint16_t> filling = sample;
    for (uint16_t c = 0x21; c < 0x180; ++c)
        filling.push_back(c);
    const struct
    {
        const char* name;
        const std::vector<uint16_t>& codes;
        bool grows;
    } cases[] = {{"sample", sample, false}, {"filling", filling, true}};
    GraphicsCaps& caps = GetGraphicsCaps();
    const uint8_t saved = caps.fontGlyphsUseTextureImage;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> device[2];
        int32_t sizes[2][2] = {};
        for (uint8_t imagePath : {1, 0})
        {
            caps.fontGlyphsUseTextureImage = imagePath;
            Texture2D* texture = nullptr;
            Font* font = LoadDefaultFont(texture);
            ASSERT_NE(font, nullptr);
            // A glyph of the smaller text first, so the filling text's rebuild clears texels in use.
            ASSERT_TRUE(font->PrepareGlyphs(sample.data(), 1, 24, 0, nullptr, 1.0f));
            for (int32_t style : {0, 2})
                ASSERT_TRUE(
                    font->PrepareGlyphs(c.codes.data(), (int32_t)c.codes.size(), 16, style, nullptr, 1.0f));
            const int32_t width = font->m_TexWidth, height = font->m_TexHeight;
            EXPECT_EQ(c.grows, width * height > 256 * 256);
            sizes[imagePath][0] = width;
            sizes[imagePath][1] = height;
            device[imagePath] = ReadRed(texture->GetTextureID(), width, height);
            ASSERT_EQ(device[imagePath].size(), (size_t)width * (size_t)height);
            // Only the image path writes glyph texels into the texture's in-memory image.
            size_t kept = 0;
            ImageView view;
            if (texture->GetWritableImageView(0, 0, &view) && view.data != nullptr)
                for (int32_t y = 0; y < height; ++y)
                    kept += (size_t)std::count_if(view.data + (size_t)y * view.rowBytes,
                                                  view.data + (size_t)y * view.rowBytes + width,
                                                  [](uint8_t v) { return v != 0; });
            EXPECT_EQ(imagePath != 0, kept > 0);
        }
        caps.fontGlyphsUseTextureImage = saved;
        EXPECT_EQ(sizes[0][0], sizes[1][0]);
        EXPECT_EQ(sizes[0][1], sizes[1][1]);
        EXPECT_NE(std::count(device[1].begin(), device[1].end(), 0), (ptrdiff_t)device[1].size());
        EXPECT_TRUE(device[0] == device[1]);
    }
    caps.fontGlyphsUseTextureImage = saved;
}
} // namespace
