/*
 * Moves a content rectangle behind a view in answer to drags, the wheel, scrollbars and script
 * calls, and lets it glide or spring back afterwards. Input handlers change the content's position
 * at once, while LateUpdate runs the inertia, measures the drag speed, updates the bars and raises
 * the value event. These paths share the view and content bounds, both in the view's local space,
 * which have to be refreshed after a move and before an overflow or position is computed. Layout
 * runs in passes: bar data is cached before it, the view and bars are sized during it, and the
 * state is recorded after it.
 */
#include "engine/ui/guisystem/controls/ScrollRect.h"

#include <cfloat>
#include <cmath>
#include <limits>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/Attributes.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Mathf.h"
#include "engine/scripting/api/ui/Canvas.h"
#include "engine/ui/guisystem/GuiSystem.h"
#include "engine/ui/guisystem/events/ObjectText.h"
#include "engine/ui/guisystem/layout/LayoutGroup.h"
#include "engine/ui/guisystem/layout/LayoutInterfaces.h"
#include "engine/ui/guisystem/layout/LayoutRebuildTask.h"
#include "platform/runtime/Delegate.h"

namespace guisystem
{
namespace TE = TorvoEngine;

namespace
{
// Returns a reference, so callers update a component in place, as LateUpdate does with the
// velocity. Axis 0 is x and any other value is y, with no range check.
float& AxisRef(TE::Vector2& v, int32_t axis)
{
    return axis == 0 ? v.x : v.y;
}

float AxisOf3(TE::Vector3 v, int32_t axis)
{
    return axis == 0 ? v.x : v.y;
}

void SetAxisOf3(TE::Vector3& v, int32_t axis, float value)
{
    (axis == 0 ? v.x : v.y) = value;
}

TE::Vector2 Flat(TE::Vector3 v)
{
    return TE::Vector2{v.x, v.y};
}

// Tests the direct parent only; a grandchild does not count.
bool IsChildOf(TE::Transform* t, TE::Transform* parent)
{
    return TE::Object::op_Equality(t->get_parent(), parent);
}
} // namespace

void ScrollRect::Ctor()
{
    m_ScrollsHorizontally = true;
    m_ScrollsVertically = true;
    m_Movement = ScrollMovement::Elastic;
    m_ElasticSmoothTime = 0.1f;
    m_UseInertia = true;
    // The share of speed left after one second of gliding, since LateUpdate multiplies by this
    // value to the power of the frame time. A speed of 1000 falls to 135 after one second and to
    // about 367 after half a second.
    m_Deceleration = 0.135f;
    m_WheelScale = 1.0f;
    m_OnValueChanged = rt::NewObject<ScrollRectValueEvent>();
    // Room for the four world corners, allocated once and reused, so that measuring the content in
    // every frame allocates nothing.
    m_CornerScratch = rt::NewArray<TE::Vector3>(4);
    UIComponent::Ctor();
}

// --- properties -------------------------------------------------------------------------------------------

void ScrollRect::set_viewport(TE::RectTransform* value)
{
    m_Viewport = value;
    MarkDirtyAndRecache();
}

// Adds or removes this control's handler on a bar; a bar that does not exist is skipped, so
// callers need no check. Removal passes a newly made delegate, so it relies on RemoveListener
// matching by target and method and not by delegate object.
void ScrollRect::Listen(Scrollbar* bar, int32_t axis, bool add)
{
    if (!Exists(bar))
        return;
    auto* action = axis == 0 ? rt::NewDelegate<TE::EngineActionOf<float>, &ScrollRect::SetHorizontalFromBar>(this)
                             : rt::NewDelegate<TE::EngineActionOf<float>, &ScrollRect::SetVerticalFromBar>(this);
    if (add)
        bar->get_onValueChanged()->AddListener(action);
    else
        bar->get_onValueChanged()->RemoveListener(action);
}

void ScrollRect::set_horizontalBar(Scrollbar* value)
{
    // The old bar has to be let go before the field is overwritten; after that nothing here could
    // reach it, and it would go on moving this content.
    Listen(m_HorizontalBar, 0, false);
    m_HorizontalBar = value;
    Listen(m_HorizontalBar, 0, true);
    MarkDirtyAndRecache();
}

void ScrollRect::set_verticalBar(Scrollbar* value)
{
    Listen(m_VerticalBar, 1, false);
    m_VerticalBar = value;
    Listen(m_VerticalBar, 1, true);
    MarkDirtyAndRecache();
}

// Visibility decides whether a bar expands the view, and that answer is cached by
// RefreshCachedLayoutData. A plain MarkDirty would lay out again with the old answer.
void ScrollRect::set_horizontalBarVisibility(ScrollbarVisibility value)
{
    m_HorizontalBarVisibility = value;
    MarkDirtyAndRecache();
}

void ScrollRect::set_verticalBarVisibility(ScrollbarVisibility value)
{
    m_VerticalBarVisibility = value;
    MarkDirtyAndRecache();
}

// The gap is read directly while the layout is applied and is not part of the cached bar data, so
// marking the layout dirty is enough.
void ScrollRect::set_horizontalBarGap(float value)
{
    m_HorizontalBarGap = value;
    MarkDirty();
}

void ScrollRect::set_verticalBarGap(float value)
{
    m_VerticalBarGap = value;
    MarkDirty();
}

// Without a viewport the control's own rectangle serves as the view. It is not its own child, so
// RefreshCachedLayoutData then lets neither bar expand it.
TE::RectTransform* ScrollRect::get_ViewRect()
{
    if (m_ViewRectCache == nullptr)
        m_ViewRectCache = m_Viewport;
    if (m_ViewRectCache == nullptr)
        m_ViewRectCache = static_cast<TE::RectTransform*>(
            rt::ObjectCastChecked(get_transform(), rt::ClassOf<TE::RectTransform>()));
    return m_ViewRectCache;
}

TE::RectTransform* ScrollRect::get_rectTransform()
{
    if (TE::Object::op_Equality(m_RectTransform, nullptr))
        m_RectTransform = GetComponent<TE::RectTransform>();
    return m_RectTransform;
}

// Content is part of being operational. The drag and wheel handlers rely on this: after their
// IsOperational test they use m_Content without a check of its own.
bool ScrollRect::IsOperationalOverride()
{
    return IsOperationalBody() && Exists(m_Content);
}

void ScrollRect::MarkDirty()
{
    if (IsOperational())
        LayoutRebuildTask::MarkLayoutDirty(get_rectTransform());
}

// Besides marking the layout dirty, this queues the control itself, so that Rebuild is called
// before layout and reads the bars' sizes and parents again.
void ScrollRect::MarkDirtyAndRecache()
{
    if (!IsOperational())
        return;
    CanvasRebuildRegistry::QueueLayoutRebuild(AsRebuildable());
    LayoutRebuildTask::MarkLayoutDirty(get_rectTransform());
}

void ScrollRect::EnsureLayoutBuilt()
{
    // Called from inside a canvas update (a listener of a rebuild), the forced update is a nested run of
    // the rebuild registry, which does nothing.
    if (!m_LayoutBuiltOnce && !CanvasRebuildRegistry::IsLayoutRebuilding())
        TE::Canvas::ForceCanvasUpdate();
}

// Outside play mode the answer is yes, so the bars stay visible while a scene is edited. In play
// the content has to exceed the view by more than the margin, which keeps a rounding difference
// from switching a bar on and off.
bool ScrollRect::ScrollNeeded(int32_t axis)
{
    if (!TE::Application::get_isPlaying())
        return true;
    return AxisOf3(m_ContentBounds.get_size(), axis) > AxisOf3(m_ViewBounds.get_size(), axis) + kScrollNeededMargin;
}

// --- bounds and the normalized position ---------------------------------------------------------------------

TE::Bounds ScrollRect::MeasureContentBounds()
{
    if (m_Content == nullptr)
        return TE::Bounds{};
    // The limits start at the opposite extremes so that the first corner replaces both.
    TE::Vector3 lo{FLT_MAX, FLT_MAX, FLT_MAX};
    TE::Vector3 hi{-FLT_MAX, -FLT_MAX, -FLT_MAX};
    // The corners arrive in world space and are brought into the view's local space, the one
    // m_ViewBounds uses. Without this step the two boxes could not be compared as soon as the view
    // is moved, scaled or turned.
    const TE::Matrix4x4 toView = get_ViewRect()->get_worldToLocalMatrix();
    m_Content->FillWorldCorners(m_CornerScratch);
    for (int32_t i = 0; i < 4; ++i)
    {
        const TE::Vector3 p = toView.MultiplyPoint3x4((*m_CornerScratch)[i]);
        lo = TE::Vector3::Min(p, lo);
        hi = TE::Vector3::Max(p, hi);
    }
    // An empty box at the low corner is stretched to the high one. With lo (0, -300) and hi (200,
    // 100) it ends with centre (100, -100) and size (200, 400).
    TE::Bounds box = TE::Bounds::Make(lo, TE::Vector3{0, 0, 0});
    box.Encapsulate(hi);
    return box;
}

// Takes the sizes as they are. RefreshBounds starts from here each time and then widens small
// content, so its padding does not add up over repeated calls.
void ScrollRect::RemeasureBounds()
{
    const TE::Rect view = get_ViewRect()->get_rect();
    const TE::Vector2 centre = view.get_center();
    m_ViewBounds = TE::Bounds::Make(TE::Vector3{centre.x, centre.y, 0}, TE::Vector3{view.width, view.height, 0});
    m_ContentBounds = MeasureContentBounds();
}

void ScrollRect::RefreshBounds()
{
    RemeasureBounds();
    if (m_Content == nullptr)
        return;
    // Content smaller than the view counts as filling it, placed by its pivot.
    TE::Vector3 size = m_ContentBounds.get_size();
    TE::Vector3 centre = m_ContentBounds.get_center();
    const TE::Vector2 pivot = m_Content->get_pivot();
    const TE::Vector3 viewSize = m_ViewBounds.get_size();
    for (int32_t axis = 0; axis < 2; ++axis)
    {
        // Worked on the y axis: a view from 0 to 300 and content from 200 to 300 leave an excess
        // of 200. With pivot 1 the centre moves from 250 to 150 and the size becomes 300, so the
        // top edge stays at 300 and the padding goes below. With pivot 0 the bottom edge stays and
        // the padding goes above.
        const float excess = AxisOf3(viewSize, axis) - AxisOf3(size, axis);
        if (!(excess > 0.0f))
            continue;
        const float p = axis == 0 ? pivot.x : pivot.y;
        SetAxisOf3(centre, axis, AxisOf3(centre, axis) - excess * (p - 0.5f));
        SetAxisOf3(size, axis, AxisOf3(viewSize, axis));
    }
    m_ContentBounds.set_size(size);
    m_ContentBounds.set_center(centre);
}

// Gives 0 when the low edges of content and view meet (left or bottom) and 1 when the high edges
// meet. With the view starting at 0 and 300 long, and content starting at -350 and 1000 long, the
// result is 350 / 700 = 0.5.
float ScrollRect::AxisPosition(int32_t axis)
{
    RefreshBounds();
    const float contentSize = AxisOf3(m_ContentBounds.get_size(), axis);
    const float viewSize = AxisOf3(m_ViewBounds.get_size(), axis);
    const float viewMin = AxisOf3(m_ViewBounds.get_min(), axis);
    const float contentMin = AxisOf3(m_ContentBounds.get_min(), axis);
    // Nothing is hidden, so the division below would be by zero or by a negative number; the
    // answer is one of the two ends instead.
    if (!(contentSize > viewSize))
        return viewMin > contentMin ? 1.0f : 0.0f;
    return (viewMin - contentMin) / (contentSize - viewSize);
}

TE::Vector2 ScrollRect::get_normalizedPosition()
{
    const float x = get_horizontalPosition();
    return TE::Vector2{x, get_verticalPosition()};
}

void ScrollRect::set_normalizedPosition(TE::Vector2 value)
{
    SetNormalizedAxis(value.x, 0);
    SetNormalizedAxis(value.y, 1);
}

// The inverse of AxisPosition. For a view from 0 to 300 and content 1000 long, 700 is hidden;
// value 0.5 asks for a low edge at -350. If that edge is now at -500, the local position grows by
// 150. Values are not clamped, so 1.2 places the content past its end.
void ScrollRect::SetNormalizedAxis(float value, int32_t axis)
{
    // Without content there is nothing to place.
    if (!Exists(m_Content))
        return;
    EnsureLayoutBuilt();
    RefreshBounds();
    const float hidden = AxisOf3(m_ContentBounds.get_size(), axis) - AxisOf3(m_ViewBounds.get_size(), axis);
    const float targetMin = AxisOf3(m_ViewBounds.get_min(), axis) - value * hidden;
    TE::Vector3 local = m_Content->get_localPosition();
    const float current = AxisOf3(local, axis);
    const float next = current + targetMin - AxisOf3(m_ContentBounds.get_min(), axis);
    // Writing back a position that was just read changes nothing: the content is not touched and
    // its speed is kept.
    if (!(std::fabs(next - current) > kPositionEpsilon))
        return;
    SetAxisOf3(local, axis, next);
    m_Content->set_localPosition(local);
    // Otherwise the glide would carry the content away from the chosen position in the next
    // LateUpdate.
    AxisRef(m_Velocity, axis) = 0.0f;
    RefreshBounds();
}

// --- the scrollbars -------------------------------------------------------------------------------------------

void ScrollRect::RefreshCachedLayoutData()
{
    // Gathers what the layout pass needs to know about the bars, so it has to run before that
    // pass. A missing bar leaves a null rectangle and a size of 0.
    m_HorizontalBarRect =
        Exists(m_HorizontalBar) ? rt::As<TE::RectTransform>(m_HorizontalBar->get_transform()) : nullptr;
    m_VerticalBarRect = Exists(m_VerticalBar) ? rt::As<TE::RectTransform>(m_VerticalBar->get_transform()) : nullptr;
    TE::Transform* self = get_transform();
    // Expanding sets anchors and sizes of the view and bars as fractions and offsets of their
    // parent, which fits together only when that parent is this control. A missing bar does not
    // stand in the way; one placed elsewhere turns expansion off for both.
    const bool allChildren = IsChildOf(get_ViewRect(), self) &&
                             (m_HorizontalBarRect == nullptr || IsChildOf(m_HorizontalBarRect, self)) &&
                             (m_VerticalBarRect == nullptr || IsChildOf(m_VerticalBarRect, self));
    m_HorizontalBarExpands = allChildren && Exists(m_HorizontalBarRect) &&
                             m_HorizontalBarVisibility == ScrollbarVisibility::AutoHideAndExpandViewport;
    m_VerticalBarExpands = allChildren && Exists(m_VerticalBarRect) &&
                           m_VerticalBarVisibility == ScrollbarVisibility::AutoHideAndExpandViewport;
    m_HorizontalBarHeight = m_HorizontalBarRect == nullptr ? 0.0f : m_HorizontalBarRect->get_rect().height;
    m_VerticalBarWidth = m_VerticalBarRect == nullptr ? 0.0f : m_VerticalBarRect->get_rect().width;
}

// Sizes each handle by the visible share of the content: a view of 300 over content of 1000 gives
// 0.3. The offset is how far the content is pulled past its edge, so an overshoot of 100 shrinks
// the handle to 0.2. Content without extent gets a full handle, which also avoids dividing by
// zero.
void ScrollRect::SyncScrollbars(TE::Vector2 offset)
{
    const TE::Vector3 contentSize = m_ContentBounds.get_size();
    const TE::Vector3 viewSize = m_ViewBounds.get_size();
    if (Exists(m_HorizontalBar))
    {
        m_HorizontalBar->set_size(contentSize.x > 0.0f
                                      ? TE::Mathf::Clamp01((viewSize.x - std::fabs(offset.x)) / contentSize.x)
                                      : 1.0f);
        m_HorizontalBar->set_value(get_horizontalPosition());
    }
    if (Exists(m_VerticalBar))
    {
        m_VerticalBar->set_size(contentSize.y > 0.0f
                                    ? TE::Mathf::Clamp01((viewSize.y - std::fabs(offset.y)) / contentSize.y)
                                    : 1.0f);
        m_VerticalBar->set_value(get_verticalPosition());
    }
}

void ScrollRect::UpdateBarVisibility()
{
    // A bar is switched only when its state differs from the wanted one, so steady frames do not
    // activate or deactivate anything. Permanent bars are left as they are.
    if (Exists(m_VerticalBar) && m_VerticalBarVisibility != ScrollbarVisibility::Permanent &&
        m_VerticalBar->get_gameObject()->get_activeSelf() != VerticalScrollNeeded())
        m_VerticalBar->get_gameObject()->SetActive(VerticalScrollNeeded());
    if (Exists(m_HorizontalBar) && m_HorizontalBarVisibility != ScrollbarVisibility::Permanent &&
        m_HorizontalBar->get_gameObject()->get_activeSelf() != HorizontalScrollNeeded())
        m_HorizontalBar->get_gameObject()->SetActive(HorizontalScrollNeeded());
}

// Finds the view's size by trial, since each bar takes room that can make the other one necessary.
// It starts from the full area, takes off the vertical bar's width, then the horizontal bar's
// height, and measures between the steps because ScrollNeeded reads the stored bounds.
void ScrollRect::ApplyHorizontalLayout()
{
    DrivenPropertyTracker::Clear();
    TE::RectTransform* view = get_ViewRect();
    if (m_HorizontalBarExpands || m_VerticalBarExpands)
    {
        // The viewport first fills the scroll rect.
        view->set_anchorMin(TE::Vector2{0, 0});
        view->set_anchorMax(TE::Vector2{1, 1});
        view->set_sizeDelta(TE::Vector2{0, 0});
        view->set_anchoredPosition(TE::Vector2{0, 0});
        // The content is laid out again for the changed view before it is measured; its height may
        // depend on the width it gets, as with wrapped text.
        LayoutRebuildTask::RebuildLayoutNow(m_Content);
        RemeasureBounds();
    }
    if (m_VerticalBarExpands && VerticalScrollNeeded())
    {
        view->set_sizeDelta(TE::Vector2{-(m_VerticalBarWidth + m_VerticalBarGap), view->get_sizeDelta().y});
        LayoutRebuildTask::RebuildLayoutNow(m_Content);
        RemeasureBounds();
    }
    if (m_HorizontalBarExpands && HorizontalScrollNeeded())
    {
        // Why a last test follows, margin aside: in a 400 by 300 area with bars of 20 and no gaps,
        // content of 410 by 290 needs no vertical bar at first. The horizontal bar cuts the height
        // to 280, and now 290 does not fit, so the vertical bar is needed after all.
        view->set_sizeDelta(TE::Vector2{view->get_sizeDelta().x, -(m_HorizontalBarHeight + m_HorizontalBarGap)});
        RemeasureBounds();
    }
    // The vertical bar may be needed only because the horizontal one took height.
    if (m_VerticalBarExpands && VerticalScrollNeeded() && view->get_sizeDelta().x == 0.0f &&
        view->get_sizeDelta().y < 0.0f)
        view->set_sizeDelta(TE::Vector2{-(m_VerticalBarWidth + m_VerticalBarGap), view->get_sizeDelta().y});
}

void ScrollRect::ApplyVerticalLayout()
{
    // The bars come first and the bounds after them, which also takes in a width that the
    // horizontal step set last without measuring.
    LayoutScrollbars();
    RemeasureBounds();
}

// Each bar is stretched along its own axis and shortened by the room the other one takes, so they
// do not overlap in the corner. That is why the conditions are crossed. With stretched anchors the
// size delta is relative to the parent: 400 wide with a vertical bar of 20 and a gap of 2 gives
// -22, a bar 378 long.
void ScrollRect::LayoutScrollbars()
{
    if (m_VerticalBarExpands && Exists(m_HorizontalBar))
    {
        TE::RectTransform* bar = m_HorizontalBarRect;
        bar->set_anchorMin(TE::Vector2{0, bar->get_anchorMin().y});
        bar->set_anchorMax(TE::Vector2{1, bar->get_anchorMax().y});
        bar->set_anchoredPosition(TE::Vector2{0, bar->get_anchoredPosition().y});
        const float width = VerticalScrollNeeded() ? -(m_VerticalBarWidth + m_VerticalBarGap) : 0.0f;
        bar->set_sizeDelta(TE::Vector2{width, bar->get_sizeDelta().y});
    }
    if (m_HorizontalBarExpands && Exists(m_VerticalBar))
    {
        TE::RectTransform* bar = m_VerticalBarRect;
        bar->set_anchorMin(TE::Vector2{bar->get_anchorMin().x, 0});
        bar->set_anchorMax(TE::Vector2{bar->get_anchorMax().x, 1});
        bar->set_anchoredPosition(TE::Vector2{bar->get_anchoredPosition().x, 0});
        const float height = HorizontalScrollNeeded() ? -(m_HorizontalBarHeight + m_HorizontalBarGap) : 0.0f;
        bar->set_sizeDelta(TE::Vector2{bar->get_sizeDelta().x, height});
    }
}

// Records what LateUpdate compares with to decide whether to raise the value event, and the
// position from which it measures the drag speed.
void ScrollRect::StorePreviousState()
{
    m_PrevContentPosition = Exists(m_Content) ? m_Content->get_anchoredPosition() : TE::Vector2{0, 0};
    m_PrevViewBounds = m_ViewBounds;
    m_PrevContentBounds = m_ContentBounds;
}

void ScrollRect::Rebuild(RebuildPhase phase)
{
    if (phase == RebuildPhase::BeforeLayout)
        RefreshCachedLayoutData();
    if (phase != RebuildPhase::AfterLayout)
        return;
    // Storing the state after the refresh makes the new layout the baseline, so a change of size
    // caused by the rebuild alone is not reported as scrolling by the next LateUpdate.
    RefreshBounds();
    SyncScrollbars(TE::Vector2{0, 0});
    StorePreviousState();
    m_LayoutBuiltOnce = true;
}

// --- the motion ------------------------------------------------------------------------------------------------

void ScrollRect::SetContentPosition(TE::Vector2 position)
{
    // Goes through the runtime's dispatch, so a class derived from this one can step in on moves
    // made by drag, wheel and glide. SetNormalizedAxis places the content itself and does not pass
    // through here.
    rt::Virtual<&ScrollRect::SetContentPositionBody>(this, position);
}

// An axis that does not scroll keeps its present coordinate whatever the caller asks for. The
// content has to exist; the callers test that. When nothing is left to change, neither the
// position nor the bounds are touched.
void ScrollRect::SetContentPositionBody(TE::Vector2 position)
{
    const TE::Vector2 current = m_Content->get_anchoredPosition();
    if (!m_ScrollsHorizontally)
        position.x = current.x;
    if (!m_ScrollsVertically)
        position.y = current.y;
    if (position == current)
        return;
    m_Content->set_anchoredPosition(position);
    RefreshBounds();
}

// Tells how much to add to a planned move so that no gap opens between content and view; delta
// lets a caller test the move before making it. With the view from 0 to 300 and content from 0 to
// 1000, a delta of 50 would open a gap at the left, and the answer is -50. Zero means that the
// move fits or that movement is unrestricted.
TE::Vector2 ScrollRect::ContentOverflow(TE::Vector2 delta)
{
    TE::Vector2 offset{0, 0};
    if (m_Movement == ScrollMovement::Unrestricted)
        return offset;
    TE::Vector2 lo = Flat(m_ContentBounds.get_min());
    TE::Vector2 hi = Flat(m_ContentBounds.get_max());
    const TE::Vector2 viewLo = Flat(m_ViewBounds.get_min());
    const TE::Vector2 viewHi = Flat(m_ViewBounds.get_max());
    if (m_ScrollsHorizontally)
    {
        lo.x += delta.x;
        hi.x += delta.x;
        if (lo.x > viewLo.x)
            offset.x = viewLo.x - lo.x;
        else if (hi.x < viewHi.x)
            offset.x = viewHi.x - hi.x;
    }
    if (m_ScrollsVertically)
    {
        lo.y += delta.y;
        hi.y += delta.y;
        if (hi.y < viewHi.y)
            offset.y = viewHi.y - hi.y;
        else if (lo.y > viewLo.y)
            offset.y = viewLo.y - lo.y;
    }
    return offset;
}

// Dampens a pull past the edge: the result grows more and more slowly and approaches the view size
// as its limit, with the sign of the pull. When the pull times kRubberFactor equals the view size,
// the result is half the view size.
float ScrollRect::RubberBand(float overStretch, float viewSize)
{
    return (1.0f - 1.0f / (std::fabs(overStretch) * kRubberFactor / viewSize + 1.0f)) * viewSize *
           TE::Mathf::Sign(overStretch);
}

void ScrollRect::HandleDragPrepare(PointerEventRecord* record)
{
    // Stops a glide as soon as the content is taken hold of, before a drag has begun.
    if (record->whichButton == PointerButton::Left)
        m_Velocity = TE::Vector2{0, 0};
}

void ScrollRect::HandleDragStart(PointerEventRecord* record)
{
    if (record->whichButton != PointerButton::Left || !IsOperational())
        return;
    RefreshBounds();
    // Zeroed first so that the start point has a defined value even if the conversion fails.
    m_DragStartCursor = TE::Vector2{0, 0};
    TE::RectTransformUtility::ScreenToLocalInRectPlane(get_ViewRect(), record->pointerPosition,
                                                       record->get_pressCamera(), &m_DragStartCursor);
    // Each later drag event is worked out from this position and the start cursor, not from the
    // previous event, so damping and rounding do not build up over a long drag.
    m_DragStartContent = m_Content->get_anchoredPosition();
    m_Dragging = true;
}

void ScrollRect::HandleDrag(PointerEventRecord* record)
{
    if (record->whichButton != PointerButton::Left || !IsOperational())
        return;
    TE::Vector2 local{};
    if (!TE::RectTransformUtility::ScreenToLocalInRectPlane(get_ViewRect(), record->pointerPosition,
                                                            record->get_pressCamera(), &local))
        return;
    RefreshBounds();
    TE::Vector2 target = m_DragStartContent + (local - m_DragStartCursor);
    // The offset is the step from the wanted position back to the edge, so adding it pins the
    // content there, which is the final result for clamped movement. Elastic movement then lets it
    // out again: a pull of 50 to the right gives offset -50, and subtracting the negative rubber
    // value moves the content right by the dampened amount.
    const TE::Vector2 offset = ContentOverflow(target - m_Content->get_anchoredPosition());
    target = target + offset;
    if (m_Movement == ScrollMovement::Elastic)
    {
        const TE::Vector3 viewSize = m_ViewBounds.get_size();
        if (offset.x != 0.0f)
            target.x -= RubberBand(offset.x, viewSize.x);
        if (offset.y != 0.0f)
            target.y -= RubberBand(offset.y, viewSize.y);
    }
    SetContentPosition(target);
}

void ScrollRect::HandleDragEnd(PointerEventRecord* record)
{
    // Does not ask whether the control is operational, so the flag is cleared even when the
    // content went away during the drag. While it is set, LateUpdate neither glides nor springs
    // back.
    if (record->whichButton == PointerButton::Left)
        m_Dragging = false;
}

void ScrollRect::HandleScroll(PointerEventRecord* record)
{
    if (!IsOperational())
        return;
    EnsureLayoutBuilt();
    RefreshBounds();
    TE::Vector2 delta{record->wheelDelta.x, -record->wheelDelta.y};
    // A sideways wheel moves a view that scrolls along one axis only.
    if (m_ScrollsVertically && !m_ScrollsHorizontally)
    {
        // The larger movement wins. In a view that scrolls only vertically, a delta of (3, 1)
        // becomes (0, 3), while (1, 3) stays with its own vertical part.
        if (std::fabs(delta.x) > std::fabs(delta.y))
            delta.y = delta.x;
        delta.x = 0.0f;
    }
    if (m_ScrollsHorizontally && !m_ScrollsVertically)
    {
        if (std::fabs(delta.y) > std::fabs(delta.x))
            delta.x = delta.y;
        delta.y = 0.0f;
    }
    const TE::Vector2 current = m_Content->get_anchoredPosition();
    TE::Vector2 position = current + delta * m_WheelScale;
    // Only clamped movement is corrected here. Elastic content may go past the edge and is brought
    // back by LateUpdate.
    if (m_Movement == ScrollMovement::Clamped)
        position = position + ContentOverflow(position - current);
    SetContentPosition(position);
    RefreshBounds();
}

void ScrollRect::LateUpdate()
{
    if (!Exists(m_Content))
        return;
    EnsureLayoutBuilt();
    UpdateBarVisibility();
    RefreshBounds();
    // Unscaled time, so the glide and the spring go on while the game's time scale is zero.
    const float dt = TE::Time::get_unscaledDeltaTime();
    TE::Vector2 offset = ContentOverflow(TE::Vector2{0, 0});
    const TE::Vector2 zero{0, 0};
    if (!m_Dragging && (offset != zero || m_Velocity != zero))
    {
        TE::Vector2 position = m_Content->get_anchoredPosition();
        for (int32_t axis = 0; axis < 2; ++axis)
        {
            float& velocity = AxisRef(m_Velocity, axis);
            // An axis past its edge springs back, and the other one can still glide in the same
            // frame. The spring goes on from the current velocity, so a fast glide runs over the
            // edge before it turns round.
            if (m_Movement == ScrollMovement::Elastic && AxisRef(offset, axis) != 0.0f)
            {
                float speed = velocity;
                const float from = AxisRef(position, axis);
                AxisRef(position, axis) = TE::Mathf::SmoothDamp(from, from + AxisRef(offset, axis), &speed,
                                                               m_ElasticSmoothTime,
                                                               std::numeric_limits<float>::infinity(), dt);
                // Without this cut the speed would creep towards zero for a long time, and the
                // content would be moved and reported in every frame. The inertia branch does the
                // same.
                if (std::fabs(speed) < 1.0f)
                    speed = 0.0f;
                velocity = speed;
            }
            else if (m_UseInertia)
            {
                // Taking the power of the frame time makes the slowdown independent of the frame
                // rate: two frames of 0.01 seconds leave the same speed as one of 0.02.
                velocity *= std::pow(m_Deceleration, dt);
                if (std::fabs(velocity) < 1.0f)
                    velocity = 0.0f;
                AxisRef(position, axis) += velocity * dt;
            }
            else
                velocity = 0.0f;
        }
        if (m_Velocity != zero)
        {
            if (m_Movement == ScrollMovement::Clamped)
            {
                // The glide step may end past an edge, so it is tested as a move from the present
                // position and shortened. The offset found here is also the one the bars are sized
                // with below.
                offset = ContentOverflow(position - m_Content->get_anchoredPosition());
                position = position + offset;
            }
            SetContentPosition(position);
        }
    }
    // A frame of no time measures no velocity.
    if (m_Dragging && m_UseInertia && dt > 0.0f)
    {
        const TE::Vector2 measured = (m_Content->get_anchoredPosition() - m_PrevContentPosition) / dt;
        // Blends the measured speed in over about a tenth of a second, so that one jerky frame
        // does not decide the throw. With a frame of 0.02 seconds t is 0.2, and a measured 500
        // raises a speed of 0 to 100. Frames of 0.1 seconds or longer take the measured speed as
        // it is.
        const float t = TE::Mathf::Clamp01(dt * 10.0f);
        m_Velocity = m_Velocity + (measured - m_Velocity) * t;
    }
    // A change of the view or content bounds counts as well as a move, since either can alter the
    // normalized position and the handle sizes.
    if (TE::Bounds::op_Inequality(m_ViewBounds, m_PrevViewBounds) ||
        TE::Bounds::op_Inequality(m_ContentBounds, m_PrevContentBounds) ||
        m_Content->get_anchoredPosition() != m_PrevContentPosition)
    {
        SyncScrollbars(offset);
        // The bars are updated before listeners run. The state is stored after them, so a listener
        // that moves the content does not cause another event in the next frame by that move.
        m_OnValueChanged->Invoke(get_normalizedPosition());
        StorePreviousState();
    }
}

// --- lifecycle -------------------------------------------------------------------------------------------------

void ScrollRect::OnEnableOverride()
{
    UIComponent::OnEnableBody();
    // Pairs with the removal in OnDisableOverride, so that a bar does not move the content of a
    // disabled control.
    Listen(m_HorizontalBar, 0, true);
    Listen(m_VerticalBar, 1, true);
    CanvasRebuildRegistry::QueueLayoutRebuild(AsRebuildable());
}

void ScrollRect::OnDisableOverride()
{
    CanvasRebuildRegistry::Dequeue(AsRebuildable());
    Listen(m_HorizontalBar, 0, false);
    Listen(m_VerticalBar, 1, false);
    // Makes the first use after the next enabling build the layout again, because sizes may have
    // changed while the control was off.
    m_LayoutBuiltOnce = false;
    DrivenPropertyTracker::Clear();
    // Drops a glide that was under way, so it does not resume on enabling.
    m_Velocity = TE::Vector2{0, 0};
    // Called directly because MarkDirty first asks IsOperational, which a control that is being
    // disabled can fail; the layout around it still has to be redone.
    LayoutRebuildTask::MarkLayoutDirty(get_rectTransform());
    UIComponent::OnDisableBody();
}

// --- registration ------------------------------------------------------------------------------------------------

void RegisterScrollRectClasses(rt::Image* image)
{
    using namespace rt;
    constexpr uint32_t V = MethodAttr::Public | MethodAttr::Virtual;
    constexpr uint32_t FamilyVirtual = MethodAttr::Family | MethodAttr::Virtual;
    constexpr uint32_t Stored = FieldAttr::Private;
    // For state that is worked out again at run time, such as bounds, caches and drag data.
    // Marking it NotSerialized keeps it out of stored scenes, unlike the settings, which are
    // private but carry SerializeField.
    constexpr uint32_t Runtime = FieldAttr::Private | FieldAttr::NotSerialized;
    ClassBuilder<ScrollMovement>(image, kNamespace, "ScrollMovement")
        .value("Unrestricted", ScrollMovement::Unrestricted)
        .value("Elastic", ScrollMovement::Elastic)
        .value("Clamped", ScrollMovement::Clamped);
    ClassBuilder<ScrollbarVisibility>(image, kNamespace, "ScrollbarVisibility")
        .value("Permanent", ScrollbarVisibility::Permanent)
        .value("AutoHide", ScrollbarVisibility::AutoHide)
        .value("AutoHideAndExpandViewport", ScrollbarVisibility::AutoHideAndExpandViewport);
    ClassBuilder<ScrollRectValueEvent, TE::EngineEventOf<TE::Vector2>>(image, kNamespace, "ScrollRectValueEvent",
                                                                       TypeAttr::Public | TypeAttr::Serializable);
    using S = ScrollRect;
    // Names here are what the runtime looks up, and some differ from the C++ ones.
    // SetContentPosition is registered with its Body, since registering the dispatching method
    // would make it call itself. Both size computations share one method, and the six size getters
    // share NoOpinion. An override added in C++ has no effect for the runtime until it is listed
    // here under the name it replaces.
    ClassBuilder<S, UIComponent>(image, kNamespace, "ScrollRect", TypeAttr::Public)
        .attribute(Attr<TE::ComponentMenuAttribute>(
            []() -> Object* {
                return NewObject<TE::ComponentMenuAttribute>(StringNew(S::kComponentMenu), S::kComponentMenuOrder);
            }))
        .implements<IDragPrepareReceiver>()
        .implements<IDragStartReceiver>()
        .implements<IDragReceiver>()
        .implements<IDragEndReceiver>()
        .implements<IScrollReceiver>()
        .implements<IRebuildable>()
        .implements<ILayoutSizeProvider>()
        .implements<ILayoutDriver>()
        .TORVO_RT_FIELD(S, m_Content, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(S, m_ScrollsHorizontally, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(S, m_ScrollsVertically, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(S, m_Movement, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(S, m_ElasticSmoothTime, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(S, m_UseInertia, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(S, m_Deceleration, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(S, m_WheelScale, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(S, m_Viewport, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(S, m_HorizontalBar, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(S, m_VerticalBar, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(S, m_HorizontalBarVisibility, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(S, m_VerticalBarVisibility, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(S, m_HorizontalBarGap, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(S, m_VerticalBarGap, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(S, m_OnValueChanged, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(S, m_DragStartCursor, Runtime)
        .TORVO_RT_FIELD(S, m_DragStartContent, Runtime)
        .TORVO_RT_FIELD(S, m_ViewRectCache, Runtime)
        .TORVO_RT_FIELD(S, m_ContentBounds, Runtime)
        .TORVO_RT_FIELD(S, m_ViewBounds, Runtime)
        .TORVO_RT_FIELD(S, m_Velocity, Runtime)
        .TORVO_RT_FIELD(S, m_Dragging, Runtime)
        .TORVO_RT_FIELD(S, m_PrevContentPosition, Runtime)
        .TORVO_RT_FIELD(S, m_PrevContentBounds, Runtime)
        .TORVO_RT_FIELD(S, m_PrevViewBounds, Runtime)
        .TORVO_RT_FIELD(S, m_LayoutBuiltOnce, Runtime)
        .TORVO_RT_FIELD(S, m_HorizontalBarExpands, Runtime)
        .TORVO_RT_FIELD(S, m_VerticalBarExpands, Runtime)
        .TORVO_RT_FIELD(S, m_HorizontalBarHeight, Runtime)
        .TORVO_RT_FIELD(S, m_VerticalBarWidth, Runtime)
        .TORVO_RT_FIELD(S, m_RectTransform, Runtime)
        .TORVO_RT_FIELD(S, m_HorizontalBarRect, Runtime)
        .TORVO_RT_FIELD(S, m_VerticalBarRect, Runtime)
        .TORVO_RT_FIELD(S, m_CornerScratch, Runtime)
        .constructor<&S::Ctor>()
        .TORVO_RT_METHOD(S, get_content)
        .TORVO_RT_METHOD(S, set_content)
        .TORVO_RT_METHOD(S, get_scrollsHorizontally)
        .TORVO_RT_METHOD(S, set_scrollsHorizontally)
        .TORVO_RT_METHOD(S, get_scrollsVertically)
        .TORVO_RT_METHOD(S, set_scrollsVertically)
        .TORVO_RT_METHOD(S, get_movement)
        .TORVO_RT_METHOD(S, set_movement)
        .TORVO_RT_METHOD(S, get_elasticSmoothTime)
        .TORVO_RT_METHOD(S, set_elasticSmoothTime)
        .TORVO_RT_METHOD(S, get_useInertia)
        .TORVO_RT_METHOD(S, set_useInertia)
        .TORVO_RT_METHOD(S, get_deceleration)
        .TORVO_RT_METHOD(S, set_deceleration)
        .TORVO_RT_METHOD(S, get_wheelScale)
        .TORVO_RT_METHOD(S, set_wheelScale)
        .TORVO_RT_METHOD(S, get_onValueChanged)
        .TORVO_RT_METHOD(S, set_onValueChanged)
        .TORVO_RT_METHOD(S, get_viewport)
        .TORVO_RT_METHOD(S, set_viewport)
        .TORVO_RT_METHOD(S, get_horizontalBar)
        .TORVO_RT_METHOD(S, set_horizontalBar)
        .TORVO_RT_METHOD(S, get_verticalBar)
        .TORVO_RT_METHOD(S, set_verticalBar)
        .TORVO_RT_METHOD(S, get_horizontalBarVisibility)
        .TORVO_RT_METHOD(S, set_horizontalBarVisibility)
        .TORVO_RT_METHOD(S, get_verticalBarVisibility)
        .TORVO_RT_METHOD(S, set_verticalBarVisibility)
        .TORVO_RT_METHOD(S, get_horizontalBarGap)
        .TORVO_RT_METHOD(S, set_horizontalBarGap)
        .TORVO_RT_METHOD(S, get_verticalBarGap)
        .TORVO_RT_METHOD(S, set_verticalBarGap)
        .TORVO_RT_METHOD(S, get_ViewRect, MethodAttr::Family)
        .TORVO_RT_METHOD(S, get_rectTransform, MethodAttr::Private)
        .TORVO_RT_METHOD(S, get_velocity)
        .TORVO_RT_METHOD(S, set_velocity)
        .TORVO_RT_METHOD(S, StopMotion)
        .TORVO_RT_METHOD(S, get_horizontalPosition)
        .TORVO_RT_METHOD(S, set_horizontalPosition)
        .TORVO_RT_METHOD(S, get_verticalPosition)
        .TORVO_RT_METHOD(S, set_verticalPosition)
        .TORVO_RT_METHOD(S, get_normalizedPosition)
        .TORVO_RT_METHOD(S, set_normalizedPosition)
        .TORVO_RT_METHOD(S, SetHorizontalFromBar, MethodAttr::Private)
        .TORVO_RT_METHOD(S, SetVerticalFromBar, MethodAttr::Private)
        .TORVO_RT_METHOD(S, SetNormalizedAxis, MethodAttr::Family)
        .method<&S::SetContentPositionBody>("SetContentPosition", FamilyVirtual)
        .TORVO_RT_METHOD(S, ContentOverflow, MethodAttr::Private)
        .TORVO_RT_METHOD(S, RubberBand, MethodAttr::Private | MethodAttr::Static)
        .TORVO_RT_METHOD(S, HandleDragPrepare, V)
        .TORVO_RT_METHOD(S, HandleDragStart, V)
        .TORVO_RT_METHOD(S, HandleDrag, V)
        .TORVO_RT_METHOD(S, HandleDragEnd, V)
        .TORVO_RT_METHOD(S, HandleScroll, V)
        .TORVO_RT_METHOD(S, LateUpdate, FamilyVirtual)
        .TORVO_RT_METHOD(S, Rebuild, V)
        .TORVO_RT_METHOD(S, LayoutRebuildDone, V)
        .TORVO_RT_METHOD(S, GraphicRebuildDone, V)
        .method<&S::RebuildableTransform>("get_transform", V)
        .TORVO_RT_METHOD(S, IsDestroyed, V)
        .method<&S::ComputeSizes>("ComputeHorizontalSizes", V)
        .method<&S::ComputeSizes>("ComputeVerticalSizes", V)
        .method<&S::NoOpinion>("get_MinWidth", V)
        .method<&S::NoOpinion>("get_PreferredWidth", V)
        .method<&S::NoOpinion>("get_FlexibleWidth", V)
        .method<&S::NoOpinion>("get_MinHeight", V)
        .method<&S::NoOpinion>("get_PreferredHeight", V)
        .method<&S::NoOpinion>("get_FlexibleHeight", V)
        .method<&S::NoPriority>("get_LayoutPriority", V)
        .TORVO_RT_METHOD(S, ApplyHorizontalLayout, V)
        .TORVO_RT_METHOD(S, ApplyVerticalLayout, V)
        .method<&S::OnEnableOverride>("OnEnable", FamilyVirtual)
        .method<&S::OnDisableOverride>("OnDisable", FamilyVirtual)
        .method<&S::IsOperationalOverride>("IsOperational", V)
        .method<&S::OnRectTransformDimensionsChangeOverride>("OnRectTransformDimensionsChange", FamilyVirtual);
}
} // namespace guisystem
