// What the two scrolling HUD bars (ScrollingItemGrid and ScrollingItemStrip) do alike: their two arrows
// (measured, placed, shown and hidden with the ends), the two end limits the content is held between,
// the half-page arrow tween, the drag's velocity samples and the inertia after it. Each bar keeps its
// own fields and calls these with them.
#pragma once

#include <cmath>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/math/Vector3.h"
#include "platform/runtime/List.h"

struct ScrollSample;

namespace scroll_paging
{
// The arrows' child that carries their sprite and collider.
inline constexpr const char* kArrowChildName = "Button";
// A paging target this close to an end goes on to it.
inline constexpr float kEndSnap = 3.0f;

bool Live(TorvoEngine::Object* object);
TorvoEngine::Transform* ArrowChild(TorvoEngine::GameObject* arrow);
// The width of the left arrow's screen-relative sprite along the screen's x axis (0 without one).
float MeasureArrowWidth(TorvoEngine::GameObject* leftArrow);
// The span from the left arrow's collider to the right one's (0 when either is missing).
float ArrowSpan(TorvoEngine::GameObject* leftArrow, TorvoEngine::GameObject* rightArrow);
// The frame raised by half the extra rows, the arrows at the two edges of the view.
void PlaceFrameAndArrows(TorvoEngine::GameObject* frame, TorvoEngine::GameObject* leftArrow,
                         TorvoEngine::GameObject* rightArrow, int32_t rows, float cellHeight,
                         float arrowWidth, float viewWidth);
void SetArrowsActive(TorvoEngine::GameObject* leftArrow, TorvoEngine::GameObject* rightArrow, bool active);
// Shows or hides an arrow's renderers and colliders (the arrow stays active); `shown` is the bar's flag.
void ShowArrow(TorvoEngine::GameObject* arrow, bool& shown, bool on);
// The active pointer in the HUD camera's world; `who` names the bar in the error without a camera.
TorvoEngine::Vector3 PointerWorldPoint(const char* who);

// The two scrolls that put the content's first column against the left arrow and its last against the
// right one.
struct Ends
{
    float start;
    float end;
};
inline Ends EndsOf(float contentWidth, float viewWidth, float arrowWidth)
{
    return {-contentWidth / 2.0f - (arrowWidth - viewWidth / 2.0f),
            contentWidth / 2.0f - (viewWidth / 2.0f - arrowWidth)};
}

// Where an arrow's half-page step goes: towards the start (the left arrow) or the end, on to kEndSnap
// past the end when it would stop within kEndSnap of it; a step past the end stops 0.01 beyond it. The
// grid judges "past the end" by the half page alone (its overshoot is held at the end on arrival); the
// strip by the target after the snap (its overshoot stops 0.01 beyond the end at once).
enum class Overshoot
{
    KeptUntilArrival,
    CutAtOnce,
};
float PageTarget(float scroll, float pageWidth, float end, bool towardsStart, Overshoot overshoot);

// The scroll state each bar keeps in fields of its own.
struct State
{
    float& scroll;
    float& velocity;
    bool& scrollable;
    bool& atStart;
    bool& atEnd;
};

struct Arrows
{
    TorvoEngine::GameObject* left;
    TorvoEngine::GameObject* right;
    bool& leftShown;
    bool& rightShown;
};

// Content that fits its view does not scroll and hides its arrows; content that does not shows them and
// is held between its ends, each arrow hidden at its end. `ends()` gives the ends now (a bar may lay
// itself out in between); `layout()` lays the bar out at its scroll.
template <class EndsFn, class LayoutFn>
void KeepWithinEnds(State s, Arrows a, bool fits, EndsFn ends, LayoutFn layout)
{
    const bool leftActive = Live(a.left) && a.left->get_activeSelf();
    const bool rightActive = Live(a.right) && a.right->get_activeSelf();
    if (fits)
    {
        // (A bar without arrows that is already unscrollable has nothing to undo.)
        if (leftActive || rightActive || s.scrollable)
        {
            const bool moved = s.scroll != 0.0f || s.velocity != 0.0f;
            s.scroll = 0.0f;
            s.velocity = 0.0f;
            if (moved)
                layout();
            SetArrowsActive(a.left, a.right, false);
            s.scrollable = false;
        }
    }
    else if (!(leftActive && rightActive) || !s.scrollable)
    {
        SetArrowsActive(a.left, a.right, true);
        ShowArrow(a.left, a.leftShown, true);
        ShowArrow(a.right, a.rightShown, true);
        s.scrollable = true;
    }
    if (!s.scrollable)
    {
        s.scroll = 0.0f;
        return;
    }
    if (const float start = ends().start; start - s.scroll > 0.001f)
    {
        s.scroll = start;
        s.velocity = 0.0f;
        ShowArrow(a.left, a.leftShown, false);
        s.atStart = true;
        layout();
    }
    else if (!s.atStart)
        ShowArrow(a.left, a.leftShown, true);
    if (const float end = ends().end; end - s.scroll < -0.001f)
    {
        s.scroll = end;
        s.velocity = 0.0f;
        ShowArrow(a.right, a.rightShown, false);
        s.atEnd = true;
        layout();
    }
    else if (!s.atEnd)
        ShowArrow(a.right, a.rightShown, true);
}

// Hides both arrows' renderers and colliders whatever their flags said (a reset of the arrows).
void HideArrows(Arrows a);

// The arrow tween's scroll at `now`; `going` turns false once it arrives.
float TweenScroll(float now, float startTime, float from, float to, float pageWidth, bool& going);
// Keeps the drag's samples of the last 0.1 s, takes the velocity over them and adds this frame's.
void SampleVelocity(rt::List<ScrollSample*>* samples, float now, float scroll, float& velocity);
// One frame of inertia after a drag: moves the scroll by the velocity and slows it. True if it moved.
bool Coast(float& scroll, float& velocity, float dt);
} // namespace scroll_paging
