// Night vision on the game's test engine, with its prefabs from a small resource table (the light and
// the mask copies carry their components): a toggle before the set-up does nothing; the vehicle light's
// radius and place by the build grid (a table); a missing mask ends the set-up ready; a toggle swaps the
// overlay, the view's material and the mask's setting and rebuilds the mask at the end of the frame; a
// run started with night vision on turns it off on the way back to state 1; and the run's start lights
// the vehicle's key part and the level objects (goals large, collectibles small), all switched off.
#include <gtest/gtest.h>

#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/core/EventManager.h"
#include "game/core/tests/GameTestNative.h"
#include "game/level/LevelGameMode.h"
#include "game/level/LevelManager.h"
#include "game/level/PropController.h"
#include "game/level/goals/GoalTrigger.h"
#include "game/level/pickups/NightVision.h"
#include "game/level/props/CollectibleObject.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/BasePart.h"

namespace night_vision_tests
{
namespace TE = TorvoEngine;

// The prefabs the resources give, by path; null for a path the test leaves out.
TE::GameObject* g_overlay = nullptr;
TE::GameObject* g_light = nullptr;
TE::GameObject* g_mask = nullptr;
TE::GameObject* g_view = nullptr;
TE::Material* g_material = nullptr; // the view object's renderer's last material

TE::Object* Load(rt::String* path, rt::Object*)
{
    const std::string p = rt::StringToUtf8(path);
    if (p == NightVision::kOverlayPath)
        return g_overlay;
    if (p == NightVision::kLightPath)
        return g_light;
    if (p == NightVision::kMaskPath)
        return g_mask;
    if (p == NightVision::kViewObjectPath)
        return g_view;
    return nullptr;
}

// A copy of the light or mask prefab is a new object with a new component of its kind; anything else
// copies to the prefab itself.
TE::Object* Copy(TE::Object* original)
{
    if (original == g_light)
    {
        return gametest::Create<PropController>()->get_gameObject();
    }
    if (original == g_mask)
    {
        return gametest::Create<DarknessMask>()->get_gameObject();
    }
    return original;
}
TE::Object* CopyAt(TE::Object* original, TE::Vector3*, TE::Quaternion*)
{
    return Copy(original);
}

// The test engine's parents all stand at the origin: a local position is the world one.
void SetLocal(TE::Transform* self, TE::Vector3* value)
{
    gametest::NativeOf(self->get_gameObject())->position = *value;
}
void GetRotation(TE::Transform* self, TE::Quaternion* out)
{
    *out = gametest::NativeOf(self->get_gameObject())->rotation;
}

class NightVisionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        gametest::ReplaceBody<TE::icall::Id::Resources_Load>(&Load);
        gametest::ReplaceBody<TE::icall::Id::Object_Internal_CloneSingle>(&Copy);
        gametest::ReplaceBody<TE::icall::Id::Object_INTERNAL_CALL_Internal_InstantiateSingle>(&CopyAt);
        gametest::ReplaceBody<TE::icall::Id::Transform_INTERNAL_set_localPosition>(&SetLocal);
        gametest::ReplaceBody<TE::icall::Id::Transform_INTERNAL_get_rotation>(&GetRotation);
        g_overlay = gametest::Create<GoalBurst>()->get_gameObject();
        g_light = gametest::Create<Contraption>()->get_gameObject(); // a marker object, not a light
        g_mask = gametest::Create<BasePart>()->get_gameObject();
        auto* view = gametest::Create<GoalBurst>();
        gametest::AddSibling(view, rt::ClassOf<TE::Renderer>());
        g_view = view->get_gameObject();
        g_material = nullptr;
        gametest::ReplaceBody<TE::icall::Id::Renderer_set_material>([](TE::Renderer*, TE::Material* m)
                                                                    { g_material = m; });
        level = gametest::Create<LevelManager>();
        level->m_gameMode = rt::NewObject<LevelGameMode>();
        vision = gametest::Create<NightVision>();
        vision->Awake();
    }
    void TearDown() override
    {
        vision->OnDestroy();
        gametest::PutBackBodies();
        g_overlay = g_light = g_mask = g_view = nullptr;
    }
    void Grid(int32_t width, int32_t rows, TE::Vector3 origin)
    {
        level->m_gridWidth = width;
        level->m_gridRows = rows;
        level->m_constructionPosition = origin;
    }
    static void Send(int32_t state, int32_t previous)
    {
        EventManager::Send<GameStateChangedEvent>(GameStateChangedEvent{state, previous});
    }
    LevelManager* level = nullptr;
    NightVision* vision = nullptr;
};

TEST_F(NightVisionTest, AToggleBeforeTheSetUpDoesNothing)
{
    EXPECT_EQ(NightVision::get_Instance(), vision);
    ASSERT_TRUE(TE::Object::op_Implicit(vision->m_overlay));
    EXPECT_FALSE(vision->m_overlay->get_activeSelf()) << "made hidden at wake-up";
    vision->Toggle();
    EXPECT_FALSE(vision->get_IsOn());
    EXPECT_FALSE(vision->m_overlay->get_activeSelf());
    Send(6, 1); // nor does a run
    EXPECT_FALSE(vision->m_resumeOnStart);
}

TEST_F(NightVisionTest, TheVehicleLightTakesItsRadiusAndPlaceFromTheBuildGrid)
{
    struct Case
    {
        int32_t width, rows;
        float radius;
        TE::Vector3 at; // from the grid's origin (2, 3, 0)
    } cases[] = {
        {6, 4, 4.0f, {2.5f, 4.5f, 0.0f}}, // even width: half a cell right
        {5, 7, 4.5f, {2.0f, 6.0f, 0.0f}},
        {1, 1, 1.5f, {2.0f, 3.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        vision->m_ready = false;
        Grid(c.width, c.rows, {2, 3, 0});
        vision->SetUp(level);
        ASSERT_TRUE(vision->m_ready);
        PropController* light = vision->m_vehicleLight;
        ASSERT_TRUE(TE::Object::op_Implicit(light)) << c.width << "x" << c.rows;
        EXPECT_FLOAT_EQ(light->m_activeRadius, c.radius) << c.width << "x" << c.rows;
        EXPECT_FALSE(light->m_useColliders);
        const TE::Vector3 p = gametest::NativeOf(light->get_gameObject())->position;
        EXPECT_FLOAT_EQ(p.x, c.at.x) << c.width << "x" << c.rows;
        EXPECT_FLOAT_EQ(p.y, c.at.y) << c.width << "x" << c.rows;
        EXPECT_EQ(gametest::NativeOf(light->get_gameObject())->name, NightVision::kVehicleLightName);
        EXPECT_TRUE(TE::Object::op_Implicit(vision->m_mask));
    }
}

TEST_F(NightVisionTest, WithoutAMaskTheSetUpEndsReadyWithNoLight)
{
    g_mask = nullptr;
    Grid(4, 4, {});
    vision->SetUp(level);
    EXPECT_TRUE(vision->m_ready);
    EXPECT_FALSE(TE::Object::op_Implicit(vision->m_vehicleLight));
    vision->Toggle(); // ready: it switches, with no mask to give a setting
    EXPECT_TRUE(vision->get_IsOn());
    EXPECT_TRUE(vision->m_overlay->get_activeSelf());
}

TEST_F(NightVisionTest, AToggleSwapsTheOverlayAndTheMaskSettingAndRebuildsTheMaskAtTheFrameEnd)
{
    vision->m_maskValueOn = gametest::Create<GoalBurst>();
    vision->m_maskValueOff = gametest::Create<GoalBurst>();
    vision->m_materialOn =
        static_cast<TE::Material*>(gametest::CreateAsset(rt::ClassOf<TE::Material>(), "on"));
    vision->m_materialOff =
        static_cast<TE::Material*>(gametest::CreateAsset(rt::ClassOf<TE::Material>(), "off"));
    Grid(4, 4, {});
    vision->SetUp(level);
    DarknessMask* mask = vision->m_mask;
    ASSERT_TRUE(TE::Object::op_Implicit(mask));
    vision->m_vehicleLight->SetActiveState(true);
    vision->Toggle();
    EXPECT_TRUE(vision->get_IsOn());
    EXPECT_TRUE(vision->m_overlay->get_activeSelf());
    EXPECT_EQ(mask->get_Setting(), vision->m_maskValueOn);
    EXPECT_EQ(g_material, vision->m_materialOn);
    EXPECT_EQ(mask->m_rebuilds, 0) << "deferred to the frame's end";
    for (int i = 0; i < 2; ++i)
        gametest::StepCoroutines();
    EXPECT_EQ(mask->m_rebuilds, 1);
    EXPECT_EQ(mask->get_LightCount(), 1) << "the vehicle light, on";
    vision->Toggle();
    EXPECT_FALSE(vision->get_IsOn());
    EXPECT_FALSE(vision->m_overlay->get_activeSelf());
    EXPECT_EQ(mask->get_Setting(), vision->m_maskValueOff);
    EXPECT_EQ(g_material, vision->m_materialOff);
}

TEST_F(NightVisionTest, ARunStartedWithNightVisionOnTurnsItOffBackAtTheStart)
{
    Grid(4, 4, {});
    vision->SetUp(level);
    vision->Toggle();
    ASSERT_TRUE(vision->get_IsOn());
    Send(6, 1);
    EXPECT_TRUE(vision->m_resumeOnStart);
    EXPECT_FALSE(vision->m_vehicleLight->get_IsActive()) << "the vehicle's own lights take over";
    EXPECT_TRUE(vision->get_IsOn()) << "on for the run";
    Send(1, 6);
    EXPECT_FALSE(vision->get_IsOn());
    EXPECT_FALSE(vision->m_resumeOnStart);
    EXPECT_TRUE(vision->m_vehicleLight->get_IsActive());
    Send(1, 6); // off stays off
    EXPECT_FALSE(vision->get_IsOn());
}

TEST_F(NightVisionTest, TheRunLightsTheKeyPartAndTheLevelObjectsAllOff)
{
    auto* goal = gametest::Create<GoalTrigger>();
    auto* coin = gametest::Create<CollectibleObject>();
    auto* vehicle = gametest::Create<Contraption>();
    vehicle->m_parts = rt::NewObject<rt::List<BasePart*>>();
    auto* key = gametest::Create<BasePart>();
    key->m_partType = NightVision::kKeyPartType;
    vehicle->AddPart(key);
    level->m_gameMode->set_ContraptionRunning(vehicle);
    Grid(4, 4, {});
    vision->SetUp(level);
    Send(6, 1);
    // Each light's parent is the object it lights.
    auto lightOn = [](TE::Component* owner) -> PropController*
    {
        rt::Array<PropController*>* lights = TE::Object::FindObjectsOfType<PropController>();
        for (int32_t i = 0; i < lights->Length(); ++i)
        {
            if ((*lights)[i]->get_transform()->get_parent() == owner->get_transform())
                return (*lights)[i];
        }
        return nullptr;
    };
    struct Case
    {
        const char* name;
        TE::Component* owner;
        float radius; // 0: the prefab's own
    } cases[] = {{"goal", goal, NightVision::kLargeObjectLight},
                 {"collectible", coin, NightVision::kSmallObjectLight},
                 {"key part", key, 0.0f}};
    for (const Case& c : cases)
    {
        PropController* light = lightOn(c.owner);
        ASSERT_NE(light, nullptr) << c.name;
        if (c.radius > 0.0f)
        {
            EXPECT_FLOAT_EQ(light->m_activeRadius, c.radius) << c.name;
        }
        EXPECT_TRUE(light->m_useColliders);
        EXPECT_TRUE(light->m_reportContacts);
        EXPECT_FALSE(light->get_IsActive());
    }
    for (int i = 0; i < 2; ++i)
        gametest::StepCoroutines();
    EXPECT_EQ(vision->m_mask->m_rebuilds, 1) << "the run's refresh";
}
} // namespace night_vision_tests
