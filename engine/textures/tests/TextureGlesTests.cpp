// Textures on the OpenGL ES device on the software rasteriser: a render texture cleared to a colour, copied
// with ReadPixels into a Texture2D and round-tripped through PNG; and the upload paths under a capability
// override without non-power-of-two textures (a scaled and a padded copy, or the padded copy alone), read
// back from the GPU.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/utilities/Logging.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/gfx/programs/GpuProgram.h"
#include "engine/gfxdevices/opengles/CapsGLES.h"
#include "engine/gfxdevices/opengles/GfxDeviceGLES.h"
#include "engine/gfxdevices/opengles/tests/GlesDeviceTest.h"
#include "engine/gfxdevices/opengles/tests/RecordingShimGLES.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/shaders/FastPropertyName.h"
#include "engine/shaders/GpuProgramParameters.h"
#include "engine/textures/Image.h"
#include "engine/textures/ImageDecoding.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureDecompression.h"
#include "tools/imagediff/ImageDiff.h"

namespace
{
class TextureGles : public gles_test::DeviceTest
{
protected:
    void SetUp() override
    {
        gles_test::DeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        // As the player's graphics start-up: formats the context lacks are decoded or converted.
        InstallTexturePixelHooks();
    }
    // The RGBA bytes of level 0 of a device texture, rows bottom first.
    std::vector<uint8_t> ReadTexture(TextureID id, int32_t* width, int32_t* height)
    {
        const TextureRecordGLES* record = m_Device->FindTextureRecord(id);
        if (record == nullptr)
            return {};
        *width = record->width;
        *height = record->height;
        FunctionTableGLES& gl = m_Device->Api();
        GLuint fbo = 0;
        gl.glGenFramebuffers(1, &fbo);
        gl.BindFramebufferTarget(GL_FRAMEBUFFER, fbo);
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, record->glName, 0);
        std::vector<uint8_t> pixels((size_t)record->width * record->height * 4);
        if (gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
            gl.glReadPixels(0, 0, record->width, record->height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        else
            pixels.clear();
        gl.BindFramebufferTarget(GL_FRAMEBUFFER, 0);
        gl.glDeleteFramebuffers(1, &fbo);
        return pixels;
    }
};

class RenderTextureReadback : public TextureGles
{
};

TEST_F(RenderTextureReadback, ClearedTargetCopiesIntoATextureAndThroughPng)
{
    RenderTexture* rt = Make<RenderTexture>();
    rt->SetWidth(128);
    rt->SetHeight(128);
    rt->AfterLoad(0);
    ASSERT_TRUE(rt->Create());
    RenderTargetSetup setup;
    setup.color[0] = rt->GetColorSurface();
    setup.depth = rt->GetDepthSurface();
    setup.colorCount = 1;
    m_Device->SetRenderTargets(setup);
    m_Device->SetViewport(RectInt{0, 0, 128, 128});
    const float clear[4] = {0.2f, 0.6f, 0.9f, 1.0f};
    m_Device->BeginFrame();
    m_Device->Clear(kGfxClearColor | kGfxClearDepth, clear, 1.0f, 0);

    Texture2D* copy = Make<Texture2D>();
    ASSERT_TRUE(copy->InitTexture(128, 128, kTexFormatARGB32));
    objects_test::LogCapture log;
    copy->ReadPixels(0, 0, 0, 128, 128, 0, 0, 0);
    EXPECT_EQ(log.Count("ReadPixels"), 0u);
    m_Device->EndFrame();
    copy->Apply(false, false);
    ColorRGBA32 px[4];
    ASSERT_TRUE(copy->GetPixelsAsColor32(0, 0, 2, 2, 0, px, 0));
    EXPECT_NEAR(px[0].r, 51, 1);
    EXPECT_NEAR(px[0].g, 153, 1);
    EXPECT_NEAR(px[3].b, 230, 1);
    EXPECT_EQ(px[3].a, 255);

    ImageView view;
    ASSERT_TRUE(copy->GetWritableImageView(0, 0, &view));
    std::vector<uint8_t> png;
    ASSERT_TRUE(EncodeImageToPNG(view, png));
    Texture2D* loaded = Make<Texture2D>();
    ASSERT_TRUE(LoadImageIntoTexture(*loaded, png.data(), png.size()));
    ASSERT_EQ(loaded->GetDataWidth(), 128);
    EXPECT_EQ(std::memcmp(loaded->GetSharedData()->GetBuffer().data(),
                          copy->GetSharedData()->GetBuffer().data(), 128 * 128 * 4),
              0);
    rt->Release();
    EXPECT_FALSE(rt->IsCreated());
}

class TextureUploadPaths : public TextureGles
{
};

TEST_F(TextureUploadPaths, WithoutNonPowerOfTwoTexturesUnderTheOverride)
{
    GetGraphicsCaps().hasNonPowerOfTwoTextures = false;
    GetGraphicsCaps().npotRenderTextureLevel = 0;
    auto fill = [](Texture2D& t)
    {
        ImageView view;
        ASSERT_TRUE(t.GetWritableImageView(0, 0, &view));
        for (int32_t y = 0; y < 100; ++y)
            for (int32_t x = 0; x < 100; ++x)
            {
                uint8_t* p = ViewData(view) + y * view.rowBytes + x * 4;
                p[0] = (uint8_t)(x * 2);
                p[1] = (uint8_t)(y * 2);
                p[2] = 40;
                p[3] = 255;
            }
    };
    Texture2D* t = Make<Texture2D>();
    ASSERT_TRUE(t->InitTexture(100, 100, kTexFormatRGBA32));
    fill(*t);
    t->UpdateImageDataKeepMipmaps();
    ASSERT_TRUE(t->HasUnscaledTexture());
    ASSERT_NE(t->GetUnscaledTextureID(), t->GetTextureID());
    int32_t w = 0, h = 0;
    const std::vector<uint8_t> scaled = ReadTexture(t->GetTextureID(), &w, &h);
    ASSERT_EQ(w, 128);
    ASSERT_EQ(h, 128);
    ASSERT_FALSE(scaled.empty());
    // The scaled copy spans the picture: its last column holds the picture's last column.
    EXPECT_NEAR(scaled[(10 * 128 + 127) * 4], 198, 2);
    EXPECT_NEAR(scaled[(127 * 128 + 5) * 4 + 1], 198, 2);
    const std::vector<uint8_t> padded = ReadTexture(t->GetUnscaledTextureID(), &w, &h);
    ASSERT_EQ(w, 128);
    ASSERT_FALSE(padded.empty());
    // The padded copy keeps the pixels at the corner and repeats the last column and row.
    EXPECT_EQ(padded[(7 * 128 + 5) * 4], 10);
    EXPECT_EQ(padded[(7 * 128 + 5) * 4 + 1], 14);
    EXPECT_EQ(padded[(3 * 128 + 120) * 4], 198);
    EXPECT_EQ(padded[(127 * 128 + 127) * 4 + 1], 198);

    Texture2D* single = Make<Texture2D>();
    ASSERT_TRUE(single->InitTexture(100, 100, kTexFormatRGBA32));
    fill(*single);
    single->SetUsageMode(kTextureUsagePaddedOnly);
    single->UpdateImageDataKeepMipmaps();
    EXPECT_FALSE(single->HasUnscaledTexture());
    EXPECT_FLOAT_EQ(single->GetTexelSizeX(), 1.0f / 128);
    const std::vector<uint8_t> only = ReadTexture(single->GetTextureID(), &w, &h);
    ASSERT_EQ(w, 128);
    ASSERT_FALSE(only.empty());
    EXPECT_EQ(only[(3 * 128 + 120) * 4], 198);
}
} // namespace

namespace
{
int g_DecompressionWarnings = 0;
bool CountDecompressionWarnings(LogType, const char* format, va_list args)
{
    char line[512];
    std::vsnprintf(line, sizeof(line), format, args);
    if (std::strstr(line, "ETC2 texture format is not supported, decompressing texture") != nullptr)
        ++g_DecompressionWarnings;
    return false;
}

// Without ETC2 in the device's format table an ETC2 texture is decoded on the CPU, with one warning, and
// the GPU holds the decoded picture.
TEST_F(TextureUploadPaths, EtcTwoWithoutSupportUploadsItsDecodedPicture)
{
    InstallTexturePixelHooks();
    DeviceCapsGLES& caps = GetDeviceCapsGLES();
    const uint8_t saved = caps.textureFormats[kTexFormatETC2_RGB];
    caps.textureFormats[kTexFormatETC2_RGB] = 0;
    Texture2D* t = Make<Texture2D>();
    ASSERT_TRUE(t->InitTexture(8, 8, kTexFormatETC2_RGB));
    SharedTextureData* data = t->GetSharedData();
    ASSERT_EQ(data->GetImageSize(), 32);
    // Four individual-mode blocks of different base colours and index patterns.
    const uint8_t blocks[32] = {0x8C, 0x3A, 0xF1, 0x00, 0x12, 0x34, 0x56, 0x78, 0x1F, 0xC4, 0x6B,
                                0x25, 0xFF, 0x00, 0xAA, 0x55, 0x53, 0x97, 0x0E, 0x48, 0x0F, 0xF0,
                                0x33, 0xCC, 0xE2, 0x6D, 0xB9, 0x91, 0x81, 0x42, 0x24, 0x18};
    std::memcpy(data->GetBuffer().data(), blocks, sizeof(blocks));
    std::vector<uint8_t> expected(8 * 8 * 4);
    ASSERT_TRUE(DecompressToRGBA32(kTexFormatETC2_RGB, 8, 8, blocks, sizeof(blocks), 8, 8, expected.data()));

    g_DecompressionWarnings = 0;
    const ConsoleHook previous = GetConsoleHook();
    SetConsoleHook(&CountDecompressionWarnings);
    t->UpdateImageDataKeepMipmaps();
    SetConsoleHook(previous);
    caps.textureFormats[kTexFormatETC2_RGB] = saved;
    EXPECT_EQ(g_DecompressionWarnings, 1);
    int32_t w = 0, h = 0;
    const std::vector<uint8_t> gpu = ReadTexture(t->GetTextureID(), &w, &h);
    ASSERT_EQ(w, 8);
    ASSERT_EQ(h, 8);
    EXPECT_EQ(gpu, expected);
}
} // namespace

// ---- the PNG texture drawn on a full-screen quad ----

namespace
{
const char* const kQuadSource = R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesMultiTexCoord0;
out vec2 v_uv;
void main()
{
    gl_Position = vec4(_glesVertex.xy, 0.0, 1.0);
    v_uv = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
in vec2 v_uv;
uniform sampler2D _MainTex;
out vec4 fragColor;
void main()
{
    fragColor = texture(_MainTex, v_uv);
}
#endif
)";

class QuadTextureValues : public ShaderPropertyValueSource
{
public:
    explicit QuadTextureValues(TextureID id) : m_Value{id.m_ID, 2} {}
    const void* LookupProperty(ShaderPropertyKind kind, FastPropertyName name, int32_t& count) const override
    {
        count = 1;
        if (kind == kShaderPropTexture && name.index == FastPropertyName("_MainTex").index)
            return &m_Value;
        return nullptr;
    }

private:
    ShaderTextureValue m_Value;
};

// Compares with data/<name>; outside the tolerances (or without a stored image) the test fails and writes the
// actual and difference images beside the test's working folder. TORVO_UPDATE_GOLDENS=1 stores the image.
void CompareWithStoredImage(const imagediff::Image& actual, const std::string& name, int32_t maxTolerance,
                            double meanTolerance)
{
    gles_test::ExpectMatchesGolden(actual, TORVO_TEXTURES_TEST_DATA, name, maxTolerance, meanTolerance,
                                   "texture-golden-failures");
}

class TextureImageFilesOnGles : public TextureGles
{
protected:
    // The texture drawn on a full-view quad into a colour target of width x height (no blending): the
    // target's pixels, rows bottom first; empty when the quad program is not supported.
    std::vector<uint8_t> DrawOnQuad(Texture2D& texture, int32_t width, int32_t height)
    {
        RenderTexture* target = Make<RenderTexture>();
        target->SetWidth(width);
        target->SetHeight(height);
        target->SetDepthFormat(0);
        target->AfterLoad(0);
        EXPECT_TRUE(target->Create());
        GpuProgramParameters params;
        GpuProgram* program = m_Device->CreateGpuProgram(4, kQuadSource, params);
        EXPECT_NE(program, nullptr);
        if (program == nullptr || !program->IsSupported())
            return {};
        m_Device->BeginFrame();
        RenderTargetSetup setup;
        setup.color[0] = target->GetColorSurface();
        setup.depth = target->GetDepthSurface();
        setup.colorCount = 1;
        m_Device->SetRenderTargets(setup);
        m_Device->SetViewport(RectInt{0, 0, width, height});
        const float black[4] = {0, 0, 0, 1};
        m_Device->Clear(kGfxClearColor, black, 1.0f, 0);

        struct QuadVertex
        {
            float position[3];
            float uv[2];
        };
        const QuadVertex vertices[4] = {
            {{-1, -1, 0}, {0, 0}}, {{1, -1, 0}, {1, 0}}, {{1, 1, 0}, {1, 1}}, {{-1, 1, 0}, {0, 1}}};
        const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        VertexBuffer* vb = m_Device->CreateVertexBuffer();
        IndexBuffer* ib = m_Device->CreateIndexBuffer();
        m_Device->UpdateBuffer(vb, 0, 0, sizeof(vertices), vertices, 0);
        m_Device->UpdateBuffer(ib, 0, 0, sizeof(indices), indices, 0);
        VertexChannelsLayout layout;
        layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
        layout.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 12, kChannelFormatFloat, 2};
        VertexDeclaration* declaration = m_Device->GetVertexDeclaration(layout);

        GfxRasterState noCull;
        noCull.cullMode = 0;
        m_Device->SetRasterState(m_Device->CreateRasterState(noCull));
        m_Device->SetDepthState(m_Device->CreateDepthState(GfxDepthState{0, 8}));
        m_Device->SetBlendState(m_Device->CreateBlendState(GfxBlendState()));
        GpuProgram* programs[kShaderStageCount] = {program};
        const GpuProgramParameters* parameters[kShaderStageCount] = {&params};
        m_Device->SetShadersThreadable(programs, parameters);
        std::vector<uint8_t> stream(params.GetStreamSize() + 16);
        EXPECT_NE(
            params.WriteValueStream(QuadTextureValues(texture.GetTextureID()), stream.data(), stream.size()),
            0u);
        m_Device->SetProgramValues(stream.data());
        VertexStreamSource source;
        source.buffer = vb;
        source.stride = sizeof(QuadVertex);
        DrawRange range;
        range.topology = kPrimitiveTriangles;
        range.indexCount = 6;
        range.vertexCount = 4;
        m_Device->DrawBuffers(ib, &source, 1, &range, 1, declaration, ShaderChannelsRecord());

        std::vector<uint8_t> pixels((size_t)width * height * 4);
        EXPECT_TRUE(m_Device->ReadbackImage(0, 0, width, height, pixels.data()));
        m_Device->EndFrame();
        m_Device->SetRenderTargets(RenderTargetSetup());
        m_Device->DestroyGpuProgramVariant(program);
        m_Device->DeleteBuffer(vb);
        m_Device->DeleteBuffer(ib);
        return pixels;
    }
};

TEST_F(TextureImageFilesOnGles, PngTextureDrawnOnAFullScreenQuadMatchesItsImage)
{
    InstallGpuProgramServices();
    // The 64 x 48 picture through PNG into a texture, sampled with point filtering.
    Image picture(64, 48, kTexFormatRGBA32);
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 64; ++x)
        {
            uint8_t* p = picture.GetData() + (y * 64 + x) * 4;
            p[0] = (uint8_t)(x * 4);
            p[1] = (uint8_t)(y * 5);
            p[2] = (uint8_t)(((x / 8) + (y / 8)) % 2 ? 220 : 30);
            p[3] = 255;
        }
    std::vector<uint8_t> png;
    ASSERT_TRUE(EncodeImageToPNG(picture, png));
    Texture2D* texture = Make<Texture2D>();
    ASSERT_TRUE(LoadImageIntoTexture(*texture, png.data(), png.size()));
    texture->SetFilterMode(0);
    texture->SetWrapMode(1);

    const std::vector<uint8_t> pixels = DrawOnQuad(*texture, 64, 48);
    ASSERT_EQ(pixels.size(), 64u * 48u * 4u);
    imagediff::Image actual;
    actual.width = 64;
    actual.height = 48;
    actual.rgba.resize(pixels.size());
    for (int32_t y = 0; y < 48; ++y) // the read rows are bottom first
        std::memcpy(&actual.rgba[(size_t)y * 64 * 4], &pixels[(size_t)(47 - y) * 64 * 4], 64 * 4);
    CompareWithStoredImage(actual, "TextureImageFilesQuad.png", 1, 0.1);
    // The quad shows the picture itself, memory row 0 of the picture as the bottom row drawn.
    int32_t largest = 0;
    for (size_t i = 0; i < pixels.size(); ++i)
        largest = std::max(largest, std::abs((int32_t)pixels[i] - (int32_t)picture.GetData()[i]));
    EXPECT_LE(largest, 1);
}

// Point filtering chosen in code holds however it is set: a render texture made after the texture is
// applied (the quad's target here) must not hand its bilinear defaults to the texture bound last.
TEST_F(TextureImageFilesOnGles, PointFilteringSetInCodeSamplesTexelsUnblended)
{
    InstallGpuProgramServices();
    const uint8_t colours[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    enum class Way
    {
        FieldBeforeApply,
        SetterBeforeApply,
        SetterAfterApply
    };
    const struct
    {
        Way way;
        const char* name;
    } cases[] = {{Way::FieldBeforeApply, "the settings field before Apply"},
                 {Way::SetterBeforeApply, "SetFilterMode before Apply"},
                 {Way::SetterAfterApply, "SetFilterMode after Apply"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Texture2D* texture = Make<Texture2D>();
        ASSERT_TRUE(texture->InitTexture(2, 2, kTexFormatRGBA32, 0, 1, 1));
        std::memcpy(texture->GetSharedData()->GetBuffer().data(), colours, sizeof(colours));
        texture->SetWrapMode(1);
        if (c.way == Way::FieldBeforeApply)
            texture->GetSettings().m_FilterMode = 0;
        else if (c.way == Way::SetterBeforeApply)
            texture->SetFilterMode(0);
        texture->Apply(false, false);
        if (c.way == Way::SetterAfterApply)
            texture->SetFilterMode(0);
        const std::vector<uint8_t> pixels = DrawOnQuad(*texture, 8, 8);
        ASSERT_EQ(pixels.size(), 256u);
        int32_t wrong = 0;
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 8; ++x)
            {
                const uint8_t* expected = colours[(y / 4) * 2 + x / 4];
                const uint8_t* got = &pixels[(size_t)(y * 8 + x) * 4];
                if (std::memcmp(got, expected, 4) != 0 && wrong++ < 4)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << (int)got[0] << " " << (int)got[1]
                                  << " " << (int)got[2] << " " << (int)got[3];
            }
        EXPECT_EQ(0, wrong);
    }
}

// The device's resource reload with the engine's step (the context's objects made again): no GL object of
// the old context is deleted, since in a new context those names may be other objects'; the texture is
// uploaded again under a new name, the render texture of the first draw is released, the shaders' line is
// logged, and the texture draws as before.
TEST_F(TextureImageFilesOnGles, AResourceReloadUploadsTexturesAgainAndDeletesNoNameOfTheOldContext)
{
    InstallGpuProgramServices();
    Texture2D* texture = Make<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(2, 2, kTexFormatRGBA32, 0, 1, 1));
    const uint8_t colours[4][4] = {
        {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    std::memcpy(texture->GetSharedData()->GetBuffer().data(), colours, sizeof(colours));
    texture->SetFilterMode(0);
    texture->Apply(false, false);
    const std::vector<uint8_t> before = DrawOnQuad(*texture, 4, 4);
    ASSERT_EQ(before.size(), 64u);
    RenderTexture* target = static_cast<RenderTexture*>(m_Objects.back()); // the draw's target
    ASSERT_TRUE(target->IsCreated());
    const TextureRecordGLES* record = m_Device->FindTextureRecord(texture->GetTextureID());
    ASSERT_NE(record, nullptr);
    const uint32_t oldName = record->glName;

    SetGfxResourceReloadHook(&ReloadEngineGfxResources);
    objects_test::LogCapture log;
    {
        gles_test::RecordingShim shim(m_Device->Api());
        m_Device->ReloadResources();
        for (const char* call : {"glDeleteTextures", "glDeleteFramebuffers", "glDeleteRenderbuffers",
                                 "glDeleteBuffers", "glDeleteProgram", "glDeleteShader", "glDeleteSamplers"})
            EXPECT_EQ(shim.Count(call), 0u) << call;
    }
    SetGfxResourceReloadHook(nullptr);
    EXPECT_EQ(log.CountExact("Cannot reload shaders on this platform"), 1u);
    EXPECT_FALSE(target->IsCreated());
    record = m_Device->FindTextureRecord(texture->GetTextureID());
    ASSERT_NE(record, nullptr);
    EXPECT_NE(record->glName, oldName);
    const auto isTexture = reinterpret_cast<PFNGLISTEXTUREPROC>(LoadGLFunction("glIsTexture"));
    ASSERT_NE(isTexture, nullptr);
    EXPECT_TRUE(isTexture(oldName));
    EXPECT_EQ(DrawOnQuad(*texture, 4, 4), before);
}

// An alpha-only texture samples as (0, 0, 0, coverage) whichever storage the context gives it: GL_ALPHA, or
// the red channel with the swizzle that hands red to alpha (a font texture draws its glyphs from it).
TEST_F(TextureImageFilesOnGles, AnAlphaOnlyTextureSamplesItsValuesAsAlphaWithoutColour)
{
    InstallGpuProgramServices();
    Texture2D* texture = Make<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatAlpha8, 0, 1, 1));
    uint8_t* texels = texture->GetSharedData()->GetBuffer().data();
    for (int32_t i = 0; i < 16; ++i)
        texels[i] = (uint8_t)(i * 17);
    texture->SetFilterMode(0);
    texture->Apply(false, false);
    const std::vector<uint8_t> pixels = DrawOnQuad(*texture, 4, 4);
    ASSERT_EQ(pixels.size(), 64u);
    for (int32_t i = 0; i < 16; ++i)
    {
        const uint8_t expected[4] = {0, 0, 0, (uint8_t)(i * 17)};
        EXPECT_EQ(0, std::memcmp(&pixels[(size_t)i * 4], expected, 4))
            << "texel " << i << ": " << (int)pixels[i * 4] << " " << (int)pixels[i * 4 + 1] << " "
            << (int)pixels[i * 4 + 2] << " " << (int)pixels[i * 4 + 3];
    }
}
} // namespace

namespace
{
// The device made the way the player makes it (the OpenGL ES back end installed, then device creation)
// fills the capability record from the context and runs the capability update; a later update of the
// record re-uploads loaded textures through the callback the texture classes' registration installed.
TEST(TextureCapsUpdate, CreatedDeviceFillsTheRecordAndTexturesFollowItsUpdates)
{
    gles_test::UseSoftwareRasterizer();
    const GraphicsCaps saved = GetGraphicsCaps();
    InstallGfxDeviceGLES();
    GfxDevice* created = CreateGfxDevice(kGfxCreateDirect);
    ASSERT_NE(nullptr, created);
    ASSERT_EQ(11, created->GetRenderer());
    auto& device = static_cast<GfxDeviceGLES&>(*created);
    InstallTexturePixelHooks();

    // What an ES 3.0 context on the software rasteriser tells.
    const GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_TRUE(caps.finalized);
    EXPECT_EQ(2, caps.glLevel);
    EXPECT_EQ(2, caps.npotRenderTextureLevel);
    EXPECT_TRUE(caps.has3DTextures);
    EXPECT_TRUE(caps.has2DArrayTextures);
    EXPECT_GE(caps.maxTextureArraySlices, 256);
    EXPECT_TRUE(caps.hasRenderTarget3D);
    EXPECT_TRUE(caps.hasNativeDepthTexture);
    EXPECT_TRUE(caps.hasNativeShadowMap);
    EXPECT_FALSE(caps.canFilterDepthTextures) << "ES samples depth without comparison unfiltered";
    EXPECT_FALSE(caps.hasMultisampleTexture) << "ES 3.0 has no multisample textures";
    EXPECT_TRUE(caps.hasMultisampling);
    EXPECT_EQ(0x2u, caps.colorSampleMask & 0x3u) << "one sample always, no zero-sample bit";
    EXPECT_NE(0u, caps.colorSampleMask & 0x10u) << "four samples (ES 3.0 guarantees them)";
    EXPECT_EQ(0u, caps.colorSampleMask & ~0x1FFFEu);
    // ARGB32, Depth, Shadowmap and the two default formats; no random writes below ES 3.1.
    for (int32_t f : {0, 1, 3, 7, 9})
        EXPECT_NE(0u, (caps.renderTextureFormatMask >> f) & 1u) << "render texture format " << f;
    EXPECT_EQ(0u, caps.renderTextureFormatMask >> 23);
    EXPECT_EQ(0u, caps.randomWriteFormatMask);

    Texture2D* texture = CreateObjectOfClass<Texture2D>();
    texture->Reset();
    ASSERT_TRUE(texture->InitTexture(100, 100, kTexFormatRGBA32));
    texture->UpdateImageDataKeepMipmaps();
    auto gpuWidth = [&](TextureID id)
    {
        const TextureRecordGLES* record = device.FindTextureRecord(id);
        return record != nullptr ? record->width : -1;
    };
    ASSERT_EQ(100, gpuWidth(texture->GetTextureID()));
    ASSERT_FALSE(texture->HasUnscaledTexture());

    // The record loses non-power-of-two textures: the texture is uploaded again as a scaled copy plus a
    // padded one.
    const int32_t reloads = GetTextureCapsReloadCount();
    GetGraphicsCaps().hasNonPowerOfTwoTextures = false;
    GetGraphicsCaps().npotRenderTextureLevel = 0;
    UpdateDeferredCapabilities(GetGraphicsCaps());
    EXPECT_EQ(reloads + 1, GetTextureCapsReloadCount());
    EXPECT_EQ(128, gpuWidth(texture->GetTextureID()));
    EXPECT_TRUE(texture->HasUnscaledTexture());
    EXPECT_EQ(128, gpuWidth(texture->GetUnscaledTextureID()));
    // An update that changes nothing textures depend on uploads nothing.
    UpdateDeferredCapabilities(GetGraphicsCaps());
    EXPECT_EQ(reloads + 1, GetTextureCapsReloadCount());
    // Back to full support: one texture of the picture's own size again.
    GetGraphicsCaps().hasNonPowerOfTwoTextures = true;
    GetGraphicsCaps().npotRenderTextureLevel = 2;
    UpdateDeferredCapabilities(GetGraphicsCaps());
    EXPECT_EQ(reloads + 2, GetTextureCapsReloadCount());
    EXPECT_EQ(100, gpuWidth(texture->GetTextureID()));
    EXPECT_FALSE(texture->HasUnscaledTexture());

    DestroyObject(texture);
    DestroyGfxDevice();
    GetGraphicsCaps() = saved;
}
} // namespace
