// The native GUI drawn on the OpenGL ES device (software rasteriser) through the player's own start-up,
// in the projection the repaint set-up makes for a 256 x 256 render texture: a label's nine-sliced background
// and a nine-slice cut by the clip texture, through the GUI clip shader baked from the sample sources, into a
// 256 x 256 target compared with a stored PNG (at most 2 of 255 a channel on at most 0.1 % of the pixels; the
// actual and difference images are written on a mismatch).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/gfxdevices/opengles/tests/GlesDeviceTest.h"
#include "engine/imgui/GUIDrawing.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/meshes/tests/GlesFrameFixture.h"
#include "engine/objects/DestroyObject.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/ScriptMapper.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderBlob.h"
#include "engine/shaders/tests/ShaderObjectSupport.h"
#include "engine/textures/Image.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureFormat.h"
#include "tools/imagediff/ImageDiff.h"

namespace
{
const char* ScratchPrefix()
{
    return "torvo-guidrawing";
}

constexpr int32_t kTargetSize = 256;

std::string ReadSampleShaderFile(const char* name)
{
    // Appended rather than made by operator+ on a temporary string, where GCC 12 warns falsely
    // (-Warray-bounds) about copying the short-string buffer of a result too long to be in it.
    std::string path = TORVO_SAMPLES "/shaders/";
    path += name;
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Fails when more than 0.1 % of the pixels differ by more than 2 in a channel, writing the actual and
// difference images to "gui-golden-failures"; TORVO_UPDATE_GOLDENS=1 stores the actual image instead.
void ExpectNearlyTheStoredImage(const imagediff::Image& actual, const std::string& name)
{
    const std::filesystem::path stored = std::filesystem::path(TORVO_IMGUI_TEST_DATA) / name;
    const char* update = std::getenv("TORVO_UPDATE_GOLDENS");
    if (update != nullptr && std::string(update) == "1")
    {
        ASSERT_TRUE(imagediff::WritePng(stored.string(), actual));
        return;
    }
    imagediff::Image expected;
    const bool haveStored = imagediff::ReadPng(stored.string(), expected);
    size_t off = 0;
    const size_t pixels = actual.rgba.size() / 4;
    const bool sameSize = haveStored && expected.width == actual.width && expected.height == actual.height;
    if (sameSize)
        for (size_t i = 0; i < pixels; ++i)
            for (size_t c = 0; c < 4; ++c)
                if (std::abs(int(expected.rgba[i * 4 + c]) - int(actual.rgba[i * 4 + c])) > 2)
                {
                    ++off;
                    break;
                }
    if (sameSize && off * 1000 <= pixels)
        return;
    const std::filesystem::path folder = std::filesystem::absolute("gui-golden-failures");
    std::filesystem::create_directories(folder);
    const std::string stem = std::filesystem::path(name).stem().string();
    imagediff::WritePng((folder / (stem + "-actual.png")).string(), actual);
    if (sameSize)
        imagediff::WritePng((folder / (stem + "-difference.png")).string(),
                            imagediff::Compare(expected, actual).image);
    ADD_FAILURE() << (haveStored ? "" : "no stored image; ") << off << " of " << pixels
                  << " pixels differ from " << stored.string() << "; actual and difference images in "
                  << folder.string();
}

class GUIDrawingGles : public mesh_frames::GlesFrameTest
{
protected:
    void SetUp() override
    {
        m_Caps = GetGraphicsCaps();
        m_Device = std::make_unique<GfxDeviceGLES>();
        ASSERT_TRUE(m_Device->Init(kContextLevelES30));
        SetGfxDevice(m_Device.get());
        ResolveStaticVertexFormats();
        m_Target.Create(*m_Device, kTargetSize);
        ScriptMapper* mapper = GetScriptMapperPtr();
        ASSERT_NE(nullptr, mapper);
        const std::vector<uint8_t> record = shader_bake::BakeShader(
            "Internal-GUITextureClip", ReadSampleShaderFile("Internal-GUITextureClip.shader"),
            ReadSampleShaderFile("gui-texture-clip.glsl"), ReadSampleShaderFile("gui-texture-clip.es2.glsl"),
            0x0D);
        auto* shader = static_cast<Shader*>(shader_objects_test::ReadObject(Shader::kClassID, record));
        ASSERT_NE(nullptr, shader);
        ASSERT_TRUE(shader->IsSupported());
        m_Objects.push_back(shader);
        mapper->AddShader(PPtr<Shader>(shader), kGUIClipShaderName);
    }

    // A 16 x 16 texture: a 4-texel frame in `edge` around a `middle` centre.
    Texture2D* FramedTexture(ColorRGBA32 edge, ColorRGBA32 middle)
    {
        Texture2D* texture = CreateObjectOfClass<Texture2D>();
        texture->Reset();
        EXPECT_TRUE(texture->InitTexture(16, 16, kTexFormatRGBA32));
        texture->GetSettings().m_FilterMode = 0;
        std::vector<ColorRGBA32> texels(256);
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 16; ++x)
                texels[y * 16 + x] = (x < 4 || y < 4 || x >= 12 || y >= 12) ? edge : middle;
        EXPECT_TRUE(texture->SetPixels32(0, texels.data(), 256));
        texture->Apply(false, false);
        // Point sampling, so that a texel boundary under a pixel centre cannot blend the two colours.
        texture->ApplySettings();
        m_Objects.push_back(texture);
        return texture;
    }

    // The target cleared, keeping the repaint's projection.
    void BeginGUIPixels()
    {
        m_Device->SetRenderTargets(m_Target.setup);
        m_Device->SetViewport(RectInt{0, 0, kTargetSize, kTargetSize});
        const float clear[4] = {0.1f, 0.1f, 0.1f, 1.0f};
        m_Device->Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, clear, 1.0f, 0);
        const Matrix4x4f identity(Matrix4x4f::kIdentity);
        m_Device->SetViewMatrix(identity);
    }

    imagediff::Image Read()
    {
        imagediff::Image image;
        image.width = image.height = kTargetSize;
        image.rgba = m_Target.Read(*m_Device);
        return image;
    }
};

TEST_F(GUIDrawingGles, ALabelBackgroundAndAClippedNineSliceMatchTheStoredImage)
{
    Texture2D* frame = FramedTexture(ColorRGBA32(240, 200, 40, 255), ColorRGBA32(40, 120, 220, 255));
    DisplayGUIState state{0};
    NativeEvent event{0};
    ControlIDSequence ids;
    state.MakeCurrentEvent(&event);
    event.type = kNativeEventRepaint;
    state.BeginOnGUI(ids);
    // The repaint set-up the GUI module installs maps the GUI's pixels onto the active render texture.
    RenderTexture* texture = CreateObjectOfClass<RenderTexture>();
    texture->Reset();
    texture->SetWidth(kTargetSize);
    texture->SetHeight(kTargetSize);
    ASSERT_TRUE(texture->Create());
    m_Objects.push_back(texture);
    ASSERT_TRUE(RenderTexture::SetActive(texture));
    state.clip.Begin(event);
    EXPECT_EQ(m_Device->GetViewport().width, kTargetSize) << "the repaint set the viewport up";
    RenderTexture::SetActive(nullptr);
    BeginGUIPixels();

    // A label with a nine-sliced background, the whole display visible.
    GUIStyle style;
    style.states[kStyleStateNormal].background = frame->GetInstanceID();
    style.border = {4, 4, 4, 4};
    DoLabel(state, GUIRect{8, 8, 96, 48}, GUIContent{}, style);

    // A large nine-slice in half-transparent white through a clip rectangle that cuts off its top and left
    // edges.
    ASSERT_TRUE(SetGUIClipTextureRect(GUIClipRect{64, 96, 192, 160}));
    GetGUIDrawSink().DrawQuad({GUIRect{32, 72, 208, 168}, frame->GetInstanceID(),
                               ColorRGBA32(255, 255, 255, 200), 8, 8, 8, 8,
                               GetGUIClipMaterial()->GetInstanceID(), GetGUIClipTextureRect()});
    state.clip.End(event);
    state.EndOnGUI();

    const imagediff::Image image = Read();
    ExpectNearlyTheStoredImage(image, "GUIClippedNineSlice.png");
    const auto pixel = [&](int32_t x, int32_t y) { return &image.rgba[(size_t(y) * kTargetSize + x) * 4]; };
    EXPECT_EQ(pixel(40, 80)[0], 26) << "outside the clip rectangle nothing is drawn";
    EXPECT_GT(pixel(150, 160)[2], 150) << "the nine-slice's middle shows inside the clip rectangle";
}
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    return mesh_frames::GlesFrameStartup<ScratchPrefix>();
}
