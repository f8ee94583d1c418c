/*
 * Moves the drawer panel and its page strip one frame at a time and decides where both go when the
 * pointer lets go. Presses and releases change the state through SetState, Animate advances
 * whatever that state calls for, and the open state hands over to UpdateScroll. The touch history
 * and the two drag distances gathered on the way tell a swipe, a tap and a slow drag apart at
 * release. Positions and scroll offsets run negative, so a smaller value means further open or a
 * later page.
 */
#include "game/services/CrossPromoMotion.h"

#include <algorithm>
#include <cmath>

namespace promo
{
const char* DrawerStateName(DrawerState state)
{
    switch (state)
    {
    case DrawerState::Inactive:
        return "Inactive";
    case DrawerState::Dragging:
        return "Dragging";
    case DrawerState::Closing:
        return "Closing";
    case DrawerState::Closed:
        return "Closed";
    case DrawerState::Opening:
        return "Opening";
    case DrawerState::Open:
        return "Open";
    case DrawerState::Appearing:
        return "Appearing";
    }
    // Reached by a number outside the enum, such as a damaged value cast to it.
    return "Unknown";
}

// Calling this twice with one state records it twice and restarts the drag distance, so callers
// that must not do so check the state first.
void DrawerMotion::SetState(DrawerState s)
{
    state = s;
    if (s == DrawerState::Closed)
    {
        targetPage = 0;
        scroll = scrollTarget = shownScroll = 0;
    }
    else if (s == DrawerState::Appearing)
        position = shownPosition = tabWidth;
    // Recorded after the fields are adjusted, so the newest entry matches what the struct holds.
    raised.push_back(s);
    drawerDragDistance = 0;
}

// Only the end of a Closing or Opening slide is reported; an Appearing panel that arrives at 0
// turns Closed but answers None.
DrawerMotion::Reached DrawerMotion::Animate(float dt)
{
    // Zero or negative: the clamp below needs w <= 0 as its lower bound.
    const float w = openPosition;
    const float t = slideDuration;
    // A slide of no duration (or a damaged one) ends at once instead of stepping by infinities.
    const bool instant = !(t > 0.0f) || !std::isfinite(t);
    switch (state)
    {
    case DrawerState::Dragging:
        position = std::clamp(position + pointerDelta, w, 0.0f);
        // Counts the whole pointer movement, also the part the clamp throws away, so pushing
        // against an end still counts as dragging.
        drawerDragDistance += std::fabs(pointerDelta);
        break;
    case DrawerState::Closing:
        // The speed falls with the root of the distance left, and the added 1 carries the panel
        // over the end where the root becomes 0. With w = -400, t = 1 and position = -100 it is 2
        // * sqrt(40000) + 1 = 401 units a second.
        position =
            instant ? 0.0f : position + dt * (2.0f / t * std::sqrt(std::max(0.0f, w * position)) + 1.0f);
        if (position >= 0.0f)
        {
            position = 0.0f;
            SetState(DrawerState::Closed);
            return Reached::Closed;
        }
        break;
    case DrawerState::Opening:
        // The mirror of closing, with the distance measured from w: at w = -400 and position =
        // -300 the speed is -401.
        position =
            instant ? w : position + dt * (-2.0f / t * std::sqrt(std::max(0.0f, -w * (position - w))) - 1.0f);
        if (position <= w)
        {
            position = w;
            SetState(DrawerState::Open);
            return Reached::Opened;
        }
        break;
    case DrawerState::Open:
        UpdateScroll(dt);
        break;
    case DrawerState::Appearing:
        // From one tab width at four tab widths a second, the entrance takes a quarter of a
        // second.
        position -= dt * kAppearSpeedInTabs * tabWidth;
        if (position <= 0.0f)
        {
            position = 0.0f;
            SetState(DrawerState::Closed);
        }
        break;
    default:
        break;
    }
    return Reached::None;
}

void DrawerMotion::UpdateScroll(float dt)
{
    if (!pageDrag)
    {
        // Covers a share of the remaining way each frame, so the strip slows down as it nears the
        // target.
        scroll += dt * scrollEase * (scrollTarget - scroll);
        pageDragDistance = 0;
        return;
    }
    float d = pointerDelta;
    // The strip's range is maxPage * openPosition to 0, for instance -800 to 0 with maxPage 2 and
    // a 400 wide panel. Outside it a pointer step of 10 moves the strip, and the tap distance, by
    // 2.
    if (scroll > 0.0f || scroll < static_cast<float>(maxPage) * openPosition)
        d *= kRubberBand;
    scroll += d;
    pageDragDistance += std::fabs(d);
}

void DrawerMotion::AddTouch(TouchSample sample)
{
    touches.insert(touches.begin(), sample);
    if (touches.size() > static_cast<size_t>(kTouchHistory))
        touches.resize(kTouchHistory);
}

void DrawerMotion::PressTab()
{
    // A repeated press must not reset the distance already dragged.
    if (state != DrawerState::Dragging)
        SetState(DrawerState::Dragging);
}

void DrawerMotion::PressPanel()
{
    if (state == DrawerState::Open && !pageDrag)
    {
        pageDrag = true;
        dragStartPage = CurrentPage(scroll, openPosition, maxPage);
    }
}

// Must run before the next UpdateScroll without a page drag, which zeroes the distance the tap
// test reads.
bool DrawerMotion::ReleasePageDrag()
{
    targetPage = CurrentPage(scroll, openPosition, maxPage);
    const float v = SwipeSpeed(touches);
    bool tap = false;
    // A swipe counts from the page where the drag began, so it turns one page however far the
    // strip has moved. The width test keeps a panel without width from taking every release as a
    // swipe.
    if (std::fabs(v) >= PageWidth() && PageWidth() > 0.0f)
        targetPage = v > 0.0f ? std::min(maxPage, dragStartPage + 1) : std::max(0, dragStartPage - 1);
    else
        tap = pageDragDistance < kTapDistance;
    pageDrag = false;
    scrollTarget = openPosition * static_cast<float>(targetPage);
    return tap;
}

void DrawerMotion::ReleaseDrawer()
{
    const float v = SwipeSpeed(touches);
    if (std::fabs(v) >= PageWidth() && PageWidth() > 0.0f)
    {
        SetState(v > 0.0f ? DrawerState::Opening : DrawerState::Closing);
        return;
    }
    // Half is negative: with openPosition -400 it is -200, and a panel let go at -250 opens.
    const float half = openPosition * 0.5f;
    // A drag under a tenth of the tab width is a tap and toggles: at 0 the panel opens, at -400 it
    // closes.
    if (drawerDragDistance < DragThreshold())
        SetState(position >= half ? DrawerState::Opening : DrawerState::Closing);
    else if (position < half)
        SetState(DrawerState::Opening);
    else if (position > half)
        SetState(DrawerState::Closing);
}

void DrawerMotion::Back()
{
    if (state != DrawerState::Inactive && state != DrawerState::Closed && state != DrawerState::Appearing)
        SetState(DrawerState::Closing);
}
} // namespace promo
