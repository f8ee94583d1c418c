// A text mesh in a scene the data builder writes (the sample bundle with one "text.1" line), played
// through the player's own start-up stages and player loop on the OpenGL ES device (software rasteriser),
// with the sample's scripts in the script runtime. Texts are set through the script body
// TorvoEngine.TextMesh::set_text: the mesh is built from the built-in "Arial.ttf", the same text twice
// rebuilds once, an old text's generator dies 6 frames after its last use, the camera's frame matches a
// stored image, a font texture rebuild rebuilds the text mesh, and a scene load empties the generator
// cache while the kept text mesh keeps its mesh.
//
// The stored frame holds FreeType 2.12.1's rasterisation of DejaVu Sans (Debian 12). To regenerate it
// after an intended change of the layout, the font texture or the text shader, run
//   TORVO_UPDATE_GOLDENS=1 ctest --test-dir build-asan -R TextScene
// and check the new tools/player/tests/data/TextScene.png by eye.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/core/utilities/DynamicArray.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfxdevices/opengles/GfxDeviceGLES.h"
#include "engine/gfxdevices/opengles/tests/GlesDeviceTest.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/PersistentManager.h"
#include "engine/objects/PlayerInterface.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/interfaces/RuntimeSceneManager.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/scripting/BindingSupport.h"
#include "engine/player/startup/EngineStartup.h"
#include "engine/player/startup/PlayerStartup.h"
#include "engine/renderloops/Skybox.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/text/Font.h"
#include "engine/text/TextMesh.h"
#include "engine/text/TextMeshGenerator.h"
#include "tools/imagediff/ImageDiff.h"
#include "tools/player/DemoScripts.h"
#include "tools/player/tests/PlayerBundleTestStartup.h"

using namespace TextRenderingPrivate;
namespace TE = TorvoEngine;
namespace icall = TorvoEngine::icall;
using icall::Id;

namespace
{
std::string s_Scratch;
constexpr int32_t kSize = 256;

// The sample scene with a still camera (the lifecycle probe instead of the camera mover) looking at one
// white label, anchored at its middle centre; without the camera's GUI layer, so the sample's corner
// badge stays out of the frame, with the floor and the cubes in unlit colours, without the shiny sphere,
// the probe-lit orb, the sun's shadows and flare and the lamp's halo, with the reflection probe not
// rendering and the blob projector moved below the floor, so the picture behind the label does not
// follow the sample's lights and effects.
const char* const kBuildArguments[] = {
    "script.class=LifecycleProbe",
    "camera.guilayer=0",
    "object.1=Floor | Plane.fbx | Unlit-Color | 0.30 0.45 0.30 1 | 0.75 0 4 | 0 | 2 1 2 | Default | 0",
    "scripted.4.renderer=Cube.fbx | Unlit-Color | 0.85 0.20 0.15 1",
    "object.3=Blue Cube | Cube.fbx | Unlit-Color | 0.20 0.35 0.90 1 | 2.05 0.75 2 | -20 | 1.5 1.5 1.5 | Default | 0",
    "camera.position=0 1 -4",
    "camera.pitch=0",
    "text.1=Score | Score 42 | 0 1 -2 | 0.1 | 4 | 1 1 1 1",
    "object.7=",
    "object.8=",
    "scripted.3.light=type point | color 1 0.65 0.3 1 | intensity 2 | range 3.5 | renderMode 1",
    "scripted.5.reflectionprobe=refresh ondemand",
    "scripted.6.pose=0 -50 0 | 90 0 0 | 1 1 1",
    "lightprobes.grid=",
    "lightprobes.colours=",
    "scripted.2.light=type directional | color 1 0.96 0.88 1 | intensity 0.9",
    "camera.flarelayer=0",
};

class PlayerEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(BuildSampleBundle(TORVO_SAMPLES "/sample.txt", s_Scratch, s_Scratch + "/databuilder.log",
                                      {std::begin(kBuildArguments), std::end(kBuildArguments)}));
        const std::string data = s_Scratch + "/Data";
        // The player's stages, with the sample's scripts registered as the player registers them.
        ASSERT_NO_FATAL_FAILURE(StartPlayerUpToFirstScene(data, s_Scratch, nullptr));
        LoadFirstSceneEntry();
    }
    void TearDown() override { StopPlayerStages(); }
};

template <class T> T* FindOne()
{
    dynamic_array<Object*, alignof(Object*)> found;
    Object::FindObjectsOfType(T::kClassID, found, true);
    return found.size() == 1 ? static_cast<T*>(found[0]) : nullptr;
}

// Sets a text through the script body, on the text mesh's own script wrapper.
void SetTextThroughScript(TextMesh& text, const char* utf8)
{
    auto* self = bindings::Result<TE::TextMesh>(&text);
    ASSERT_NE(nullptr, self);
    icall::Call<Id::TextMesh_set_text>(self, bindings::ToScript(utf8));
}

int32_t FrameCount()
{
    return GetPlayerServices().GetFrameCount();
}

// The pixels of a target, top row first.
imagediff::Image Read(RenderTexture& target)
{
    EXPECT_TRUE(RenderTexture::SetActive(&target));
    std::vector<uint8_t> pixels((size_t)kSize * kSize * 4);
    EXPECT_TRUE(GetGfxDevice().ReadbackImage(0, 0, kSize, kSize, pixels.data()));
    imagediff::Image image;
    image.width = image.height = kSize;
    image.rgba.resize(pixels.size());
    for (int32_t y = 0; y < kSize; ++y)
        std::memcpy(&image.rgba[(size_t)y * kSize * 4], &pixels[(size_t)(kSize - 1 - y) * kSize * 4],
                    (size_t)kSize * 4);
    RenderTexture::SetActive(nullptr);
    return image;
}

class TextScene : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Text = FindOne<TextMesh>();
        ASSERT_NE(nullptr, m_Text) << "the scene's one text mesh";
    }
    TextMesh* m_Text = nullptr;
};

TEST_F(TextScene, TheLoadedTextMeshIsBuiltOnTheBuiltinFontAndTheSameTextTwiceRebuildsOnce)
{
    EXPECT_STREQ("Score 42", m_Text->GetText().c_str());
    Font* font = m_Text->GetFont();
    ASSERT_NE(nullptr, font);
    EXPECT_STREQ("Arial.ttf", font->GetName());
    EXPECT_EQ(font, GetPinnedBuiltinFont());
    EXPECT_TRUE(font->IsDynamic());
    // Four vertices per character, blanks included, and four at the end of the text.
    ASSERT_NE(nullptr, m_Text->GetMesh());
    EXPECT_EQ(36u, m_Text->GetMesh()->GetVertexCount());

    const int32_t before = m_Text->GetRebuildCount();
    SetTextThroughScript(*m_Text, "Level 7");
    SetTextThroughScript(*m_Text, "Level 7");
    EXPECT_EQ(before + 1, m_Text->GetRebuildCount());
    EXPECT_STREQ("Level 7", m_Text->GetText().c_str());
    EXPECT_EQ(32u, m_Text->GetMesh()->GetVertexCount());
}

// The cache holds one generator per text; a generator whose last use lies more than 5 frames back is
// destroyed by the text hook of the player loop, while the text mesh keeps its own mesh.
TEST_F(TextScene, AnOldTextsGeneratorDiesSixFramesAfterItsLastUse)
{
    for (int32_t i = 0; i < 7; ++i)
        PlayerLoop();
    ASSERT_EQ(0u, GetTextMeshGeneratorCount()) << "every earlier text's generator has expired";
    SetTextThroughScript(*m_Text, "Lap 1");
    const int32_t first = FrameCount();
    EXPECT_EQ(1u, GetTextMeshGeneratorCount());
    for (int32_t i = 0; i < 3; ++i)
        PlayerLoop();
    SetTextThroughScript(*m_Text, "Lap 2");
    const int32_t second = FrameCount();
    EXPECT_EQ(2u, GetTextMeshGeneratorCount());
    while (FrameCount() - second <= 6)
    {
        PlayerLoop();
        const int32_t frame = FrameCount();
        const size_t expected = (frame - first > 5 ? 0u : 1u) + (frame - second > 5 ? 0u : 1u);
        ASSERT_EQ(expected, GetTextMeshGeneratorCount())
            << "frame " << frame - first << " after the first text";
    }
    EXPECT_EQ(0u, GetTextMeshGeneratorCount());
    EXPECT_EQ(24u, m_Text->GetMesh()->GetVertexCount()) << "the text mesh keeps its copy";
}

// The scene's camera draws the sky, the sample's meshes and the label (the font's material, alpha from the
// font texture) into a target of 256 x 256. The frame is the scene's first on a clock reset as the player's
// first load resets it: the scene is loaded anew, so its animated cube starts from its first pose and its
// first step whatever frames the tests before played.
TEST_F(TextScene, TheCameraFrameMatchesTheStoredImage)
{
    ASSERT_NE(nullptr, GetTimeManagerPtr());
    GetTimeManagerPtr()->ResetTime(true);
    RuntimeSceneManager& scenes = GetSceneManager();
    SceneLoadTarget first;
    ASSERT_TRUE(scenes.ResolveSceneLoadTarget("", 0, first));
    ASSERT_NE(nullptr, scenes.LoadSceneSync(first.scenePath, first.levelFileName, first.sharedAssetsPath,
                                            nullptr, first.buildIndex, kSceneLoadModeSingle));
    m_Text = FindOne<TextMesh>();
    ASSERT_NE(nullptr, m_Text);
    Camera* camera = FindOne<Camera>();
    ASSERT_NE(nullptr, camera);
    RenderTexture* target = CreateObjectOfClass<RenderTexture>();
    target->SetWidth(kSize);
    target->SetHeight(kSize);
    ASSERT_TRUE(target->Create());
    camera->SetTargetTextureID(target->GetInstanceID());
    SetTextThroughScript(*m_Text, "Score 42");
    PlayerLoop();
    const imagediff::Image image = Read(*target);
    camera->SetTargetTextureID(0);
    DestroyObject(target);
    gles_test::ExpectMatchesGolden(image, TORVO_PLAYER_TEST_DATA, "TextScene.png", 2, 0.05,
                                   "text-scene-golden-failures");
}

// Glyphs that do not fit the font texture rebuild it: the cache is dropped and every text mesh applies its
// text again. Then a single scene load with the label kept: the load empties the cache, the label keeps its
// mesh. This test replaces the scene, so it runs last.
TEST_F(TextScene, AFontTextureRebuildRebuildsTheTextMeshAndASceneLoadEmptiesTheCache)
{
    Font* font = m_Text->GetFont();
    ASSERT_NE(nullptr, font);
    const int32_t textureRebuilds = font->m_TextureRebuiltCount;
    // A text whose glyphs do not fit rebuilds the texture while the text mesh lays it out: the mesh ends
    // with that text's layout on the rebuilt texture.
    std::string big = "<size=150>";
    for (char c = 'A'; c <= 'Z'; ++c)
        big += c;
    big += "</size>";
    SetTextThroughScript(*m_Text, big.c_str());
    EXPECT_EQ(textureRebuilds + 1, font->m_TextureRebuiltCount);
    EXPECT_EQ(4u * (uint32_t)big.size() + 4u, m_Text->GetMesh()->GetVertexCount());

    // Glyphs that another text user prepares rebuild it too: the cache is dropped and the text mesh applies
    // its text again.
    SetTextThroughScript(*m_Text, "Score 99");
    const int32_t rebuilds = m_Text->GetRebuildCount();
    std::vector<uint16_t> codes;
    for (uint16_t c = 33; c < 127; ++c)
        codes.push_back(c);
    ASSERT_TRUE(font->PrepareGlyphs(codes.data(), (int32_t)codes.size(), 300, 0, nullptr, 1.0f));
    EXPECT_EQ(textureRebuilds + 2, font->m_TextureRebuiltCount);
    EXPECT_EQ(rebuilds + 1, m_Text->GetRebuildCount());
    EXPECT_EQ(1u, GetTextMeshGeneratorCount()) << "the label's text laid out again";
    const uint32_t vertices = m_Text->GetMesh()->GetVertexCount();
    EXPECT_EQ(36u, vertices);

    RuntimeSceneManager& scenes = GetSceneManager();
    ASSERT_TRUE(scenes.DontDestroyOnLoad(m_Text->GetGameObjectPtr()));
    SceneLoadTarget harbour;
    ASSERT_TRUE(scenes.ResolveSceneLoadTarget("Harbour", -1, harbour));
    ASSERT_NE(nullptr,
              scenes.LoadSceneSync(harbour.scenePath, harbour.levelFileName, harbour.sharedAssetsPath,
                                   nullptr, harbour.buildIndex, kSceneLoadModeSingle));
    EXPECT_EQ(nullptr, FindOne<Camera>()) << "the first scene is gone";
    ASSERT_EQ(m_Text, FindOne<TextMesh>()) << "the kept label lives on";
    EXPECT_EQ(0u, GetTextMeshGeneratorCount());
    EXPECT_EQ(vertices, m_Text->GetMesh()->GetVertexCount());
    EXPECT_STREQ("Score 99", m_Text->GetText().c_str());
}
} // namespace

namespace
{
constexpr char kScratchTemplate[] = "/tmp/torvo-text-scene-XXXXXX";
}

TORVO_ENGINE_TEST_STARTUP()
{
    return PlayerBundleTestStartup<PlayerEnvironment, &s_Scratch, kScratchTemplate>();
}
