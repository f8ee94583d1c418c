// The off-screen indicators of the secondary collectibles on the game's test engine: one per target, a
// depth step apart; hidden while the target is in the main camera's view, shown on the HUD view's edge
// round the anchor otherwise; the ring by the distance beyond the view edge; retirement for good after a
// collection and below y = -20.
#include <gtest/gtest.h>

#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/rendering/Drawing.h"
#include "game/level/OffscreenIndicators.h"
#include "game/level/pickups/Collectibles.h"
#include "game/vehicle/tests/PartTestBodies.h"

namespace indicator_tests
{
using namespace part_test;

class Indicators : public PartSuite
{
protected:
    static void SetUpTestSuite()
    {
        PartSuite::SetUpTestSuite();
        ReplaceBody<Id::Camera_get_main>([]() -> Camera* { return s_camera; });
        ReplaceBody<Id::GameObject_FindGameObjectWithTag>([](rt::String*) -> GameObject*
                                                          { return s_anchor; });
        ReplaceBody<Id::Object_INTERNAL_CALL_Internal_InstantiateSingle>(
            [](Object* original, Vector3* position, Quaternion*) -> Object*
            {
                if (original != s_prefab)
                    return original;
                OffscreenIndicator* indicator = MakeIndicator();
                NativeOf(indicator->get_gameObject())->position = *position;
                return indicator->get_gameObject();
            });
    }
    void SetUp() override
    {
        PartSuite::SetUp();
        s_camera = gametest::Create<Camera>();
        NativeOf(s_camera)->orthographicSize = 5.0f;
        s_anchor = nullptr;
        s_prefab = rt::NewObject<GameObject>(RT_STR("IndicatorPrefab"));
    }
    void TearDown() override
    {
        s_camera = nullptr;
        s_prefab = nullptr;
        s_anchor = nullptr;
        PartSuite::TearDown();
    }
    static OffscreenIndicator* MakeIndicator()
    {
        auto* indicator = gametest::Create<OffscreenIndicator>();
        indicator->m_edgeOffset = 1.0f;
        auto* ring = static_cast<Component*>(gametest::CreateComponent(rt::ClassOf<LineRenderer>()));
        gametest::Place(ring, OffscreenIndicator::kRingChild, indicator);
        indicator->Awake();
        return indicator;
    }
    static SecondaryCollectible* Target(Vector3 at)
    {
        auto* target = gametest::Create<SecondaryCollectible>();
        target->get_transform()->set_position(at);
        return target;
    }
    static inline Camera* s_camera = nullptr;
    static inline GameObject* s_anchor = nullptr;
    static inline GameObject* s_prefab = nullptr;
};

TEST_F(Indicators, TheManagerGivesEachTargetAnIndicatorShownOnlyWhileTheTargetIsOutOfView)
{
    auto* manager = gametest::Create<OffscreenIndicatorManager>();
    manager->m_indicatorPrefab = s_prefab;
    SecondaryCollectible* far = Target(Vector3{40, 0, 0});
    Target(Vector3{-40, 0, 0});
    manager->Start();
    ASSERT_EQ(manager->m_indicators->Length(), 2);
    OffscreenIndicator* indicator = (*manager->m_indicators)[0];
    EXPECT_EQ(indicator->m_target, far);
    EXPECT_EQ((*manager->m_indicators)[1]->get_transform()->get_position().z, -97.9f)
        << "one depth step apart";
    EXPECT_EQ(indicator->m_maxDistance, 50.0f);

    indicator->get_gameObject()->SetActive(false);
    manager->Update();
    EXPECT_TRUE(indicator->get_gameObject()->get_activeSelf());
    far->get_transform()->set_position(Vector3{1, 1, 0});
    manager->Update();
    EXPECT_FALSE(indicator->get_gameObject()->get_activeSelf()) << "in view: hidden";

    // Collected, it retires and never comes back, even with its target out of view again.
    far->get_transform()->set_position(Vector3{40, 0, 0});
    far->m_collected = true; // as a collection leaves it
    manager->Update();
    EXPECT_TRUE(indicator->m_retired);
    far->m_collected = false;
    manager->Update();
    EXPECT_FALSE(indicator->get_gameObject()->get_activeSelf());
}

TEST_F(Indicators, ATargetStraightRightPutsTheArrowOnTheRightEdgeAndTheRingGrowsWithTheDistanceBeyond)
{
    // The camera at (100, 0) with half height 5 on a 960 x 640 screen: the view's right edge lies 7.5
    // right of it. The HUD view is 15 half wide; the anchor sits at (2, 3).
    s_camera->get_transform()->set_position(Vector3{100, 0, 0});
    s_anchor = rt::NewObject<GameObject>(RT_STR("Anchor"));
    s_anchor->get_transform()->set_position(Vector3{2, 3, 0});
    struct Case
    {
        float beyond, fraction;
        int32_t points;
    } cases[] = {{0.5f, 0.01f, 1}, {10.0f, 0.2f, 15}, {50.0f, 1.0f, 73}, {80.0f, 1.0f, 73}};
    for (const Case& c : cases)
    {
        OffscreenIndicator* indicator = MakeIndicator();
        indicator->m_target = Target(Vector3{107.5f + c.beyond, 0, 0});
        indicator->Update();
        EXPECT_NEAR(indicator->m_ringFraction, c.fraction, 1e-6f) << c.beyond;
        EXPECT_EQ(g_partLines[NativeOf(indicator->m_ring)].vertexCount, c.points) << c.beyond;
        EXPECT_EQ(indicator->get_transform()->get_position().x, 2.0f + 16.0f) << c.beyond;
        EXPECT_EQ(indicator->get_transform()->get_position().y, 3.0f)
            << c.beyond << ": at the anchor's height";
    }
}

TEST_F(Indicators, ATargetBelowTheLevelRetiresItsIndicator)
{
    OffscreenIndicator* indicator = MakeIndicator();
    indicator->m_target = Target(Vector3{0, -20.5f, 0});
    indicator->Update();
    EXPECT_TRUE(indicator->m_retired);
    OffscreenIndicator* other = MakeIndicator();
    other->m_target = Target(Vector3{0, -20.0f, 0});
    other->Update();
    EXPECT_FALSE(other->m_retired) << "at -20 exactly it stays";
    other->m_target = nullptr;
    other->Show();
    EXPECT_TRUE(other->m_retired) << "a missing target retires it";
}
} // namespace indicator_tests
