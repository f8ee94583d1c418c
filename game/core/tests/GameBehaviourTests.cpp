// The game component base: lookups of classes not registered answer null, the active-children list
// keeps what is active by its own flag and counts as active, the highest set bit below the sign.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/SceneManagement.h"
#include "game/core/GameConstants.h"
#include "game/core/GameTags.h"
#include "game/core/tests/GameTestClasses.h"
#include "game/core/tests/GameTestNative.h"
#include "game/flow/GameSession.h"
#include "game/level/LevelManager.h"
#include "game/level/TaggedObjectLookup.h"
#include "game/level/camera/TouchCameraInput.h"
#include "game/liveops/DragScrollView.h"
#include "game/vehicle/screens/CreditsScreen.h"

namespace
{
using gametest::Panel;
using gametest::Plain;

class GameBehaviourTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        GameBehaviour::s_levelSearchScene = 0;
        // The lookups start from no session and no game data, whatever an earlier test of the process
        // left in the session's singleton (the game data is read through it).
        GameSession::s_instance = nullptr;
        GameBehaviour::s_gameData = nullptr;
    }
    void TearDown() override { gametest::ResetEngine(); }
};

TEST(GameBehaviourBits, HighestSetBitIgnoresTheSignBit)
{
    const std::pair<int32_t, int32_t> cases[] = {{0, -1},  {1, 0},          {2, 1},     {1 << 30, 30},
                                                 {-1, 30}, {INT32_MIN, -1}, {0x00F0, 7}};
    for (auto [value, bit] : cases)
        EXPECT_EQ(GameBehaviour::HighestSetBit(value), bit) << value;
}

TEST_F(GameBehaviourTest, LookupsOfUnregisteredClassesAnswerNullWithoutASearch)
{
    gametest::Create<Panel>();
    EXPECT_EQ(GameBehaviour::get_PlacementController(), nullptr);
    EXPECT_EQ(GameBehaviour::get_MainCamera(), nullptr);
    EXPECT_EQ(gametest::FindCalls(), 0);
    // The camera controller's, the flow object's and the effect manager's classes are registered:
    // without live instances the global controller, the level controller, the game data and the
    // effect manager are null after one search each.
    EXPECT_EQ(GameBehaviour::get_GlobalController(), nullptr);
    EXPECT_EQ(gametest::FindCalls(), 1);
    EXPECT_EQ(GameBehaviour::get_GameData(), nullptr);
    EXPECT_EQ(GameBehaviour::get_EffectManager(), nullptr);
    EXPECT_EQ(gametest::FindCalls(), 3);
    // Without a session the level controller is looked for on the level root, not among all objects.
    EXPECT_EQ(GameBehaviour::get_LevelController(), nullptr);
    EXPECT_EQ(gametest::FindCalls(), 3);
}

TEST_F(GameBehaviourTest, ThePageScrollerIsFoundOnceCachedAndLookedUpAgainWhenGone)
{
    GameBehaviour::s_pageScroller = nullptr;
    EXPECT_EQ(GameBehaviour::get_PageScroller(), nullptr);
    auto* scroller = static_cast<TorvoEngine::MonoBehaviour*>(
        gametest::CreateComponent(rt::ClassFromName(game::kGameNamespace, game::kPageScrollerClass)));
    ASSERT_NE(scroller, nullptr);
    EXPECT_EQ(GameBehaviour::get_PageScroller(), scroller) << "a missing one is searched for again";
    const int searches = gametest::FindCalls();
    EXPECT_EQ(GameBehaviour::get_PageScroller(), scroller);
    EXPECT_EQ(gametest::FindCalls(), searches) << "a live one answers without a search";
    gametest::Destroy(scroller);
    EXPECT_EQ(GameBehaviour::get_PageScroller(), nullptr);
    GameBehaviour::s_pageScroller = nullptr;
}

TEST_F(GameBehaviourTest, ACachedComponentIsLookedUpAgainOnceDestroyed)
{
    auto* panel = gametest::Create<Panel>();
    auto* first = static_cast<TorvoEngine::Component*>(gametest::Create<Plain>());
    panel->set_CachedRenderer(first);
    EXPECT_EQ(panel->get_CachedRenderer(), first);
    gametest::Destroy(first);
    EXPECT_EQ(panel->get_CachedRenderer(), nullptr); // no renderer class: missing again
}

TEST_F(GameBehaviourTest, FindsByTypeAndByName)
{
    auto* panel = gametest::Create<Panel>();
    gametest::Place(panel, "Dialog", nullptr);
    EXPECT_EQ(GameBehaviour::FindFirstObjectOfType<Panel>(), panel);
    EXPECT_EQ(GameBehaviour::FindComponent<Panel>(rt::StringNew("Dialog")), panel);
    EXPECT_EQ(GameBehaviour::FindComponent<Plain>(rt::StringNew("Dialog")), nullptr);
    EXPECT_EQ(GameBehaviour::FindComponent<Panel>(rt::StringNew("Nothing")), nullptr);
}

TEST_F(GameBehaviourTest, ActiveChildrenKeepActiveSelfAndCountingComponents)
{
    auto* root = gametest::Create<Panel>();
    auto* shown = gametest::Create<Panel>();
    auto* hidden = gametest::Create<Panel>();
    auto* inactive = gametest::Create<Panel>();
    auto* outside = gametest::Create<Panel>();
    (void)outside;
    gametest::Place(shown, "Shown", root);
    gametest::Place(hidden, "Hidden", root);
    gametest::Place(inactive, "Inactive", shown);
    hidden->m_hidden = true;
    gametest::NativeOf(inactive->get_gameObject())->active = false;

    rt::List<Panel*>* found = GameBehaviour::GetActiveComponentsInChildren<Panel>(root);
    ASSERT_EQ(found->get_Count(), 2);
    EXPECT_EQ(found->get_Item(0), root);
    EXPECT_EQ(found->get_Item(1), shown);
}
} // namespace

namespace
{
// Tag lookups that raise for an undefined tag as the engine does; only "Level" is defined here.
class UndefinedTagTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        gametest::ReplaceBody<TorvoEngine::icall::Id::GameObject_FindGameObjectWithTag>(
            [](rt::String* tag) -> TorvoEngine::GameObject*
            {
                Check(tag);
                return nullptr;
            });
        gametest::ReplaceBody<TorvoEngine::icall::Id::GameObject_FindGameObjectsWithTag>(
            [](rt::String* tag) -> rt::Array<TorvoEngine::GameObject*>*
            {
                Check(tag);
                return rt::NewArray<TorvoEngine::GameObject*>(0);
            });
        gametest::LogLines().clear();
    }
    void TearDown() override
    {
        gametest::PutBackBodies();
        gametest::ResetEngine();
    }
    static void Check(rt::String* tag)
    {
        const std::string name = rt::StringToUtf8(tag);
        if (name != "Level")
            rt::RaiseManagedException("TorvoEngine", "TorvoException", "Tag: %s is not defined.",
                                      name.c_str());
    }
};

TEST_F(UndefinedTagTest, AnUndefinedTagIsNotFoundAndLoggedOnce)
{
    struct Case
    {
        const char* tag;
        bool all;
        size_t lines;
    } cases[] = {
        {"Level", false, 0},     {"Level", true, 0},      {"NoSuchTagA", false, 1}, {"NoSuchTagA", false, 0},
        {"NoSuchTagA", true, 0}, {"NoSuchTagB", true, 1}, {"NoSuchTagB", false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.tag) + (c.all ? " (all)" : " (first)"));
        gametest::LogLines().clear();
        try
        {
            if (c.all)
            {
                rt::Array<TorvoEngine::GameObject*>* found = game::FindAllTagged(c.tag);
                ASSERT_NE(found, nullptr);
                EXPECT_EQ(found->Length(), 0);
            }
            else
            {
                EXPECT_EQ(game::FindTagged(c.tag), nullptr);
            }
        }
        catch (const rt::ManagedException& e)
        {
            ADD_FAILURE() << "raised: " << e.Message();
        }
        ASSERT_EQ(gametest::LogLines().size(), c.lines);
        if (c.lines > 0)
        {
            EXPECT_NE(gametest::LogLines()[0].find(c.tag), std::string::npos);
        }
    }
}

// The game's own lookups of tags a scene may lack answer null instead of raising.
TEST_F(UndefinedTagTest, TheGamesTagLookupsAnswerNullForAnUndefinedTag)
{
    try
    {
        EXPECT_EQ(GameBehaviour::get_MainCamera(), nullptr);
        EXPECT_EQ(TaggedObjectLookup::FindController(), nullptr);
    }
    catch (const rt::ManagedException& e)
    {
        ADD_FAILURE() << "raised: " << e.Message();
    }
}

// The screens and the level camera that look a tag up every frame go on without it: no raise, and one
// line for the tag however often they ask.
TEST_F(UndefinedTagTest, PerFrameLookupsOfAnUndefinedTagGoOnAndLogTheTagOnce)
{
    const struct
    {
        const char* name;
        const char* tag;
        void (*frame)(TorvoEngine::MonoBehaviour* component);
        TorvoEngine::MonoBehaviour* (*make)();
    } cases[] = {
        {"the drag scroll view's HUD camera", DragScrollView::kCameraTag,
         [](TorvoEngine::MonoBehaviour* c) { static_cast<DragScrollView*>(c)->Update(); },
         []() -> TorvoEngine::MonoBehaviour*
         {
             // The content's scale and place: no transform of its own in the test engine.
             gametest::ReplaceBody<TorvoEngine::icall::Id::Transform_INTERNAL_set_localScale>(
                 [](TorvoEngine::Transform*, TorvoEngine::Vector3*) {});
             gametest::ReplaceBody<TorvoEngine::icall::Id::Transform_INTERNAL_set_position>(
                 [](TorvoEngine::Transform*, TorvoEngine::Vector3*) {});
             auto* view = gametest::Create<DragScrollView>();
             view->m_content = gametest::Create<GameBehaviour>()->get_gameObject();
             return view;
         }},
        {"the credits' camera", CreditsScroller::kCameraTag,
         [](TorvoEngine::MonoBehaviour* c) { static_cast<CreditsScroller*>(c)->Update(); },
         []() -> TorvoEngine::MonoBehaviour* { return gametest::Create<CreditsScroller>(); }},
        {"the birds the level camera keeps in view", TouchCameraInput::kBirdTag,
         [](TorvoEngine::MonoBehaviour* c)
         {
             auto* camera = static_cast<TouchCameraInput*>(c);
             TorvoEngine::Rect r{0, 0, 1, 1};
             camera->AddNearbyBirds(&r);
             EXPECT_EQ(r.width, 1.0f);
             // A run's new follow mode asks again.
             camera->m_nearbyBirds = nullptr;
         },
         []() -> TorvoEngine::MonoBehaviour* { return gametest::Create<TouchCameraInput>(); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        gametest::LogLines().clear();
        try
        {
            TorvoEngine::MonoBehaviour* component = c.make();
            for (int frame = 0; frame < 3; ++frame)
                c.frame(component);
        }
        catch (const rt::ManagedException& e)
        {
            ADD_FAILURE() << "raised: " << e.Message();
        }
        const auto lines =
            std::count_if(gametest::LogLines().begin(), gametest::LogLines().end(),
                          [&](const std::string& line)
                          { return line.find(std::string("\"") + c.tag + "\"") != std::string::npos; });
        EXPECT_EQ(lines, 1);
    }
}
} // namespace

namespace
{
int g_rootLookups = 0;
int32_t g_scene = 1;

// Without a session: the level controller is the level manager of the object with the level tag,
// looked for once per scene and kept once found.
class LevelRootTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        GameBehaviour::s_levelController = nullptr;
        GameBehaviour::s_levelSearchScene = 0;
        Singleton<GameSession>::s_instance = nullptr;
        g_rootLookups = 0;
        g_scene = 1;
        gametest::ReplaceBody<TorvoEngine::icall::Id::GameObject_FindGameObjectWithTag>(
            [](rt::String* tag) -> TorvoEngine::GameObject*
            {
                ++g_rootLookups;
                EXPECT_EQ(rt::StringToUtf8(tag), game::kLevelRootTag);
                return s_root;
            });
        gametest::ReplaceBody<TorvoEngine::icall::Id::SceneManager_INTERNAL_CALL_GetActiveScene>(
            [](TorvoEngine::SceneManagement::Scene* out) { out->m_Handle = g_scene; });
    }
    void TearDown() override
    {
        s_root = nullptr;
        GameBehaviour::s_levelController = nullptr;
        GameBehaviour::s_levelSearchScene = 0;
        gametest::PutBackBodies();
        gametest::ResetEngine();
    }
    static inline TorvoEngine::GameObject* s_root = nullptr;
};

TEST_F(LevelRootTest, TheLevelRootIsAskedOncePerSceneAndItsLevelManagerKept)
{
    EXPECT_EQ(GameBehaviour::get_LevelController(), nullptr);
    EXPECT_EQ(GameBehaviour::get_LevelController(), nullptr);
    EXPECT_EQ(g_rootLookups, 1) << "once in a scene without a level root";
    EXPECT_EQ(gametest::FindCalls(), 0) << "no search of every object";

    auto* level = gametest::Create<LevelManager>();
    s_root = level->get_gameObject();
    EXPECT_EQ(GameBehaviour::get_LevelController(), nullptr) << "the same scene is not asked again";
    g_scene = 2;
    EXPECT_EQ(GameBehaviour::get_LevelController(), level);
    EXPECT_EQ(GameBehaviour::get_LevelController(), level);
    EXPECT_EQ(g_rootLookups, 2);
    EXPECT_EQ(gametest::FindCalls(), 0);
}
} // namespace

namespace
{
namespace TE = TorvoEngine;
using TE::icall::Id;
TE::Camera* g_mainCamera = nullptr;
int g_mainAsked = 0;

// The conversions through the current camera, over a camera whose viewport spans x -10..10 and
// y -5..5 in the world and whose screen is a hundred pixels per unit, ten units in front of it.
class CameraConversionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        GameBehaviour::s_currentCamera = nullptr;
        g_mainAsked = 0;
        g_mainCamera = static_cast<TE::Camera*>(gametest::CreateComponent(rt::ClassOf<TE::Camera>()));
        gametest::ReplaceBody<Id::Camera_get_main>(
            []() -> TE::Camera*
            {
                ++g_mainAsked;
                return g_mainCamera;
            });
        gametest::ReplaceBody<Id::Camera_get_farClipPlane>([](TE::Camera*) -> float { return 50.0f; });
        gametest::ReplaceBody<Id::Camera_INTERNAL_CALL_WorldToViewportPoint>(
            [](TE::Camera*, TE::Vector3* w, TE::Vector3* out)
            { *out = {w->x / 20 + 0.5f, w->y / 10 + 0.5f, w->z}; });
        gametest::ReplaceBody<Id::Camera_INTERNAL_CALL_ViewportToWorldPoint>(
            [](TE::Camera*, TE::Vector3* v, TE::Vector3* out)
            { *out = {(v->x - 0.5f) * 20, (v->y - 0.5f) * 10, v->z}; });
        gametest::ReplaceBody<Id::Camera_INTERNAL_CALL_ScreenToWorldPoint>(
            [](TE::Camera*, TE::Vector3* s, TE::Vector3* out)
            { *out = {s->x / 100, s->y / 100, s->z - 10}; });
    }
    void TearDown() override
    {
        GameBehaviour::s_currentCamera = nullptr;
        g_mainCamera = nullptr;
        gametest::PutBackBodies();
        gametest::ResetEngine();
    }
};

TEST_F(CameraConversionTest, ScreenPointsLieOnTheGroundAndSegmentsEndAtTheViewportBorder)
{
    const TE::Vector3 world = GameBehaviour::ScreenToWorld(250.0f, 120.0f);
    EXPECT_FLOAT_EQ(world.x, 2.5f);
    EXPECT_FLOAT_EQ(world.y, 1.2f);
    EXPECT_EQ(world.z, 0.0f) << "whatever the camera's depth";

    struct Case
    {
        const char* name;
        TE::Vector3 a, b, expected;
    } cases[] = {
        {"centre towards far right ends at x = 1", {0, 0, 0}, {100, 0, 0}, {10, 0, 0}},
        {"towards the lower left corner", {0, 0, 0}, {-40, -20, 0}, {-10, -5, 0}},
        {"steeper in y: the top border comes first", {0, 0, 0}, {20, 40, 0}, {2.5f, 5, 0}},
        {"an end on screen is kept", {1, 1, 0}, {4, -2, 0}, {4, -2, 0}},
        {"the same point twice", {3, 2, 0}, {3, 2, 0}, {3, 2, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const TE::Vector3 got = GameBehaviour::ClampToViewport(c.a, c.b);
        EXPECT_NEAR(got.x, c.expected.x, 1e-4f);
        EXPECT_NEAR(got.y, c.expected.y, 1e-4f);
        EXPECT_NEAR(got.z, c.expected.z, 1e-4f);
    }
    // The ray from the camera, ten units in front of the ground, through the right edge of the view at
    // the far distance (fifty) meets the ground a sixth of the way out.
    g_mainCamera->get_transform()->set_position(TE::Vector3{0, 0, -10});
    const TE::Vector3 ground = GameBehaviour::ViewportToGroundPlane(1.0f, 0.5f);
    EXPECT_NEAR(ground.x, 10.0f / 6.0f, 1e-4f);
    EXPECT_NEAR(ground.y, 0.0f, 1e-4f);
    EXPECT_NEAR(ground.z, 0.0f, 1e-4f);
    EXPECT_EQ(g_mainAsked, 1) << "the current camera is asked for once and kept while it lives";
    gametest::Destroy(g_mainCamera);
    g_mainCamera = static_cast<TE::Camera*>(gametest::CreateComponent(rt::ClassOf<TE::Camera>()));
    EXPECT_EQ(GameBehaviour::get_CurrentCamera(), g_mainCamera);
    EXPECT_EQ(g_mainAsked, 2);
}
} // namespace
