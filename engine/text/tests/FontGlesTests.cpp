// The default font's glyph texture on the OpenGL ES device (software rasteriser): the atlas of the sample
// text matches the stored PNG byte for byte, and the device's copy read back equals it.
//
// The stored atlas holds FreeType 2.12.1's rasterisation of DejaVu Sans and Droid Sans Fallback (Debian 12).
// To regenerate it after a change of the packer, the rasteriser or the fonts, run
//   TORVO_UPDATE_GOLDENS=1 build-asan/engine_player_e2e_tests --gtest_filter='FontOnGles.*'
// and check the new engine/text/tests/data/default_font_atlas.png by eye.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/gfx/GraphicsCaps.h"
#include "engine/gfx/opengles/GfxDeviceGLES.h"
#include "engine/gfx/opengles/tests/GlesDeviceTest.h"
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
    Texture2D* texture = Make<Texture2D>();
    Font* written = Make<Font>();
    ASSERT_TRUE(MakeDefaultDynamicFont(*written, kDefaultFontFacePath));
    written->SetName("Arial.ttf");
    written->m_Texture = PPtr<Texture>(texture);
    dynamic_array<uint8_t> bytes;
    {
        MemoryCacheWriter cache(bytes);
        StreamedBinaryWriter writer(0);
        writer.GetCachedWriter().BeginWriting(&cache);
        written->TransferStreamWrite(writer);
        ASSERT_TRUE(writer.GetCachedWriter().EndWriting());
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
} // namespace
