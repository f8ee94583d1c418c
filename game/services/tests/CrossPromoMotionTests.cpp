// The drawer's motion: the slides to open and closed with their events, the appearing tab, the dragged
// panel and its release (swipes, taps on the tab, past or short of half, exactly half), the strip's page
// drag with its rubber band and its release (swipe, settle, tap), the back key by state, and a slide of
// no duration.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/services/CrossPromoMotion.h"

namespace
{
using promo::DrawerMotion;
using promo::DrawerState;

// The state is written straight into the field, not through SetState, so a fresh panel has an
// empty raised list and a test sees just the states its own calls raise. The panel is closed at 0
// and open at -200, which puts half open at -100. The strip has pages 0 to 2, and page n rests at
// scroll -200 x n.
DrawerMotion Panel(DrawerState state, float position)
{
    DrawerMotion m;
    m.openPosition = -200.0f;
    m.tabWidth = 40.0f;
    m.slideDuration = 0.5f;
    m.scrollEase = 10.0f;
    m.maxPage = 2;
    m.state = state;
    m.position = position;
    return m;
}

TEST(CrossPromoMotion, SlidesReachOpenAndClosedOnceAndTheTabAppearsInAQuarterSecond)
{
    DrawerMotion opening = Panel(DrawerState::Opening, 0.0f);
    // The limit of 1000 frames ends the loop even if the slide never reports its end, so a broken
    // slide fails the checks below and does not hang the run.
    int32_t frames = 0;
    DrawerMotion::Reached reached = DrawerMotion::Reached::None;
    while (reached == DrawerMotion::Reached::None && frames < 1000)
    {
        reached = opening.Animate(1.0f / 60.0f);
        ++frames;
    }
    EXPECT_EQ(reached, DrawerMotion::Reached::Opened);
    EXPECT_EQ(opening.state, DrawerState::Open);
    EXPECT_EQ(opening.position, -200.0f);
    // 120 frames are two seconds, a loose bound for a slide duration of 0.5: the test fixes the
    // end state and the exact end position, not the curve between them.
    EXPECT_LT(frames, 120);

    DrawerMotion closing = Panel(DrawerState::Closing, -200.0f);
    reached = DrawerMotion::Reached::None;
    for (frames = 0; reached == DrawerMotion::Reached::None && frames < 1000; ++frames)
        reached = closing.Animate(1.0f / 60.0f);
    EXPECT_EQ(reached, DrawerMotion::Reached::Closed);
    EXPECT_EQ(closing.state, DrawerState::Closed);
    EXPECT_EQ(closing.position, 0.0f);

    // The tab starts at +40, on the far side of the closed position from the open one, and moves
    // down to 0.
    DrawerMotion appearing = Panel(DrawerState::Inactive, 0.0f);
    appearing.SetState(DrawerState::Appearing);
    EXPECT_EQ(appearing.position, 40.0f) << "one tab width beyond the edge";
    // Four tab widths a second are 160 units a second, so 14 frames cover about 37.3 of the 40
    // units and the tab is still on its way. The 15th frame lands on 40 give or take float
    // rounding, which is why two more frames run before Closed is expected.
    for (int32_t i = 0; i < 14; ++i)
        appearing.Animate(1.0f / 60.0f);
    EXPECT_EQ(appearing.state, DrawerState::Appearing);
    appearing.Animate(1.0f / 60.0f);
    appearing.Animate(1.0f / 60.0f);
    EXPECT_EQ(appearing.state, DrawerState::Closed) << "at 4 tab widths a second";
    EXPECT_EQ(appearing.raised, (std::vector<DrawerState>{DrawerState::Appearing, DrawerState::Closed}));

    // A slide of no duration ends in one frame, never on infinities.
    for (float t : {0.0f, -1.0f, NAN})
    {
        // NAN is among the durations because it compares false with everything, so a guard written
        // as t <= 0 would let it through to the division. Both directions are run on the same
        // panel, each from where the other ended.
        DrawerMotion instant = Panel(DrawerState::Opening, 0.0f);
        instant.slideDuration = t;
        EXPECT_EQ(instant.Animate(0.016f), DrawerMotion::Reached::Opened) << t;
        EXPECT_EQ(instant.position, -200.0f) << t;
        instant.SetState(DrawerState::Closing);
        EXPECT_EQ(instant.Animate(0.016f), DrawerMotion::Reached::Closed) << t;
        EXPECT_EQ(instant.position, 0.0f) << t;
    }
}

TEST(CrossPromoMotion, ReleasesOfTheDraggedPanelAsCases)
{
    struct Case
    {
        // The drag distance and the samples decide before the position does. The swipes cover 300
        // units in 0.1 s and win even at -20 and -180, where the position alone would choose the
        // opposite. A distance of 1 is a tap and toggles the panel, so -150 closes, while a drag
        // of 50 let go at -120 opens. With neither, the side of -100 decides.
        const char* what;
        float position;
        float dragged;                           // distance the finger moved the panel
        std::vector<promo::TouchSample> touches; // newest first
        DrawerState after;
    } cases[] = {
        {"a fast swipe left opens", -20.0f, 60.0f, {{0, 0, 1.1f}, {300, 0, 1.0f}}, DrawerState::Opening},
        {"a fast swipe right closes", -180.0f, 60.0f, {{300, 0, 1.1f}, {0, 0, 1.0f}}, DrawerState::Closing},
        {"a tap on the tab of a closed panel opens", 0.0f, 1.0f, {}, DrawerState::Opening},
        {"a tap on the tab of a panel more than half open closes", -150.0f, 1.0f, {}, DrawerState::Closing},
        {"let go more than half open", -120.0f, 50.0f, {}, DrawerState::Opening},
        {"let go less than half open", -80.0f, 50.0f, {}, DrawerState::Closing},
        {"let go at exactly half stays dragging", -100.0f, 50.0f, {}, DrawerState::Dragging},
        {"one sample is no swipe", -80.0f, 50.0f, {{0, 0, 1.0f}}, DrawerState::Closing},
    };
    for (const Case& c : cases)
    {
        // Distance and touches are set by hand, without PressTab, Animate or AddTouch, so a
        // failing case points at ReleaseDrawer alone.
        DrawerMotion m = Panel(DrawerState::Dragging, c.position);
        m.drawerDragDistance = c.dragged;
        m.touches = c.touches;
        m.ReleaseDrawer();
        EXPECT_EQ(m.state, c.after) << c.what;
    }
}

TEST(CrossPromoMotion, DraggingFollowsTheFingerWithinTheOpenRange)
{
    DrawerMotion m = Panel(DrawerState::Closed, 0.0f);
    m.PressTab();
    EXPECT_EQ(m.state, DrawerState::Dragging);
    m.PressTab();
    EXPECT_EQ(m.raised.size(), 1u) << "a second press while dragging sets nothing";
    // Animate adds pointerDelta to the position while the state is Dragging, then holds the result
    // between -200 and 0: -50 - 500 stops at -200, and -200 + 900 stops at 0.
    m.pointerDelta = -50.0f;
    m.Animate(0.016f);
    EXPECT_EQ(m.position, -50.0f);
    m.pointerDelta = -500.0f;
    m.Animate(0.016f);
    EXPECT_EQ(m.position, -200.0f);
    m.pointerDelta = 900.0f;
    m.Animate(0.016f);
    EXPECT_EQ(m.position, 0.0f);
    // The distance sums the finger's movement without sign and before the limits: 50 + 500 + 900 =
    // 1450, although the panel itself moved only 50 + 150 + 200. A long pull against an end is
    // therefore not taken for a tap on release.
    EXPECT_EQ(m.drawerDragDistance, 1450.0f);
}

TEST(CrossPromoMotion, PageDragsRubberBandPastTheEndsAndTheirReleasesTurnSettleOrTap)
{
    DrawerMotion m = Panel(DrawerState::Open, -200.0f);
    m.PressPanel();
    ASSERT_TRUE(m.pageDrag);
    // The delta is set once and serves all three updates, since UpdateScroll reads it without
    // clearing it. The free range of the strip is 0 down to -400, and outside it a delta of 10
    // moves the strip by 2.
    m.pointerDelta = 10.0f; // beyond the first page: a fifth
    m.scroll = 5.0f;
    m.UpdateScroll(0.016f);
    EXPECT_FLOAT_EQ(m.scroll, 7.0f);
    m.scroll = -100.0f; // within the strip: the finger's own speed
    m.UpdateScroll(0.016f);
    EXPECT_FLOAT_EQ(m.scroll, -90.0f);
    m.scroll = -450.0f; // beyond the last page (2 x -200)
    m.UpdateScroll(0.016f);
    EXPECT_FLOAT_EQ(m.scroll, -448.0f);

    struct Case
    {
        const char* what;
        float scroll;
        // A swipe counts from the page where the drag began, not from the nearest one: at -210 the
        // nearest page is 1, but the swipe left goes to 2. Without a swipe the scroll is rounded
        // to a page: -260 is 1.3 pages and gives 1, -310 is 1.55 and gives 2. The last two cases
        // fix the tap limit between 15 and 16.
        int32_t startPage;
        float dragged;
        std::vector<promo::TouchSample> touches;
        int32_t page;
        bool tap;
    } cases[] = {
        {"settles on the nearest page", -260.0f, 1, 60.0f, {}, 1, false},
        {"past half of the next page", -310.0f, 1, 60.0f, {}, 2, false},
        {"a swipe left turns one page on", -210.0f, 1, 30.0f, {{0, 0, 1.05f}, {300, 0, 1.0f}}, 2, false},
        {"a swipe right turns one page back", -190.0f, 1, 30.0f, {{300, 0, 1.05f}, {0, 0, 1.0f}}, 0, false},
        {"no page after the last", -400.0f, 2, 30.0f, {{0, 0, 1.05f}, {300, 0, 1.0f}}, 2, false},
        {"a short drag is a tap", -200.0f, 1, 15.0f, {}, 1, true},
        {"a drag of 16 is not", -200.0f, 1, 16.0f, {}, 1, false},
    };
    for (const Case& c : cases)
    {
        DrawerMotion p = Panel(DrawerState::Open, -200.0f);
        p.pageDrag = true;
        p.scroll = c.scroll;
        p.dragStartPage = c.startPage;
        p.pageDragDistance = c.dragged;
        p.touches = c.touches;
        EXPECT_EQ(p.ReleasePageDrag(), c.tap) << c.what;
        EXPECT_EQ(p.targetPage, c.page) << c.what;
        EXPECT_EQ(p.scrollTarget, -200.0f * static_cast<float>(c.page)) << c.what;
        EXPECT_FALSE(p.pageDrag) << c.what;
    }

    // Without a drag the strip eases to its target and the drag distance is forgotten.
    DrawerMotion e = Panel(DrawerState::Open, -200.0f);
    // The strip starts at 0, and an ease of 10 over 0.05 s covers 10 x 0.05 = half of the
    // remaining way, hence -100.
    e.scrollTarget = -200.0f;
    e.pageDragDistance = 30.0f;
    e.UpdateScroll(0.05f);
    EXPECT_FLOAT_EQ(e.scroll, -100.0f);
    EXPECT_EQ(e.pageDragDistance, 0.0f);
}

TEST(CrossPromoMotion, TheBackKeyClosesAMovingOrOpenDrawerOnlyAndClosedRewindsTheStrip)
{
    const DrawerState closes[] = {DrawerState::Dragging, DrawerState::Closing, DrawerState::Opening,
                                  DrawerState::Open};
    for (DrawerState s : closes)
    {
        DrawerMotion m = Panel(s, -100.0f);
        m.Back();
        EXPECT_EQ(m.state, DrawerState::Closing) << promo::DrawerStateName(s);
    }
    // Besides the state, the raised list must stay empty: setting the same state again would leave
    // the state equal but still raise it to listeners.
    for (DrawerState s : {DrawerState::Inactive, DrawerState::Closed, DrawerState::Appearing})
    {
        DrawerMotion m = Panel(s, 0.0f);
        m.Back();
        EXPECT_EQ(m.state, s) << promo::DrawerStateName(s);
        EXPECT_TRUE(m.raised.empty()) << promo::DrawerStateName(s);
    }
    // Every scroll value starts at the last page, so a field that the change to Closed forgets to
    // rewind shows up as -400. Otherwise the next opening would begin on the old page.
    DrawerMotion m = Panel(DrawerState::Open, -200.0f);
    m.scroll = m.scrollTarget = m.shownScroll = -400.0f;
    m.targetPage = 2;
    m.drawerDragDistance = 12.0f;
    m.SetState(DrawerState::Closed);
    EXPECT_EQ(m.targetPage, 0);
    EXPECT_EQ(m.scroll, 0.0f);
    EXPECT_EQ(m.scrollTarget, 0.0f);
    EXPECT_EQ(m.shownScroll, 0.0f);
    EXPECT_EQ(m.drawerDragDistance, 0.0f);

    // The touch history keeps the ten newest, newest first.
    for (int32_t i = 0; i < 12; ++i)
        m.AddTouch(promo::TouchSample{float(i), 0, float(i)});
    // Twelve samples numbered 0 to 11 go in, so 0 and 1 fall out and 2 is the oldest left.
    ASSERT_EQ(m.touches.size(), 10u);
    EXPECT_EQ(m.touches.front().x, 11.0f);
    EXPECT_EQ(m.touches.back().x, 2.0f);
}
} // namespace
