// The GI debug texture drawn in the screen's corner inside a frame, and the GI environment of a skybox
// ambient on the OpenGL ES device: the six capture faces of a six-pass sky
// show the passes (2, 3, 4, 5, 0, 1) in face order, a one-pass sky shows on every face, and the GI bridge's
// CaptureGIEnvironment takes them through the capture the player's start-up installed (linear floats of
// the faces' colours times the ambient intensity).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/camera/RenderSettings.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gi/GIMaterialUpdates.h"
#include "engine/gi/GITextureDebugView.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/objects/DestroyObject.h"
#include "engine/renderloops/RenderTexturePool.h"
#include "engine/renderloops/Skybox.h"
#include "engine/renderloops/tests/ForwardFrameSupport.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/ScriptMapper.h"
#include "engine/shaders/Shader.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureFormat.h"

namespace
{
// Pass k fills with colour k.
const uint8_t kPassColours[6][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {255, 0, 255}, {0, 255, 255}};

// The colour table holds only 0 and 255, so the format prints exactly 0.0 or 1.0: pass 3 becomes
// vec4(1.0, 1.0, 0.0, 1.0). Such colours read back as the bytes 0 and 255 without rounding, which
// lets the tests compare them for equality.
std::string PassSource(int32_t k)
{
    char fragment[160];
    std::snprintf(fragment, sizeof(fragment), "void main() { fragColor = vec4(%.1f, %.1f, %.1f, 1.0); }\n",
                  kPassColours[k][0] / 255.0, kPassColours[k][1] / 255.0, kPassColours[k][2] / 255.0);
    // One source serves both stages, told apart by the VERTEX and FRAGMENT symbols. The version
    // directive has to stay in front of everything else, and the fragment half needs its precision
    // statement because GLSL ES gives floats no default precision there.
    return std::string("#version 300 es\n#ifdef VERTEX\nin vec4 _glesVertex;\nuniform mat4 glstate_matrix_mvp;\n"
                       "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n"
                       "#ifdef FRAGMENT\nprecision mediump float;\nout vec4 fragColor;\n") +
           fragment + "#endif\n";
}

// Pass k names program 2k for its vertex stage and 2k + 1 for its fragment stage, so six passes
// use the indices 0 to 11. MakeSky lists its sources in the same pass order; if the two loops fell
// out of step, a pass would show another pass's colour.
std::string SkyShaderText(int32_t passes)
{
    std::string text = "Shader \"Test/Capture Sky\" {\nSubShader { Tags { \"Queue\"=\"Background\" }\n";
    for (int32_t k = 0; k < passes; ++k)
        text += "  Pass { Cull Off ZWrite Off\n    Program \"vp\" { SubProgram \"gles3 \" { GpuProgramIndex " +
                std::to_string(2 * k) + " } }\n    Program \"fp\" { SubProgram \"gles3 \" { GpuProgramIndex " +
                std::to_string(2 * k + 1) + " } } }\n";
    return text + "}\n}\n";
}

Material* MakeSky(int32_t passes, std::vector<Object*>& owned)
{
    std::vector<std::string> sources;
    for (int32_t k = 0; k < passes; ++k)
        sources.push_back(PassSource(k));
    // The pointers are taken in a second loop, once the vector of strings has stopped growing,
    // because growth moves the strings they point into. Both vectors stay alive until the material
    // is made.
    std::vector<const char*> glsl;
    for (const std::string& s : sources)
        glsl.push_back(s.c_str());
    const std::string text = SkyShaderText(passes);
    return forward_frame::MakeGlslShaderMaterialOfSources(text.c_str(), glsl, owned);
}

class GIGraphics : public ::testing::Test
{
protected:
    // GoogleTest also runs this after a failed ASSERT, so a test may return early. The settings go
    // back first: they name the sky by instance ID, and the sky material is among the objects
    // destroyed afterwards.
    void TearDown() override
    {
        if (RenderSettings* settings = GetRenderSettingsPtr())
        {
            settings->SetSkyboxMaterialID(m_SavedSkybox);
            settings->SetAmbientMode(m_SavedMode);
            settings->SetAmbientIntensity(m_SavedIntensity);
        }
        for (Object* o : m_Owned)
            DestroyObject(o);
    }
    // Has to run before a test's first setter, otherwise TearDown would put the test's own values
    // back.
    void SaveSettings(RenderSettings& settings)
    {
        m_SavedSkybox = settings.GetSkyboxMaterialID();
        m_SavedMode = settings.GetAmbientMode();
        m_SavedIntensity = settings.GetAmbientIntensity();
    }

    std::vector<Object*> m_Owned;
    int32_t m_SavedSkybox = 0, m_SavedMode = 0;
    float m_SavedIntensity = 1.0f;
};

TEST_F(GIGraphics, SixPassSkiesShowTheirFacePassesAndOnePassSkiesEveryFace)
{
    // The generated shaders read no light uniform, so the sun's direction has no influence on the
    // colours expected below.
    const float sun[4] = {0, 0, -1, 0};
    struct Case
    {
        int32_t passes;
    };
    for (const Case c : {Case{6}, Case{1}})
    {
        SCOPED_TRACE(c.passes);
        Material* sky = MakeSky(c.passes, m_Owned);
        ASSERT_NE(sky, nullptr);
        std::vector<uint8_t> faces;
        ASSERT_TRUE(CaptureSkyboxFaces(*sky, 4, sun, faces));
        ASSERT_EQ(faces.size(), 4u * 4u * 4u * 6u);
        for (int32_t f = 0; f < 6; ++f)
        {
            // A six-pass sky has one pass for each face: face 0 takes pass 2 and is blue, face 4
            // takes pass 0 and is red. A one-pass sky has only pass 0, so all its faces are
            // expected red.
            const int32_t pass = c.passes == 6 ? GetCaptureFacePass(f) : 0;
            for (int32_t t = 0; t < 16; ++t)
            {
                // Faces follow one another, 16 texels of 4 bytes each: texel 5 of face 2 starts at
                // byte (32 + 5) x 4 = 148. Alpha is the first byte of a texel and the colour
                // channels are bytes 1 to 3.
                const uint8_t* texel = &faces[(size_t(f) * 16 + size_t(t)) * 4];
                ASSERT_EQ(texel[0], 255) << "face " << f << " texel " << t << ": alpha";
                for (int32_t ch = 0; ch < 3; ++ch)
                {
                    ASSERT_EQ(texel[1 + ch], kPassColours[pass][ch])
                        << "face " << f << " texel " << t << " channel " << ch << " (pass " << pass << ")";
                }
            }
        }
    }
}

TEST_F(GIGraphics, TheBridgeTakesTheSkyboxThroughTheInstalledCapture)
{
    ASSERT_NE(gi::GetGISkyboxCaptureRenderer(), nullptr) << "the start-up installed no skybox capture";
    RenderSettings* settings = GetRenderSettingsPtr();
    ASSERT_NE(settings, nullptr);
    SaveSettings(*settings);
    Material* sky = MakeSky(6, m_Owned);
    ASSERT_NE(sky, nullptr);
    settings->SetSkyboxMaterialID(sky->GetInstanceID());
    settings->SetAmbientMode(0);
    settings->SetAmbientIntensity(0.5f);
    const int32_t r = 2;
    // Filled with -1, which no check below accepts, so a checked value that the capture leaves
    // unwritten fails the test instead of passing by chance. Six faces of 2 x 2 texels with 4
    // floats make 96 values.
    std::vector<float> cube(size_t(r) * r * 6 * 4, -1.0f);
    ASSERT_TRUE(gi::CaptureGIEnvironment(r, cube.data()));
    // Byte 255 at intensity 0.5: sRGB 0.5 is linear 0.21404; byte 0 stays 0.
    for (int32_t f = 0; f < 6; ++f)
    {
        const int32_t pass = GetCaptureFacePass(f);
        for (int32_t ch = 0; ch < 3; ++ch)
        {
            // Looks at the first texel of each face; face 3 starts at float 3 x 2 x 2 x 4 = 48.
            // The intensity is applied before the conversion to linear: converting 1.0 first and
            // halving it then would give 0.5 and not 0.21404.
            EXPECT_NEAR(cube[size_t(f) * r * r * 4 + size_t(ch)], kPassColours[pass][ch] == 255 ? 0.21404f : 0.0f,
                        1e-4f)
                << "face " << f << " channel " << ch;
        }
        // Alpha is the last float of a texel here, while CaptureSkyboxFaces puts it first, and the
        // ambient intensity does not scale it.
        EXPECT_EQ(cube[size_t(f) * r * r * 4 + 3], 1.0f);
    }
    // Without a capture a skybox ambient is not captured.
    const gi::GISkyboxCaptureRenderer installed = gi::GetGISkyboxCaptureRenderer();
    gi::SetGISkyboxCaptureRenderer(nullptr);
    // An EXPECT and not an ASSERT: a failure must not leave the function before the next line puts
    // the installed renderer back, since the pointer outlives this test.
    EXPECT_FALSE(gi::CaptureGIEnvironment(r, cube.data()));
    gi::SetGISkyboxCaptureRenderer(installed);
}

const char* const kColourShaderText = R"(Shader "Unlit/Color" {
Properties { _Color ("Color", Color) = (1, 1, 1, 1) }
SubShader { Pass { Cull Off ZWrite Off ZTest Always
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } } }
})";
// The fragment stage writes _Color unchanged, so the bytes read back are the colour the drawing
// code set on the material.
const char* const kColourGlsl = R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision mediump float;
uniform vec4 _Color;
out vec4 fragColor;
void main() { fragColor = _Color; }
#endif
)";
const char* const kTextureShaderText = R"(Shader "Hidden/GIDebug/TextureUV" {
Properties { _MainTex ("Texture", 2D) = "white" {} }
SubShader { Pass { Cull Off ZWrite Off ZTest Always
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } } }
})";
const char* const kTextureGlsl = R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
out vec2 uv;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; uv = _glesMultiTexCoord0.xy; }
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex;
in vec2 uv;
out vec4 fragColor;
void main() { fragColor = texture(_MainTex, uv); }
#endif
)";

// The screen's lower-left corner (rows bottom first, as read back) at a pixel.
const uint8_t* At(const std::vector<uint8_t>& pixels, int32_t size, int32_t x, int32_t y)
{
    // Rows are stored bottom first, so y counts upwards: pixel (17, 10) of a 64 pixel wide image
    // starts at byte (10 x 64 + 17) x 4 = 2628.
    return &pixels[(size_t(y) * size_t(size) + size_t(x)) * 4];
}
} // namespace

// The texture fitted to the screen less 10 pixels times the scale, aspect kept, at (5, 5) inside a
// one-pixel frame at (4, 4), white as the view is scaled; the rest of the target untouched; the device's
// viewport and matrices back.
TEST_F(GIGraphics, TheDebugTextureIsDrawnFramedInTheCorner)
{
    ScriptMapper* mapper = GetScriptMapperPtr();
    ASSERT_NE(mapper, nullptr);
    Texture2D* texture = CreateObjectOfClass<Texture2D>();
    m_Owned.push_back(texture);
    // This refusal has to be checked before the two AddShader calls below; once the shaders are
    // registered the draw succeeds.
    EXPECT_FALSE(gi::DrawGIDebugTexture(texture, 1, nullptr, 4, 0.5f)) << "drawn without the debug shader";
    Material* colour = forward_frame::MakeGlslShaderMaterial(kColourShaderText, kColourGlsl, m_Owned);
    Material* textured =
        forward_frame::MakeGlslShaderMaterialOfSources(kTextureShaderText, {kTextureGlsl}, m_Owned, 0x09);
    ASSERT_NE(colour, nullptr);
    ASSERT_NE(textured, nullptr);
    mapper->AddShader(PPtr<Shader>(colour->GetShader()), "Unlit/Color");
    mapper->AddShader(PPtr<Shader>(textured->GetShader()), "Hidden/GIDebug/TextureUV");
    // Two texels across, one up: red on the left, green on the right.
    ASSERT_TRUE(texture->InitTexture(2, 1, kTexFormatRGBA32));
    const ColorRGBA32 texels[2] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 255)};
    ASSERT_TRUE(texture->SetPixels32(0, texels, 2));
    // The probes at x = 17 and 18 expect pure red next to pure green, so the filter must not blend
    // the two texels.
    texture->SetFilterMode(0);
    texture->Apply(false, false);

    const int32_t size = 64;
    RenderTexturePool* pool = GetRenderTexturePool();
    ASSERT_NE(pool, nullptr);
    RenderTexture* target = pool->GetTempBuffer(size, size, 0, 0, 0, 0, 0, 1);
    ASSERT_NE(target, nullptr);
    GfxDevice& device = GetGfxDevice();
    ASSERT_TRUE(RenderTexture::SetActive(target));
    device.SetViewport(RectInt{0, 0, size, size});
    const float blue[4] = {0, 0, 1, 1};
    // Blue occurs neither in the white frame nor in the red and green texels, so a pixel that is
    // still blue was not drawn on.
    device.Clear(kGfxClearAll, blue, 1.0f, 0);
    // Taken before the first draw, to compare with the device's matrix after both draws.
    const Matrix4x4f projection = device.GetProjectionMatrix();
    EXPECT_TRUE(gi::DrawGIDebugTexture(texture, 1, nullptr, 4, 0.5f));
    // The frame's and the texture's materials are kept for the next draw, not made again.
    const int32_t frameMaterial = gi::GetGIDebugMaterialID(0), textureMaterial = gi::GetGIDebugMaterialID(1);
    EXPECT_NE(frameMaterial, 0);
    EXPECT_NE(textureMaterial, 0);
    // The second draw covers the same pixels with the same colours, so the probes below hold for
    // one draw as well as for two. Unchanged IDs show that the materials were reused.
    EXPECT_TRUE(gi::DrawGIDebugTexture(texture, 1, nullptr, 4, 0.5f));
    EXPECT_EQ(gi::GetGIDebugMaterialID(0), frameMaterial);
    EXPECT_EQ(gi::GetGIDebugMaterialID(1), textureMaterial);
    EXPECT_NE(Object::IDToPointer(textureMaterial), nullptr);
    EXPECT_EQ(device.GetViewport().width, size);
    EXPECT_EQ(device.GetProjectionMatrix().Get(0, 0), projection.Get(0, 0));
    std::vector<uint8_t> pixels(size_t(size) * size * 4);
    // The read-back needs the target still active, so deactivating it and handing it back to the
    // pool come after.
    ASSERT_TRUE(device.ReadbackImage(0, 0, size, size, pixels.data()));
    RenderTexture::SetActive(nullptr);
    pool->ReleaseTempBuffer(target);
    // Width limit int((64 - 10 + 0.5) x 0.5) = 27; height min(27, 27 x 1 / 2) = 13; width 13 x 2 = 26.
    struct Probe
    {
        int32_t x, y;
        uint8_t r, g, b;
        const char* what;
    };
    // The 26 x 13 texture covers x 5 to 30 and y 5 to 17, and its frame the pixels 4 to 31 and 4
    // to 18. Each texel is 13 pixels wide, so red ends at x = 17 and green starts at 18. The blue
    // probes at x = 32 and y = 19 are the first pixels beyond the frame.
    const Probe probes[] = {{2, 2, 0, 0, 255, "outside"},
                            {4, 4, 255, 255, 255, "frame corner"},
                            {5, 5, 255, 0, 0, "texture's first"},
                            {17, 10, 255, 0, 0, "left texel"},
                            {18, 10, 0, 255, 0, "right texel"},
                            {30, 17, 0, 255, 0, "texture's last"},
                            {31, 18, 255, 255, 255, "frame's far corner"},
                            {32, 10, 0, 0, 255, "past the frame"},
                            {10, 19, 0, 0, 255, "above the frame"}};
    for (const Probe& p : probes)
    {
        const uint8_t* px = At(pixels, size, p.x, p.y);
        EXPECT_EQ(px[0], p.r) << p.what;
        EXPECT_EQ(px[1], p.g) << p.what;
        EXPECT_EQ(px[2], p.b) << p.what;
    }
}

// The box's 12 edges in the chart colour, its extents 1 percent larger: seen from the front through an
// orthographic projection of -2..2, the square's sides land at x and y = +-1.01; inside and outside stay.
TEST_F(GIGraphics, TheDebugBoxDrawsItsEdges)
{
    ScriptMapper* mapper = GetScriptMapperPtr();
    ASSERT_NE(mapper, nullptr);
    Material* colour = forward_frame::MakeGlslShaderMaterial(kColourShaderText, kColourGlsl, m_Owned);
    ASSERT_NE(colour, nullptr);
    mapper->AddShader(PPtr<Shader>(colour->GetShader()), "Unlit/Color");
    const int32_t size = 64;
    RenderTexturePool* pool = GetRenderTexturePool();
    ASSERT_NE(pool, nullptr);
    RenderTexture* target = pool->GetTempBuffer(size, size, 0, 0, 0, 0, 0, 1);
    ASSERT_NE(target, nullptr);
    GfxDevice& device = GetGfxDevice();
    ASSERT_TRUE(RenderTexture::SetActive(target));
    device.SetViewport(RectInt{0, 0, size, size});
    const float black[4] = {0, 0, 0, 1};
    device.Clear(kGfxClearAll, black, 1.0f, 0);
    Matrix4x4f ortho;
    // Four units across 64 pixels give 16 pixels to a unit. Without perspective the front and back
    // squares fall on each other, and the four edges between them shrink to the corners, so the 12
    // edges look like one square outline.
    ortho.SetOrtho(-2.0f, 2.0f, -2.0f, 2.0f, -10.0f, 10.0f);
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(Matrix4x4f(Matrix4x4f::kIdentity));
    const float centre[3] = {0, 0, 0}, extents[3] = {1, 1, 1};
    EXPECT_TRUE(gi::DrawGIDebugBox(centre, extents));
    const int32_t boxMaterial = gi::GetGIDebugMaterialID(3);
    EXPECT_NE(boxMaterial, 0);
    EXPECT_TRUE(gi::DrawGIDebugBox(centre, extents));
    EXPECT_EQ(gi::GetGIDebugMaterialID(3), boxMaterial) << "kept, not made again";
    // The release destroys the material, so its old ID finds no object and its slot reads 0. The
    // pixels are already in the target and can still be read afterwards.
    gi::ReleaseGIDebugMaterials();
    EXPECT_EQ(Object::IDToPointer(boxMaterial), nullptr);
    EXPECT_EQ(gi::GetGIDebugMaterialID(3), 0);
    std::vector<uint8_t> pixels(size_t(size) * size * 4);
    ASSERT_TRUE(device.ReadbackImage(0, 0, size, size, pixels.data()));
    RenderTexture::SetActive(nullptr);
    pool->ReleaseTempBuffer(target);
    // x = 1.01 maps to pixel 48.16 of 64; the middle row crosses both sides and nothing else.
    int32_t lit = 0, firstLit = -1;
    for (int32_t x = 0; x < size; ++x)
    {
        const uint8_t* px = At(pixels, size, x, 32);
        if (px[0] == 125 && px[1] == 176 && px[2] == 250)
        {
            ++lit;
            // Keeps the first hit only; -1 means that none has been found yet.
            firstLit = firstLit < 0 ? x : firstLit;
        }
    }
    EXPECT_EQ(lit, 2) << "the middle row crosses two sides";
    // The left side lies at x = -1.01, which maps to (-1.01 + 2) x 16 = 15.84 and so to pixel 15.
    EXPECT_EQ(firstLit, 15);
    // The target was cleared to black and the chart colour has 176 in green, so a filled side of
    // the box would show in this channel.
    EXPECT_EQ(At(pixels, size, 32, 32)[1], 0) << "the box's inside is drawn";
}
