// The cross-promotion drawer's motion: its states, the slide of the panel (appearing, opening, closing,
// dragged by the finger), the paged strip of icons with its rubber band and easing, and what a release
// of the pointer does. Positions are drawer units: 0 is closed (only the tab shows at the right edge),
// `openPosition` (minus the panel's width) is fully open, a positive value is beyond the edge.
#pragma once

#include <cstdint>
#include <vector>

#include "game/services/CrossPromoContent.h"

namespace promo
{
enum class DrawerState : int32_t
{
    Inactive = 0,
    Dragging = 1,
    Closing = 2,
    Closed = 3,
    Opening = 4,
    Open = 5,
    Appearing = 6,
};
const char* DrawerStateName(DrawerState state);

inline constexpr int32_t kTouchHistory = 10;
// A page drag longer than this is a drag, not a tap.
inline constexpr float kTapDistance = 16.0f;
// The strip counts as still while it is this close to its target.
inline constexpr float kStillDistance = 8.0f;
inline constexpr float kRubberBand = 0.2f;
inline constexpr float kTabDragFactor = 0.1f;
inline constexpr float kAppearSpeedInTabs = 4.0f;

struct DrawerMotion
{
    DrawerState state = DrawerState::Inactive;
    float position = 0;      // target offset of the panel
    float shownPosition = 0; // eased towards `position` while drawing
    float openPosition = 0;  // minus the panel's width
    float tabWidth = 0;
    float slideDuration = 1;
    float scrollEase = 0;
    int32_t maxPage = 0;
    float scroll = 0;
    float scrollTarget = 0;
    float shownScroll = 0;
    int32_t targetPage = 0;
    int32_t dragStartPage = 0;
    bool pageDrag = false;
    float drawerDragDistance = 0;
    float pageDragDistance = 0;
    float pointerDelta = 0;
    std::vector<TouchSample> touches; // newest first
    // Every state set, in order (the drawer raises its state-change event for each).
    std::vector<DrawerState> raised;

    float DragThreshold() const { return tabWidth * kTabDragFactor; }
    float PageWidth() const { return -openPosition; }

    // Stores the state (also when it does not change) and records it: Closed rewinds the strip to page
    // 0, Appearing puts the panel one tab width beyond the edge; the drawer drag starts anew.
    void SetState(DrawerState s);
    enum class Reached
    {
        None,
        Opened,
        Closed,
    };
    // One frame of motion by the state; says when the panel has just reached open or closed.
    Reached Animate(float dt);
    // The open state's strip: eased to its target, or moved by the pointer (a fifth beyond the ends).
    void UpdateScroll(float dt);
    void AddTouch(TouchSample sample);
    // A press on the tab: the panel follows the finger.
    void PressTab();
    // A press on the panel while open: a page drag starts from the current page.
    void PressPanel();
    // The release of a page drag: a fast swipe turns one page, else the strip settles on the nearest
    // page. Says whether the release was a tap (the drag shorter than a tap).
    bool ReleasePageDrag();
    // The release of the dragged panel: a fast swipe or a tap on the tab or where it was let go decides
    // between opening and closing; exactly half open stays dragging.
    void ReleaseDrawer();
    // The back key closes a drawer that is moving or open.
    void Back();
};
} // namespace promo
