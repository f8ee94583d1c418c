// Graphics.Blit from scripts on the OpenGL ES device (software rasteriser), through the player's start-up
// with the script runtime and the copy shader the player's bundle carries: a texture copied into a render
// texture texel for texel, a material's single passes and all of them, and the refused material.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/scripting/BindingSupport.h"
#include "engine/player/startup/EngineStartup.h"
#include "engine/player/startup/PlayerStartup.h"
#include "engine/renderloops/Skybox.h"
#include "engine/renderloops/tests/ForwardFrameSupport.h"
#include "engine/renderloops/tests/TexelChecks.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/api/rendering/Drawing.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "engine/scripting/api/tests/ApiTestSupport.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/ScriptMapper.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderBlob.h"
#include "engine/shaders/tests/ShaderObjectSupport.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureFormat.h"

namespace TE = TorvoEngine;
using namespace forward_frame;

namespace
{
std::string s_Scratch;
std::string s_DataFolder;
Shader* s_BlitCopyShader = nullptr;
MonoManager* s_MonoManager = nullptr;

std::string ReadSampleShaderFile(const char* name)
{
    // Appended rather than made by operator+ on a temporary string, where GCC 12 warns falsely
    // (-Warray-bounds) about copying the short-string buffer of a result too long to be in it.
    std::string path = TORVO_SAMPLES "/shaders/";
    path += name;
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The player's runtime start, then its start-up stages on the OpenGL ES device. The bundle's managers
// would bring the script manager and "Hidden/BlitCopy" (baked by the data builder from the sample
// sources); the start-up files here hold neither, so both are added as the bundle has them.
class PlayerEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(StartEngineScriptRuntime((s_DataFolder + "/Managed").c_str()));
        ASSERT_TRUE(StartPlayerOnGLES(s_DataFolder));
        ResolveStaticVertexFormats();
        if (GetMonoManagerPtr() == nullptr)
        {
            s_MonoManager = CreateObjectOfClass<MonoManager>();
            SetManagerPtrInContext(kMonoManager, s_MonoManager);
            s_MonoManager->FillCoreScriptingClasses();
            s_MonoManager->RebuildClassIDMap();
        }
        ScriptMapper* mapper = GetScriptMapperPtr();
        ASSERT_NE(nullptr, mapper);
        const std::vector<uint8_t> record = shader_bake::BakeShader(
            "BlitCopy", ReadSampleShaderFile("BlitCopy.shader"), ReadSampleShaderFile("blit-copy.glsl"),
            ReadSampleShaderFile("blit-copy.es2.glsl"), 0x09);
        s_BlitCopyShader = static_cast<Shader*>(shader_objects_test::ReadObject(Shader::kClassID, record));
        ASSERT_NE(nullptr, s_BlitCopyShader);
        ASSERT_TRUE(s_BlitCopyShader->IsSupported());
        mapper->AddShader(PPtr<Shader>(s_BlitCopyShader), "Hidden/BlitCopy");
    }
    void TearDown() override
    {
        DestroyObject(s_BlitCopyShader);
        if (s_MonoManager != nullptr)
        {
            SetManagerPtrInContext(kMonoManager, nullptr);
            DestroyObject(s_MonoManager);
        }
        ReleaseSkyboxBuffers();
        PlayerStop(true);
        DestroyGfxDevice();
    }
};

using namespace texel_checks;

struct BlitObjects
{
    std::vector<Object*> objects; // destroyed first, in order
    std::vector<Object*> textures;
    ~BlitObjects()
    {
        for (Object* object : objects)
            DestroyObject(object);
        for (Object* object : textures)
            DestroyObject(object);
    }

    Texture2D* Pattern() { return MakePatternTexture(textures); }
    RenderTexture* Target() { return MakePatternTarget(textures); }
};

template <class W> W* Wrapper(Object* object)
{
    return bindings::Result<W>(object);
}

// Cleared to transparent black, so that a pass's colour mask shows which passes drew.
void ClearTarget(RenderTexture& target)
{
    ASSERT_TRUE(RenderTexture::SetActive(&target));
    const float black[4] = {0, 0, 0, 0};
    GetGfxDevice().Clear(kGfxClearColor, black, 1.0f, 0);
    RenderTexture::SetActive(nullptr);
}

// Two passes sampling "_MainTex" texel for texel, the first writing only red, the second only green.
const char* const kTwoPassText = R"(Shader "Test/Two Masked Passes" {
Properties { _MainTex ("Base", 2D) = "white" {} }
SubShader {
  Pass { Cull Off ZWrite Off ZTest Always ColorMask R
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } }
  Pass { Cull Off ZWrite Off ZTest Always ColorMask G
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } } }
})";
const char* const kTwoPassGlsl = R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision highp float;
uniform sampler2D _MainTex;
out vec4 fragColor;
void main() { fragColor = texture(_MainTex, gl_FragCoord.xy / vec2(16.0, 8.0)); }
#endif
)";
} // namespace

// The copy through the script call: the pattern lands in the render texture texel for texel, alpha too.
TEST(GraphicsBlit, AScriptBlitCopiesATextureTexelForTexel)
{
    BlitObjects made;
    Texture2D* pattern = made.Pattern();
    RenderTexture* target = made.Target();
    ClearTarget(*target);
    TE::Graphics::Blit(Wrapper<TE::Texture>(pattern), Wrapper<TE::RenderTexture>(target));
    ExpectTexels(PatternTexels(), ReadTexels(*target), "the script's copy");
}

// A material's pass by number draws that pass alone; without a pass, or with -1, every pass draws; a
// pass the material lacks draws nothing and says so.
TEST(GraphicsBlit, AMaterialBlitDrawsTheGivenPassOrAllOfThem)
{
    BlitObjects made;
    Texture2D* pattern = made.Pattern();
    RenderTexture* target = made.Target();
    Material* material = MakeGlslShaderMaterial(kTwoPassText, kTwoPassGlsl, made.objects);
    ASSERT_NE(nullptr, material);
    TE::Texture* source = Wrapper<TE::Texture>(pattern);
    TE::RenderTexture* destination = Wrapper<TE::RenderTexture>(target);
    TE::Material* scriptMaterial = Wrapper<TE::Material>(material);

    struct Case
    {
        const char* what;
        int32_t pass; // -2: the overload without a pass
        bool red, green;
    };
    const Case cases[] = {
        {"pass 0", 0, true, false},
        {"pass 1", 1, false, true},
        {"pass -1", -1, true, true},
        {"no pass", -2, true, true},
    };
    const std::vector<ColorRGBA32> source32 = PatternTexels();
    for (const Case& c : cases)
    {
        ClearTarget(*target);
        if (c.pass == -2)
            TE::Graphics::Blit(source, destination, scriptMaterial);
        else
            TE::Graphics::Blit(source, destination, scriptMaterial, c.pass);
        std::vector<ColorRGBA32> expected;
        for (const ColorRGBA32& s : source32)
            expected.emplace_back(c.red ? s.r : 0, c.green ? s.g : 0, 0, 0);
        ExpectTexels(expected, ReadTexels(*target), c.what);
    }

    const std::vector<ColorRGBA32> before = ReadTexels(*target);
    objects_test::LogCapture log;
    TE::Graphics::Blit(source, destination, scriptMaterial, 2);
    EXPECT_EQ(1u, log.Count("Invalid pass number (2) for Graphics.Blit (Material \"Test/Two Masked Passes\" "
                            "with 2 passes)"));
    ExpectTexels(before, ReadTexels(*target), "after the invalid pass");
}

// A null material, or one whose engine object is gone, raises and draws nothing.
TEST(GraphicsBlit, AMissingMaterialRaises)
{
    BlitObjects made;
    Texture2D* pattern = made.Pattern();
    RenderTexture* target = made.Target();
    TE::Texture* source = Wrapper<TE::Texture>(pattern);
    TE::RenderTexture* destination = Wrapper<TE::RenderTexture>(target);
    EXPECT_EQ("ArgumentException: material is null",
              apitest::Raised([&] { TE::Graphics::Blit(source, destination, nullptr, 0); }));

    Material* material = MakeGlslShaderMaterial(kTwoPassText, kTwoPassGlsl, made.objects);
    ASSERT_NE(nullptr, material);
    TE::Material* scriptMaterial = Wrapper<TE::Material>(material);
    made.objects.erase(made.objects.begin()); // the material, made first in the list
    DestroyObject(material);
    EXPECT_EQ("ArgumentException: material is null",
              apitest::Raised([&] { TE::Graphics::Blit(source, destination, scriptMaterial); }));
}

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.beforeStart = []
    {
        if (MakeGlesPlayerScratch("torvo-blitbindings", &s_Scratch, &s_DataFolder))
            ::testing::AddGlobalTestEnvironment(new PlayerEnvironment());
    };
    startup.engineCore = false;
    startup.afterStart = [] { return !s_Scratch.empty(); };
    startup.afterStop = [] { RemoveGlesPlayerScratch(s_Scratch); };
    return startup;
}
