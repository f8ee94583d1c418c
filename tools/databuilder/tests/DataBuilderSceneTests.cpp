// The fields bundle (samples/fields.txt) the data builder writes, played through the player's own
// start-up stages and first-scene load: the script components hold the stored field values the sample
// sets (texts, numbers, flags, a list, references to a game object of the scene and to a text asset), the
// game's build configuration has read its text asset through Resources.Load when it woke, it has
// instantiated the prefab its field refers to, and the bundle's copy shader blits a texture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "engine/animation/bindings/AnimationBinding.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CubemapGPU.h"
#include "engine/camera/Light.h"
#include "engine/core/utilities/DynamicArray.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfxdevices/opengles/GfxDeviceGLES.h"
#include "engine/gfxdevices/opengles/tests/GlesDeviceTest.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/PersistentManager.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/objects/transform/Transform.h"
#include "engine/scripting/BindingSupport.h"
#include "engine/player/startup/EngineStartup.h"
#include "engine/player/startup/PlayerStartup.h"
#include "engine/renderloops/Blit.h"
#include "engine/renderloops/ForwardLights.h"
#include "engine/renderloops/Skybox.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SerializedFileFormat.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/MonoScript.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/TextAsset.h"
#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/rendering/Light.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/ScriptMapper.h"
#include "engine/shaders/Shader.h"
#include "engine/text/GUITexture.h"
#include "engine/textures/Texture2D.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/BuildConfigData.h"
#include "game/flow/EpisodeRecord.h"
#include "game/render/level/LevelReference.h"
#include "game/scenery/Layouts.h"
#include "platform/runtime/List.h"
#include "tools/player/DemoScripts.h"
#include "tools/player/tests/PlayerBundleTestStartup.h"

namespace TE = TorvoEngine;
namespace icall = TorvoEngine::icall;
using icall::Id;

namespace
{
std::string s_Scratch;

class PlayerEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(
            BuildSampleBundle(TORVO_SAMPLES "/fields.txt", s_Scratch, s_Scratch + "/databuilder.log"));
        const std::string data = s_Scratch + "/Data";
        ASSERT_NO_FATAL_FAILURE(StartPlayerUpToFirstScene(data, s_Scratch, nullptr));
        LoadFirstSceneEntry();
    }
    void TearDown() override { StopPlayerStages(); }
};

GameObject* FindGameObject(const char* name)
{
    dynamic_array<Object*, alignof(Object*)> found;
    Object::FindObjectsOfType(GameObject::kClassID, found, true);
    for (Object* object : found)
        if (std::string(object->GetName()) == name)
            return static_cast<GameObject*>(object);
    return nullptr;
}

// The managed instance of the game object's script component of the class.
template <class T> T* ScriptOn(const char* objectName, const char* className)
{
    GameObject* gameObject = FindGameObject(objectName);
    if (gameObject == nullptr)
        return nullptr;
    for (int32_t i = 0; i < gameObject->GetComponentCount(); ++i)
        if (auto* behaviour = dynamic_cast<MonoBehaviour*>(gameObject->GetComponentPtrAtIndex(i));
            behaviour != nullptr && behaviour->GetScriptClassName() == className)
            return reinterpret_cast<T*>(behaviour->GetInstance());
    return nullptr;
}

std::string Text(rt::String* text)
{
    return text != nullptr ? rt::StringToUtf8(text) : std::string("(null)");
}

TEST(DataBuilderScene, ScriptComponentsHoldTheSampleFieldValues)
{
    auto* episode = ScriptOn<EpisodeRecord>("Harbour Episode", "EpisodeRecord");
    ASSERT_NE(nullptr, episode);
    EXPECT_EQ("Harbour Run", Text(episode->m_name));
    EXPECT_EQ("episode-2", Text(episode->m_identifier));
    EXPECT_EQ("2, \"the harbour\"", Text(episode->m_numberText));
    EXPECT_EQ(12, episode->m_levelCount);
    EXPECT_TRUE(episode->m_alternateScene);
    EXPECT_FALSE(episode->m_flag) << "a field the sample leaves keeps its default";
    ASSERT_NE(nullptr, episode->m_pageStarRequirements);
    ASSERT_EQ(3, episode->m_pageStarRequirements->get_Count());
    EXPECT_EQ(0, episode->m_pageStarRequirements->get_Item(0));
    EXPECT_EQ(10, episode->m_pageStarRequirements->get_Item(1));
    EXPECT_EQ(25, episode->m_pageStarRequirements->get_Item(2));
    // A reference to a game object of the same scene, and one to a text asset of the resources file.
    EXPECT_EQ(FindGameObject("Main Camera"), bindings::Argument<GameObject>(episode->m_objectA));
    auto* intro = bindings::Argument<TextAsset>(episode->m_objectB);
    ASSERT_NE(nullptr, intro);
    EXPECT_STREQ("Intro", intro->GetName());
    EXPECT_STREQ("first line\nsecond line", intro->GetScriptText());
    EXPECT_EQ(nullptr, episode->m_objectC);
    // Elements of a list of a serializable class: the list grew to three, the one between made by its
    // class's constructor.
    ASSERT_NE(nullptr, episode->m_levels);
    ASSERT_EQ(3, episode->m_levels->get_Count());
    ASSERT_NE(nullptr, episode->m_levels->get_Item(0));
    EXPECT_EQ("Levels/Episode2/Level_01_Dock", Text(episode->m_levels->get_Item(0)->m_assetPath));
    EXPECT_EQ("Level", Text(episode->m_levels->get_Item(0)->get_LevelName()));
    ASSERT_NE(nullptr, episode->m_levels->get_Item(1));
    EXPECT_EQ("", Text(episode->m_levels->get_Item(1)->m_assetPath));
    ASSERT_NE(nullptr, episode->m_levels->get_Item(2));
    EXPECT_EQ("Levels/Episode2/Level_03_Pier", Text(episode->m_levels->get_Item(2)->m_assetPath));
    // Members of a field of a serializable class.
    ASSERT_NE(nullptr, episode->m_musicA);
    EXPECT_EQ("music", Text(episode->m_musicA->m_bundleName));
    EXPECT_EQ("Harbour Theme", Text(episode->m_musicA->m_assetName));

    // A vector, and a list of references to game objects of the scene.
    auto* grid = ScriptOn<GridLayout>("Grid", "GridLayout");
    ASSERT_NE(nullptr, grid);
    EXPECT_EQ(3, grid->m_columns);
    EXPECT_EQ(1.5f, grid->m_spacing.x);
    EXPECT_EQ(-0.25f, grid->m_spacing.y);
    ASSERT_NE(nullptr, grid->m_items);
    ASSERT_EQ(2, grid->m_items->get_Count());
    EXPECT_EQ(FindGameObject("Harbour Episode"), bindings::Argument<GameObject>(grid->m_items->get_Item(0)));
    EXPECT_EQ(FindGameObject("Main Camera"), bindings::Argument<GameObject>(grid->m_items->get_Item(1)));
    GameObject* preview = bindings::Argument<GameObject>(grid->m_previewPrefab);
    ASSERT_NE(nullptr, preview);
    EXPECT_STREQ("Vehicle", preview->GetName());
    EXPECT_TRUE(preview->IsPersistent()) << "the prefab itself, not a copy";

    auto* mover = ScriptOn<rt::Object>("Main Camera", "CameraMover");
    ASSERT_NE(nullptr, mover);
    rt::Field* speed = rt::ClassGetFieldFromName(rt::ObjectGetClass(mover), "speed");
    ASSERT_NE(nullptr, speed);
    float value = 0;
    rt::FieldGetValue(mover, speed, &value);
    EXPECT_EQ(2.5f, value);
}

// A stored reference to a script component later in the scene file is that component's instance once
// the scene has loaded (it was only prepared, without its instance, when the referring component was
// read), as are references to an earlier script component and to the component itself.
TEST(DataBuilderScene, ReferencesToScriptComponentsResolveToTheirInstancesWhereverTheyLieInTheScene)
{
    auto* links = ScriptOn<EpisodeRecord>("Links", "EpisodeRecord");
    ASSERT_NE(nullptr, links);
    auto* later = ScriptOn<GridLayout>("Links", "GridLayout");
    auto* earlier = ScriptOn<GridLayout>("Grid", "GridLayout");
    ASSERT_NE(nullptr, later);
    ASSERT_NE(nullptr, earlier);
    EXPECT_EQ(reinterpret_cast<TE::Object*>(later), links->m_objectA) << "the later component";
    EXPECT_EQ(reinterpret_cast<TE::Object*>(earlier), links->m_objectB)
        << "an earlier game object's component";
    EXPECT_EQ(reinterpret_cast<TE::Object*>(links), links->m_objectC) << "the component itself";
}

// A texture decoded from the sample's PNG: the quad's material draws with it and a field refers to it;
// its pixels are the file's (rows bottom first).
TEST(DataBuilderScene, TheTextureOfAPngIsTheQuadsMainTextureAndAFieldsReference)
{
    GameObject* badge = FindGameObject("Badge");
    ASSERT_NE(nullptr, badge);
    auto* renderer = bindings::Result<TE::Renderer>(badge->QueryComponent<MeshRenderer>());
    ASSERT_NE(nullptr, renderer);
    TE::Material* material = renderer->get_sharedMaterial();
    ASSERT_NE(nullptr, material);
    // The lit textured sample shader, found by its declared name, compiles on the device.
    ASSERT_NE(nullptr, material->get_shader());
    EXPECT_TRUE(material->get_shader()->get_isSupported());
    EXPECT_EQ(material->get_shader(), TE::Shader::Find(rt::StringNew("Lit/Diffuse")));
    auto* texture = rt::As<TE::Texture2D>(material->get_mainTexture());
    ASSERT_NE(nullptr, texture);
    EXPECT_EQ("Checker", Text(texture->get_name()));
    ASSERT_EQ(2, texture->get_width());
    ASSERT_EQ(2, texture->get_height());
    rt::Array<TE::Color>* pixels = texture->GetPixels();
    ASSERT_EQ(4, pixels->Length());
    struct Pixel
    {
        int32_t index;
        float r, g, b, a;
    };
    const Pixel expected[] = {{0, 0, 0, 1, 1}, {1, 1, 1, 1, 128 / 255.0f}, {2, 1, 0, 0, 1}, {3, 0, 1, 0, 1}};
    for (const Pixel& p : expected)
    {
        const TE::Color c = (*pixels)[p.index];
        EXPECT_NEAR(c.r, p.r, 1e-3f) << p.index;
        EXPECT_NEAR(c.g, p.g, 1e-3f) << p.index;
        EXPECT_NEAR(c.b, p.b, 1e-3f) << p.index;
        EXPECT_NEAR(c.a, p.a, 1e-3f) << p.index;
    }
    auto* record = ScriptOn<EpisodeRecord>("Badge", "EpisodeRecord");
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(texture, record->m_objectC);
}

// The bundle's "Hidden/BlitCopy" copies a texture: the sample's checker blitted into a render texture of
// its size reads back texel for texel, alpha included.
// The badge's GUI texture line: the texture, inset, borders and colour load as the sample names them.
TEST(DataBuilderScene, TheSampleGUITextureLoadsWithItsFields)
{
    GameObject* badge = FindGameObject("Badge");
    ASSERT_NE(nullptr, badge);
    GUITexture* element = badge->QueryComponent<GUITexture>();
    ASSERT_NE(nullptr, element);
    ASSERT_NE(nullptr, element->GetTexture());
    EXPECT_STREQ("Checker", element->GetTexture()->GetName());
    const Rectf& inset = element->GetPixelInset();
    EXPECT_EQ((std::vector<float>{-8, -4, 16, 8}), (std::vector<float>{inset.x, inset.y, inset.width, inset.height}));
    EXPECT_EQ((std::vector<int32_t>{1, 2, 3, 4}),
              (std::vector<int32_t>{element->GetLeftBorder(), element->GetRightBorder(), element->GetTopBorder(),
                                    element->GetBottomBorder()}));
    const ColorRGBAf& color = element->GetColor();
    EXPECT_EQ((std::vector<float>{1, 0.5f, 0.5f, 1}), (std::vector<float>{color.r, color.g, color.b, color.a}));
}

// The badge lamp's light line: every field the sample names loads into the light, which the scene's
// load linked into the light list; the shared record the render loops read carries them.
TEST(DataBuilderScene, TheSampleLightLoadsWithItsFields)
{
    GameObject* lamp = FindGameObject("Badge Lamp");
    ASSERT_NE(nullptr, lamp);
    ::Light* native = lamp->QueryComponent<::Light>();
    ASSERT_NE(nullptr, native);
    auto* light = bindings::Result<TE::Light>(native);
    ASSERT_NE(nullptr, light);
    EXPECT_EQ(TE::LightType::Spot, light->get_type());
    const TE::Color color = light->get_color();
    EXPECT_EQ(1.0f, color.r);
    EXPECT_EQ(0.8f, color.g);
    EXPECT_EQ(0.6f, color.b);
    EXPECT_EQ(1.0f, color.a);
    EXPECT_EQ(1.5f, light->get_intensity());
    EXPECT_EQ(12.0f, light->get_range());
    EXPECT_EQ(60.0f, light->get_spotAngle());
    EXPECT_EQ(TE::LightRenderMode::ForcePixel, light->get_renderMode());
    EXPECT_EQ(TE::LightShadows::Hard, light->get_shadows());
    EXPECT_EQ(1, light->get_cullingMask()) << "the default layer alone";
    EXPECT_TRUE(light->get_enabled());

    bool listed = false;
    const LightManager& manager = GetLightManager();
    for (::Light* l = manager.First(); l != nullptr; l = manager.Next(*l))
        listed = listed || l == native;
    EXPECT_TRUE(listed);
    const SharedLightData& shared = native->GetSharedLightData();
    EXPECT_EQ(kLightSpot, shared.m_Type);
    EXPECT_EQ(12.0f, shared.m_Range);
    EXPECT_EQ(1, shared.m_RenderMode);
    EXPECT_EQ(1u, shared.m_CullingMask);

    // Without a cookie of its own the spot light, drawn as an additional light, binds the scene's soft
    // spot cookie as "_LightTexture0"; a point light would bind the attenuation lookup.
    const ForwardLightTextures textures = GetForwardLightTextures();
    EXPECT_NE(0u, textures.spotCookie);
    EXPECT_NE(0u, textures.attenuation);
}

// Clip curves reach the badge's renderer through the renderer bindings the player's start-up registers:
// its material slot, one colour channel written into the renderer's own sheet (the material keeps its
// value), and the receive-shadows flag.
TEST(DataBuilderScene, TheBadgesRendererTakesMaterialSlotPropertyAndShadowCurves)
{
    GameObject* badge = FindGameObject("Badge");
    ASSERT_NE(nullptr, badge);
    MeshRenderer* renderer = badge->QueryComponent<MeshRenderer>();
    ASSERT_NE(nullptr, renderer);
    const int32_t materialID = renderer->GetMaterialID(0);
    ASSERT_NE(0, materialID);
    auto bind = [&](const char* attribute, bool pptr, BoundCurve& bound)
    {
        return BindCurve(CreateGenericBinding("", MeshRenderer::kClassID, 0, attribute, pptr), *badge, bound);
    };

    BoundCurve slot;
    ASSERT_EQ(21, bind("m_Materials.Array.data[0]", true, slot));
    EXPECT_EQ(materialID, GetCurveIntValue(slot));

    BoundCurve green;
    ASSERT_EQ(kBoundFloatValue, bind("material._Color.g", false, green));
    EXPECT_FLOAT_EQ(1.0f, GetCurveFloatValue(green)) << "the material's white";
    SetCurveFloatValue(green, 0.25f);
    EXPECT_FLOAT_EQ(0.25f, GetCurveFloatValue(green));
    ASSERT_NE(nullptr, renderer->GetCustomProperties());
    float color[4] = {};
    static_cast<Material*>(Object::IDToPointer(materialID))->GetColor(FastPropertyName("_Color"), color);
    EXPECT_FLOAT_EQ(1.0f, color[1]) << "the shared material is left alone";

    BoundCurve shadows;
    ASSERT_EQ(kBoundBoolValue, bind("m_ReceiveShadows", false, shadows));
    const bool receives = renderer->GetReceiveShadows();
    SetCurveFloatValue(shadows, receives ? 0.0f : 1.0f);
    EXPECT_NE(receives, renderer->GetReceiveShadows());
    SetCurveFloatValue(shadows, receives ? 1.0f : 0.0f);
    renderer->SetCustomProperties(nullptr);
}

// A camera added at run time to a game object whose script component with "OnRenderImage" is already
// enabled takes that component's filter; before the camera the filter had no camera to go to.
TEST(DataBuilderScene, ACameraAddedAtRunTimeTakesTheFiltersOfTheScriptsBesideIt)
{
    ScriptingClassPtr invert = Scripting::ClassFromName("Demo", "ImageInvert");
    ASSERT_NE(nullptr, invert);
    auto* object = rt::NewObject<TE::GameObject>(rt::StringNew("Filtered View"));
    ASSERT_NE(nullptr,
              object->AddComponent(reinterpret_cast<rt::Object*>(Scripting::ClassGetTypeObject(invert))));
    auto* camera = bindings::Argument<Camera>(object->AddComponent<TE::Camera>());
    ASSERT_NE(nullptr, camera);
    ASSERT_NE(nullptr, camera->GetRenderLoop());
    const CameraRenderLoopHooks& hooks = GetCameraRenderLoopHooks();
    ASSERT_NE(nullptr, hooks.countImageFilters);
    int32_t afterOpaque = -1;
    int32_t final = -1;
    hooks.countImageFilters(*camera->GetRenderLoop(), afterOpaque, final);
    EXPECT_EQ(0, afterOpaque);
    EXPECT_EQ(1, final);
    DestroyObject(bindings::Argument<GameObject>(object));
}

TEST(DataBuilderScene, TheBundlesCopyShaderBlitsATextureTexelForTexel)
{
    GameObject* badge = FindGameObject("Badge");
    ASSERT_NE(nullptr, badge);
    auto* renderer = bindings::Result<TE::Renderer>(badge->QueryComponent<MeshRenderer>());
    ASSERT_NE(nullptr, renderer);
    auto* checker = bindings::Argument<Texture2D>(renderer->get_sharedMaterial()->get_mainTexture());
    ASSERT_NE(nullptr, checker);
    // The sample keeps the checker's anisotropic filtering off ("anisotropy 0"): the quality level
    // forces it on otherwise, and the software rasteriser's anisotropic filter blends each texel with
    // its neighbours even where a picture is drawn texel for texel.
    EXPECT_EQ(0, checker->GetSettings().m_Aniso);
    Material* copy = GetBlitCopyMaterial();
    ASSERT_NE(nullptr, copy);
    EXPECT_TRUE(copy->GetShader()->IsSupported());

    RenderTexture* target = CreateObjectOfClass<RenderTexture>();
    target->SetWidth(2);
    target->SetHeight(2);
    ASSERT_TRUE(target->Create());
    Blit(checker, target);
    ASSERT_TRUE(RenderTexture::SetActive(target));
    uint8_t texels[16] = {};
    EXPECT_TRUE(GetGfxDevice().ReadbackImage(0, 0, 2, 2, texels));
    RenderTexture::SetActive(nullptr);
    DestroyObject(target);
    const uint8_t expected[16] = {0, 0, 255, 255, 255, 255, 255, 128, 255, 0, 0, 255, 0, 255, 0, 255};
    for (int32_t i = 0; i < 16; ++i)
        EXPECT_EQ(expected[i], texels[i]) << "texel " << i / 4 << " channel " << i % 4;
}

// The bundle's cube shaders, named in its script mapper: a blend of two cleared cubes reads back mixed on
// every face, and the convolution of one cube finishes its chain.
TEST(DataBuilderScene, TheBundlesCubeShadersBlendAndConvolveCubes)
{
    ScriptMapper* mapper = GetScriptMapperPtr();
    ASSERT_NE(nullptr, mapper);
    for (const char* name : {"Hidden/CubeBlend", "Hidden/CubeCopy", "Hidden/CubeBlur"})
    {
        Shader* shader = mapper->FindShader(name);
        ASSERT_NE(nullptr, shader) << name;
        EXPECT_TRUE(shader->IsSupported()) << name;
    }
    RenderTexture* cubes[3] = {};
    for (RenderTexture*& cube : cubes)
    {
        cube = CreateObjectOfClass<RenderTexture>();
        cube->SetWidth(8);
        cube->SetHeight(8);
        cube->SetDimension(Texture::kTextureDimensionCube);
        cube->SetMipMap(true);
        ASSERT_TRUE(cube->Create());
    }
    GfxDevice& device = GetGfxDevice();
    for (int32_t mip = 0; mip < 4; ++mip)
        for (int32_t face = 0; face < 6; ++face)
            for (int32_t i = 0; i < 2; ++i)
            {
                ASSERT_TRUE(RenderTexture::SetActive(cubes[i], mip, face));
                const float colour[4] = {i == 0 ? 1.0f : 0.0f, i == 0 ? 0.0f : 1.0f, 0.0f, 1.0f};
                device.Clear(kGfxClearColor, colour, 1.0f, 0);
            }
    ASSERT_TRUE(BlendCubemaps(cubes[0], cubes[1], cubes[2], 0.5f));
    for (int32_t face = 0; face < 6; ++face)
    {
        ASSERT_TRUE(RenderTexture::SetActive(cubes[2], 0, face));
        uint8_t texel[4] = {};
        EXPECT_TRUE(device.ReadbackImage(4, 4, 1, 1, texel));
        EXPECT_NEAR(128, texel[0], 2) << "face " << face;
        EXPECT_NEAR(128, texel[1], 2) << "face " << face;
    }
    RenderTexture::SetActive(nullptr);
    EXPECT_EQ(1, ConvolveCubemap(cubes[0], cubes[1], 1, 0x3f, 2, -1, true));
    for (RenderTexture* cube : cubes)
        DestroyObject(cube);
}

TEST(DataBuilderScene, TheBuildConfigurationReadItsTextAssetThroughResourcesLoad)
{
    auto* config = ScriptOn<BuildConfig>("Build Config", "BuildConfig");
    ASSERT_NE(nullptr, config);
    ASSERT_NE(nullptr, config->m_data) << "Awake found no configuration text";
    EXPECT_EQ("Fields 6.0", Text(config->m_data->m_buildLabel));
    EXPECT_EQ("6.0.1", Text(config->m_data->m_appVersion));
    // The file's bytes as they were, found under the path in any case.
    auto* asset = bindings::Argument<TextAsset>(icall::Call<Id::Resources_Load>(
        rt::StringNew("buildconfig"), rt::ClassGetTypeObject(rt::ClassOf<TE::TextAsset>())));
    ASSERT_NE(nullptr, asset);
    EXPECT_STREQ("{\"buildLabel\": \"Fields 6.0\", \"appVersion\": \"6.0.1\"}\n", asset->GetScriptText());
    EXPECT_EQ(nullptr, icall::Call<Id::Resources_Load>(rt::StringNew("Levels"),
                                                       rt::ClassGetTypeObject(rt::ClassOf<TE::TextAsset>())));
}
// The build configuration's Awake instantiated its start-up prefab: the copy holds the prefab's child and
// the field values written into the prefab, its reference to the prefab's child now naming the copy's
// child; the prefab itself stays as it was stored.
TEST(DataBuilderScene, TheStartupPrefabIsInstantiatedWithItsChildAndFieldValues)
{
    auto* config = ScriptOn<BuildConfig>("Build Config", "BuildConfig");
    ASSERT_NE(nullptr, config);
    GameObject* copy = bindings::Argument<GameObject>(config->m_startupPrefab);
    ASSERT_NE(nullptr, copy);
    EXPECT_STREQ("Vehicle(Clone)", copy->GetName());
    EXPECT_TRUE(copy->IsActive());
    Transform* root = copy->QueryComponent<Transform>();
    ASSERT_NE(nullptr, root);
    ASSERT_EQ(1, root->GetChildCount());
    GameObject* wheel = root->GetChild(0).GetGameObjectPtr();
    ASSERT_NE(nullptr, wheel);
    EXPECT_STREQ("Wheel", wheel->GetName());
    auto* record = ScriptOn<EpisodeRecord>("Vehicle(Clone)", "EpisodeRecord");
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(4, record->m_levelCount);
    EXPECT_EQ(wheel, bindings::Argument<GameObject>(record->m_objectA));

    GameObject* prefab = nullptr;
    dynamic_array<Object*, alignof(Object*)> found;
    Object::FindObjectsOfType(GameObject::kClassID, found, true);
    for (Object* object : found)
        if (std::string(object->GetName()) == "Vehicle")
            prefab = static_cast<GameObject*>(object);
    ASSERT_NE(nullptr, prefab) << "the prefab is loaded as an asset";
    EXPECT_TRUE(prefab->IsPersistent());
    EXPECT_NE(prefab, copy);
    EXPECT_EQ(prefab,
              bindings::Argument<GameObject>(icall::Call<Id::Resources_Load>(
                  rt::StringNew("Prefabs/Vehicle"), rt::ClassGetTypeObject(rt::ClassOf<TE::GameObject>()))));
}

// The object's stored name: the length-prefixed text its record starts with (textures and script assets).
std::string StoredName(const dynamic_array<uint8_t>& bytes, const SerializedObjectInfo& info)
{
    if (info.byteSize < 4 || info.byteStart + uint64_t(info.byteSize) > bytes.size())
        return {};
    uint32_t length = 0;
    std::memcpy(&length, bytes.data() + info.byteStart, 4);
    if (length > info.byteSize - 4)
        return {};
    return std::string(reinterpret_cast<const char*>(bytes.data() + info.byteStart + 4), length);
}

// The built-in skin lies at the end of the default resources, behind the built-in font's texture, far past
// what a fuzz input may hold. This writes a file of the skin alone: its behaviour, the "GUISkin" script
// asset it runs and the "GameSkin/*.png" pictures its styles draw, with their stored bytes, type trees and
// path IDs as the data builder wrote them, so the references between them still resolve. With
// TORVO_WRITE_FUZZ_CORPUS=<folder> the file is written there (fuzz/corpus/serializedfile/).
TEST(DataBuilderScene, TheBuiltInSkinAloneMakesAFileForTheSerializedFileCorpus)
{
    std::ifstream in(s_Scratch + "/Data/torvo default resources", std::ios::binary);
    ASSERT_TRUE(in.good());
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.resize_uninitialized(whole.size());
    std::memcpy(bytes.data(), whole.data(), whole.size());
    MemoryCacheReader reader(bytes);
    SerializedFileFormat resources;
    ASSERT_EQ(0, resources.ReadHeader(reader, "torvo default resources", 0, 0, -1));
    ASSERT_EQ(0u, resources.GetBaseOffset());

    SerializedFileWriter writer(resources.GetVersion(), resources.GetSwapBytes());
    writer.SetWriteTypeTrees(resources.HasTypeTrees());
    writer.SetTargetPlatform(resources.GetTargetPlatform());
    writer.SetEngineVersion(resources.GetEngineVersion());
    for (const ScriptTypeReference& script : resources.GetScriptTypes())
        writer.AddScriptType(script.localFileIndex, script.pathID);
    for (const ExternalReference& external : resources.GetExternals())
        writer.AddExternal(external.pathName, external.guid, external.type);
    std::map<int32_t, int32_t> types;
    int skins = 0, scripts = 0, pictures = 0;
    size_t skinEnd = 0;
    for (const SerializedObjectInfo& info : resources.GetObjects())
    {
        const std::string name = StoredName(bytes, info);
        const bool skin = info.classID == MonoBehaviour::kClassID;
        const bool script = info.classID == MonoScript::kClassID && name == "GUISkin";
        const bool picture = info.classID == Texture2D::kClassID && name.rfind("GameSkin/", 0) == 0;
        if (!skin && !script && !picture)
            continue;
        skins += skin;
        scripts += script;
        pictures += picture;
        if (skin)
            skinEnd = std::max<size_t>(skinEnd, info.byteStart + info.byteSize);
        auto type = types.find(info.typeID);
        if (type == types.end())
        {
            const SerializedType& stored = resources.GetTypes().at(info.typeID);
            const int32_t added = writer.AddType(info.classID, stored.typeTree.get(), stored.scriptID,
                                                 stored.oldTypeHash, info.isStripped != 0, info.scriptTypeIndex);
            type = types.emplace(info.typeID, added).first;
        }
        writer.AddObject(info.pathID, type->second, static_cast<int16_t>(info.classID),
                         bytes.data() + info.byteStart, info.byteSize, info.scriptTypeIndex,
                         info.isStripped != 0);
    }
    EXPECT_EQ(1, skins) << "the skin is the file's one behaviour";
    EXPECT_EQ(1, scripts);
    EXPECT_GE(pictures, 8) << "the styles' pictures";
    EXPECT_GT(skinEnd, 64u * 1024u) << "the skin lies past the fuzz target's cap in the whole file";

    const dynamic_array<uint8_t> skinFile = writer.Write();
    EXPECT_LE(skinFile.size(), 64u * 1024u) << "the fuzz target's cap";
    MemoryCacheReader again(skinFile);
    SerializedFileFormat read;
    ASSERT_EQ(0, read.ReadHeader(again, "v17_le_gameskin", 0, 0, -1));
    ASSERT_EQ(read.GetObjects().size(), size_t(skins + scripts + pictures));
    for (const SerializedObjectInfo& info : read.GetObjects())
    {
        const SerializedObjectInfo* original = resources.FindObject(info.pathID);
        ASSERT_NE(original, nullptr);
        EXPECT_EQ(info.classID, original->classID);
        ASSERT_EQ(info.byteSize, original->byteSize);
        EXPECT_EQ(0, std::memcmp(skinFile.data() + info.byteStart, bytes.data() + original->byteStart,
                                 info.byteSize))
            << "object " << info.pathID << " keeps its stored bytes";
        EXPECT_EQ(read.GetTypeTreeOfObject(info.pathID) != nullptr,
                  resources.GetTypeTreeOfObject(info.pathID) != nullptr);
    }
    if (const char* folder = std::getenv("TORVO_WRITE_FUZZ_CORPUS"))
    {
        const std::string path = std::string(folder) + "/v17_le_gameskin";
        FILE* out = std::fopen(path.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(std::fwrite(skinFile.data(), 1, skinFile.size(), out), skinFile.size());
        std::fclose(out);
    }
}
} // namespace

namespace
{
constexpr char kScratchTemplate[] = "/tmp/torvo-databuilder-scene-XXXXXX";
}

TORVO_ENGINE_TEST_STARTUP()
{
    return PlayerBundleTestStartup<PlayerEnvironment, &s_Scratch, kScratchTemplate>();
}
