// The camera tour: its segments, a held touch, a zero duration and the skip near the next point, and
// the race's tour over its cakes; the race's set-up of its views and of the level's own objects.
#include <gtest/gtest.h>

#include "game/level/LevelObjects.h"
#include "game/level/cakerace/tests/CakeRaceTestSupport.h"
#include "game/level/goals/GoalTrigger.h"
#include "game/level/pickups/Collectibles.h"
#include "game/services/InputLockRegistry.h"

namespace cake_race_tests
{
CameraTourPath* Tour(int32_t points, float duration)
{
    auto* tour = rt::New<CameraTourPath>();
    tour->m_segment = 1;
    tour->m_speed = 1;
    tour->m_duration = duration;
    auto* list = rt::NewObject<rt::List<CameraTourPoint*>>();
    for (int32_t i = 0; i < points; ++i)
        list->Add(rt::NewObject<CameraTourPoint>(TE::Vector2{10.0f * static_cast<float>(i), 0.0f}, 5.0f, 3));
    tour->Prepare(list);
    return tour;
}

TEST(CameraTour, ThreePointsFlyTwoSegmentsAndAShorterTourIsFinishedAtOnce)
{
    CameraTourPath* tour = Tour(3, 2.0f);
    ASSERT_EQ(tour->m_points->get_Count(), 5);
    TE::Vector3 camera{0, 0, -10};
    float zoom = 5.0f;
    int32_t steps = 0;
    while (!tour->get_IsFinished() && steps < 1000)
    {
        tour->Step(&camera, &zoom, 0.1f, false);
        ++steps;
    }
    EXPECT_TRUE(tour->get_IsFinished());
    EXPECT_EQ(tour->m_segment, 3);
    EXPECT_EQ(camera.z, -10.0f);
    EXPECT_GT(steps, 15);
    EXPECT_LE(steps, 23);
    for (int32_t points : {0, 1, 2})
    {
        CameraTourPath* shortTour = Tour(points, 2.0f);
        EXPECT_TRUE(shortTour->get_IsFinished()) << points;
        TE::Vector3 at{1, 2, 3};
        float z = 4.0f;
        shortTour->Step(&at, &z, 0.1f, false);
        EXPECT_EQ(at.x, 1.0f);
        EXPECT_EQ(z, 4.0f);
    }
}

TEST(CameraTour, AHeldTouchMakesTheRestSixTimesFasterAndAZeroDurationEndsEverySegmentAtOnce)
{
    CameraTourPath* slow = Tour(4, 3.0f);
    CameraTourPath* fast = Tour(4, 3.0f);
    TE::Vector3 a{0, 0, 0}, b{0, 0, 0};
    float za = 5.0f, zb = 5.0f;
    slow->Step(&a, &za, 0.01f, false);
    fast->Step(&b, &zb, 0.01f, true);
    EXPECT_EQ(fast->m_speed, 6);
    int32_t slowSteps = 1, fastSteps = 1;
    while (!slow->get_IsFinished())
        slow->Step(&a, &za, 0.01f, false), ++slowSteps;
    while (!fast->get_IsFinished())
        fast->Step(&b, &zb, 0.01f, false), ++fastSteps;
    EXPECT_EQ(fast->m_speed, 6);
    EXPECT_LT(fastSteps * 5, slowSteps);
    CameraTourPath* instant = Tour(4, 0.0f);
    TE::Vector3 c{50, 50, 0};
    float zc = 9.0f;
    int32_t steps = 0;
    while (!instant->get_IsFinished())
        instant->Step(&c, &zc, 0.02f, false), ++steps;
    EXPECT_EQ(steps, 3);
}

TEST(CameraTour, ACameraWithinHalfAUnitOfTheNextPointInPositionAndZoomSkipsToTheFollowingSegment)
{
    struct Row
    {
        float x, zoom;
        int32_t segment;
    };
    // The next point sits at x = 10 with zoom 5.
    for (const Row& r : {Row{10.0f, 5.0f, 2}, Row{10.4f, 5.4f, 2}, Row{10.6f, 5.0f, 1}, Row{10.0f, 5.6f, 1}})
    {
        CameraTourPath* tour = Tour(4, 3.0f);
        TE::Vector3 camera{r.x, 0, -10};
        float zoom = r.zoom;
        tour->Step(&camera, &zoom, 0.01f, false);
        EXPECT_EQ(tour->m_segment, r.segment) << r.x << " " << r.zoom;
        if (r.segment == 2)
        {
            EXPECT_FLOAT_EQ(camera.x, 10.0f);
        }
    }
}

TEST_F(CakeRaceModeTest, TheCameraTourVisitsTheCakesFromTheLastAndEndsOverTheGrid)
{
    auto* info = rt::NewObject<CakeRaceInfo>(1, 3, 2);
    for (float x : {5.0f, 10.0f, 15.0f})
        info->m_cakeLocations->Add(rt::NewObject<ObjectLocation>(TE::Vector3{x, 1.0f, 0.0f}, TE::Quaternion{0, 0, 0, 1}, nullptr));
    info->m_cameraZooms->Add(4.0f);
    info->m_cameraZooms->Add(5.0f);
    info->m_constructionArea->m_origin = TE::Vector3{-5.0f, 0.0f, 0.0f};
    info->m_constructionArea->m_rows = rt::NewObject<rt::List<int32_t>>();
    info->m_constructionArea->m_rows->Add(0b0110);
    info->m_constructionArea->m_rows->Add(0);
    info->m_constructionArea->m_rows->Add(0b1);
    CakeRaceMode::SetTrackInfo(info);
    auto* mode = rt::NewObject<CakeRaceMode>();
    rt::List<CameraTourPoint*>* tour = mode->BuildCameraTour();
    ASSERT_EQ(tour->get_Count(), 4);
    const float xs[] = {15.0f, 10.0f, 5.0f, -5.0f};
    const float zooms[] = {6.0f, 5.0f, 4.0f, 3.0f};
    for (int32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(tour->get_Item(i)->m_position.x, xs[i]) << i;
        EXPECT_EQ(tour->get_Item(i)->m_zoom, zooms[i]) << i;
    }
    EXPECT_FLOAT_EQ(tour->get_Item(3)->m_position.y, 2 * 0.45f);
}

// The race's set-up places its three views: the start and goal views 15 above, the build view on the
// track's start with no offset (the level's stored build view before it: 9 from the camera distance).
TEST_F(CakeRaceModeTest, TheRaceSetsItsStartGoalAndBuildViewOffsets)
{
    CakeRaceMode::s_trackInfo->m_constructionArea->m_origin = TE::Vector3{-5.0f, 2.0f, 0.0f};
    auto* level = gametest::Create<LevelManager>();
    level->m_buildViewSetting = TE::Vector3{1.0f, 2.0f, -9.0f};
    auto* mode = rt::NewObject<CakeRaceMode>();
    level->m_gameMode = mode;
    mode->Initialize(level);
    const TE::Vector3 before = mode->get_BuildViewOffset();
    EXPECT_FLOAT_EQ(before.z, 9.0f) << "the level's own build view until the race's set-up";
    mode->SetUpFirst();
    struct Row
    {
        const char* name;
        TE::Vector3 got, expected;
    };
    for (const Row& r : {Row{"start", mode->get_CameraViewA(), {0.0f, 15.0f, 0.0f}},
                         Row{"goal", mode->get_PreviewTargetOffset(), {0.0f, 15.0f, 0.0f}},
                         Row{"build", mode->get_BuildViewOffset(), {0.0f, 0.0f, 0.0f}}})
    {
        EXPECT_FLOAT_EQ(r.got.x, r.expected.x) << r.name;
        EXPECT_FLOAT_EQ(r.got.y, r.expected.y) << r.name;
        EXPECT_FLOAT_EQ(r.got.z, r.expected.z) << r.name;
    }
    mode->Shutdown();
}

// The race hides what an ordinary level has for its own run: the pickups of both collectible kinds, its
// challenges and its goal; its cakes stay, and the level's input locks are switched on.
TEST_F(CakeRaceModeTest, TheRaceHidesTheRegularLevelsPickupsChallengesAndGoal)
{
    auto* first = gametest::Create<PrimaryCollectible>();
    auto* second = gametest::Create<SecondaryCollectible>();
    auto* challenge = gametest::Create<LevelChallenge>();
    challenge->Awake();
    auto* goal = gametest::Create<GoalTrigger>();
    auto* cake = gametest::Create<RaceCake>();
    auto* input = gametest::Create<InputLockRegistry>();
    input->set_enabled(false);
    m_mode->HideRegularLevelObjects();
    struct Row
    {
        const char* name;
        TE::Component* component;
        bool active;
    };
    for (const Row& r : {Row{"first collectible kind", first, false}, Row{"second collectible kind", second, false},
                         Row{"challenge", challenge, false}, Row{"goal", goal, false}, Row{"cake", cake, true}})
        EXPECT_EQ(r.component->get_gameObject()->get_activeSelf(), r.active) << r.name;
    EXPECT_TRUE(input->get_enabled()) << "the input locks";
    challenge->OnDestroy();
    InputLockRegistry::s_instance = nullptr;
}

// The cake race's level book: the season's levels in season order, each with its companion, once each;
// opened at the race being played; turning forward as far as the first track not yet won.
} // namespace cake_race_tests
