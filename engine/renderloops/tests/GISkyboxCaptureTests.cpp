// The GI environment of a skybox ambient on the OpenGL ES device: the six capture faces of a six-pass sky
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
#include "engine/gi/GIMaterialUpdates.h"
#include "engine/objects/DestroyObject.h"
#include "engine/renderloops/Skybox.h"
#include "engine/renderloops/tests/ForwardFrameSupport.h"
#include "engine/shaders/Material.h"

namespace
{
// Pass k fills with colour k.
const uint8_t kPassColours[6][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {255, 0, 255}, {0, 255, 255}};

// The format keeps one decimal, which is exact for the table's 0 and 255. A value such as 100
// would be printed as 0.4 and come back as 102, so the equality checks below would fail.
std::string PassSource(int32_t k)
{
    char fragment[160];
    std::snprintf(fragment, sizeof(fragment), "void main() { fragColor = vec4(%.1f, %.1f, %.1f, 1.0); }\n",
                  kPassColours[k][0] / 255.0, kPassColours[k][1] / 255.0, kPassColours[k][2] / 255.0);
    return std::string("#version 300 es\n#ifdef VERTEX\nin vec4 _glesVertex;\nuniform mat4 glstate_matrix_mvp;\n"
                       "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n"
                       "#ifdef FRAGMENT\nprecision mediump float;\nout vec4 fragColor;\n") +
           fragment + "#endif\n";
}

// Every pass closes its own braces inside the loop; the return adds those of the SubShader and the
// Shader. With one pass only the programs 0 and 1 are named.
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
    std::vector<const char*> glsl;
    for (const std::string& s : sources)
        glsl.push_back(s.c_str());
    // Held in a local variable so that the pointer passed on the next line stays valid for the
    // whole call.
    const std::string text = SkyShaderText(passes);
    return forward_frame::MakeGlslShaderMaterialOfSources(text.c_str(), glsl, owned);
}

// GoogleTest wants all tests of one suite name to share one fixture class, so this fixture needs a
// name that no other file linked into the same test program uses.
class GISkyboxCapture : public ::testing::Test
{
protected:
    void TearDown() override
    {
        if (RenderSettings* settings = GetRenderSettingsPtr())
        {
            settings->SetSkyboxMaterialID(m_SavedSkybox);
            settings->SetAmbientMode(m_SavedMode);
            settings->SetAmbientIntensity(m_SavedIntensity);
        }
        // Comes after the settings are restored, so that they no longer name the test's sky when
        // it is destroyed.
        for (Object* o : m_Owned)
            DestroyObject(o);
    }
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

TEST_F(GISkyboxCapture, SixPassSkiesShowTheirFacePassesAndOnePassSkiesEveryFace)
{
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
            // With six passes the face decides the pass, for example face 5 takes pass 1 and is
            // green. With one pass the face makes no difference and pass 0, red, is expected
            // throughout.
            const int32_t pass = c.passes == 6 ? GetCaptureFacePass(f) : 0;
            for (int32_t t = 0; t < 16; ++t)
            {
                // The offset steps over whole faces of 4 x 4 texels: the last texel of face 5
                // starts at byte (80 + 15) x 4 = 380, the last 4 of the 384 bytes.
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

TEST_F(GISkyboxCapture, TheBridgeTakesTheSkyboxThroughTheInstalledCapture)
{
    ASSERT_NE(gi::GetGISkyboxCaptureRenderer(), nullptr) << "the start-up installed no skybox capture";
    RenderSettings* settings = GetRenderSettingsPtr();
    ASSERT_NE(settings, nullptr);
    // Must stay ahead of the three setters below, because TearDown restores what is stored here.
    SaveSettings(*settings);
    Material* sky = MakeSky(6, m_Owned);
    ASSERT_NE(sky, nullptr);
    settings->SetSkyboxMaterialID(sky->GetInstanceID());
    settings->SetAmbientMode(0);
    settings->SetAmbientIntensity(0.5f);
    const int32_t r = 2;
    // The value -1 can come neither from a colour nor from alpha, so a checked float that was
    // never written is noticed.
    std::vector<float> cube(size_t(r) * r * 6 * 4, -1.0f);
    ASSERT_TRUE(gi::CaptureGIEnvironment(r, cube.data()));
    // Byte 255 at intensity 0.5: sRGB 0.5 is linear 0.21404; byte 0 stays 0.
    for (int32_t f = 0; f < 6; ++f)
    {
        const int32_t pass = GetCaptureFacePass(f);
        for (int32_t ch = 0; ch < 3; ++ch)
        {
            // The tolerance leaves room for the float conversion, yet separates 0.21404 from 0.5,
            // the result if the intensity were applied after the conversion to linear.
            EXPECT_NEAR(cube[size_t(f) * r * r * 4 + size_t(ch)], kPassColours[pass][ch] == 255 ? 0.21404f : 0.0f,
                        1e-4f)
                << "face " << f << " channel " << ch;
        }
        EXPECT_EQ(cube[size_t(f) * r * r * 4 + 3], 1.0f);
    }
    // Without a capture a skybox ambient is not captured.
    const gi::GISkyboxCaptureRenderer installed = gi::GetGISkyboxCaptureRenderer();
    // The installed renderer is read before it is cleared and set again at the end, so a later
    // test in the same process still finds the start-up's capture. The check between does not end
    // the test when it fails, so the restore is reached either way.
    gi::SetGISkyboxCaptureRenderer(nullptr);
    EXPECT_FALSE(gi::CaptureGIEnvironment(r, cube.data()));
    gi::SetGISkyboxCaptureRenderer(installed);
}
} // namespace
