// Level L2 "dash" (samples/dash.txt) as the data builder writes it, through the player's start-up stages
// and first-scene load. The build prints no warning or error line. The level manager sets its default
// mode up from the grid rows [7, 7, 7]; the building screen holds a stock of a driver, a frame and a
// propeller; the level file the builder generated with the game's terrain generator gives a low, almost
// flat ground whose collider band lies on the ground layer with the sample's low-friction material; the
// goal stands on it at x = 12, its marker bobbing on a legacy clip; the HUD the level instantiates shows
// the level's name with the default font beside its play button and part panel; every sprite draws from
// the atlas the builder generated from the sample's description, pixel for pixel the atlas maker's
// picture. The ground is dusty: a part that lands on it raises the game data's dust through the level's
// effect pools.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Classes/TouchInput.h"
#include "engine/animation/legacy/Animation.h"
#include "engine/core/utilities/DynamicArray.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshFilter.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/TagManager.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/particles/ParticleClasses.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsManager.h"
#include "engine/physics/Rigidbody.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/interfaces/PlayerSettings.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/scripting/BindingSupport.h"
#include "engine/player/startup/PlayerStartup.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/ParticleSystem.h"
#include "engine/scripting/api/core/Resources.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Random.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Mesh.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/Shader.h"
#include "engine/serialize/StreamedBinaryReader.h"
#include "engine/serialize/StreamedBinaryWriter.h"
#include "engine/text/Font.h"
#include "engine/text/TextMesh.h"
#include "game/core/EventManager.h"
#include "game/core/GameProgress.h"
#include "game/flow/EffectManager.h"
#include "game/flow/GameSession.h"
#include "game/flow/PressButton.h"
#include "game/level/BuildModeController.h"
#include "game/level/LevelManager.h"
#include "game/level/LevelObjects.h"
#include "game/level/LevelStates.h"
#include "game/level/PartSelectorPanel.h"
#include "game/level/ScreenHost.h"
#include "game/level/camera/TouchCameraInput.h"
#include "game/level/goals/GoalTrigger.h"
#include "game/level/results/LevelCompleteScreen.h"
#include "game/liveops/DeviceInfo.h"
#include "game/render/level/LevelReference.h"
#include "game/scenery/Parallax.h"
#include "game/services/InputLockRegistry.h"
#include "game/sprites/ScreenRelativeSprite.h"
#include "game/terrain/LevelDataLoader.h"
#include "game/terrain/TerrainConstants.h"
#include "game/terrain/TerrainMeshBuilder.h"
#include "game/ui/DialogWindow.h"
#include "game/ui/GameConfiguration.h"
#include "game/ui/GameData.h"
#include "game/ui/UserSettings.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/level/DefaultLevelMode.h"
#include "game/vehicle/parts/BasePart.h"
#include "game/vehicle/parts/PropellerPart.h"
#include "tools/atlasmaker/AtlasMaker.h"
#include "tools/player/tests/PlayerBundleTestStartup.h"
#include "tools/player/tests/PlayerTouchShellTestStartup.h"

namespace TE = TorvoEngine;
using TE::Vector3;

namespace
{
std::string s_Scratch;
std::string s_BuildLog;
HeadlessTouchShell* s_Shell = nullptr;

class PlayerEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(BuildSampleBundle(TORVO_SAMPLES "/dash.txt", s_Scratch, s_Scratch + "/databuilder.log"));
        s_BuildLog = ReadTextFile(s_Scratch + "/databuilder.log");
        ASSERT_NO_FATAL_FAILURE(StartPlayerUpToFirstScene(s_Scratch + "/Data", s_Scratch, nullptr));
        LoadFirstSceneEntry();
        // The shell around the player (a 750 x 1334 screen held upright) comes after the scene woke: the
        // scene's pilot, finding no headless back end then, only reports, as in a window, and leaves the
        // level to these checks.
        s_Shell = StartHeadlessTouchShell(750, 1334);
        // The level scene opened directly plays as a level (mode 4), as the menu's level choice leaves it.
        ASSERT_TRUE(GameSession::IsInstantiated());
        GameSession::get_Instance()->m_mode = 4;
    }
    void TearDown() override
    {
        // The meshes the loader and the sprites made for the filters and colliders belong to no asset
        // file; they go here as a scene change would drop them (the text meshes and their layouts destroy
        // their own).
        std::vector<Object*> made;
        dynamic_array<Object*, alignof(Object*)> found;
        Object::FindObjectsOfType(MeshFilter::kClassID, found, true);
        for (Object* filter : found)
            made.push_back(static_cast<MeshFilter*>(filter)->GetSharedMesh());
        found.clear();
        Object::FindObjectsOfType(MeshCollider::kClassID, found, true);
        for (Object* collider : found)
            made.push_back(static_cast<Mesh*>(static_cast<MeshCollider*>(collider)->GetSharedMesh()));
        std::sort(made.begin(), made.end());
        made.erase(std::unique(made.begin(), made.end()), made.end());
        for (Object* mesh : made)
            if (mesh != nullptr && !mesh->IsPersistent())
                DestroyObject(mesh);
        StopHeadlessTouchShell(s_Shell);
        StopPlayerStages();
    }
};

rt::String* S(const char* text)
{
    return rt::StringNew(text);
}

TE::GameObject* Find(const char* name)
{
    TE::GameObject* object = TE::GameObject::Find(S(name));
    return TE::Object::op_Implicit(object) ? object : nullptr;
}

template <class T> T* On(const char* name)
{
    TE::GameObject* object = Find(name);
    return object != nullptr ? object->GetComponent<T>() : nullptr;
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = (char)std::tolower((unsigned char)c);
    return text;
}

// The builder's output lines that report a problem: a log entry ("(Filename:"), a warning or an error.
// AddressSanitizer's builds add the allocator's three-line note about its overflow set, a fact of that
// build, not of the sample.
std::vector<std::string> ProblemLines(const std::string& log)
{
    std::vector<std::string> problems;
    std::istringstream in(log);
    int skip = 0;
    for (std::string line; std::getline(in, line);)
    {
        if (line == "Using memoryadresses from more that 16GB of memory")
        {
            skip = 3;
            continue;
        }
        if (skip > 0)
        {
            --skip;
            continue;
        }
        const std::string lower = Lower(line);
        if (line.find("(Filename:") != std::string::npos || lower.find("warning") != std::string::npos ||
            lower.find("error") != std::string::npos)
            problems.push_back(line);
    }
    return problems;
}

// The player's time manager on a clock the test moves: each PlayerLoop after a step advances 0.02 s, one
// fixed step of the physics.
struct SteppedClock : RealTimeClock
{
    double now = 100.0;
    double GetTimeSinceStartup() override { return now; }
};

TEST(DataBuilderDashScene, TheBundleBuildsWithoutWarningsOrErrors)
{
    EXPECT_EQ(ProblemLines(s_BuildLog), std::vector<std::string>()) << s_BuildLog;
    EXPECT_NE(s_BuildLog.find("\nDone\n"), std::string::npos) << s_BuildLog;
}

// The level, its default mode and grid, the building screen's stock, the level's name and the camera.
TEST(DataBuilderDashScene, TheLevelSetsUpItsGridAndStock)
{
    auto* level = On<LevelManager>("Level");
    ASSERT_NE(level, nullptr);
    EXPECT_NE(rt::As<DefaultLevelMode>(level->get_GameModeData()), nullptr) << "the level's default mode";
    EXPECT_EQ(level->get_GridRows(), 3);
    EXPECT_EQ(level->get_GridWidth(), 4);
    EXPECT_EQ(level->get_GridMinColumn(), -1);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x : {-1, 0, 1})
            EXPECT_TRUE(level->IsCellAllowed(x, y)) << x << ", " << y;
    EXPECT_FALSE(level->IsCellAllowed(2, 0));
    EXPECT_EQ(
        GetTagManagerPtr()->TagToString((int32_t)bindings::Argument<GameObject>(Find("Level"))->GetTag()),
        "Level");

    auto* build = On<BuildModeController>("Build Screen");
    ASSERT_NE(build, nullptr);
    auto* mode = rt::As<DefaultLevelMode>(level->get_GameModeData());
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(build->m_contraption, mode->get_ContraptionProto()) << "the vehicle being built";
    ASSERT_EQ(build->m_entries->get_Count(), 3);
    const int32_t types[] = {10, 5, 22};
    for (int32_t i = 0; i < 3; ++i)
    {
        PartStockEntry* entry = build->m_entries->get_Item(i);
        ASSERT_NE(entry->m_part, nullptr) << i;
        EXPECT_EQ(entry->m_part->m_partType, types[i]) << i;
        EXPECT_EQ(entry->get_Remaining(), 1) << i;
    }
    EXPECT_FLOAT_EQ(build->m_entries->get_Item(0)->m_part->m_enginePower, 1.0f) << "the driver's engine";

    // One cell sprite on each of the nine usable cells.
    ASSERT_NE(build->m_gridRoot, nullptr);
    ASSERT_EQ(build->m_gridRoot->get_childCount(), 9);
    for (int32_t i = 0; i < 9; ++i)
        EXPECT_NE(build->m_gridRoot->GetChild(i)->get_gameObject()->GetComponent<ScreenRelativeSprite>(),
                  nullptr)
            << i;

    auto* name = On<LevelDataObject>("Dash");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(rt::StringToUtf8(name->get_LevelName()), "dash");

    // The level camera on the main camera, in the level's limits; the landscape screen the level asks for.
    TE::Camera* camera = TE::Camera::get_main();
    ASSERT_NE(camera, nullptr);
    EXPECT_TRUE(camera->get_orthographic());
    EXPECT_NE(camera->get_gameObject()->GetComponent<TouchCameraInput>(), nullptr);
    auto* limits = rt::As<LevelCameraLimits>(level->get_CameraLimits());
    ASSERT_NE(limits, nullptr);
    EXPECT_FLOAT_EQ(limits->left, -10.0f);
    EXPECT_FLOAT_EQ(limits->top, 14.0f);
    EXPECT_FLOAT_EQ(limits->width, 50.0f);
    EXPECT_FLOAT_EQ(limits->height, 26.0f);
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->defaultScreenOrientation, 3) << "landscape left";
    EXPECT_FALSE(settings->allowedAutorotateToPortrait);
    EXPECT_FALSE(settings->allowedAutorotateToPortraitUpsideDown);
    EXPECT_TRUE(settings->allowedAutorotateToLandscapeLeft);
    EXPECT_TRUE(settings->allowedAutorotateToLandscapeRight);

    // The pilot of the headless run.
    TE::GameObject* pilot = Find("Pilot");
    ASSERT_NE(pilot, nullptr);
    auto* pilotScript = bindings::Argument<GameObject>(pilot)->QueryComponent<MonoBehaviour>();
    ASSERT_NE(pilotScript, nullptr);
    EXPECT_EQ(pilotScript->GetScriptClassName(), "SampleLevelPilot");
}

// The level's own road to building: the preview starts after its second of waiting, the level camera
// flies its path from the goal over the level to the grid in a second, and the level builds, the camera
// showing the grid's cells.
TEST(DataBuilderDashScene, ThePreviewFliesToTheBuildingState)
{
    auto* level = On<LevelManager>("Level");
    ASSERT_NE(level, nullptr);
    TimeManager* time = static_cast<TimeManager*>(GetManagerFromContext(kTimeManager));
    SteppedClock clock;
    time->SetClock(&clock);
    time->ResetTime(true);
    time->SetMaximumDeltaTime(10.0f);
    std::vector<int32_t> states{level->get_GameState()};
    for (int32_t i = 0; i < 300 && level->get_GameState() != LevelState::Building; ++i)
    {
        clock.now += 0.02;
        PublishTouches();
        PlayerLoop();
        if (states.back() != level->get_GameState())
            states.push_back(level->get_GameState());
    }
    time->SetClock(nullptr);
    EXPECT_EQ(states, (std::vector<int32_t>{LevelState::PreviewStart, LevelState::PreviewFlight,
                                            LevelState::Building}));
    TE::Camera* camera = TE::Camera::get_main();
    const Vector3 at = camera->get_transform()->get_position();
    const float size = camera->get_orthographicSize();
    const float halfWidth = size * camera->get_aspect();
    for (float x : {-1.5f, 1.5f})
    {
        EXPECT_GE(x, at.x - halfWidth) << x;
        EXPECT_LE(x, at.x + halfWidth) << x;
    }
    EXPECT_GE(-0.5f, at.y - size);
    EXPECT_LE(2.5f, at.y + size);
}

// The ground the level file holds: the loader built the terrain instance, a low line between the
// generator's bounds all the way from x -24 to 40, and its collider band on the ground layer with the
// low-friction material that takes the lower friction of a pair.
TEST(DataBuilderDashScene, TheGeneratedGroundIsLowFlatAndSlippery)
{
    EXPECT_FALSE(LevelDataLoader::get_IsLoading());
    TE::GameObject* ground = Find("Ground");
    ASSERT_NE(ground, nullptr);
    ASSERT_NE(ground->GetComponent<TerrainMeshBuilder>(), nullptr);
    TE::Transform* fill = ground->get_transform()->Find(S(terrain::kFillChildName));
    ASSERT_NE(fill, nullptr);
    TE::Mesh* fillMesh = fill->get_gameObject()->GetComponent<TE::MeshFilter>()->get_sharedMesh();
    ASSERT_NE(fillMesh, nullptr);
    rt::Array<Vector3>& vertices = *fillMesh->get_vertices();
    // The line's points, then the two bottom corners.
    const int32_t n = vertices.Length() - 2;
    ASSERT_EQ(n, 129) << "64 units at a step of 0.5";
    EXPECT_FLOAT_EQ(vertices[0].x, -24.0f);
    EXPECT_FLOAT_EQ(vertices[n - 1].x, 40.0f);
    float lowest = vertices[0].y, highest = vertices[0].y;
    for (int32_t i = 0; i < n; ++i)
    {
        lowest = std::min(lowest, vertices[i].y);
        highest = std::max(highest, vertices[i].y);
    }
    EXPECT_GE(lowest, -1.15f - 1e-4f);
    EXPECT_LE(highest, -0.75f + 1e-4f);
    EXPECT_GT(highest - lowest, 0.01f) << "the generator's noise shaped the line";
    EXPECT_FLOAT_EQ(vertices[n].y, -14.0f);

    // The fill and the edge draw with the terrain's own shaders of the bundle, the fill in the soil colour.
    TE::Material* fillMaterial = TerrainMeshPart::RendererOf(fill->get_gameObject())->get_sharedMaterial();
    ASSERT_NE(fillMaterial, nullptr);
    EXPECT_EQ(rt::StringToUtf8(fillMaterial->get_shader()->get_name()), terrain::kFillShaderName);
    EXPECT_TRUE(fillMaterial->get_shader()->get_isSupported());
    EXPECT_NEAR(fillMaterial->get_color().r, 0x7A / 255.0f, 1e-5f);
    TE::Transform* edge = ground->get_transform()->Find(S(terrain::kEdgeChildName));
    ASSERT_NE(edge, nullptr);
    TE::Material* edgeMaterial = TerrainMeshPart::RendererOf(edge->get_gameObject())->get_sharedMaterial();
    ASSERT_NE(edgeMaterial, nullptr);
    EXPECT_EQ(rt::StringToUtf8(edgeMaterial->get_shader()->get_name()), terrain::kEdgeShaderName);
    EXPECT_TRUE(edgeMaterial->get_shader()->get_isSupported());

    TE::Transform* colliderChild = ground->get_transform()->Find(S(terrain::kColliderChildName));
    ASSERT_NE(colliderChild, nullptr);
    GameObject* native = bindings::Argument<GameObject>(colliderChild->get_gameObject());
    auto* collider = native->QueryComponent<MeshCollider>();
    ASSERT_NE(collider, nullptr);
    ASSERT_NE(colliderChild->get_gameObject()->GetComponent<TE::MeshCollider>()->get_sharedMesh(), nullptr);
    EXPECT_EQ((int32_t)native->GetLayer(), GetTagManagerPtr()->StringToLayer("Ground"));
    PhysicMaterial* material = collider->GetMaterial();
    ASSERT_NE(material, nullptr) << "the ground's collider has the sample's physic material";
    EXPECT_FLOAT_EQ(material->m_DynamicFriction, 0.05f);
    EXPECT_FLOAT_EQ(material->m_StaticFriction, 0.05f);
    EXPECT_EQ(material->m_FrictionCombine, 1) << "minimum";
}

// A driver part with a body of its own, set on the ground's far right part, left to settle, then pushed
// along +x at 3 units a second: how far it slides in 6 s of the player's loop. With `ownMaterial` its
// collider has a material of friction 0.6 whose maximum combine outranks the ground's minimum.
float SlideDistance(bool ownMaterial)
{
    auto* prefab = rt::As<TE::GameObject>(
        TE::Resources::Load(S("Prefabs/Driver"), rt::ClassGetTypeObject(rt::ClassOf<TE::GameObject>())));
    if (prefab == nullptr)
        return -1;
    TE::GameObject* driver = TE::Object::Instantiate(prefab);
    driver->get_transform()->set_position(Vector3{18.0f, 0.0f, 0.0f});
    TE::Rigidbody* body = driver->AddComponent<TE::Rigidbody>();
    GameObject* native = bindings::Argument<GameObject>(driver);
    native->QueryComponent<Rigidbody>()->SetConstraints(Rigidbody::kFreezePositionZ |
                                                        Rigidbody::kFreezeRotation);
    PhysicMaterial* material = nullptr;
    if (ownMaterial)
    {
        material = CreateObjectOfClass<PhysicMaterial>();
        material->Reset();
        material->m_DynamicFriction = material->m_StaticFriction = 0.6f;
        material->m_FrictionCombine = 3;
        material->AfterLoad(0);
        native->QueryComponent<Collider>()->SetMaterial(material);
    }
    TimeManager* time = static_cast<TimeManager*>(GetManagerFromContext(kTimeManager));
    SteppedClock clock;
    time->SetClock(&clock);
    time->ResetTime(true);
    time->SetMaximumDeltaTime(10.0f);
    float start = 0;
    for (int32_t i = 0; i < 350; ++i)
    {
        if (i == 50)
        {
            start = driver->get_transform()->get_position().x;
            body->set_velocity(Vector3{3.0f, 0.0f, 0.0f});
        }
        clock.now += 0.02;
        PublishTouches();
        PlayerLoop();
    }
    time->SetClock(nullptr);
    const float slid = driver->get_transform()->get_position().x - start;
    TE::Object::DestroyImmediate(driver);
    if (material != nullptr)
        DestroyObject(material);
    return slid;
}

// The ground's friction in the physics: a part pushed at 3 units a second slides about v^2 / (2 g mu), some
// 9 units, where a part taking a friction of 0.6 stops within a unit.
TEST(DataBuilderDashScene, APartSlidesFarOnTheSlipperyGround)
{
    const float slippery = SlideDistance(false);
    const float grippy = SlideDistance(true);
    std::printf("DataBuilderDashScene: a part slid %.2f units on the ground, %.2f with a friction of 0.6\n",
                slippery, grippy);
    EXPECT_GT(slippery, 6.0f);
    EXPECT_LT(slippery, 14.0f) << "the ground has some friction";
    EXPECT_GT(grippy, 0.2f);
    EXPECT_LT(grippy, 1.5f);
}

// The ground's collider carries the dust tag, and a driver part with a body of its own that drops onto
// it raises one dust effect of the game data one unit in front of it, through the level's effect pools.
TEST(DataBuilderDashScene, APartLandingOnTheGroundRaisesDust)
{
    TE::GameObject* ground = Find("Ground");
    ASSERT_NE(ground, nullptr);
    TE::Transform* colliderChild = ground->get_transform()->Find(S(terrain::kColliderChildName));
    ASSERT_NE(colliderChild, nullptr);
    EXPECT_EQ(rt::StringToUtf8(colliderChild->get_gameObject()->get_tag()), BasePart::kDustTag);
    auto* effects = On<EffectManager>("Effects");
    ASSERT_NE(effects, nullptr);
    GameData* data = GameSession::get_Instance()->get_GameData();
    ASSERT_TRUE(TE::Object::op_Implicit(data));
    ASSERT_TRUE(TE::Object::op_Implicit(data->m_dustEffect));
    auto* dust = data->m_dustEffect->GetComponent<TE::ParticleSystem>();
    ASSERT_TRUE(TE::Object::op_Implicit(dust));
    EffectPool* pool = effects->GetPool(dust);
    // The tests of this program share one player: the pool may hold the dust of a part an earlier check
    // dropped (the slide checks), which the pool would replay here instead of making an instance. Those
    // instances go, so that this landing's dust is the pool's first, as in a fresh level.
    for (rt::Queue<TE::ParticleSystem*>* queue : {pool->m_active, pool->m_free})
        while (queue->get_Count() > 0)
            if (TE::ParticleSystem* system = queue->Dequeue(); !TE::Object::RtIsNull(system))
                TE::Object::DestroyImmediate(system->get_gameObject());
    auto instances = [pool] { return pool->m_active->get_Count() + pool->m_free->get_Count(); };
    const int32_t before = instances();

    auto* prefab = rt::As<TE::GameObject>(
        TE::Resources::Load(S("Prefabs/Driver"), rt::ClassGetTypeObject(rt::ClassOf<TE::GameObject>())));
    ASSERT_NE(prefab, nullptr);
    TE::GameObject* driver = TE::Object::Instantiate(prefab);
    driver->get_transform()->set_position(Vector3{25.0f, 0.0f, 0.0f});
    driver->AddComponent<TE::Rigidbody>();
    bindings::Argument<GameObject>(driver)->QueryComponent<Rigidbody>()->SetConstraints(
        Rigidbody::kFreezePositionZ | Rigidbody::kFreezeRotation);
    TimeManager* time = static_cast<TimeManager*>(GetManagerFromContext(kTimeManager));
    SteppedClock clock;
    time->SetClock(&clock);
    time->ResetTime(true);
    // The clock of these checks starts again at 0, below the last dust of the checks before.
    BasePart::s_lastDustTime = -1.0f;
    for (int32_t i = 0; i < 50; ++i)
    {
        clock.now += 0.02;
        PlayerLoop();
    }
    time->SetClock(nullptr);
    TE::Object::DestroyImmediate(driver);
    ASSERT_EQ(instances(), before + 1) << "one landing, one dust";
    // The new instance, wherever the pool keeps it now, stands in front of the part.
    int32_t here = 0;
    for (rt::Queue<TE::ParticleSystem*>* queue : {pool->m_active, pool->m_free})
        for (int32_t i = 0; i < queue->get_Count(); ++i)
        {
            TE::ParticleSystem* system = queue->Dequeue();
            queue->Enqueue(system);
            const Vector3 at = system->get_transform()->get_position();
            here += std::fabs(at.x - 25.0f) < 0.1f && std::fabs(at.z + 1.0f) < 1e-4f ? 1 : 0;
        }
    EXPECT_EQ(here, 1);
}

// The dust prefab is one puff: a second, not looping, no rate, a burst of twelve at the start, lifetimes
// of 0.6 to 0.9 s, a small hemisphere, half gravity and a fixed seed. Its stored form reads back into the
// same bytes.
TEST(DataBuilderDashScene, TheDustIsOnePuffOfTwelveThatStoresAsItReads)
{
    GameData* data = GameSession::get_Instance()->get_GameData();
    ASSERT_TRUE(TE::Object::op_Implicit(data));
    auto* dust = bindings::Argument<::ParticleSystem>(data->m_dustEffect->GetComponent<TE::ParticleSystem>());
    ASSERT_NE(dust, nullptr);
    const ParticleSystemModules& m = dust->GetModules();
    EXPECT_EQ(m.settings.lengthInSec, 1.0f);
    EXPECT_FALSE(m.settings.looping);
    EXPECT_FALSE(m.settings.autoRandomSeed);
    EXPECT_EQ(m.settings.randomSeed, 7u);
    EXPECT_EQ(m.emissionModule.rate.scalar, 0.0f);
    ASSERT_EQ(m.emissionModule.m_BurstCount, 1);
    EXPECT_EQ(m.emissionModule.time[0], 0.0f);
    EXPECT_EQ(m.emissionModule.cnt[0], 12);
    EXPECT_EQ(m.emissionModule.cntmax[0], 12);
    const CurveRange lifetime = m.initialModule.startLifetime.GetValueRange();
    EXPECT_FLOAT_EQ(lifetime.min, 0.6f);
    EXPECT_FLOAT_EQ(lifetime.max, 0.9f);
    EXPECT_TRUE(m.shapeModule.enabled);
    EXPECT_EQ(m.shapeModule.type, kShapeHemisphereVolume);
    EXPECT_FLOAT_EQ(m.shapeModule.radius, 0.2f);
    EXPECT_FLOAT_EQ(m.initialModule.gravityModifier, 0.5f);

    const auto write = [](::ParticleSystem& system)
    {
        dynamic_array<uint8_t> bytes;
        MemoryCacheWriter cache(bytes);
        StreamedBinaryWriter writer(0);
        writer.GetCachedWriter().BeginWriting(&cache);
        system.TransferStreamWrite(writer);
        EXPECT_TRUE(writer.GetCachedWriter().EndWriting());
        return bytes;
    };
    const dynamic_array<uint8_t> stored = write(*dust);
    ::ParticleSystem* copy = CreateObjectOfClass<::ParticleSystem>();
    MemoryCacheReader reader(stored);
    StreamedBinaryReader in(0, kMemDefault);
    in.GetCachedReader().BeginReading(&reader, 0, stored.size());
    copy->TransferStreamRead(in);
    EXPECT_EQ(in.GetCachedReader().EndReading(), stored.size());
    const dynamic_array<uint8_t> again = write(*copy);
    EXPECT_TRUE(std::equal(stored.begin(), stored.end(), again.begin(), again.end()));
    DestroyObject(copy);
}

// The propeller prefab: part type 22 with the thrust and top speed of one unit of power along +x
// (direction 0) and its blade child.
// The sample's game data gives the joint break forces of the five strength classes and the boost
// factor; the vehicle reads them through the session's game data.
TEST(DataBuilderDashScene, TheGameDataCarriesTheBreakForcesAndTheBoostFactor)
{
    GameData* data = GameSession::get_Instance()->get_GameData();
    ASSERT_TRUE(TE::Object::op_Implicit(data));
    const float stored[5] = {data->m_breakForceClass0, data->m_breakForceClass1, data->m_breakForceClass2,
                             data->m_breakForceClass3, data->m_breakForceClass4};
    const float sample[5] = {500.0f, 1000.0f, 2000.0f, 4000.0f, 1.0e30f};
    for (int32_t c = 0; c < 5; ++c)
    {
        EXPECT_EQ(stored[c], sample[c]) << c;
        EXPECT_EQ(Contraption::GetBreakForce(c), sample[c]) << c;
    }
    EXPECT_EQ(data->m_boostFactor, 1.5f);
    EXPECT_EQ(Contraption::GetBoostFactor(), 1.5f);
}

// The shipped start-up receives the sample's built-in configuration (no downloaded copy in the
// persistent folder): the configuration is ready with its values, and the screen host is the one the
// level offers items through.
TEST(DataBuilderDashScene, TheConfigurationArrivesAtStartAndTheScreenHostIsThere)
{
    EXPECT_TRUE(GameConfiguration::get_IsReady());
    EXPECT_EQ(GameConfiguration::GetDailyPromptLimit(), 2);
    EXPECT_EQ(GameConfiguration::GetDailyWindowSeconds(), 86400);
    EXPECT_TRUE(GameConfiguration::HasValue(S("daily"), S("prompt_limit")));
    EXPECT_TRUE(ScreenHost::IsInstantiated());
}

// The player's settings store is open from the start on its file in the persistent folder, and its
// component keeps the services' object across scene loads.
TEST(DataBuilderDashScene, TheSettingsStoreOpensAtStartOnThePersistentFolder)
{
    TE::GameObject* services = Find("Services");
    ASSERT_NE(services, nullptr);
    ASSERT_TRUE(TE::Object::op_Implicit(services->GetComponent<UserSettings>()));
    ASSERT_NE(UserSettings::s_store, nullptr);
    EXPECT_EQ(rt::StringToUtf8(UserSettings::s_store->get_FilePath()),
              rt::StringToUtf8(DeviceInfo::get_PersistentDataPath()) + UserSettings::kFileName);
    UserSettings::SetBool(S("dash-settings-check"), true);
    UserSettings::s_store->Load();
    EXPECT_TRUE(UserSettings::GetBool(S("dash-settings-check"), false)) << "on disk at once";
    UserSettings::DeleteKey(S("dash-settings-check"));
    UserSettings::Save();
}

TEST(DataBuilderDashScene, ThePropellerPrefabPushesAlongXWithItsBlade)
{
    auto* prefab = rt::As<TE::GameObject>(
        TE::Resources::Load(S("Prefabs/Propeller"), rt::ClassGetTypeObject(rt::ClassOf<TE::GameObject>())));
    ASSERT_NE(prefab, nullptr);
    auto* propeller = prefab->GetComponent<PropellerPart>();
    ASSERT_NE(propeller, nullptr);
    EXPECT_EQ(propeller->m_partType, 22);
    EXPECT_FLOAT_EQ(propeller->m_powerNeed, 1.0f);
    EXPECT_FLOAT_EQ(propeller->m_baseForce, 6.0f);
    EXPECT_FLOAT_EQ(propeller->m_baseMaxSpeed, 4.0f);
    EXPECT_EQ(propeller->m_directionIndex, 0);
    EXPECT_FALSE(propeller->m_isRotor);
    ASSERT_NE(propeller->m_blade, nullptr);
    EXPECT_EQ(propeller->m_blade, prefab->get_transform()->Find(S("Blade")));
    EXPECT_NE(propeller->m_blade->get_gameObject()->GetComponent<ScreenRelativeSprite>(), nullptr);
}

// The goal on the ground at x = 12: a trigger reaching from below the line to above a vehicle.
TEST(DataBuilderDashScene, TheGoalStandsOnTheGroundAtTwelve)
{
    TE::GameObject* goal = Find("Goal");
    ASSERT_NE(goal, nullptr);
    ASSERT_NE(goal->GetComponent<GoalTrigger>(), nullptr);
    const Vector3 at = goal->get_transform()->get_position();
    EXPECT_FLOAT_EQ(at.x, 12.0f);
    auto* box = bindings::Argument<GameObject>(goal)->QueryComponent<BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->GetIsTrigger());
    EXPECT_LT(at.y + box->m_Center.y - box->m_Size.y / 2, -1.15f);
    EXPECT_GT(at.y + box->m_Center.y + box->m_Size.y / 2, 1.0f);
    TE::Transform* marker = goal->get_transform()->Find(S("Goal Marker"));
    ASSERT_NE(marker, nullptr) << "the marker stands on the goal";
    EXPECT_NE(marker->get_gameObject()->GetComponent<ScreenRelativeSprite>(), nullptr);
}

// The goal marker bobs on its legacy clip "Bob", played on load: over one second of frames it rises 0.3
// units above its place (1.1 above the goal) and comes down again, straight up and down; it carries no
// collider or body, and the goal's trigger stays where it stood.
TEST(DataBuilderDashScene, TheGoalMarkerBobsOnItsLegacyClip)
{
    TE::GameObject* marker = Find("Goal Marker");
    ASSERT_NE(marker, nullptr);
    GameObject* native = bindings::Argument<GameObject>(marker);
    auto* animation = native->QueryComponent<::Animation>();
    ASSERT_NE(animation, nullptr);
    EXPECT_TRUE(animation->GetPlayAutomatically());
    EXPECT_TRUE(animation->IsPlaying(EngineString("Bob"))) << "played on load";
    EXPECT_EQ(native->QueryComponent<Collider>(), nullptr);
    EXPECT_EQ(native->QueryComponent<Rigidbody>(), nullptr);
    TE::GameObject* goal = Find("Goal");
    ASSERT_NE(goal, nullptr);
    const Vector3 goalAt = goal->get_transform()->get_position();

    TimeManager* time = static_cast<TimeManager*>(GetManagerFromContext(kTimeManager));
    SteppedClock clock;
    time->SetClock(&clock);
    time->ResetTime(true);
    time->SetMaximumDeltaTime(10.0f);
    auto frame = [&]
    {
        clock.now += 0.02;
        PublishTouches();
        PlayerLoop();
    };
    frame();
    // From the clip's start: 25 frames to the top, 25 back down.
    animation->Stop();
    ASSERT_TRUE(animation->Play(EngineString("Bob"), 0));
    TE::Transform* at = marker->get_transform();
    float low = 1e9f, high = -1e9f, drift = 0.0f;
    std::vector<float> ys;
    for (int32_t i = 0; i < 50; ++i)
    {
        frame();
        const Vector3 p = at->get_localPosition();
        ys.push_back(p.y);
        low = std::min(low, p.y);
        high = std::max(high, p.y);
        drift = std::max({drift, std::fabs(p.x), std::fabs(p.z - 1.0f)});
    }
    time->SetClock(nullptr);
    EXPECT_NEAR(ys[24], 1.4f, 1e-3f) << "the top at half a second";
    EXPECT_NEAR(ys[49], 1.1f, 1e-3f) << "back down after one second";
    EXPECT_GT(ys[11], 1.15f);
    EXPECT_LT(ys[11], 1.35f);
    EXPECT_NEAR(high - low, 0.3f, 2e-3f);
    EXPECT_LT(drift, 1e-5f) << "straight up and down";
    EXPECT_TRUE(animation->IsPlaying(EngineString("Bob"))) << "a loop";
    const Vector3 goalNow = goal->get_transform()->get_position();
    EXPECT_EQ(goalNow.x, goalAt.x);
    EXPECT_EQ(goalNow.y, goalAt.y);
}

// The HUD the level instantiated: the level's name in a text mesh on the default font (DejaVu Sans),
// the play button drawn from the atlas with its collider and the binding of the level's Play command, and
// the part panel the building screen fills.
TEST(DataBuilderDashScene, TheHudShowsTheNameThePlayButtonAndThePanel)
{
    // The HUD rides with the camera, between it and the level (in front of the ground's fill at z 0).
    TE::GameObject* hud = Find("HUD");
    ASSERT_NE(hud, nullptr);
    TE::Transform* cameraTransform = TE::Camera::get_main()->get_transform();
    EXPECT_EQ(hud->get_transform()->get_parent(), cameraTransform);
    EXPECT_LT(hud->get_transform()->get_position().z, 0.0f);
    EXPECT_GT(hud->get_transform()->get_position().z, cameraTransform->get_position().z);
    TE::GameObject* title = Find("HUD/Title");
    ASSERT_NE(title, nullptr);
    auto* text = bindings::Argument<GameObject>(title)->QueryComponent<TextRenderingPrivate::TextMesh>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text->GetText().c_str()), "Dash");
    TextRenderingPrivate::Font* font = text->GetFont();
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->IsPersistent()) << "the default resources' font";
    EXPECT_EQ(std::string(font->GetName()), "Arial.ttf");

    TE::GameObject* play = Find("HUD/PlayButton");
    ASSERT_NE(play, nullptr);
    auto* button = play->GetComponent<PressButton>();
    ASSERT_NE(button, nullptr);
    // The binding of the level's Play command: the level manager's SendUICommand(2).
    MethodReference* action = button->m_action;
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->m_target, Find("Level"));
    EXPECT_EQ(rt::StringToUtf8(action->m_componentTypeName), "LevelManager");
    EXPECT_EQ(rt::StringToUtf8(action->m_methodName), "SendUICommand");
    ASSERT_NE(action->m_argumentValues, nullptr);
    ASSERT_EQ(action->m_argumentValues->get_Count(), 1);
    EXPECT_EQ(action->m_argumentValues->get_Item(0)->m_intValue, 2);
    auto* box = bindings::Argument<GameObject>(play)->QueryComponent<BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->GetIsTrigger());
    ASSERT_NE(play->GetComponent<ScreenRelativeSprite>(), nullptr);
    auto* panel = On<PartSelectorPanel>("HUD/PartPanel");
    ASSERT_NE(panel, nullptr);
    auto* build = On<BuildModeController>("Build Screen");
    ASSERT_NE(build, nullptr);
    EXPECT_EQ(build->m_panel, panel);
    EXPECT_EQ(panel->m_entries, build->m_entries);
    EXPECT_EQ(panel->m_controller, build);
}

// Every sprite draws with the textured shader on the atlas the builder generated: the atlas maker's
// picture of the sample's description, its rows turned to start at the bottom.
TEST(DataBuilderDashScene, TheSpritesDrawFromTheGeneratedAtlas)
{
    std::vector<atlasmaker::SpriteSpec> specs;
    atlasmaker::Atlas atlas;
    std::string error;
    ASSERT_TRUE(atlasmaker::ParseDescription(ReadTextFile(TORVO_SAMPLES "/dash_atlas.txt"), specs, &error))
        << error;
    ASSERT_TRUE(atlasmaker::Build(specs, atlas, &error)) << error;

    TE::Texture2D* texture = nullptr;
    for (const char* name : {"Sky", "Goal Marker", "HUD/PlayButton"})
    {
        SCOPED_TRACE(name);
        TE::Renderer* renderer = On<TE::Renderer>(name);
        ASSERT_NE(renderer, nullptr);
        TE::Material* material = renderer->get_sharedMaterial();
        ASSERT_NE(material, nullptr);
        EXPECT_TRUE(material->get_shader()->get_isSupported());
        texture = rt::As<TE::Texture2D>(material->get_mainTexture());
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(rt::StringToUtf8(texture->get_name()), "Atlas");
        ASSERT_NE(renderer->get_gameObject()->GetComponent<TE::MeshFilter>()->get_sharedMesh(), nullptr)
            << "the sprite built its quad";
    }
    ASSERT_EQ(texture->get_width(), atlas.image.width);
    ASSERT_EQ(texture->get_height(), atlas.image.height);
    rt::Array<TE::Color>& pixels = *texture->GetPixels();
    const int32_t w = atlas.image.width, h = atlas.image.height;
    int32_t differing = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
        {
            const TE::Color c = pixels[y * w + x];
            const uint8_t* p = &atlas.image.rgba[((size_t)(h - 1 - y) * w + x) * 4];
            const float expected[4] = {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
            const float actual[4] = {c.r, c.g, c.b, c.a};
            for (int k = 0; k < 4; ++k)
                differing += std::fabs(actual[k] - expected[k]) > 0.5f / 255.0f;
        }
    EXPECT_EQ(differing, 0);

    // The parts' looks: a sprite child on each part prefab, drawn from the same atlas.
    for (const char* path : {"Prefabs/Driver", "Prefabs/Frame", "Prefabs/Propeller"})
    {
        SCOPED_TRACE(path);
        auto* prefab = rt::As<TE::GameObject>(
            TE::Resources::Load(S(path), rt::ClassGetTypeObject(rt::ClassOf<TE::GameObject>())));
        ASSERT_NE(prefab, nullptr);
        TE::Transform* visual = prefab->get_transform()->Find(S("Visual"));
        ASSERT_NE(visual, nullptr);
        ASSERT_NE(visual->get_gameObject()->GetComponent<ScreenRelativeSprite>(), nullptr);
        TE::Material* material = visual->get_gameObject()->GetComponent<TE::Renderer>()->get_sharedMaterial();
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(material->get_mainTexture(), texture);
    }
}

// The parallax driver rides with the camera; the sky belongs to the far set.
TEST(DataBuilderDashScene, TheParallaxLayerFollowsTheCamera)
{
    TE::GameObject* parallax = Find("Parallax");
    ASSERT_NE(parallax, nullptr);
    ASSERT_NE(parallax->GetComponent<ParallaxBackground>(), nullptr);
    EXPECT_EQ(parallax->get_transform()->get_parent(), TE::Camera::get_main()->get_transform());
    TE::GameObject* sky = Find("Sky");
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(GetTagManagerPtr()->TagToString((int32_t)bindings::Argument<GameObject>(sky)->GetTag()),
              "ParallaxLayerFar");
}
// The daily prompt of the shipped start-up: the fifth return to building (from a paused run here) makes
// it due, the next frame opens its dialog in front of the camera, holding the input, and a tap on its OK
// button closes it back to building.
TEST(DataBuilderDashScene, TheDailyPromptOpensOnTheFifthReturnToBuildingAndItsButtonClosesIt)
{
    auto* level = On<LevelManager>("Level");
    ASSERT_NE(level, nullptr);
    auto* mode = rt::As<DefaultLevelMode>(level->get_GameModeData());
    ASSERT_NE(mode, nullptr);
    GameData* data = GameSession::get_Instance()->get_GameData();
    ASSERT_TRUE(TE::Object::op_Implicit(data));
    ASSERT_TRUE(TE::Object::op_Implicit(data->m_dailyPromptPrefab)) << "the game data names the prompt";
    TimeManager* time = static_cast<TimeManager*>(GetManagerFromContext(kTimeManager));
    SteppedClock clock;
    time->SetClock(&clock);
    time->ResetTime(true);
    time->SetMaximumDeltaTime(10.0f);
    uint64_t refresh = 0;
    auto frames = [&](int n)
    {
        for (int i = 0; i < n; ++i)
        {
            s_Shell->backend->RunScheduledAt(++refresh);
            PublishTouches();
            clock.now += 0.02;
            PlayerLoop();
        }
    };
    if (level->get_GameState() != LevelState::Building)
        level->SetGameState(LevelState::Building);
    frames(1);
    mode->m_transitionCount = 4;
    level->SetGameState(LevelState::RunPaused);
    level->SetGameState(LevelState::Building);
    frames(1);
    EXPECT_EQ(level->get_GameState(), LevelState::DailyPrompt);
    TE::GameObject* prompt = DefaultLevelMode::s_dailyPrompt;
    ASSERT_TRUE(TE::Object::op_Implicit(prompt));
    EXPECT_TRUE(prompt->get_activeInHierarchy());
    auto* dialog = prompt->GetComponent<DialogWindow>();
    ASSERT_TRUE(TE::Object::op_Implicit(dialog));
    EXPECT_TRUE(dialog->m_isOpen);
    EXPECT_GT(InputLockRegistry::s_lockCount, 0) << "the prompt holds the input";
    TE::Camera* camera = TE::Camera::get_main();
    TE::Transform* ok = prompt->get_transform()->Find(S("OK"));
    ASSERT_NE(ok, nullptr);
    const Vector3 seen = camera->WorldToViewportPoint(ok->get_position());
    EXPECT_TRUE(seen.x > 0 && seen.x < 1 && seen.y > 0 && seen.y < 1 && seen.z > 0)
        << "the OK button is in view: " << seen.x << ", " << seen.y << ", " << seen.z;

    // A tap on the OK button, in view points (the view's y grows downwards).
    const Vector3 screen = camera->WorldToScreenPoint(ok->get_position());
    char steps[128];
    std::snprintf(steps, sizeof steps, "%llu:touch 1 %.3f %.3f;%llu:lift 1", (unsigned long long)refresh + 1,
                  screen.x, s_Shell->height - screen.y, (unsigned long long)refresh + 3);
    std::string error;
    EXPECT_TRUE(s_Shell->backend->AddScript(steps, &error)) << error << ": " << steps;
    frames(5);
    time->SetClock(nullptr);
    EXPECT_EQ(s_Shell->backend->ScheduledCount(), 0u);
    EXPECT_FALSE(dialog->m_isOpen);
    EXPECT_FALSE(prompt->get_activeSelf()) << "hidden";
    EXPECT_EQ(level->get_GameState(), LevelState::Building);
    EXPECT_EQ(InputLockRegistry::s_lockCount, 0);
    EXPECT_EQ(GameProgress::GetInt(DefaultLevelMode::GetDailyKeyB(), 0, 1, nullptr), 1) << "shown once today";
}

// Last, as it leaves the level built and run once. The level's run: the stock dropped on the cells (frame at
// (-1, 0), driver at (0, 0), propeller at (1, 0)), the running state, the running copy's propeller pressed
// once it stands on the ground; the vehicle drives right until the goal at x = 12 fires and the level
// completes, with both challenges met.
TEST(DataBuilderDashScene, TheBuiltVehicleDrivesToTheGoal)
{
    auto* level = On<LevelManager>("Level");
    auto* build = On<BuildModeController>("Build Screen");
    auto* goal = On<GoalTrigger>("Goal");
    ASSERT_TRUE(level != nullptr && build != nullptr && goal != nullptr);
    TimeManager* time = static_cast<TimeManager*>(GetManagerFromContext(kTimeManager));
    SteppedClock clock;
    time->SetClock(&clock);
    time->ResetTime(true);
    time->SetMaximumDeltaTime(10.0f);
    time->SetFixedDeltaTime(0.02f);
    auto frame = [&]
    {
        clock.now += 0.02;
        PublishTouches();
        PlayerLoop();
    };
    if (level->get_GameState() != LevelState::Building)
        level->SetGameState(LevelState::Building);
    frame();
    const int32_t cells[3][2] = {{0, 0}, {-1, 0}, {1, 0}}; // by stock entry: driver, frame, propeller
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(build->DropEntryAt(build->m_entries->get_Item(i), cells[i][0], cells[i][1])) << i;
    frame();
    TE::Random::InitState(57);
    level->SetGameState(LevelState::Running);
    Contraption* running = level->get_ContraptionRunning();
    ASSERT_NE(running, nullptr);
    PropellerPart* propeller = nullptr;
    for (int32_t i = 0; i < running->get_Parts()->get_Count(); ++i)
        if (auto* part = rt::As<PropellerPart>(running->get_Parts()->get_Item(i)))
            propeller = part;
    ASSERT_NE(propeller, nullptr);
    int32_t goalStep = -1;
    for (int32_t step = 0; step < 1000 && goalStep < 0; ++step)
    {
        if (step == 25)
        {
            propeller->OnPress();
            EXPECT_TRUE(propeller->get_IsOn()) << "the driver's engine powers the propeller";
        }
        frame();
        if (goal->get_Reached())
            goalStep = step;
    }
    std::printf("DataBuilderDashScene: the goal fired at step %d\n", goalStep);
    EXPECT_GT(goalStep, 25);
    EXPECT_EQ(level->get_GameState(), LevelState::Completed);
    // The vehicle kept every part, which meets both of the level's challenges: three stars.
    // (Expectations only: the test must give the time manager its clock back.)
    rt::List<LevelChallenge*>* challenges = level->get_Objectives();
    EXPECT_EQ(challenges != nullptr ? challenges->get_Count() : -1, 2);
    for (int32_t i = 0; challenges != nullptr && i < challenges->get_Count(); ++i)
        EXPECT_TRUE(challenges->get_Item(i)->IsCompleted()) << i;
    auto* results = On<LevelCompleteScreen>("Level");
    // Building again, as the level was: the results screen stores the run's stars first.
    level->SetGameState(LevelState::Building);
    frame();
    EXPECT_EQ(results != nullptr ? results->m_runStars : -1, 3);
    time->SetClock(nullptr);
}

// The particles are drawn: the dust prefab through an alpha-blended particle material, the goal's burst
// through an additive one, each with the builder's soft round sprite. The burst waits unplayed until a goal
// completes the level (the goal's ObjectTriggeredEvent), then throws up its 40 sparks.
TEST(DataBuilderDashScene, TheDustAndTheGoalBurstAreDrawnAndTheBurstWaitsForTheGoal)
{
    const auto shaderOf = [](GameObject& object)
    {
        const auto* renderer = object.QueryComponent<ParticleSystemRenderer>();
        if (renderer == nullptr || renderer->GetMaterialCount() != 1)
            return std::string("(no renderer)");
        const auto* material = dynamic_cast<Material*>(Object::IDToPointer(renderer->GetMaterialID(0)));
        return material != nullptr && material->GetShader() != nullptr ? std::string(material->GetShader()->GetName())
                                                                       : std::string("(no material)");
    };
    GameData* data = GameSession::get_Instance()->get_GameData();
    ASSERT_TRUE(TE::Object::op_Implicit(data));
    EXPECT_EQ(shaderOf(*bindings::Argument<GameObject>(data->m_dustEffect)), "Particles/Alpha Blended");

    TE::GameObject* burstObject = Find("Goal Burst");
    ASSERT_NE(burstObject, nullptr);
    EXPECT_NE(burstObject->GetComponent<GoalBurst>(), nullptr);
    EXPECT_EQ(shaderOf(*bindings::Argument<GameObject>(burstObject)), "Particles/Additive");
    auto* burst = bindings::Argument<::ParticleSystem>(burstObject->GetComponent<TE::ParticleSystem>());
    ASSERT_NE(burst, nullptr);
    burst->Stop();
    burst->Clear(true);
    PlayerLoop();
    EXPECT_FALSE(burst->IsPlaying());
    EXPECT_EQ(burst->GetParticleCount(), 0u);
    EventManager::Send<ObjectTriggeredEvent>(ObjectTriggeredEvent{});
    EXPECT_TRUE(burst->IsPlaying());
    PlayerLoop();
    EXPECT_EQ(burst->GetParticleCount(), 40u);
    burst->Stop();
    burst->Clear(true);
}

constexpr char kScratchTemplate[] = "/tmp/torvo-databuilder-dash-XXXXXX";
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    return PlayerBundleTestStartup<PlayerEnvironment, &s_Scratch, kScratchTemplate>();
}
