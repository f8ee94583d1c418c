// The drag view: its scale by the screen's aspect (a screen of height 0 counts as square), the bounds
// of a 40-unit content, the drag velocity over the last 0.1 s, and the coasting decay per frame.
#include <gtest/gtest.h>

#include <cmath>

#include "game/core/tests/GameTestNative.h"
#include "game/liveops/DragScrollView.h"

namespace
{
class DragScrollViewTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        m_view = gametest::Create<DragScrollView>();
        m_view->Ctor();
    }
    void TearDown() override { gametest::ResetEngine(); }
    DragScrollView* m_view = nullptr;
};

TEST_F(DragScrollViewTest, TheContentScalesWithTheAspect)
{
    struct Case
    {
        int32_t width, height;
        float scale;
    } cases[] = {{1024, 768, 1.0f}, {1920, 1080, 1.3333333f}, {640, 960, 0.5f}, {800, 0, 0.75f}};
    for (const Case& c : cases)
        EXPECT_NEAR(DragScrollView::AspectScale(c.width, c.height), c.scale, 1e-5f) << c.width << "x" << c.height;
}

TEST_F(DragScrollViewTest, BoundsOfATallContent)
{
    EXPECT_FLOAT_EQ(DragScrollView::LowerY(40, 5), -10) << "minY = 10 - 20";
    EXPECT_FLOAT_EQ(DragScrollView::LowerY(40, -15), -15) << "a view that started lower may stay lower";
    m_view->m_referenceHeight = 10;
    EXPECT_FLOAT_EQ(m_view->MaxY(1.0f, 40), 13 + 20 - 10);
}

TEST_F(DragScrollViewTest, TheVelocityCountsTheLastTenthOfASecondAndDecaysWhileCoasting)
{
    gametest::Engine().time = 1.0f;
    m_view->AddSample(0, 0.5f, 0);
    EXPECT_FLOAT_EQ(m_view->m_velocity.y, 0.5f) << "a single sample gives its own movement";
    gametest::Engine().time = 1.05f;
    m_view->AddSample(0, 0.5f, 0);
    EXPECT_NEAR(m_view->m_velocity.y, 1.0f / 0.05f, 1e-2f);
    gametest::Engine().time = 1.3f;
    m_view->AddSample(0, 0.2f, 0);
    EXPECT_EQ(m_view->m_samples->get_Count(), 1) << "samples older than 0.1 s leave";
    m_view->m_velocity = TorvoEngine::Vector3{0, 6, 0};
    const float step = m_view->Coast(0.016666668f);
    EXPECT_FLOAT_EQ(step, 0.1f) << "the movement of the velocity before it decays";
    EXPECT_NEAR(m_view->m_velocity.y, 6 * 0.925f, 1e-4f);
}
} // namespace
