// The drag scroll panel: the snap rule (y distances within the last point's y), the axis modes and the
// bounds, a release without a drag, and the reset that collapses the bounds onto the start.
#include <gtest/gtest.h>

#include <vector>

#include "engine/scripting/api/core/Transform.h"
#include "game/core/tests/GameTestNative.h"
#include "game/ui/screens/DragScrollPanel.h"

namespace drag_panel_tests
{
namespace TE = TorvoEngine;

class DragScrollPanelTest : public testing::Test
{
protected:
    // Local positions are the test engine's world positions (the panel has no parent).
    static void SetUpTestSuite()
    {
        using gametest::NativeOf;
        using TE::icall::Id;
        // Replaced once for the whole suite and put back in TearDownTestSuite; the ResetEngine
        // around each test is separate from this.
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localPosition>(
            [](TE::Transform* t, TE::Vector3* v) { NativeOf(t->get_gameObject())->position = *v; });
        gametest::ReplaceBody<Id::Transform_INTERNAL_get_localPosition>(
            [](TE::Transform* t, TE::Vector3* v) { *v = NativeOf(t->get_gameObject())->position; });
    }
    static void TearDownTestSuite() { gametest::PutBackBodies(); }
    void SetUp() override
    {
        gametest::ResetEngine();
        m_panel = gametest::Create<DragScrollPanel>();
        m_panel->Ctor();
        // Has to be set before Start, which takes the current position as the panel's start. The
        // held coordinates x 1 and y 2 in the tests below come from here.
        gametest::NativeOf(m_panel->get_gameObject())->position = TE::Vector3{1.0f, 2.0f, 3.0f};
        m_panel->Start();
    }
    void TearDown() override { gametest::ResetEngine(); }

    DragScrollPanel* m_panel = nullptr;
};

// For y 12 the distances to 0, 10 and 20 are 12, 2 and 8, all within the last point's 20, so the
// nearest, 10, wins. The order of the points matters: when the last y is 0 or -5, the distance of
// 1 from 9 to 10 is not within it, and the result is y 0.
TEST_F(DragScrollPanelTest, SnapsToTheNearestPointInYWithinTheLastPointsY)
{
    struct Case
    {
        const char* name;
        std::vector<float> ys;
        float y, snapped;
    } cases[] = {{"nearest of three", {0.0f, 10.0f, 20.0f}, 12.0f, 10.0f},
                 {"the top one", {0.0f, 10.0f, 20.0f}, 19.0f, 20.0f},
                 {"last y zero never replaces zero", {10.0f, 0.0f}, 9.0f, 0.0f},
                 {"last y negative", {10.0f, -5.0f}, 9.0f, 0.0f}};
    m_panel->m_axisMode = 0;
    for (const Case& c : cases)
    {
        m_panel->m_snapPoints->Clear();
        for (float y : c.ys)
            m_panel->AddSnapPoint(TE::Vector3{0.0f, y, 0.0f});
        EXPECT_FLOAT_EQ(m_panel->SnapToNearest(TE::Vector3{4.0f, c.y, 0.0f}).y, c.snapped) << c.name;
    }
    m_panel->m_snapPoints->Clear();
    EXPECT_FLOAT_EQ(m_panel->SnapToNearest(TE::Vector3{4.0f, 7.0f, 0.0f}).x, 4.0f) << "no points: itself";
}

// Mode 2 moves along y: x returns to the start's 1 and y 9 is clamped to 5. Mode 1 is the reverse,
// with x clamped to 5 and y back at 2. Mode 0 ignores the bounds, and z passes through in each
// case.
TEST_F(DragScrollPanelTest, TheAxisModesKeepTheOtherCoordinateAndClampTheirOwn)
{
    m_panel->SetBounds(TE::Vector3{-5.0f, -5.0f, 0.0f}, TE::Vector3{5.0f, 5.0f, 0.0f});
    struct Case
    {
        int32_t mode;
        TE::Vector3 in, out;
    } cases[] = {{2, {9.0f, 9.0f, 3.0f}, {1.0f, 5.0f, 3.0f}},
                 {2, {-9.0f, -9.0f, 3.0f}, {1.0f, -5.0f, 3.0f}},
                 {1, {9.0f, 9.0f, 3.0f}, {5.0f, 2.0f, 3.0f}},
                 {0, {9.0f, 9.0f, 3.0f}, {9.0f, 9.0f, 3.0f}}};
    for (const Case& c : cases)
    {
        m_panel->m_axisMode = c.mode;
        const TE::Vector3 v = m_panel->ClampToBounds(c.in);
        EXPECT_FLOAT_EQ(v.x, c.out.x) << "mode " << c.mode;
        EXPECT_FLOAT_EQ(v.y, c.out.y) << "mode " << c.mode;
        EXPECT_FLOAT_EQ(v.z, c.out.z) << "mode " << c.mode;
    }
}

TEST_F(DragScrollPanelTest, AReleaseWithoutADragKeepsTheTargetAndTheResetCollapsesTheBounds)
{
    m_panel->m_axisMode = 2;
    // Differs from the start's y of 2, so a release that moved the target back to the panel's
    // position would be noticed.
    m_panel->m_target = TE::Vector3{1.0f, 4.0f, 3.0f};
    m_panel->OnPanelInput(1, TE::Vector3{0.0f, 0.0f, 0.0f});
    m_panel->OnPanelInput(5, TE::Vector3{0.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(m_panel->m_target.y, 4.0f);
    EXPECT_FALSE(m_panel->m_dragging);
    m_panel->SetBounds(TE::Vector3{0.0f, -10.0f, 0.0f}, TE::Vector3{0.0f, 10.0f, 0.0f});
    // Both bounds become the start position, so the range of -10 to 10 shrinks to 2 and a y of 9
    // is clamped to 2. The panel stays fixed along its axis until SetBounds is called again.
    m_panel->ResetPosition();
    EXPECT_FLOAT_EQ(m_panel->m_minimum.y, 2.0f);
    EXPECT_FLOAT_EQ(m_panel->m_maximum.y, 2.0f);
    EXPECT_FLOAT_EQ(m_panel->ClampToBounds(TE::Vector3{1.0f, 9.0f, 3.0f}).y, 2.0f) << "held at the start";
}
} // namespace drag_panel_tests
