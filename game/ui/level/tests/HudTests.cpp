// The HUD's time texts (time left, bonus countdown, level timer), the screen-edge anchor's edge and
// aspect test, and the camera scissor rectangle's clipping and projection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Matrix4x4.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/core/tests/GameTestNative.h"
#include "game/ui/PrefabSpawner.h"
#include "game/ui/ScreenViewFit.h"
#include "game/ui/level/HudScreenFit.h"
#include "game/ui/level/HudTimeText.h"
#include "game/vehicle/screens/LevelSelectScreen.h"

namespace hud_tests
{
namespace TE = TorvoEngine;

TEST(HudTimeText, SecondsAndHundredthsAreCutFromTheFloat)
{
    struct Case
    {
        float t;
        const char* timeLeft;
        bool negative;
        const char* countdown;
    };
    const Case cases[] = {{5.678f, "05:67", false, "+05:67"}, {-0.004f, "-00:00", true, "+00:00"},
                          {150.0f, "99:99", false, "+150:00"}, {1.239f, "01:23", false, "+01:23"},
                          {0.999f, "00:99", false, "+00:99"},  {2.0f, "02:00", false, "+02:00"},
                          {-150.0f, "-99:99", true, "+-150:00"}, {0.0f, "00:00", false, "+00:00"}};
    for (const Case& c : cases)
    {
        bool negative = !c.negative;
        EXPECT_EQ(game::hud::TimeLeftText(c.t, &negative), c.timeLeft) << c.t;
        EXPECT_EQ(negative, c.negative) << c.t;
        EXPECT_EQ(game::hud::CountdownText(c.t), c.countdown) << c.t;
    }
    const std::pair<float, const char*> timer[] = {{65.437f, "01:05:43"}, {5000.0f, "59:59:99"},
                                                   {0.0f, "00:00:00"},    {59.999f, "00:59:99"},
                                                   {60.0f, "01:00:00"},   {3599.999f, "59:59:99"}};
    for (auto [t, text] : timer)
        EXPECT_EQ(game::hud::LevelTimerText(t), text) << t;
}

TEST(ScreenEdge, TheEdgesOfTheViewAndTheAspectTest)
{
    struct Case
    {
        int32_t edge;
        float offset, width, height, cameraX, x;
    };
    const Case cases[] = {{0, 0.0f, 1024, 768, 0.0f, -13.333333f}, {1, 0.0f, 1024, 768, 0.0f, 13.333333f},
                          {0, 0.0f, 1024, 768, 4.0f, -9.333333f},  {1, 0.0f, 480, 320, 0.0f, 15.0f},
                          // 76.8 reference pixels inward are 2 units, on any screen height
                          {0, 76.8f, 1024, 768, 0.0f, -11.333333f}, {1, -76.8f, 960, 640, 0.0f, 13.0f}};
    for (const Case& c : cases)
        EXPECT_NEAR(ScreenEdgeAnchor::EdgeX(c.edge, c.offset, c.width, c.height, c.cameraX), c.x, 1e-4f)
            << c.edge << " " << c.offset << " " << c.width << "x" << c.height;
    const struct
    {
        int32_t width, height;
        bool narrower;
    } screens[] = {{1024, 768, false}, {1320, 1000, true}, {1324, 1000, false}, {960, 640, false}};
    for (auto s : screens)
    {
        gametest::Engine().screenWidth = s.width;
        gametest::Engine().screenHeight = s.height;
        EXPECT_EQ(ScreenEdgeAnchor::IsScreenNarrowerThan(4.0f, 3.0f), s.narrower) << s.width << "x" << s.height;
    }
    gametest::Engine().screenWidth = 960;
    gametest::Engine().screenHeight = 640;
}

// Corners and edges under the view a screen's camera really has: a top-left corner measured from the
// object's edge, the right edge's inward (negative) offset, a bottom edge with x left alone.
TEST(ScreenEdge, CornersAndEdgesOfTheCamerasView)
{
    using A = ScreenEdgeAnchor;
    struct Case
    {
        A::Placement placement;
        A::View view;
        float x, y;
    };
    const Case cases[] = {
        // 16:9, a view 5 high each way: 76.8 reference pixels are 1 unit, the half extents further in
        {{0, 76.8f, 2, 38.4f, 1.0f, 0.4f},
         {1334, 750, 5.0f, 0.0f, 0.0f},
         -8.893333f + 1.0f + 1.0f,
         5.0f - 0.5f - 0.4f},
        // 4:3 under the view grown to keep the 16:9 width: the same share of the height from the top
        {{0, 76.8f, 2, 38.4f, 1.0f, 0.4f},
         {1024, 768, 6.666667f, 0.0f, 0.0f},
         -8.888889f + 1.333333f + 1.0f,
         6.666667f - 0.666667f - 0.4f},
        {{1, -76.8f, 2, 0.0f, 0.9f, 0.48f},
         {1024, 768, 10.0f, 2.0f, 1.0f},
         2.0f + 13.333333f - 2.0f - 0.9f,
         11.0f - 0.48f},
        {{-1, 0.0f, 1, 24.0f, 1.05f, 0.49f},
         {900, 600, 5.925926f, 0.0f, -1.0f},
         3.0f,
         -6.925926f + 0.37037f + 0.49f},
        // neither edge: the object stays where it is
        {{2, 50.0f, 0, 50.0f, 1.0f, 1.0f}, {1024, 768, 5.0f, 0.0f, 0.0f}, 3.0f, 4.0f},
    };
    for (const Case& c : cases)
    {
        const TE::Vector2 at = A::Place(c.placement, c.view, TE::Vector2{3.0f, 4.0f});
        EXPECT_NEAR(at.x, c.x, 1e-4f) << c.view.screenWidth << "x" << c.view.screenHeight;
        EXPECT_NEAR(at.y, c.y, 1e-4f) << c.view.screenWidth << "x" << c.view.screenHeight;
    }
    // The Part's view, 10 units each way, gives EdgeX's answer.
    EXPECT_NEAR(A::Place(A::Placement{0, 76.8f, 0, 0.0f, 0.0f, 0.0f}, A::View{1024, 768, 10.0f, 0.0f, 0.0f},
                         TE::Vector2{0.0f, 0.0f})
                    .x,
                A::EdgeX(0, 76.8f, 1024, 768, 0.0f), 1e-5f);
}

// The level selection's Back and promo banner (the game's settings for them) clear the grid's top row
// at every window shape from 4:3 (and 5:4) to 19.5:9: the grid is laid out in screen points under a
// camera that keeps the 16:9 width, so with fixed world places both sat on the first row's buttons at
// 4:3. Everything here is in screen pixels from the top-left corner.
TEST(ScreenEdge, TheLevelSelectionsBackAndBannerClearTheGridAtEveryAspect)
{
    using A = ScreenEdgeAnchor;
    const A::Placement back{0, 122.0f, 2, 30.7f, 1.0f, 0.4f};
    const A::Placement banner{-1, 0.0f, 2, 19.2f, 1.35f, 0.45f};
    const int32_t screens[][2] = {{667, 375},   {1334, 750}, {900, 600},   {1024, 768},
                                  {1280, 1024}, {1280, 800}, {2436, 1125}, {1024, 576}};
    for (const auto& s : screens)
    {
        const float w = static_cast<float>(s[0]), h = static_cast<float>(s[1]);
        const float half = ScreenViewFit::FitSize(5.0f, 16.0f / 9.0f, w, h);
        const float pixelsPerUnit = h / (2.0f * half);
        const A::View view{w, h, half, 0.0f, 0.0f};
        // The grid's first row: its buttons are 1.5 units across.
        const float buttonHalf = 0.75f * pixelsPerUnit;
        const TE::Vector3 first = LevelSelectScreen::ButtonScreenPoint(0, 0, s[0], s[1], 5, 15);
        const TE::Vector3 third = LevelSelectScreen::ButtonScreenPoint(2, 0, s[0], s[1], 5, 15);
        const float rowTop = h - first.y - buttonHalf;
        const auto bottomOf = [&](const A::Placement& p, float x)
        {
            const TE::Vector2 at = A::Place(p, view, TE::Vector2{x, 4.2f});
            return std::pair{at, h * 0.5f - (at.y - p.halfHeight) * pixelsPerUnit};
        };
        const auto [backAt, backBottom] = bottomOf(back, -6.3f);
        const float backRight = w * 0.5f + (backAt.x + back.halfWidth) * pixelsPerUnit;
        const float firstLeft = first.x - buttonHalf;
        EXPECT_TRUE(backBottom < rowTop || backRight < firstLeft)
            << s[0] << "x" << s[1] << ": Back reaches " << backBottom << " and " << backRight
            << ", level 1 starts at " << rowTop << " and " << firstLeft;
        const auto [bannerAt, bannerBottom] = bottomOf(banner, 0.0f);
        EXPECT_LT(bannerBottom, rowTop) << s[0] << "x" << s[1] << " over level 3 at " << third.x;
        // Both stay on the screen.
        EXPECT_GT(h * 0.5f - (backAt.y + back.halfHeight) * pixelsPerUnit, 0.0f) << s[0] << "x" << s[1];
        EXPECT_GT(w * 0.5f + (backAt.x - back.halfWidth) * pixelsPerUnit, 0.0f) << s[0] << "x" << s[1];
        EXPECT_GT(h * 0.5f - (bannerAt.y + banner.halfHeight) * pixelsPerUnit, 0.0f) << s[0] << "x" << s[1];
    }
}

// The pause panel's strip: its centre 160 reference pixels from the left edge whatever the zoom, so the
// banner beside it (from 320 reference pixels on) never reaches it.
TEST(ScreenEdge, TheLeftStripKeepsItsReferencePixelsUnderAnyZoom)
{
    struct Case
    {
        float offset, width, height, ortho, cameraX, x;
    };
    const Case cases[] = {
        {0.0f, 1024, 768, 10.0f, 0.0f, -13.333333f},   // the edge itself
        {160.0f, 1024, 768, 10.0f, 0.0f, -9.166667f},  // 160 of 768 pixels: 4.1667 units of 10
        {160.0f, 1334, 750, 10.0f, 0.0f, -13.620000f}, // 16:9, the same pixels inward
        {160.0f, 667, 375, 7.0f, 3.22f, -6.314000f},   // zoomed in, the camera moved
        {160.0f, 1024, 768, 20.0f, 0.0f, -18.333333f}, // zoomed out: twice the units
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ScreenStripAnchor::StripX(c.offset, c.width, c.height, c.ortho, c.cameraX), c.x, 1e-4f)
            << c.offset << " " << c.width << "x" << c.height << " ortho " << c.ortho;
}

std::vector<TE::Rect> g_rects;
std::vector<TE::Matrix4x4> g_projections;

TEST(ScissorRect, TheRectangleIsClippedToTheScreenAndAnEmptyOneIsNotApplied)
{
    struct Case
    {
        TE::Rect in, out;
    };
    const Case cases[] = {{{-0.1f, 0.0f, 0.5f, 1.0f}, {0.0f, 0.0f, 0.4f, 1.0f}},
                          {{0.5f, 0.0f, 0.8f, 1.0f}, {0.5f, 0.0f, 0.5f, 1.0f}},
                          {{0.25f, -0.5f, 0.5f, 2.0f}, {0.25f, 0.0f, 0.5f, 1.0f}},
                          {{0.0f, 0.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}},
                          {{-0.6f, 0.0f, 0.5f, 1.0f}, {0.0f, 0.0f, -0.1f, 1.0f}}};
    for (const Case& c : cases)
    {
        const TE::Rect r = CameraScissorRect::Clip(c.in);
        EXPECT_FLOAT_EQ(r.x, c.out.x);
        EXPECT_FLOAT_EQ(r.y, c.out.y);
        EXPECT_NEAR(r.width, c.out.width, 1e-6f);
        EXPECT_FLOAT_EQ(r.height, c.out.height);
    }

    gametest::ResetEngine();
    using Id = TE::icall::Id;
    gametest::ReplaceBody<Id::Camera_INTERNAL_set_rect>([](TE::Camera*, TE::Rect* r) { g_rects.push_back(*r); });
    gametest::ReplaceBody<Id::Camera_INTERNAL_CALL_ResetProjectionMatrix>([](TE::Camera*) {});
    gametest::ReplaceBody<Id::Camera_INTERNAL_get_projectionMatrix>(
        [](TE::Camera*, TE::Matrix4x4* m)
        {
            *m = TE::Matrix4x4::get_identity();
            m->e22 = -0.5f; // a projection's own depth terms pass through unchanged
        });
    gametest::ReplaceBody<Id::Camera_INTERNAL_set_projectionMatrix>(
        [](TE::Camera*, TE::Matrix4x4* m) { g_projections.push_back(*m); });
    auto* camera = static_cast<TE::Camera*>(gametest::CreateComponent(rt::ClassOf<TE::Camera>()));
    // The left 0.4 of the screen: the full view, then the rectangle; the projection stretched by 2.5
    // and shifted to keep the whole screen's picture.
    CameraScissorRect::Apply(camera, TE::Rect{-0.1f, 0.0f, 0.5f, 1.0f});
    ASSERT_EQ(g_rects.size(), 2u);
    EXPECT_FLOAT_EQ(g_rects[0].width, 1.0f);
    EXPECT_FLOAT_EQ(g_rects[1].width, 0.4f);
    ASSERT_EQ(g_projections.size(), 1u);
    EXPECT_FLOAT_EQ(g_projections[0].e00, 2.5f);
    EXPECT_FLOAT_EQ(g_projections[0].e03, 1.5f);
    EXPECT_FLOAT_EQ(g_projections[0].e11, 1.0f);
    EXPECT_FLOAT_EQ(g_projections[0].e13, 0.0f);
    EXPECT_FLOAT_EQ(g_projections[0].e22, -0.5f);
    // The right half: shifted the other way.
    CameraScissorRect::Apply(camera, TE::Rect{0.5f, 0.0f, 0.5f, 1.0f});
    ASSERT_EQ(g_projections.size(), 2u);
    EXPECT_FLOAT_EQ(g_projections[1].e00, 2.0f);
    EXPECT_FLOAT_EQ(g_projections[1].e03, -1.0f);
    // Nothing left of the screen (a rectangle wholly left of it, or of no height): not applied.
    CameraScissorRect::Apply(camera, TE::Rect{-0.6f, 0.0f, 0.5f, 1.0f});
    CameraScissorRect::Apply(camera, TE::Rect{0.2f, 0.3f, 0.5f, 0.0f});
    EXPECT_EQ(g_rects.size(), 4u);
    EXPECT_EQ(g_projections.size(), 2u);
    gametest::PutBackBodies();
    gametest::ResetEngine();
}
bool g_rendererEnabled = true;

TEST(PrefabSpawnerTest, ACopyStandsWhereTheSpawnerStandsUnderItUnlessToldOtherwise)
{
    gametest::ResetEngine();
    using Id = TE::icall::Id;
    gametest::ReplaceBody<Id::Transform_INTERNAL_get_rotation>(
        [](TE::Transform* t, TE::Quaternion* q) { *q = gametest::NativeOf(t->get_gameObject())->rotation; });
    gametest::ReplaceBody<Id::Renderer_set_enabled>([](TE::Renderer*, bool on) { g_rendererEnabled = on; });
    for (bool parented : {true, false})
    {
        auto* spawner = gametest::Create<PrefabSpawner>();
        EXPECT_TRUE(spawner->m_parentToSpawner);
        EXPECT_TRUE(spawner->m_rendererVisible);
        gametest::AddSibling(spawner, rt::ClassOf<TE::Renderer>());
        gametest::NativeOf(spawner->get_gameObject())->position = TE::Vector3{3.0f, 4.0f, 0.0f};
        gametest::NativeOf(spawner->get_gameObject())->rotation = TE::Quaternion{0.0f, 0.0f, 0.7071068f, 0.7071068f};
        spawner->m_prefab = rt::NewObject<TE::GameObject>(rt::StringNew("Crate"));
        spawner->m_parentToSpawner = parented;
        spawner->m_rendererVisible = false;
        const int clones = gametest::Engine().clones;
        spawner->Start();
        EXPECT_FALSE(g_rendererEnabled);
        ASSERT_EQ(gametest::Engine().clones, clones + 1);
        EXPECT_FLOAT_EQ(gametest::Engine().lastClonePosition.x, 3.0f);
        EXPECT_FLOAT_EQ(gametest::Engine().lastClonePosition.y, 4.0f);
        std::vector<TE::Transform*> children;
        TE::Transform* self = spawner->get_transform();
        for (int32_t i = 0; i < self->get_childCount(); ++i)
            children.push_back(self->GetChild(i));
        EXPECT_EQ(children.size(), parented ? 1u : 0u) << parented;
    }
    // Without a prefab nothing is made.
    auto* empty = gametest::Create<PrefabSpawner>();
    const int clones = gametest::Engine().clones;
    empty->Start();
    EXPECT_EQ(gametest::Engine().clones, clones);
    gametest::PutBackBodies();
    gametest::ResetEngine();
}
} // namespace hud_tests
