// The building screen's panel and its items under the mouse, and the level intro: the figure's trail,
// parts flying from their panel items to their cells, placement effects, the eased curves and the camera
// path.
#include <gtest/gtest.h>

#include "game/level/tests/LevelTestFixture.h"

namespace level_tests
{
// The HUD's boxes for the pointer's ray: the ray from the main camera goes straight along z through the
// pixel (x, y) at the world point (x, y) / 50, and hits the box of a collider under it.
struct HudBox
{
    Collider* collider;
    Vector3 size;
};
std::vector<HudBox> g_boxes;
std::map<gametest::NativeObject*, Vector3> g_boxSizes;
GameObject* g_eye = nullptr;

// The level's HUD on the test engine: the part panel of the building screen (items two units apart from
// (10, 5)) and the play button at (10, -3), whose binding sends the level's command 2.
class LevelHudTest : public LevelPointerTest
{
protected:
    void SetUp() override
    {
        LevelPointerTest::SetUp();
        g_boxes.clear();
        g_boxSizes.clear();
        auto* eye = gametest::Create<Camera>();
        g_eye = eye->get_gameObject();
        GameBehaviour::s_mainCamera = nullptr;
        gametest::ReplaceBody<Id::GameObject_FindGameObjectWithTag>(
            [](rt::String* tag) -> GameObject*
            { return rt::StringToUtf8(tag) == "MainCamera" ? g_eye : nullptr; });
        gametest::ReplaceBody<Id::GameObject_get_layer>([](GameObject*) -> int32_t { return 0; });
        gametest::ReplaceBody<Id::GameObject_set_layer>([](GameObject*, int32_t) {});
        gametest::ReplaceBody<Id::Collider_set_enabled>([](Collider*, int32_t) {});
        gametest::ReplaceBody<Id::BoxCollider_INTERNAL_set_size>(
            [](BoxCollider* box, Vector3* size)
            {
                g_boxSizes[gametest::NativeOf(box->get_gameObject())] = *size;
                g_boxes.push_back(HudBox{box, *size});
            });
        gametest::ReplaceBody<Id::Camera_INTERNAL_CALL_ScreenPointToRay>(
            [](Camera*, Vector3* screen, Ray* out)
            {
                *out = Ray{Vector3{screen->x / kPixelsPerUnit, screen->y / kPixelsPerUnit, -20.0f},
                           Vector3{0.0f, 0.0f, 1.0f}};
            });
        gametest::ReplaceBody<Id::Physics_INTERNAL_CALL_Internal_Raycast>(
            [](Vector3* origin, Vector3* direction, RaycastHit* hit, float, int32_t mask,
               QueryTriggerInteraction) -> int32_t
            {
                if (mask != 1 || direction->z != 1.0f)
                    return 0;
                for (const HudBox& box : g_boxes)
                {
                    // The test engine destroys an object without its components.
                    if (!Object::op_Implicit(box.collider) ||
                        !Object::op_Implicit(box.collider->get_gameObject()))
                        continue;
                    const Vector3 at = WorldOf(box.collider->get_gameObject());
                    if (std::fabs(origin->x - at.x) <= box.size.x / 2 &&
                        std::fabs(origin->y - at.y) <= box.size.y / 2)
                    {
                        hit->m_Collider = box.collider;
                        hit->m_Distance = at.z - origin->z;
                        return 1;
                    }
                }
                return 0;
            });
        m_build->m_touchMode = false;
        m_build->m_editor = false;
        m_panel = gametest::Create<PartSelectorPanel>();
        g_positions[gametest::NativeOf(m_panel->get_gameObject())] = Vector3{10, 5, 0};
        m_build->m_panel = m_panel;
        m_panel->SetController(m_build);
        m_panel->SetEntries(m_build->m_entries);
    }
    void TearDown() override
    {
        GameBehaviour::s_mainCamera = nullptr;
        g_eye = nullptr;
        LevelPointerTest::TearDown();
    }
    // A press button with a box at the world point whose binding sends the level's command.
    PressButton* PlayButton(Vector3 at, int32_t command)
    {
        auto* button = gametest::Create<PressButton>();
        g_positions[gametest::NativeOf(button->get_gameObject())] = at;
        button->get_gameObject()->AddComponent<BoxCollider>()->set_size(Vector3{2, 1, 1});
        auto* binding = rt::NewObject<MethodReference>();
        binding->m_target = m_level->get_gameObject();
        binding->m_componentTypeName = rt::StringNew("LevelManager");
        binding->m_methodName = rt::StringNew("SendUICommand");
        binding->m_argumentValues = rt::NewObject<rt::List<MethodArgument*>>();
        auto* argument = rt::NewObject<MethodArgument>();
        argument->m_intValue = command;
        binding->m_argumentValues->Add(argument);
        button->m_action = binding;
        return button;
    }
    PartSelectorPanel* m_panel = nullptr;
};

TEST_F(LevelHudTest, APressOnAPanelItemStartsThatEntrysDragWhichDropsOnTheCell)
{
    Checked(
        [&]
        {
            // The items stand apart in the stock's order, whatever columns the entries carry (a scene's
            // entries keep theirs at 0).
            for (PartStockEntry* entry : *m_build->m_entries)
                entry->m_column = entry->m_row = 0;
            m_panel->SetEntries(m_build->m_entries);
            ASSERT_EQ(m_panel->m_items->get_Count(), 2);
            EXPECT_EQ(WorldOf(m_panel->m_items->get_Item(0)), (Vector3{10, 5, 0}));
            EXPECT_EQ(WorldOf(m_panel->m_items->get_Item(1)), (Vector3{12, 5, 0}));
            EXPECT_EQ(m_panel->GetItem(m_frame), m_panel->m_items->get_Item(1));
            EXPECT_EQ(g_boxSizes[gametest::NativeOf(m_panel->GetItem(m_frame))].x,
                      PartSelectorPanel::kItemSize);
            // Outside building the press starts nothing.
            m_level->set_GameState(LevelState::Running);
            MouseFrame(12, 5, 0, true, true, false);
            MouseFrame(12, 5, 0, false, false, true);
            EXPECT_FALSE(m_build->IsDragging());

            m_level->set_GameState(LevelState::Building);
            MouseFrame(12, 5, 0, true, true, false); // the frame's item, the second
            ASSERT_TRUE(m_build->IsDragging());
            EXPECT_EQ(m_build->m_selectedIndex, 1);
            EXPECT_EQ(m_frame->get_Remaining(), 1) << "the drag holds one unit";
            EXPECT_EQ(m_driver->get_Remaining(), 1);
            EXPECT_EQ(m_vehicle->get_Parts()->get_Count(), 0) << "a press on the HUD is no press on the grid";
            MouseFrame(5, 2, 0, false, true, false);
            MouseFrame(-1, 0, 0, false, true, false);
            MouseFrame(-1, 0, 0, false, false, true);
            EXPECT_FALSE(m_build->IsDragging());
            BasePart* placed = m_vehicle->FindPartAt(-1, 0);
            ASSERT_NE(placed, nullptr);
            EXPECT_EQ(placed->m_partType, 5);
            EXPECT_EQ(m_frame->get_Remaining(), 1);

            // Between the items there is nothing to press.
            MouseFrame(11, 5, 0, true, true, false);
            MouseFrame(11, 5, 0, false, false, true);
            EXPECT_FALSE(m_build->IsDragging());
            EXPECT_EQ(m_vehicle->get_Parts()->get_Count(), 1);
        });
}

// A part whose visual child did not load (a damaged hierarchy answers a child count but no child) still
// gets its item, without looks.
TEST_F(LevelHudTest, APartWhoseVisualChildIsMissingGetsAnItemWithoutLooks)
{
    gametest::ReplaceBody<Id::Transform_get_childCount>([](Transform*) -> int32_t { return 1; });
    gametest::ReplaceBody<Id::Transform_GetChild>([](Transform*, int32_t) -> Transform* { return nullptr; });
    const int32_t clones = gametest::Engine().clones;
    Checked(
        [&]
        {
            m_panel->SetEntries(m_build->m_entries);
            EXPECT_EQ(m_panel->m_items->get_Count(), 2);
            EXPECT_NE(m_panel->GetItem(m_frame), nullptr);
        });
    EXPECT_EQ(gametest::Engine().clones, clones) << "no looks copied";
}

TEST_F(LevelHudTest, ATapOnThePlayButtonTurnsBuildingIntoTheRun)
{
    Checked(
        [&]
        {
            gametest::AddSibling(m_vehicle, rt::ClassOf<Rigidbody>());
            m_level->set_GameState(LevelState::Building);
            ASSERT_TRUE(m_build->DropEntryAt(m_driver, 0, 0));
            PlayButton(Vector3{10, -3, 0}, LevelCommand::Play);
            MouseFrame(10.5f, -3, 0, true, true, false);
            EXPECT_EQ(m_level->get_GameState(), LevelState::Building) << "the press alone starts nothing";
            MouseFrame(10.5f, -3, 0, false, true, false);
            MouseFrame(10.5f, -3, 0, false, false, true);
            EXPECT_EQ(m_level->get_GameState(), LevelState::Running);
            EXPECT_NE(m_level->get_ContraptionRunning(), nullptr);
            EXPECT_EQ(g_commands, std::vector<int32_t>{LevelCommand::Play}) << "one activation";
        });
}

// A building screen that wakes before the level has made its mode object still finds its panel and
// hands it the entries and itself.
TEST_F(LevelHudTest, ABuildingScreenWakingBeforeTheLevelsModeStillSetsItsPanelUp)
{
    Checked(
        [&]
        {
            auto* other = gametest::Create<PartSelectorPanel>();
            m_build->m_panel = other;
            LevelGameMode* mode = m_level->m_gameMode;
            m_level->m_gameMode = nullptr;
            m_build->Awake();
            m_level->m_gameMode = mode;
            EXPECT_EQ(other->m_controller, m_build);
            EXPECT_EQ(other->m_entries, m_build->m_entries);
            EXPECT_EQ(other->m_items->get_Count(), 2);
        });
}

// The intros' looks: the layout intro's pointer figure with its trail, the part copies flying from
// the panel to their cells (and in the stock intro into the panel), the effect of each placement.
// The game's main camera stands at z -10; the engine has no main camera of its own, so HUD points are
// world points. Effects finish before the next frame, so a pool's playing effects are those of the
// last frame.
class LevelIntroTest : public LevelHudTest
{
protected:
    void SetUp() override
    {
        LevelHudTest::SetUp();
        gametest::ReplaceBody<Id::Vector3_INTERNAL_CALL_Slerp>(
            [](Vector3* a, Vector3* b, float t, Vector3* out) { *out = *a + (*b - *a) * t; });
        g_positions[gametest::NativeOf(g_eye)] = Vector3{0, 0, -10};
        m_data = gametest::Create<GameData>();
        GameBehaviour::s_gameData = m_data;
        m_effects = gametest::Create<EffectManager>();
        GameBehaviour::s_effectManager = m_effects;
        m_trail = gametest::Create<ParticleSystem>();
        m_placement = gametest::Create<ParticleSystem>();
        m_data->m_introTrailEffect = m_trail->get_gameObject();
        m_data->m_introPlacementEffect = m_placement->get_gameObject();
        m_figure = rt::NewObject<GameObject>(rt::StringNew(LevelManager::kIntroFigureName));
        gametest::Engine().particleDuration = 0.04f;
        gametest::Engine().deltaTime = 0.05f;
    }
    void TearDown() override
    {
        GameBehaviour::s_gameData = nullptr;
        GameBehaviour::s_effectManager = nullptr;
        LevelHudTest::TearDown();
    }
    void IntroFrame()
    {
        gametest::Engine().gameTime += gametest::Engine().deltaTime;
        m_effects->Update();
        Frame();
    }
    int32_t Playing(ParticleSystem* prefab) { return m_effects->GetPool(prefab)->m_active->get_Count(); }
    // A visual child under the part, which the intros' copies show.
    static void GiveVisual(PartStockEntry* entry)
    {
        gametest::Place(gametest::Create<ResettableObject>(), "Visual", entry->m_part);
    }

    GameData* m_data = nullptr;
    EffectManager* m_effects = nullptr;
    ParticleSystem* m_trail = nullptr;
    ParticleSystem* m_placement = nullptr;
    GameObject* m_figure = nullptr;
};

TEST_F(LevelIntroTest, TheFigureLeavesATrailEveryEighthOfASecondOfBothFlights)
{
    Checked(
        [&]
        {
            m_level->LoadLayout(rt::NewObject<ContraptionDataset>());
            m_level->set_GameState(LevelState::LayoutIntro);
            std::vector<std::pair<int32_t, float>> trails;
            for (int i = 0; i < 200 && m_level->get_GameState() == LevelState::LayoutIntro; ++i)
            {
                IntroFrame();
                if (Playing(m_trail) > 0)
                    trails.push_back({m_level->m_introPhase, m_level->m_introTimer});
                if (m_level->m_introPhase == 1)
                {
                    EXPECT_EQ(WorldOf(m_figure), (Vector3{2.5f, -0.5f, 0.0f}))
                        << "the flight in ends at the grid's top right corner";
                }
            }
            EXPECT_EQ(m_level->get_GameState(), LevelState::Building);
            // (phase, intro time) of each trail: none while the figure waits at the grid, and the 0.05 s
            // counted after the last trail of the flight in carry over to the flight out.
            const std::pair<int32_t, float> expected[] = {{0, 0.15f}, {0, 0.30f}, {0, 0.45f}, {0, 0.60f},
                                                          {2, 0.10f}, {2, 0.25f}, {2, 0.40f}, {2, 0.55f}};
            ASSERT_EQ(trails.size(), std::size(expected));
            for (size_t i = 0; i < trails.size(); ++i)
            {
                EXPECT_EQ(trails[i].first, expected[i].first) << "trail " << i;
                EXPECT_NEAR(trails[i].second, expected[i].second, 1e-4f) << "trail " << i;
            }
        });
}

TEST_F(LevelIntroTest, ALayoutPartFliesFromItsPanelItemToItsCellAlongTheEasedCurve)
{
    Checked(
        [&]
        {
            GiveVisual(m_driver);
            auto* layout = rt::NewObject<ContraptionDataset>();
            layout->AddUnit(2, 2, 10, 0, 0, false);
            m_level->LoadLayout(layout);
            m_level->set_GameState(LevelState::LayoutIntro);
            for (int i = 0; i < 100 && m_level->m_layoutEntry == nullptr; ++i)
                IntroFrame();
            ASSERT_NE(m_level->m_layoutEntry, nullptr);
            GameObject* copy = m_level->m_movingCopy;
            ASSERT_TRUE(Object::op_Implicit(copy));
            // From the driver's item (10, 5) to cell (2, 2) through (5.2, 2.6), one unit before the
            // camera; the eased parameter is 0.125, 0.5 and 0.875 at 0.05, 0.1 and 0.15 s.
            const Vector3 expected[] = {
                {9.1f, 4.5265625f, -9.0f}, {5.2f, 2.6f, -9.0f}, {2.5375f, 2.065625f, -9.0f}};
            for (const Vector3& at : expected)
            {
                IntroFrame();
                const Vector3 p = WorldOf(copy);
                EXPECT_NEAR(p.x, at.x, 1e-4f) << m_level->m_introTimer;
                EXPECT_NEAR(p.y, at.y, 1e-4f) << m_level->m_introTimer;
                EXPECT_NEAR(p.z, at.z, 1e-4f) << m_level->m_introTimer;
            }
            // The part goes on once the flight's 0.2 s are over.
            for (int i = 0; i < 3 && m_level->m_layoutEntry != nullptr; ++i)
                IntroFrame();
            EXPECT_TRUE(Object::RtIsNull(copy)) << "the copy gives way to the placed part";
            EXPECT_EQ(m_level->m_movingCopy, nullptr);
            ASSERT_NE(m_vehicle->FindPartAt(2, 2), nullptr);
        });
}

TEST_F(LevelIntroTest, EachPlacedUnitGetsOnePlacementEffectInFrontOfItsCell)
{
    Checked(
        [&]
        {
            auto* layout = rt::NewObject<ContraptionDataset>();
            layout->AddUnit(2, 2, 10, 0, 0, false);
            layout->AddUnit(0, 0, 33, 0, 0, false);
            layout->AddUnit(-1, 0, 5, 0, 0, false);
            m_level->LoadLayout(layout);
            m_level->set_GameState(LevelState::LayoutIntro);
            std::vector<int32_t> placedBefore;
            for (int i = 0; i < 400 && m_level->get_GameState() == LevelState::LayoutIntro; ++i)
            {
                const int32_t parts = m_vehicle->get_Parts()->get_Count();
                IntroFrame();
                if (Playing(m_placement) > 0)
                {
                    placedBefore.push_back(parts);
                    EXPECT_EQ(m_vehicle->get_Parts()->get_Count(), parts + 1) << "with its placement";
                    if (placedBefore.size() == 1)
                    {
                        EXPECT_EQ(gametest::Engine().lastClonePosition, (Vector3{-1.0f, 0.0f, -1.0f}))
                            << "the frame goes first: the driver is placed last";
                    }
                }
            }
            EXPECT_EQ(m_level->get_GameState(), LevelState::Building);
            EXPECT_EQ(placedBefore, (std::vector<int32_t>{0, 1})) << "the unstocked unit has none";
        });
}

TEST_F(LevelIntroTest, TheStockIntroPresentsAGrantInFrontOfTheCameraAndFliesItIntoItsPanelItem)
{
    Checked(
        [&]
        {
            GiveVisual(m_frame);
            m_data->m_stockIntroPresenter = gametest::Create<ResettableObject>()->get_gameObject();
            m_level->m_stockIntroLevel = true;
            auto* grant = rt::NewObject<PartStockEntry>();
            grant->m_part = m_frame->m_part;
            grant->m_limit = 3;
            m_build->m_extraEntries->Add(grant);
            m_level->OnPreviewFinished();
            ASSERT_EQ(m_level->get_GameState(), LevelState::StockIntro);
            IntroFrame();
            GameObject* root = m_level->m_demoRoot;
            ASSERT_TRUE(Object::op_Implicit(root));
            EXPECT_EQ(WorldOf(root), (Vector3{0, 0, -8})) << "two units before the camera";
            EXPECT_EQ(root->get_transform()->get_childCount(), 1) << "the presenter";
            for (int i = 0; i < 30 && m_level->get_DemoIndex() == -1; ++i)
                IntroFrame();
            ASSERT_EQ(m_level->get_DemoIndex(), 0);
            // In front of the camera until 0.75 s, then on the curve to the frame's item (12, 5): half
            // way through its 0.5 s (parameter 0.5 of C, C, (7.2, 4), (12, 5)) at (3.3, 1.9375).
            GameObject* copy = nullptr;
            bool sawMiddle = false;
            while (m_frame->m_limit == 2 && m_level->get_DemoTimer() < 2.0f)
            {
                IntroFrame();
                if (m_frame->m_limit != 2)
                    break;
                copy = m_level->m_movingCopy;
                ASSERT_TRUE(Object::op_Implicit(copy));
                const float t = m_level->get_DemoTimer();
                const Vector3 at = WorldOf(copy);
                if (t <= LevelManager::kDemoFlightStart)
                {
                    EXPECT_EQ(at, (Vector3{0, 0, -9})) << t;
                }
                else if (std::fabs(t - 1.0f) < 1e-3f)
                {
                    sawMiddle = true;
                    EXPECT_NEAR(at.x, 3.3f, 1e-3f);
                    EXPECT_NEAR(at.y, 1.9375f, 1e-3f);
                    EXPECT_NEAR(at.z, -9.0f, 1e-3f);
                }
            }
            EXPECT_TRUE(sawMiddle);
            EXPECT_EQ(m_frame->m_limit, 5) << "handed over at 1.25 s";
            EXPECT_TRUE(Object::RtIsNull(copy)) << "the copy goes with the hand-over";
            EXPECT_EQ(m_level->get_GameState(), LevelState::Building);
            EXPECT_TRUE(Object::RtIsNull(root)) << "the last grant ends the intro";
            EXPECT_EQ(m_level->m_demoRoot, nullptr);
        });
}
TEST(LevelIntroCurves, EasingAndSplineHitTheirEndsAndKnownMidpoints)
{
    struct Ease
    {
        float t, expected;
    };
    for (const Ease e :
         {Ease{0.0f, 0.0f}, Ease{0.35f, 0.5f}, Ease{0.7f, 1.0f}, Ease{0.175f, 0.125f}, Ease{0.525f, 0.875f}})
        EXPECT_NEAR(LevelManager::EaseInOutQuad(e.t, 0.0f, 1.0f, 0.7f), e.expected, 1e-5f) << e.t;

    auto* points = rt::NewObject<rt::List<Vector3>>();
    for (float x : {0.0f, 1.0f, 3.0f})
        points->Add(Vector3{x, 0, 0});
    EXPECT_NEAR(LevelManager::CatmullRom(points, 0.0f).x, 0.0f, 1e-5f);
    EXPECT_NEAR(LevelManager::CatmullRom(points, 0.5f).x, 1.0f, 1e-5f);
    EXPECT_NEAR(LevelManager::CatmullRom(points, 1.0f).x, 3.0f, 1e-5f);
    // Between points 0 and 1 at f = 0.5 with the first point doubled: 0.5 (0 (-1/8 + 1/2 - 1/2) +
    // 0 (3/8 - 5/4 + 2) + 1 (-3/8 + 1 + 1/2) + 3 (1/8 - 1/4)) = 0.375.
    EXPECT_NEAR(LevelManager::CatmullRom(points, 0.25f).x, 0.375f, 1e-5f);
}
TEST(LevelCameraPath, FliesItsPointsOverTheDurationFasterWhilePressedAndThenStays)
{
    gametest::ResetEngine();
    auto* path = gametest::Create<CameraPath>();
    for (float x : {0.0f, 10.0f, 20.0f})
    {
        auto* p = rt::NewObject<CameraPathPoint>();
        p->m_x = x;
        p->m_size = 5.0f + x / 10.0f;
        path->m_points->Add(p);
    }
    path->m_duration = 2.0f;
    gametest::Engine().deltaTime = 0.5f;
    Vector3 position{};
    float size = 0.0f;
    path->Advance(&position, &size, false);
    EXPECT_FLOAT_EQ(position.x, 5.0f);
    EXPECT_FLOAT_EQ(size, 5.5f);
    // Pressed, the same frame time counts three times: 0.5 + 1.5 reaches the end of 2 s.
    path->Advance(&position, &size, true);
    EXPECT_TRUE(path->get_IsFinished());
    EXPECT_FLOAT_EQ(position.x, 5.0f) << "the end leaves the camera where it is";
    path->Advance(&position, &size, false);
    EXPECT_FLOAT_EQ(position.x, 5.0f);
    gametest::ResetEngine();
}
} // namespace level_tests
