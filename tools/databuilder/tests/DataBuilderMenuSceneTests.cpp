// The menu scene the data builder writes (samples/menu.txt), played through the player's own start-up
// stages and first-scene load on the OpenGL ES device (software rasteriser): the atlas maker's picture and
// tables of samples/menu_atlas.txt as a texture and two text assets, the game's atlas table as a prefab
// the sprites find as a resource, and the sprites, the animated hero, the sprite text and the sliced badge
// as scripted objects with their stored fields. The reference-screen sizes, the border inset, the text's
// measure, the animation's frame times through the player's loop and the sixtieth frame; the showcase of
// saved vehicles behind the menu, its order and its dismantling.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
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
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/PersistentManager.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/scripting/BindingSupport.h"
#include "engine/player/startup/EngineStartup.h"
#include "engine/player/startup/PlayerStartup.h"
#include "engine/renderloops/Skybox.h"
#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Resources.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Random.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "game/scenery/Parallax.h"
#include "game/scenery/Showcase.h"
#include "game/services/SharedLookupTable.h"
#include "game/sprites/ScreenRelativeSprite.h"
#include "game/sprites/SlicedSpriteMesh.h"
#include "game/sprites/SpriteAnimation.h"
#include "game/sprites/SpriteText.h"
#include "game/sprites/tests/SpriteTestSupport.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/BasePart.h"
#include "tools/atlasmaker/AtlasMaker.h"
#include "tools/imagediff/ImageDiff.h"
#include "tools/player/DemoScripts.h"
#include "tools/player/tests/PlayerBundleTestStartup.h"
#include "tools/player/tests/PlayerTouchShellTestStartup.h"

namespace
{
using namespace sprites_test;
namespace fs = std::filesystem;
std::string s_Scratch;
HeadlessTouchShell* s_Shell = nullptr;

class PlayerEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // The sample's atlas files are the atlas maker's output for its description.
        std::vector<atlasmaker::SpriteSpec> specs;
        atlasmaker::Atlas atlas;
        std::string error;
        ASSERT_TRUE(
            atlasmaker::ParseDescription(ReadTextFile(TORVO_SAMPLES "/menu_atlas.txt"), specs, &error))
            << error;
        ASSERT_TRUE(atlasmaker::Build(specs, atlas, &error)) << error;
        ASSERT_TRUE(atlasmaker::WriteFiles(atlas, s_Scratch, "menu_atlas", &error)) << error;
        for (const char* file : {"menu_atlas.png", "menu_atlas_sprites.txt", "menu_atlas_uvs.txt"})
            ASSERT_EQ(ReadTextFile(s_Scratch + "/" + file),
                      ReadTextFile(std::string(TORVO_SAMPLES "/") + file))
                << "samples/" << file << " is not the atlas maker's output for samples/menu_atlas.txt";

        ASSERT_TRUE(BuildSampleBundle(TORVO_SAMPLES "/menu.txt", s_Scratch + "/bundle",
                                      s_Scratch + "/databuilder.log"));
        const std::string data = s_Scratch + "/bundle/Data";
        ASSERT_NO_FATAL_FAILURE(StartPlayerUpToFirstScene(data, s_Scratch + "/bundle", nullptr));
        LoadFirstSceneEntry();
        // The shell around the player with a screen of the reference size, 768 x 384; the scene's objects
        // start on the first frame, with the screen there.
        s_Shell = StartHeadlessTouchShell(768, 384);
    }
    void TearDown() override
    {
        // The sprites' meshes belong to no asset file; the player's stop does not always destroy objects
        // that scripts made and nothing else destroyed, so they go here as a scene change would drop them.
        dynamic_array<Object*, alignof(Object*)> meshes;
        Object::FindObjectsOfType(Mesh::kClassID, meshes, true);
        for (Object* mesh : meshes)
            if (!mesh->IsPersistent())
                DestroyObject(mesh);
        StopHeadlessTouchShell(s_Shell);
        StopPlayerStages();
    }
};

constexpr int32_t kWidth = 256;
constexpr int32_t kHeight = 128;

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

template <class T> T* On(const char* objectName)
{
    TE::GameObject* object = TE::GameObject::Find(S(objectName));
    return object != nullptr ? object->GetComponent<T>() : nullptr;
}

// The player's time manager on a clock the test moves by 1/64 s a frame.
struct SteppedClock : RealTimeClock
{
    double now = 10.0;
    double GetTimeSinceStartup() override { return now; }
};

// The tests share one player, whose environment loaded the menu scene once, and a test's frames start and
// move the scene's objects: the showcase shuffles its layouts at its start with the random numbers of that
// moment, the hero's animation and the parallax sets move on. The first test of the process takes the
// scene as the environment loaded it; each later one loads the first scene anew through the same entry,
// so that every test starts on the scene as the player's start-up leaves it.
bool s_MenuSceneUsed = false;
void StartOnAFreshMenuScene()
{
    if (s_MenuSceneUsed)
        LoadFirstSceneEntry();
    s_MenuSceneUsed = true;
}

TEST(SpriteMenuScene, TheBuildersMenuSceneThroughThePlayersStartUp)
{
    StartOnAFreshMenuScene();
    // The atlas table prefab, found as a resource, reads the two text assets.
    auto* prefab = rt::As<TE::GameObject>(TE::Resources::Load(
        S(sprites::kAtlasTablePrefab), rt::ClassGetTypeObject(rt::ClassOf<TE::GameObject>())));
    ASSERT_NE(prefab, nullptr);
    SharedLookupTable* table = prefab->GetComponent<SharedLookupTable>();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->get_Count(), 8);

    // Every sprite draws with the textured shader on the atlas texture.
    for (const char* name : {"Backdrop", "Button", "Hero", "Title", "Badge"})
    {
        SCOPED_TRACE(name);
        TE::Renderer* renderer = On<TE::Renderer>(name);
        ASSERT_NE(renderer, nullptr);
        TE::Material* material = renderer->get_sharedMaterial();
        ASSERT_NE(material, nullptr);
        EXPECT_TRUE(material->get_shader()->get_isSupported());
        ASSERT_NE(material->get_mainTexture(), nullptr);
        EXPECT_EQ(rt::StringToUtf8(material->get_mainTexture()->get_name()), "Atlas");
        EXPECT_EQ(material->get_mainTexture()->get_width(), 1024);
    }

    // The reference-screen entry: (-10, -5) to (10, 5), 20 x 10 units.
    auto* backdrop = On<ScreenRelativeSprite>("Backdrop");
    ASSERT_NE(backdrop, nullptr);
    const auto quad = Vertices(backdrop->get_Mesh());
    ASSERT_GE(quad.size(), 3u);
    EXPECT_NEAR(quad[0].x, -10.0f, 1e-5f);
    EXPECT_NEAR(quad[0].y, -5.0f, 1e-5f);
    EXPECT_NEAR(quad[2].x, 10.0f, 1e-5f);
    EXPECT_NEAR(quad[2].y, 5.0f, 1e-5f);
    EXPECT_EQ(backdrop->GetWorldSize().x, 20.0f);
    EXPECT_EQ(backdrop->GetWorldSize().y, 10.0f);
    // Border 2 on the 64-pixel button: UVs inset by 2/64 of the rectangle's width.
    auto* button = On<ScreenRelativeSprite>("Button");
    ASSERT_NE(button, nullptr);
    SpriteAtlasData* buttonEntry = table->TryGet(S("button"));
    ASSERT_NE(buttonEntry, nullptr);
    EXPECT_FLOAT_EQ(UVs(button->get_Mesh())[0].x - buttonEntry->m_uvRect.x,
                    buttonEntry->m_uvRect.width * 2 / 64);
    // "AB": two 48-pixel characters with spacing 4.
    auto* title = On<SpriteText>("Title");
    ASSERT_NE(title, nullptr);
    EXPECT_NEAR(title->Measure().x, 2.708f, 0.001f);
}

// Sixty frames of 1/64 s through the player loop, the scene's orthographic camera drawing into a 256 x 128
// target: the walk's meshes change on the first frames at or past 0.1, 0.3 and 0.6 s, the loop restarting
// with its time at 0; the badge found the atlas table prefab at its start; frame 60 is the stored image of
// the menu (maximum difference 8, mean 0.5; on a failure the actual and difference images are written to
// sprite-menu-golden-failures/).
TEST(SpriteMenuScene, TheBuildersMenuSceneAnimatesAndDrawsItsSixtiethFrame)
{
    StartOnAFreshMenuScene();
    auto* badge = On<SlicedSpriteMesh>("Badge");
    ASSERT_NE(badge, nullptr);
    GameObject* cameraObject = bindings::Argument<GameObject>(TE::GameObject::Find(S("Main Camera")));
    ASSERT_NE(cameraObject, nullptr);
    Camera& camera = *cameraObject->QueryComponent<Camera>();
    RenderTexture* target = CreateObjectOfClass<RenderTexture>();
    target->SetWidth(kWidth);
    target->SetHeight(kHeight);
    ASSERT_TRUE(target->Create());
    camera.SetTargetTextureID(target->GetInstanceID());
    auto* animator = On<SpriteAnimation>("Hero");
    ASSERT_NE(animator, nullptr);
    auto* hero = On<ScreenRelativeSprite>("Hero");
    TimeManager* time = static_cast<TimeManager*>(GetManagerFromContext(kTimeManager));
    ASSERT_NE(time, nullptr);
    SteppedClock clock;
    time->SetClock(&clock);
    time->ResetTime(true);
    time->SetMaximumDeltaTime(10.0f);
    time->Update(); // the first frame after a reset does not move
    time->Update(); // the first after a pause moves by the standard step
    std::vector<int> changes;
    imagediff::Image frame60;
    TE::Mesh* shown = hero->get_Mesh();
    for (int frame = 1; frame <= 60; ++frame)
    {
        clock.now += 1.0 / 64.0;
        PlayerLoop();
        if (hero->get_Mesh() != shown)
            changes.push_back(frame);
        shown = hero->get_Mesh();
        if (frame == 60)
            frame60 = Read(*target);
    }
    time->SetClock(nullptr);
    camera.SetTargetTextureID(0);
    DestroyObject(target);
    ASSERT_NE(animator->m_current, nullptr);
    EXPECT_EQ(rt::StringToUtf8(animator->m_current->m_name), "walk");
    EXPECT_EQ(changes, (std::vector<int>{7, 20, 39, 46, 59}));
    EXPECT_EQ(animator->m_frameIndex, 2);
    EXPECT_EQ(hero->get_Mesh(), animator->m_current->m_frames->get_Item(2)->m_mesh);
    EXPECT_EQ(badge->m_builtWidth, 32 * 5) << "the badge's five columns of a third of its 96 pixels";
    gles_test::ExpectMatchesGolden(frame60, TORVO_SPRITES_TEST_DATA, "SpriteMenuScene.png", 8, 0.5,
                                   "sprite-menu-golden-failures");
}
// A scripted drive of 10 units, one a frame: the set-A object with base x 3 ends at 3 + 0.7 x 10, the far
// object at 10 and the foreground object at -0.4 x 10; heights stay (the drive is level).
TEST(SpriteMenuScene, AScriptedDriveMovesEachParallaxSetByItsFactorFromItsBaseX)
{
    StartOnAFreshMenuScene();
    TE::GameObject* driver = TE::GameObject::Find(S("Parallax Driver"));
    ASSERT_NE(driver, nullptr);
    ASSERT_NE(driver->GetComponent<ParallaxBackground>(), nullptr);
    PlayerLoop(); // the background starts and anchors its sets
    TE::Transform* drive = driver->get_transform();
    const TE::Vector3 start = drive->get_position();
    for (int step = 1; step <= 10; ++step)
    {
        drive->set_position(TE::Vector3{start.x + static_cast<float>(step), start.y, start.z});
        PlayerLoop();
    }
    struct Expected
    {
        const char* name;
        float x;
        float y;
    };
    for (const Expected& e :
         {Expected{"Hill", 10.0f, 0.0f}, Expected{"Sky", 10.0f, 4.0f}, Expected{"Bush", -4.0f, -4.0f}})
    {
        TE::GameObject* layer = TE::GameObject::Find(S(e.name));
        ASSERT_NE(layer, nullptr) << e.name;
        const TE::Vector3 p = layer->get_transform()->get_position();
        EXPECT_NEAR(p.x, e.x, 1e-4f) << e.name;
        EXPECT_FLOAT_EQ(p.y, e.y) << e.name;
    }
}

// The showcase behind the menu through the player's loop at 1/64 s a frame, the script random numbers
// seeded before its start: it shows the three saved layouts once each in the order the seed's shuffle
// gives, each built from the game data's part prefabs (one part per unit of its layout), and a dismantled
// vehicle moves one part away every 0.05 s: 10 parts in its first half second, 20 in its first second.
TEST(SpriteMenuScene, TheShowcaseShowsItsLayoutsInTheSeededOrderAndDismantlesTwentyPartsASecond)
{
    StartOnAFreshMenuScene();
    auto* showcase = On<ContraptionShowcase>("Showcase");
    ASSERT_NE(showcase, nullptr);
    TimeManager* time = static_cast<TimeManager*>(GetManagerFromContext(kTimeManager));
    ASSERT_NE(time, nullptr);
    SteppedClock clock;
    time->SetClock(&clock);
    time->ResetTime(true);
    time->SetMaximumDeltaTime(10.0f);
    time->Update();
    time->Update();
    TE::Random::InitState(5);

    std::vector<std::string> shown;
    std::vector<int32_t> partCounts;
    ShowcaseVehicle* current = nullptr;
    ShowcaseVehicle* train = nullptr; // the 24-part layout, the one long enough to show a second's removals
    std::vector<int> removed;         // the train's parts moved away, on each frame of its dismantling
    auto alive = [](TE::Object* o) { return TE::Object::op_Implicit(o); };
    for (int frame = 1; frame <= 64 * 40 && !(train != nullptr && !alive(train)); ++frame)
    {
        clock.now += 1.0 / 64.0;
        PlayerLoop();
        if (showcase->vehicle != current)
        {
            current = showcase->vehicle;
            ASSERT_TRUE(alive(current));
            ASSERT_NE(current->layout, nullptr);
            shown.push_back(rt::StringToUtf8(current->layout->get_name()));
            ASSERT_TRUE(alive(current->contraption));
            partCounts.push_back(current->contraption->get_Parts()->get_Count());
            if (shown.back() == "Train")
                train = current;
        }
        if (train != nullptr && alive(train) && train->dismantling)
        {
            int n = 0;
            rt::List<BasePart*>* parts = train->contraption->get_Parts();
            for (int32_t i = 0; i < parts->get_Count(); ++i)
                n += parts->get_Item(i)->get_transform()->get_position().x > 500.0f ? 1 : 0;
            removed.push_back(n);
        }
    }
    time->SetClock(nullptr);
    // The showcase moved its own camera, which draws the showcase layer alone; the menu's stayed.
    GameObject* menuCamera = bindings::Argument<GameObject>(TE::GameObject::Find(S("Main Camera")));
    ASSERT_NE(menuCamera, nullptr);
    EXPECT_EQ(menuCamera->QueryComponent<Camera>()->GetOrthographicSize(), 5.0f);
    EXPECT_EQ(menuCamera->GetTransform()->GetPosition(), Vector3f(0, 0, -10));
    ASSERT_NE(showcase->showcaseCamera, nullptr);
    EXPECT_EQ(rt::StringToUtf8(showcase->showcaseCamera->get_gameObject()->get_name()), "Showcase Camera");
    EXPECT_EQ(showcase->showcaseCamera->get_cullingMask(), 1 << 9);
    ASSERT_GE(shown.size(), 3u);
    // Seed 5 shuffles the folder's Cart, Crane, Train into this order, none left in its place.
    EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + 3),
              (std::vector<std::string>{"Crane", "Train", "Cart"}));
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(partCounts[i], shown[i] == "Cart" ? 4 : shown[i] == "Crane" ? 6 : 24) << shown[i];
    ASSERT_NE(train, nullptr);
    EXPECT_FALSE(alive(train)) << "the dismantled vehicle is destroyed once its last part is gone";
    // Frame 0 of the dismantling (its first 1/64 s) removes nothing yet; 33 frames are 0.52 s, 65 are 1.02 s.
    ASSERT_GE(removed.size(), 65u);
    EXPECT_EQ(removed[0], 0);
    EXPECT_EQ(removed[32], 10);
    EXPECT_EQ(removed[64], 20);
    for (size_t i = 1; i < removed.size(); ++i)
        EXPECT_LE(removed[i] - removed[i - 1], 1) << "frame " << i << " of the dismantling";
    EXPECT_EQ(removed.back(), 24);
}
} // namespace

namespace
{
constexpr char kScratchTemplate[] = "/tmp/torvo-databuilder-menu-XXXXXX";
}

TORVO_ENGINE_TEST_STARTUP()
{
    return PlayerBundleTestStartup<PlayerEnvironment, &s_Scratch, kScratchTemplate>();
}
