/*
 * Turns a value between 0 and 1 into the anchors of a handle within its parent rect, and turns
 * drags, held presses and navigation moves back into that value. m_Value keeps the clamped raw
 * number, while get_value rounds it to the steps, and placement and listeners use the rounded one.
 * The track is derived from the handle's parent, so RefreshTrack has to run before PlaceHandle,
 * which does nothing without a track. A press starts a coroutine that pages until a release or the
 * start of a drag clears m_HeldNotDragging. The last function publishes the fields and methods to
 * the runtime.
 */
#include "engine/ui/guisystem/controls/Scrollbar.h"

#include <cmath>

#include "engine/scripting/api/core/Attributes.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Mathf.h"
#include "engine/ui/guisystem/GuiSystem.h"
#include "engine/ui/guisystem/core/PropertyAssign.h"
#include "engine/ui/guisystem/events/ObjectText.h"
#include "platform/runtime/Coroutine.h"

namespace guisystem
{
namespace TE = TorvoEngine;

namespace
{
// Returns a reference, so the same helper reads a component and assigns to it. Any axis other than
// 0 means y.
float& AlongAxis(TE::Vector2& v, int32_t axis)
{
    return axis == 0 ? v.x : v.y;
}

// The page repeat of one press: a step at once, then one at the end of every frame while it lasts.
rt::Iterator ScrollbarPageRoutine(Scrollbar* owner, PointerEventRecord* record)
{
    // The same record is read again at each step, so a new pointerPosition in it counts from the
    // next step on. A false result is the only way out of the loop.
    while (owner->PageStep(record))
        co_yield rt::NewObject<TE::WaitForEndOfFrame>();
}
} // namespace

void Scrollbar::Ctor()
{
    m_Direction = ScrollbarDirection::LeftToRight;
    m_Size = 0.2f;
    // ApplyValue invokes the event without a null test, so it has to exist from construction on.
    m_OnValueChanged = rt::NewObject<ScrollbarValueEvent>();
    Selectable::Ctor();
}

// --- properties -------------------------------------------------------------------------------------------

void Scrollbar::set_handle(TE::RectTransform* value)
{
    if (!PropertyAssign::SetReference(m_Handle, value))
        return;
    // The track must follow the new handle first. With a null handle this clears m_Track, and
    // PlaceHandle then returns before it touches the handle.
    RefreshTrack();
    PlaceHandle();
}

void Scrollbar::set_direction(ScrollbarDirection value)
{
    // The value stays the same and no event is raised; only the handle moves to where the new
    // direction shows that value.
    if (PropertyAssign::SetValue(m_Direction, value))
        PlaceHandle();
}

float Scrollbar::get_value()
{
    // A count of 0 or 1 means a continuous bar. Leaving here also avoids dividing by zero for a
    // count of 1.
    if (m_StepCount <= 1)
        return m_Value;
    // The default rounding mode rounds halves to the even neighbour.
    const float steps = static_cast<float>(m_StepCount - 1);
    // With 5 steps the positions are quarters: 0.3 becomes 1.2, rounds to 1 and reads as 0.25. The
    // halves show the even rule: 0.125 reads as 0, but 0.375 reads as 0.5.
    return std::nearbyint(m_Value * steps) / steps;
}

void Scrollbar::set_size(float value)
{
    // Clamped before the comparison, so setting 1.5 on a bar of size 1 counts as no change. The
    // range also keeps 1 - m_Size from going negative in PlaceHandle and DragTo.
    if (PropertyAssign::SetValue(m_Size, TE::Mathf::Clamp01(value)))
        PlaceHandle();
}

void Scrollbar::set_stepCount(int32_t value)
{
    if (!PropertyAssign::SetValue(m_StepCount, value))
        return;
    // Feeds the raw value back in, so listeners hear of it when the rounding moves it: a raw 0.3
    // on a continuous bar reads as 0.25 once there are 5 steps.
    ApplyValue(m_Value, true);
    // Needed even after ApplyValue, which can return early. Going from 5 steps back to 0 with a
    // raw 0.3, it finds 0.3 equal to 0.3 and stops, while the handle still stands at 0.25.
    PlaceHandle();
}

// --- the value and the handle -----------------------------------------------------------------------------

void Scrollbar::ApplyValue(float input, bool notify)
{
    const float old = m_Value;
    m_Value = TE::Mathf::Clamp01(input);
    // Sets the raw value from before against the rounded value after. With 5 steps, going from 0
    // to 0.1 still reads as 0, so nothing is placed or sent, yet m_Value keeps the 0.1.
    if (old == get_value())
        return;
    // The handle moves before the event, so a listener that looks at the bar finds it already in
    // its new place.
    PlaceHandle();
    if (notify)
        m_OnValueChanged->Invoke(get_value());
}

void Scrollbar::RefreshTrack()
{
    // Cleared first, so a missing handle or parent leaves no track from an earlier handle behind.
    m_Track = nullptr;
    if (!Exists(m_Handle))
        return;
    TE::Transform* parent = m_Handle->get_parent();
    if (Exists(parent))
        m_Track = parent->GetComponent<TE::RectTransform>();
}

void Scrollbar::PlaceHandle()
{
    if (!Exists(m_Track))
        return;
    // The full 0 to 1 span stays in force across the bar, so the handle fills the track's
    // thickness; only the bar's own axis is overwritten below.
    TE::Vector2 anchorMin{0, 0};
    TE::Vector2 anchorMax{1, 1};
    // The handle can travel only the part of the track it does not cover. Value 0.25 with size 0.2
    // gives offset 0.2: anchors 0.2 to 0.4, or 0.6 to 0.8 when reversed.
    const float offset = get_value() * (1.0f - m_Size);
    const int32_t axis = get_Axis();
    if (get_IsReversed())
    {
        AlongAxis(anchorMin, axis) = 1.0f - offset - m_Size;
        AlongAxis(anchorMax, axis) = 1.0f - offset;
    }
    else
    {
        AlongAxis(anchorMin, axis) = offset;
        AlongAxis(anchorMax, axis) = offset + m_Size;
    }
    m_Handle->set_anchorMin(anchorMin);
    m_Handle->set_anchorMax(anchorMax);
}

void Scrollbar::ChangeDirection(ScrollbarDirection value, bool flipLayout)
{
    // Both are read before set_direction, because afterwards the getters answer for the new
    // direction and the flip would have nothing to compare.
    const int32_t oldAxis = get_Axis();
    const bool oldReversed = get_IsReversed();
    set_direction(value);
    if (flipLayout)
        FlipLayoutForDirection(oldAxis, oldReversed, get_Axis(), get_IsReversed());
}

// --- the pointer -------------------------------------------------------------------------------------------

bool Scrollbar::CanDrag(PointerEventRecord* record)
{
    return IsOperational() && CanInteract() && record->whichButton == PointerButton::Left;
}

void Scrollbar::HandleDragStart(PointerEventRecord* record)
{
    // Cleared ahead of the checks, so even a drag that is refused ends the page repeat of its
    // press.
    m_HeldNotDragging = false;
    if (!CanDrag(record) || !Exists(m_Track))
        return;
    // Stays zero when the drag starts outside the handle; the handle's centre then goes to the
    // cursor.
    m_GrabOffset = TE::Vector2{0, 0};
    TE::Vector2 local{};
    if (TE::RectTransformUtility::RectangleContainsScreenPoint(m_Handle, record->pointerPosition,
                                                               record->get_hoverCamera()) &&
        TE::RectTransformUtility::ScreenToLocalInRectPlane(m_Handle, record->pointerPosition,
                                                           record->get_pressCamera(), &local))
    {
        // Remembers how far from the centre the handle was grabbed, so that DragTo can subtract it
        // and the handle does not jump to centre itself under the cursor.
        const TE::Vector2 centre = m_Handle->get_rect().get_center();
        m_GrabOffset = TE::Vector2{local.x - centre.x, local.y - centre.y};
    }
}

void Scrollbar::HandleDrag(PointerEventRecord* record)
{
    if (CanDrag(record) && Exists(m_Track))
        DragTo(record);
}

void Scrollbar::DragTo(PointerEventRecord* record)
{
    if (record->whichButton != PointerButton::Left || !Exists(m_Track))
        return;
    TE::Vector2 local{};
    if (!TE::RectTransformUtility::ScreenToLocalInRectPlane(m_Track, record->pointerPosition,
                                                            record->get_pressCamera(), &local))
        return;
    const TE::Rect track = m_Track->get_rect();
    const TE::Rect handle = m_Handle->get_rect();
    const TE::Vector2 sizeDelta = m_Handle->get_sizeDelta();
    // Finds the low edge of the handle's anchored span, measured from the track's low edge. The
    // handle's size less its sizeDelta is the part that comes from the anchors. For a track from
    // -100 to 100, a 40 wide handle with no sizeDelta and the cursor at 20, x is 20 + 100 - 20 =
    // 100.
    TE::Vector2 corner{local.x - m_GrabOffset.x - track.x - (handle.width - sizeDelta.x) * 0.5f,
                       local.y - m_GrabOffset.y - track.y - (handle.height - sizeDelta.y) * 0.5f};
    const int32_t axis = get_Axis();
    const float remaining = (axis == 0 ? track.width : track.height) * (1.0f - m_Size);
    // Nothing is left to travel when the handle fills the track or the track has no length, and
    // the division below would fail. Written as a negation, the test also stops a NaN.
    if (!(remaining > 0.0f))
        return;
    const float along = AlongAxis(corner, axis) / remaining;
    // Continuing the example with size 0.2, 160 units remain and 100 / 160 gives 0.625, or 0.375
    // when reversed. A cursor beyond the track gives a number outside 0 to 1, which ApplyValue
    // clamps.
    ApplyValue(get_IsReversed() ? 1.0f - along : along, true);
}

void Scrollbar::HandlePointerPressOverride(PointerEventRecord* record)
{
    if (!CanDrag(record))
        return;
    HandlePointerPressBody(record);
    // Must be set before the coroutine starts, since its first PageStep tests this flag and would
    // end the repeat at once.
    m_HeldNotDragging = true;
    m_PageRepeat = StartCoroutine(PageRepeat(record));
}

void Scrollbar::HandlePointerReleaseOverride(PointerEventRecord* record)
{
    HandlePointerReleaseBody(record);
    // Only lowers the flag; the coroutine notices it at its next PageStep and ends there.
    m_HeldNotDragging = false;
}

rt::IEnumerator* Scrollbar::PageRepeat(PointerEventRecord* record)
{
    return ScrollbarPageRoutine(this, record);
}

bool Scrollbar::PageStep(PointerEventRecord* record)
{
    if (!m_HeldNotDragging)
    {
        if (m_PageRepeat != nullptr)
            StopCoroutine(m_PageRepeat);
        return false;
    }
    // Steps only while the cursor is off the handle. The hit test takes the hover camera, the
    // conversion to handle space the press camera.
    TE::Vector2 local{};
    if (!TE::RectTransformUtility::RectangleContainsScreenPoint(m_Handle, record->pointerPosition,
                                                                record->get_hoverCamera()) &&
        TE::RectTransformUtility::ScreenToLocalInRectPlane(m_Handle, record->pointerPosition,
                                                           record->get_pressCamera(), &local))
    {
        // Measured from the handle's pivot; a negative side always lowers the value, reversed or not.
        const float along = AlongAxis(local, get_Axis());
        // One page is the handle's own size: from 0.5 with size 0.2 a step leads to 0.3 or 0.7.
        set_value(along < 0.0f ? get_value() - m_Size : get_value() + m_Size);
    }
    // True even when nothing moved, so a hold over the handle stays alive and can page again if
    // the cursor leaves it.
    return true;
}

// --- navigation ---------------------------------------------------------------------------------------------

void Scrollbar::HandleMoveOverride(MoveEventRecord* record)
{
    // A bar that cannot be used does not change its value, but the move still goes to the base
    // handling.
    if (!IsOperational() || !CanInteract())
    {
        HandleMoveBody(record);
        return;
    }
    const bool horizontal = get_Axis() == 0;
    const float step = get_StepSize();
    const bool reversed = get_IsReversed();
    switch (record->direction)
    {
    case NavDirection::Left:
        // The value changes only when the move runs along the bar and no neighbour lies that way;
        // otherwise the break leads to the base handling.
        if (horizontal && NeighbourOnLeft() == nullptr)
            return ApplyValue(get_value() + (reversed ? step : -step), true);
        break;
    case NavDirection::Right:
        if (horizontal && NeighbourOnRight() == nullptr)
            return ApplyValue(get_value() + (reversed ? -step : step), true);
        break;
    case NavDirection::Up:
        // A reversed bar has value 0 at its high end, so moving up lowers the value there and the
        // handle still travels upwards.
        if (!horizontal && NeighbourAbove() == nullptr)
            return ApplyValue(get_value() + (reversed ? -step : step), true);
        break;
    case NavDirection::Down:
        if (!horizontal && NeighbourBelow() == nullptr)
            return ApplyValue(get_value() + (reversed ? step : -step), true);
        break;
    // A direction outside these four ends here and does not reach the base handling.
    default:
        return;
    }
    HandleMoveBody(record);
}

Selectable* Scrollbar::NeighbourOnLeftOverride()
{
    // The second argument is the axis of the move asked about, 0 for left and right and 1 for
    // above and below. The last is the plain Selectable search for that side. HandleMoveOverride
    // takes a null answer as leave to change the value.
    return NeighbourAcrossAxis(get_Axis(), 0, &Selectable::NeighbourOnLeftBody);
}

Selectable* Scrollbar::NeighbourOnRightOverride()
{
    return NeighbourAcrossAxis(get_Axis(), 0, &Selectable::NeighbourOnRightBody);
}

Selectable* Scrollbar::NeighbourAboveOverride()
{
    return NeighbourAcrossAxis(get_Axis(), 1, &Selectable::NeighbourAboveBody);
}

Selectable* Scrollbar::NeighbourBelowOverride()
{
    return NeighbourAcrossAxis(get_Axis(), 1, &Selectable::NeighbourBelowBody);
}

// --- lifecycle ------------------------------------------------------------------------------------------------

void Scrollbar::OnEnableOverride()
{
    Selectable::OnEnableOverride();
    RefreshTrack();
    // Brings a stored value into range without raising the event, so enabling a bar does not look
    // like user input. PlaceHandle follows because this call returns early when the value is
    // already in order.
    ApplyValue(m_Value, false);
    PlaceHandle();
}

void Scrollbar::OnRectTransformDimensionsChangeOverride()
{
    UIComponent::OnRectTransformDimensionsChangeBody();
    // A bar that is not operational is left alone here; OnEnableOverride places the handle when it
    // is enabled.
    if (IsOperational())
        PlaceHandle();
}

// --- registration ------------------------------------------------------------------------------------------------

void RegisterScrollbarClasses(rt::Image* image)
{
    using namespace rt;
    constexpr uint32_t V = MethodAttr::Public | MethodAttr::Virtual;
    constexpr uint32_t Stored = FieldAttr::Private;
    // For state that is rebuilt while running and not saved: RefreshTrack finds the track again,
    // and presses and drags set the rest.
    constexpr uint32_t Runtime = FieldAttr::Private | FieldAttr::NotSerialized;
    ClassBuilder<ScrollbarDirection>(image, kNamespace, "ScrollbarDirection")
        .value("LeftToRight", ScrollbarDirection::LeftToRight)
        .value("RightToLeft", ScrollbarDirection::RightToLeft)
        .value("BottomToTop", ScrollbarDirection::BottomToTop)
        .value("TopToBottom", ScrollbarDirection::TopToBottom);
    // Serializable because the stored field m_OnValueChanged below is of this type.
    ClassBuilder<ScrollbarValueEvent, TE::EngineEventOf<float>>(image, kNamespace, "ScrollbarValueEvent",
                                                                TypeAttr::Public | TypeAttr::Serializable);
    using S = Scrollbar;
    // The runtime knows the class by these entries. Methods ending in Override are registered as
    // virtual under the plain name, so a call by that name reaches the bar's version; a new
    // override needs its own entry here. Stored fields carry SerializeField because they are
    // private.
    ClassBuilder<S, Selectable>(image, kNamespace, "Scrollbar", TypeAttr::Public)
        .attribute(Attr<TE::ComponentMenuAttribute>(
            []() -> Object* {
                return NewObject<TE::ComponentMenuAttribute>(StringNew(S::kComponentMenu), S::kComponentMenuOrder);
            }))
        .implements<IDragStartReceiver>()
        .implements<IDragReceiver>()
        .implements<IDragPrepareReceiver>()
        .implements<IRebuildable>()
        .TORVO_RT_FIELD(S, m_Handle, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(S, m_Direction, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(S, m_Value, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(S, m_Size, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(S, m_StepCount, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(S, m_OnValueChanged, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(S, m_Track, Runtime)
        .TORVO_RT_FIELD(S, m_GrabOffset, Runtime)
        .TORVO_RT_FIELD(S, m_PageRepeat, Runtime)
        .TORVO_RT_FIELD(S, m_HeldNotDragging, Runtime)
        .constructor<&S::Ctor>()
        .TORVO_RT_METHOD(S, get_handle)
        .TORVO_RT_METHOD(S, set_handle)
        .TORVO_RT_METHOD(S, get_direction)
        .TORVO_RT_METHOD(S, set_direction)
        .TORVO_RT_METHOD(S, get_value)
        .TORVO_RT_METHOD(S, set_value)
        .TORVO_RT_METHOD(S, get_size)
        .TORVO_RT_METHOD(S, set_size)
        .TORVO_RT_METHOD(S, get_stepCount)
        .TORVO_RT_METHOD(S, set_stepCount)
        .TORVO_RT_METHOD(S, get_onValueChanged)
        .TORVO_RT_METHOD(S, set_onValueChanged)
        .TORVO_RT_METHOD(S, get_StepSize, MethodAttr::Private)
        .TORVO_RT_METHOD(S, get_Axis, MethodAttr::Private)
        .TORVO_RT_METHOD(S, get_IsReversed, MethodAttr::Private)
        .TORVO_RT_METHOD(S, ApplyValue, MethodAttr::Private)
        .TORVO_RT_METHOD(S, RefreshTrack, MethodAttr::Private)
        .TORVO_RT_METHOD(S, PlaceHandle, MethodAttr::Private)
        .TORVO_RT_METHOD(S, ChangeDirection)
        .TORVO_RT_METHOD(S, PageRepeat, MethodAttr::Family)
        .TORVO_RT_METHOD(S, Rebuild, V)
        .TORVO_RT_METHOD(S, LayoutRebuildDone, V)
        .TORVO_RT_METHOD(S, GraphicRebuildDone, V)
        .method<&S::RebuildableTransform>("get_transform", V)
        .TORVO_RT_METHOD(S, IsDestroyed, V)
        .TORVO_RT_METHOD(S, HandleDragPrepare, V)
        .TORVO_RT_METHOD(S, HandleDragStart, V)
        .TORVO_RT_METHOD(S, HandleDrag, V)
        .method<&S::HandlePointerPressOverride>("HandlePointerPress", V)
        .method<&S::HandlePointerReleaseOverride>("HandlePointerRelease", V)
        .method<&S::HandleMoveOverride>("HandleMove", V)
        .method<&S::NeighbourOnLeftOverride>("NeighbourOnLeft", V)
        .method<&S::NeighbourOnRightOverride>("NeighbourOnRight", V)
        .method<&S::NeighbourAboveOverride>("NeighbourAbove", V)
        .method<&S::NeighbourBelowOverride>("NeighbourBelow", V)
        .method<&S::OnEnableOverride>("OnEnable", V)
        .method<&S::OnDisableOverride>("OnDisable", V)
        .method<&S::OnRectTransformDimensionsChangeOverride>("OnRectTransformDimensionsChange", V);
}
} // namespace guisystem
