// The off-screen item markers on the game's test engine: the all-zero rotation they are made with
// becomes the identity; an item straight right beyond the edge puts its marker on the right edge round
// the main camera (the origin without one); the arc by the distance beyond the edge (10 gives 0.2 and 14
// segments, 50 or more the full 72); retirement below y = -20 and after collection.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/rendering/Drawing.h"
#include "game/flow/ViewportController.h"
#include "game/ui/TrackedItem.h"
#include "game/vehicle/screens/OffscreenMarker.h"
#include "game/vehicle/tests/PartTestBodies.h"

namespace marker_tests
{
using namespace part_test;

TEST(MarkerRotation, AQuaternionOfNoLengthBecomesTheIdentity)
{
    // A NaN component makes the length NaN as well, and every ordered comparison with NaN is
    // false, so a plain test for a small length would let it through.
    const float nan = std::nanf("");
    struct Case
    {
        const char* name;
        Quaternion in, out;
    } cases[] = {{"all zero", {0, 0, 0, 0}, {0, 0, 0, 1}},
                 {"not a number", {nan, 0, 0, 1}, {0, 0, 0, 1}},
                 {"long", {0, 0, 0, 2}, {0, 0, 0, 1}},
                 {"turned", {0, 0, 0.6f, 0.8f}, {0, 0, 0.6f, 0.8f}}};
    // The third case has length 2 and is scaled to 1. The fourth already has length 1 (0.36 +
    // 0.64) and must come back unchanged.
    for (const Case& c : cases)
    {
        const Quaternion q = OffscreenMarkerSet::UsableRotation(c.in);
        EXPECT_NEAR(q.x, c.out.x, 1e-6f) << c.name;
        EXPECT_NEAR(q.z, c.out.z, 1e-6f) << c.name;
        EXPECT_NEAR(q.w, c.out.w, 1e-6f) << c.name;
    }
}

// The camera and the prefab are static because the replaced engine bodies are lambdas without
// captures and can reach nothing else.
class Markers : public PartSuite
{
protected:
    static void SetUpTestSuite()
    {
        PartSuite::SetUpTestSuite();
        ReplaceBody<Id::Camera_get_main>([]() -> Camera* { return s_camera; });
        ReplaceBody<Id::Object_INTERNAL_CALL_Internal_InstantiateSingle>(
            [](Object* original, Vector3* position, Quaternion* rotation) -> Object*
            {
                // Only the marker prefab yields a new marker; another original comes back as
                // itself.
                if (original != s_prefab)
                    return original;
                OffscreenMarker* marker = MakeMarker();
                // Position and rotation go straight to the native object, so a test can read what
                // the set passed in.
                NativeOf(marker->get_gameObject())->position = *position;
                NativeOf(marker->get_gameObject())->rotation = *rotation;
                return marker->get_gameObject();
            });
    }
    void SetUp() override
    {
        PartSuite::SetUp();
        s_camera = gametest::Create<Camera>();
        // Half the view's height is 5, which at an aspect of 1.5 gives a half width of 7.5.
        NativeOf(s_camera)->orthographicSize = 5.0f;
        // Both camera fields are static and would otherwise carry a camera over from an earlier
        // test. With no main camera the markers are placed round the origin.
        ViewportController::s_worldCamera = nullptr;
        GameBehaviour::s_mainCamera = nullptr;
        s_prefab = rt::NewObject<GameObject>(RT_STR("MarkerPrefab"));
    }
    void TearDown() override
    {
        s_camera = nullptr;
        s_prefab = nullptr;
        ViewportController::s_worldCamera = nullptr;
        PartSuite::TearDown();
    }
    static OffscreenMarker* MakeMarker()
    {
        auto* marker = gametest::Create<OffscreenMarker>();
        marker->m_edgeMargin = 1.0f;
        auto* arc = static_cast<Component*>(gametest::CreateComponent(rt::ClassOf<LineRenderer>()));
        // The arc child must be in place before Start: the tests read m_arc, and nothing here
        // assigns it.
        gametest::Place(arc, OffscreenMarker::kArcChild, marker);
        marker->Start();
        return marker;
    }
    static TrackedItem* Item(Vector3 at)
    {
        auto* item = gametest::Create<TrackedItem>();
        item->get_transform()->set_position(at);
        return item;
    }
    static inline Camera* s_camera = nullptr;
    static inline Object* s_prefab = nullptr;
};

TEST_F(Markers, TheSetMakesOneMarkerPerItemWithAUsableRotation)
{
    auto* set = gametest::Create<OffscreenMarkerSet>();
    set->m_markerPrefab = s_prefab;
    // The item exists before the set starts, since the set is not handed it and has to find it by
    // itself.
    TrackedItem* item = Item(Vector3{40, 0, 0});
    set->Start();
    ASSERT_EQ(set->m_markers->Length(), 1);
    OffscreenMarker* marker = (*set->m_markers)[0];
    EXPECT_EQ(marker->m_item, item);
    const Quaternion q = NativeOf(marker->get_gameObject())->rotation;
    EXPECT_FALSE(std::isnan(q.x) || std::isnan(q.w));
    EXPECT_EQ(q.w, 1.0f);
    // No Update has run yet, so this is still the place the set gave the marker when it made it.
    EXPECT_EQ(marker->get_transform()->get_position(), (Vector3{0, 15, -98}));
    // Switched off by hand so that the Update has to switch it on: at x = 40 the item is far
    // beyond the edge at 7.5.
    marker->get_gameObject()->SetActive(false);
    set->Update();
    EXPECT_TRUE(marker->get_gameObject()->get_activeSelf());
    // (1, 1) lies within 7.5 by 5 of the camera, so the item is in view and its marker hides.
    item->get_transform()->set_position(Vector3{1, 1, 0});
    set->Update();
    EXPECT_FALSE(marker->get_gameObject()->get_activeSelf());
    // The item goes back outside the view after it is collected. A marker that was merely hidden
    // would show again there, so staying off proves the retirement.
    item->Collect();
    item->get_transform()->set_position(Vector3{40, 0, 0});
    set->Update();
    EXPECT_TRUE(marker->m_retired);
    EXPECT_FALSE(marker->get_gameObject()->get_activeSelf());
}

TEST_F(Markers, TheArcGrowsWithTheDistanceBeyondTheEdge)
{
    // The world camera at (100, 0), no main camera: markers round the origin. The right edge lies
    // 5 x 1.5 = 7.5 from the world camera.
    s_camera->get_transform()->set_position(Vector3{100, 0, 0});
    // The fraction is the distance over 50, capped at 1, and the points are one more than the
    // segments: 0.2 x 72 = 14.4 gives 14 segments and 15 points, the full arc 73, and distance 0 a
    // single point.
    struct Case
    {
        float beyond, fraction;
        int32_t points;
    } cases[] = {{10.0f, 0.2f, 15}, {50.0f, 1.0f, 73}, {80.0f, 1.0f, 73}, {0.0f, 0.0f, 1}};
    for (const Case& c : cases)
    {
        OffscreenMarker* marker = MakeMarker();
        // The first case puts its item at 117.5, 10 beyond the edge at 107.5. Each case has its
        // own marker, so no arc carries over.
        marker->SetItem(Item(Vector3{107.5f + c.beyond, 0, 0}));
        marker->Update();
        EXPECT_NEAR(marker->m_distanceFraction, c.fraction, 1e-6f) << c.beyond;
        EXPECT_EQ(g_partLines[NativeOf(marker->m_arc)].vertexCount, c.points) << c.beyond;
        // The distance changes only the arc; the marker's place is the same in each case and does
        // not follow the world camera to x = 100.
        EXPECT_EQ(marker->get_transform()->get_position().x, 16.0f) << c.beyond << ": on the right edge";
        EXPECT_EQ(marker->get_transform()->get_position().y, 0.0f) << c.beyond;
    }
}

TEST_F(Markers, AnItemBelowTheLevelRetiresItsMarker)
{
    OffscreenMarker* marker = MakeMarker();
    // The limit is strict: -20.5 retires the marker and -20 does not.
    marker->SetItem(Item(Vector3{0, -20.5f, 0}));
    marker->Update();
    EXPECT_TRUE(marker->m_retired);
    OffscreenMarker* other = MakeMarker();
    other->SetItem(Item(Vector3{0, -20.0f, 0}));
    other->Update();
    EXPECT_FALSE(other->m_retired) << "at -20 exactly it stays";
}
} // namespace marker_tests
