// The menu scene drawn: the sample bundle the data builder writes, played through the player's own
// start-up stages on the OpenGL ES device (software rasteriser) with the game's scripts, and a menu of
// atlas sprites made by the atlas maker from samples/menu_atlas.txt (backdrop, a bordered button, an animated
// hero, the text "AB" and a sliced badge) with one blended material on the atlas texture. An
// orthographic camera of the reference screen (20 × 10 units) draws into a 256 × 128 target; frame 60
// of a 1/64 s virtual clock is compared with a stored image (maximum difference 8, mean 0.5), and on a
// failure the actual and difference images are written to sprite-menu-golden-failures/.
//
// To regenerate the stored image after an intended change, run
//   TORVO_UPDATE_GOLDENS=1 ctest --test-dir build-asan -R SpriteMenuScene
// and check game/sprites/tests/data/SpriteMenuScene.png by eye.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfxdevices/opengles/GfxDeviceGLES.h"
#include "engine/gfxdevices/opengles/tests/GlesDeviceTest.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/PersistentManager.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/objects/transform/Transform.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/scripting/BindingSupport.h"
#include "engine/player/startup/EngineStartup.h"
#include "engine/player/startup/PlayerStartup.h"
#include "engine/renderloops/Skybox.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderBlob.h"
#include "engine/shaders/tests/ShaderObjectSupport.h"
#include "game/flow/PressButton.h"
#include "game/flow/PressedSprite.h"
#include "game/sprites/ScreenRelativeSprite.h"
#include "game/sprites/SlicedSpriteMesh.h"
#include "game/sprites/SpriteAnimation.h"
#include "game/sprites/SpriteText.h"
#include "game/sprites/tests/SpriteTestSupport.h"
#include "tools/atlasmaker/AtlasMaker.h"
#include "tools/imagediff/ImageDiff.h"
#include "tools/player/DemoScripts.h"
#include "tools/player/tests/PlayerBundleTestStartup.h"

namespace
{
using namespace sprites_test;
std::string s_Scratch;
constexpr int32_t kWidth = 256;
constexpr int32_t kHeight = 128;
// The menu's own layer: the camera draws it alone, not the sample scene around it.
constexpr int32_t kMenuLayer = 8;

const char* const kBuildArguments[] = {"script.class=LifecycleProbe", "camera.position=0 1 -4",
                                       "camera.pitch=0"};

class PlayerEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(BuildSampleBundle(TORVO_SAMPLES "/sample.txt", s_Scratch, s_Scratch + "/databuilder.log",
                                      {std::begin(kBuildArguments), std::end(kBuildArguments)}));
        const std::string data = s_Scratch + "/Data";
        ASSERT_NO_FATAL_FAILURE(StartPlayerUpToFirstScene(data, s_Scratch, nullptr));
        LoadFirstSceneEntry();
    }
    void TearDown() override { StopPlayerStages(); }
};

const char* const kAtlasShaderText = R"(Shader "Test/Atlas Sprite" {
Properties { _MainTex ("Atlas", 2D) = "white" {} }
SubShader { Tags { "Queue"="Transparent" } Pass { Cull Off ZWrite Off Blend SrcAlpha OneMinusSrcAlpha
  Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
  Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } } }
})";

const char* const kAtlasGlsl = R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
out vec2 v_uv;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; v_uv = _glesMultiTexCoord0.xy; }
#endif
#ifdef FRAGMENT
precision mediump float;
in vec2 v_uv;
uniform sampler2D _MainTex;
out vec4 fragColor;
void main() { fragColor = texture(_MainTex, v_uv); }
#endif
)";

::Object* NativeOf(rt::Object* wrapper)
{
    return Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(wrapper));
}

// The atlas image as a script-side texture (rows bottom first, as the UV table counts them) and a
// blended material of the atlas shader on it.
TE::Material* AtlasMaterial(const imagediff::Image& image)
{
    auto* texture = rt::NewObject<TE::Texture2D>(image.width, image.height, 4, false);
    auto* colors = rt::NewArray<TE::Color>(image.width * image.height);
    for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; ++x)
        {
            const uint8_t* p = &image.rgba[(static_cast<size_t>(image.height - 1 - y) * image.width + x) * 4];
            colors->Data()[y * image.width + x] =
                TE::Color{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
        }
    texture->SetPixels(colors);
    texture->Apply(false, false);
    rt::GCHandleNew(texture);
    const std::vector<uint8_t> record = shader_bake::MakeProgramRecord(4, {}, kAtlasGlsl, 0x09);
    Shader* shader = static_cast<Shader*>(shader_objects_test::ReadObject(
        Shader::kClassID,
        shader_bake::WriteShaderRecord("Atlas.shader", kAtlasShaderText,
                                       shader_bake::MakeSubProgramBlob({record, record}), {})));
    if (shader == nullptr || !shader->IsSupported())
        return nullptr;
    ::Material* material = ::Material::CreateMaterial(shader, 0);
    material->SetTexture(FastPropertyName("_MainTex"), NativeOf(texture)->GetInstanceID());
    return bindings::Result<TE::Material>(material);
}

template <class T>
T* Place(const char* name, const char* spriteId, float x, float y, float z, TE::Material* material)
{
    rt::Object* meshRenderer = rt::ClassGetTypeObject(rt::ClassFromName("TorvoEngine", "MeshRenderer"));
    auto* sprite = MakeInactive<T>(name, {meshRenderer});
    sprite->m_spriteId = S(spriteId);
    sprite->get_transform()->set_position(TE::Vector3{x, y, z});
    sprite->get_gameObject()->set_layer(kMenuLayer);
    // A copy of the atlas material per sprite: with one shared material only the first of the blended
    // sprites of a frame is drawn by the mesh batching today, a fault left to its owner.
    sprite->get_gameObject()->template GetComponent<TE::Renderer>()->set_sharedMaterial(
        rt::NewObject<TE::Material>(material));
    return sprite;
}

imagediff::Image Read(RenderTexture& target)
{
    EXPECT_TRUE(RenderTexture::SetActive(&target));
    std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
    EXPECT_TRUE(GetGfxDevice().ReadbackImage(0, 0, kWidth, kHeight, pixels.data()));
    imagediff::Image image;
    image.width = kWidth;
    image.height = kHeight;
    image.rgba.resize(pixels.size());
    for (int32_t y = 0; y < kHeight; ++y)
        std::memcpy(&image.rgba[static_cast<size_t>(y) * kWidth * 4],
                    &pixels[static_cast<size_t>(kHeight - 1 - y) * kWidth * 4],
                    static_cast<size_t>(kWidth) * 4);
    RenderTexture::SetActive(nullptr);
    return image;
}

TEST(SpriteMenuScene, FrameSixtyMatchesTheStoredImage)
{
    std::vector<atlasmaker::SpriteSpec> specs;
    atlasmaker::Atlas atlas;
    std::string error;
    std::ifstream in(TORVO_SAMPLES "/menu_atlas.txt", std::ios::binary);
    std::stringstream description;
    description << in.rdbuf();
    ASSERT_TRUE(atlasmaker::ParseDescription(description.str(), specs, &error)) << error;
    ASSERT_EQ(specs.size(), 8u);
    ASSERT_TRUE(atlasmaker::Build(specs, atlas, &error)) << error;
    auto* table = rt::NewObject<TE::GameObject>(S("AtlasTable"))->AddComponent<SharedLookupTable>();
    table->SetTables(S(atlas.spriteTable.c_str()), S(atlas.uvTable.c_str()));
    table->SetAsPersistentInstance();
    TE::Material* material = AtlasMaterial(atlas.image);
    ASSERT_NE(material, nullptr);
    FrameTime frames;

    // The reference screen: 768 pixels = 20 units high, the camera 10 units high and 20 wide.
    const char* const cameraComponents[] = {"Transform", "Camera", nullptr};
    GameObject* cameraObject = CreateGameObject("Menu Camera", cameraComponents);
    ASSERT_NE(cameraObject, nullptr);
    cameraObject->GetTransform()->SetPosition(Vector3f(0, 0, -10));
    Camera& camera = *cameraObject->QueryComponent<Camera>();
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(5.0f);
    camera.SetClearFlags(2);
    camera.SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
    camera.SetDepth(10.0f);
    camera.SetCullingMask(1u << kMenuLayer);
    RenderTexture* target = CreateObjectOfClass<RenderTexture>();
    target->SetWidth(kWidth);
    target->SetHeight(kHeight);
    ASSERT_TRUE(target->Create());
    camera.SetTargetTextureID(target->GetInstanceID());

    auto* backdrop = Place<ScreenRelativeSprite>("Backdrop", "backdrop", 0, 0, 1, material);
    auto* button = Place<ScreenRelativeSprite>("Button", "button", -7, -3, 0, material);
    auto* hero = Place<ScreenRelativeSprite>("Hero", "hero-0", 5, -2, 0, material);
    auto* animator = hero->get_gameObject()->AddComponent<SpriteAnimation>();
    auto* walk = rt::NewObject<SpriteAnimation::Animation>(S("walk"));
    walk->m_loop = true;
    const float durations[] = {0.1f, 0.2f, 0.3f};
    for (int32_t i = 0; i < 3; ++i)
        walk->m_frames->Add(rt::NewObject<SpriteAnimation::Frame>(S(("hero-" + std::to_string(i)).c_str()),
                                                                  durations[i], TE::Rect{0, 0, 1, 1}));
    animator->m_animations->Add(walk);
    animator->m_playOnEnable = true;
    animator->m_defaultAnimation = S("walk");
    auto* fontObject = rt::NewObject<TE::GameObject>(S("Font"));
    auto* font = fontObject->AddComponent<SpriteFont>();
    for (const char* c : {"A", "B"})
    {
        auto* character = rt::NewObject<SpriteFont::Character>();
        character->m_text = S(c);
        character->m_spriteId = S((std::string("glyph-") + c).c_str());
        font->m_characters->Add(character);
    }
    auto* titleSprite = Place<PassiveSprite>("Title", "glyph-A", 0, 2.5f, 0, material);
    auto* title = titleSprite->get_gameObject()->AddComponent<SpriteText>();
    title->m_font = font;
    title->m_text = S("AB");
    title->m_spacing = 4;
    title->m_horizontalAnchor = 1;
    title->m_verticalAnchor = 1;
    auto* badgeSprite = Place<PassiveSprite>("Badge", "badge", 6, 3, 0, material);
    auto* badge = badgeSprite->get_gameObject()->AddComponent<SlicedSpriteMesh>();
    for (TE::Component* c :
         std::initializer_list<TE::Component*>{backdrop, button, hero, titleSprite, badgeSprite})
        c->get_gameObject()->SetActive(true);
    EXPECT_NEAR(title->Measure().x, 2.708f, 0.001f);

    ConsoleLines log; // the badge's Start finds no atlas-table prefab among the resources
    imagediff::Image frame60;
    for (int frame = 1; frame <= 60; ++frame)
    {
        frames.clock.now += 1.0 / 64.0;
        if (frame == 2)
            badge->Rebuild(table->TryGet(S("badge")));
        PlayerLoop();
        if (frame == 60)
            frame60 = Read(*target);
    }
    EXPECT_EQ(animator->m_frameIndex, 2);
    camera.SetTargetTextureID(0);
    DestroyObject(cameraObject);
    DestroyObject(target);
    gles_test::ExpectMatchesGolden(frame60, TORVO_SPRITES_TEST_DATA, "SpriteMenuScene.png", 8, 0.5,
                                   "sprite-menu-golden-failures");
}

// Nine-sliced panels and pressed buttons drawn: a tall and a wide panel sliced (their 6-pixel dark rims
// as thin on every side), the tall one again without slicing (its rims stretched with it), a button held
// down in its pressed drawing and one whose press was cancelled back in its rest drawing. Frame 3 is
// compared with a stored image (regenerate with TORVO_UPDATE_GOLDENS=1 as above, and look at
// game/sprites/tests/data/SlicedAndPressedSprites.png).
TEST(SpriteMenuScene, SlicedPanelsAndPressedButtonsMatchTheStoredImage)
{
    const char* const description = "panel 48 48 #3060c0 frame\n"
                                    "knob 48 48 #e0a020 disc\n"
                                    "knob-pressed 48 48 #40b040 disc\n";
    std::vector<atlasmaker::SpriteSpec> specs;
    atlasmaker::Atlas atlas;
    std::string error;
    ASSERT_TRUE(atlasmaker::ParseDescription(description, specs, &error)) << error;
    ASSERT_TRUE(atlasmaker::Build(specs, atlas, &error)) << error;
    auto* table = rt::NewObject<TE::GameObject>(S("AtlasTable"))->AddComponent<SharedLookupTable>();
    table->SetTables(S(atlas.spriteTable.c_str()), S(atlas.uvTable.c_str()));
    table->SetAsPersistentInstance();
    TE::Material* material = AtlasMaterial(atlas.image);
    ASSERT_NE(material, nullptr);
    FrameTime frames;

    const char* const cameraComponents[] = {"Transform", "Camera", nullptr};
    GameObject* cameraObject = CreateGameObject("Sliced Camera", cameraComponents);
    ASSERT_NE(cameraObject, nullptr);
    cameraObject->GetTransform()->SetPosition(Vector3f(0, 0, -10));
    Camera& camera = *cameraObject->QueryComponent<Camera>();
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(5.0f);
    camera.SetClearFlags(2);
    camera.SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
    camera.SetDepth(10.0f);
    // A layer of its own: the menu test's sprites stay alive after it.
    constexpr int32_t kSlicedLayer = kMenuLayer + 1;
    camera.SetCullingMask(1u << kSlicedLayer);
    RenderTexture* target = CreateObjectOfClass<RenderTexture>();
    target->SetWidth(kWidth);
    target->SetHeight(kHeight);
    ASSERT_TRUE(target->Create());
    camera.SetTargetTextureID(target->GetInstanceID());

    // Each sprite's unit box: 48 pixels at 0.8 are 38 of the 768-pixel screen's, about one unit.
    const auto box = [&](const char* name, const char* id, float x, float y, float w, float h, int32_t slice)
    {
        auto* sprite = Place<ScreenRelativeSprite>(name, id, x, y, 0, material);
        sprite->get_gameObject()->set_layer(kSlicedLayer);
        sprite->m_scaleX = sprite->m_scaleY = 0.8f;
        sprite->m_slice = slice;
        sprite->m_sliceSize = 0.8f;
        sprite->get_transform()->set_localScale(TE::Vector3{w, h, 1.0f});
        return sprite;
    };
    std::vector<ScreenRelativeSprite*> sprites = {box("Sliced Tall", "panel", -7.5f, 0.0f, 3.0f, 8.0f, 12),
                                                  box("Stretched Tall", "panel", -3.5f, 0.0f, 3.0f, 8.0f, 0),
                                                  box("Sliced Wide", "panel", 4.0f, 2.6f, 10.0f, 3.0f, 12)};
    PressButton* buttons[2] = {};
    for (int32_t i = 0; i < 2; ++i)
    {
        ScreenRelativeSprite* knob = box(i == 0 ? "Held" : "Cancelled", "knob", 1.5f + 5.0f * i, -2.5f, 3.0f, 3.0f, 0);
        buttons[i] = knob->get_gameObject()->AddComponent<PressButton>();
        buttons[i]->m_feedback = false;
        knob->get_gameObject()->AddComponent<PressedSprite>();
        sprites.push_back(knob);
    }
    for (ScreenRelativeSprite* sprite : sprites)
        sprite->get_gameObject()->SetActive(true);
    buttons[0]->OnInput(PressButton::kDown, nullptr);
    buttons[1]->OnInput(PressButton::kDown, nullptr);
    buttons[1]->OnInput(PressButton::kCancel, nullptr);
    EXPECT_EQ(rt::StringToUtf8(sprites[3]->m_spriteId), "knob-pressed");
    EXPECT_EQ(rt::StringToUtf8(sprites[4]->m_spriteId), "knob");

    imagediff::Image frame3;
    for (int frame = 1; frame <= 3; ++frame)
    {
        frames.clock.now += 1.0 / 64.0;
        PlayerLoop();
        if (frame == 3)
            frame3 = Read(*target);
    }
    camera.SetTargetTextureID(0);
    DestroyObject(cameraObject);
    DestroyObject(target);
    for (ScreenRelativeSprite* sprite : sprites)
        TE::Object::Destroy(sprite->get_gameObject());
    gles_test::ExpectMatchesGolden(frame3, TORVO_SPRITES_TEST_DATA, "SlicedAndPressedSprites.png", 8, 0.5,
                                   "sprite-menu-golden-failures");
}
} // namespace

namespace
{
constexpr char kScratchTemplate[] = "/tmp/torvo-sprite-menu-XXXXXX";
}

TORVO_ENGINE_TEST_STARTUP()
{
    return PlayerBundleTestStartup<PlayerEnvironment, &s_Scratch, kScratchTemplate>();
}
