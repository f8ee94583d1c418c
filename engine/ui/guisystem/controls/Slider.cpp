/*
 * Turns pointer and navigation input into one constrained number and draws it by moving anchors.
 * Set requests, drags and axis moves go through set_value to AssignValue, whose base body
 * constrains the input, stores it, redraws through ApplyVisuals and then raises onValueChanged.
 * Drawing works on a 0 to 1 fraction derived from the value and the range, mirrored for reversed
 * directions. CacheParts has to resolve the parent rects before anything is drawn or dragged, so
 * enabling and both rect setters call it first. The registration at the end binds the bodies to
 * the names that virtual calls use.
 */
#include "engine/ui/guisystem/controls/Slider.h"

#include <cmath>

#include "engine/scripting/api/core/Attributes.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Mathf.h"
#include "engine/ui/guisystem/GuiSystem.h"
#include "engine/ui/guisystem/core/Image.h"
#include "engine/ui/guisystem/core/Graphic.h"
#include "engine/ui/guisystem/core/PropertyAssign.h"
#include "engine/ui/guisystem/events/ObjectText.h"

namespace guisystem
{
namespace TE = TorvoEngine;

namespace
{
// Returns a reference into the vector, so the same helper reads a component and writes an anchor
// in place; axis 0 is x, any other axis is y.
float& AxisOf(TE::Vector2& v, int32_t axis)
{
    return axis == 0 ? v.x : v.y;
}

float Clamp01(float f)
{
    return TE::Mathf::Clamp01(f);
}

// Null both for a root transform and for a parent that is not a RectTransform, since anchors need
// a parent rect to relate to.
TE::RectTransform* ParentRect(TE::Transform* t)
{
    TE::Transform* parent = t->get_parent();
    return Exists(parent) ? rt::As<TE::RectTransform>(parent) : nullptr;
}
} // namespace

void Slider::Ctor()
{
    direction = SliderDirection::Rightward;
    minimum = 0.0f;
    maximum = 1.0f;
    onValueChanged = rt::NewObject<SliderValueEvent>();
    Selectable::Ctor();
}

// --- properties -------------------------------------------------------------------------------------------

void Slider::set_fillRectTransform(TE::RectTransform* value)
{
    // Assigning the same rect again ends here, with no new lookup and no redraw. Otherwise the
    // parts are cached first, because ApplyVisuals writes anchors only for a part whose container
    // is known.
    if (!PropertyAssign::SetReference(fillRectTransform, value))
        return;
    CacheParts();
    ApplyVisuals();
}

void Slider::set_handleRectTransform(TE::RectTransform* value)
{
    if (!PropertyAssign::SetReference(handleRectTransform, value))
        return;
    CacheParts();
    ApplyVisuals();
}

void Slider::set_direction(SliderDirection value)
{
    if (PropertyAssign::SetValue(direction, value))
        ApplyVisuals();
}

void Slider::set_minimum(float value)
{
    if (!PropertyAssign::SetValue(minimum, value))
        return;
    // Clamps the stored value into the new range and reports it only if that moved it. With value
    // 5 in 0 to 10, a maximum of 4 stores and reports 4, while a maximum of 20 keeps 5 silently.
    AssignValue(storedValue, true);
    // Still needed when the value stayed the same, because AssignValueBody then returns before
    // drawing although the fraction has changed: 5 is 0.5 of 0 to 10 but 0.25 of 0 to 20.
    ApplyVisuals();
}

void Slider::set_maximum(float value)
{
    if (!PropertyAssign::SetValue(maximum, value))
        return;
    AssignValue(storedValue, true);
    ApplyVisuals();
}

void Slider::set_integersOnly(bool value)
{
    if (!PropertyAssign::SetValue(integersOnly, value))
        return;
    // Switching to whole numbers rounds the stored value at once, so 2.5 becomes 2 and is
    // reported. Switching back leaves the value whole, as the lost part is not kept.
    AssignValue(storedValue, true);
    ApplyVisuals();
}

float Slider::get_value()
{
    return rt::Virtual<&Slider::ValueBody>(this);
}

void Slider::set_value(float value)
{
    rt::Virtual<&Slider::SetValueBody>(this, value);
}

void Slider::AssignValue(float input, bool notify)
{
    rt::Virtual<&Slider::AssignValueBody>(this, input, notify);
}

// Rounds on reading as well as on storing, because storedValue is a serialized field and can be
// filled without passing through Constrain.
float Slider::ValueBody()
{
    // The default rounding mode rounds halves to the even neighbour.
    return integersOnly ? std::nearbyint(storedValue) : storedValue;
}

float Slider::get_fraction()
{
    // An empty range would divide by zero below, so it counts as fraction 0.
    if (TE::Mathf::Approximately(minimum, maximum))
        return 0.0f;
    return Clamp01((get_value() - minimum) / (maximum - minimum));
}

// The inverse of get_fraction, except that the result is constrained again on storing. In a
// whole-number range of 0 to 10, 0.26 asks for 2.6, stores 3 and reads back as 0.3, which makes
// the handle snap.
void Slider::set_fraction(float value)
{
    set_value(minimum + (maximum - minimum) * Clamp01(value));
}

// --- the value and its display ------------------------------------------------------------------------------

float Slider::Constrain(float input)
{
    const float v = TE::Mathf::Clamp(input, minimum, maximum);
    return integersOnly ? std::nearbyint(v) : v;
}

void Slider::AssignValueBody(float input, bool notify)
{
    const float v = Constrain(input);
    // An unchanged value neither redraws nor notifies. This also ends the recursion when a
    // listener sets the value it was just given, since storedValue is already updated before the
    // event. Callers that change the range must redraw themselves.
    if (v == storedValue)
        return;
    storedValue = v;
    ApplyVisuals();
    if (notify)
        onValueChanged->Invoke(v);
}

// Derives the runtime references from the two assigned rects. A cleared rect resets its container
// to null, and that is what switches off its half of ApplyVisuals and DragTo. Call it after either
// rect changes.
void Slider::CacheParts()
{
    if (Exists(fillRectTransform))
    {
        fillTransform = fillRectTransform;
        fillImage = rt::As<Image>(fillRectTransform->get_gameObject()->GetComponent<Graphic>());
        if (TE::RectTransform* parent = ParentRect(fillTransform); parent != nullptr)
            fillContainer = parent;
    }
    else
    {
        fillContainer = nullptr;
        fillImage = nullptr;
    }
    if (Exists(handleRectTransform))
    {
        handleTransform = handleRectTransform;
        if (TE::RectTransform* parent = ParentRect(handleTransform); parent != nullptr)
            handleContainer = parent;
    }
    else
        handleContainer = nullptr;
}

// Places both parts by anchors relative to their containers, so they follow a resize of the
// parent. The cross axis keeps anchors 0 to 1. At fraction 0.3 a rightward fill spans 0 to 0.3 and
// a leftward one 0.7 to 1.
void Slider::ApplyVisuals()
{
    const int32_t axis = Axis();
    const bool reversed = Reversed();
    if (Exists(fillContainer))
    {
        TE::Vector2 anchorMin{0, 0};
        TE::Vector2 anchorMax{1, 1};
        // A filled image shows the fraction itself, so its rect keeps the full 0 to 1 anchors;
        // shrinking the rect as well would apply the fraction twice.
        if (Exists(fillImage) && fillImage->get_Mode() == ImageMode::Fill)
            fillImage->set_FillFraction(get_fraction());
        else if (reversed)
            AxisOf(anchorMin, axis) = 1.0f - get_fraction();
        else
            AxisOf(anchorMax, axis) = get_fraction();
        fillRectTransform->set_anchorMin(anchorMin);
        fillRectTransform->set_anchorMax(anchorMax);
    }
    if (Exists(handleContainer))
    {
        TE::Vector2 anchorMin{0, 0};
        TE::Vector2 anchorMax{1, 1};
        // Both handle anchors get the same position along the axis, so the handle keeps its own
        // size there and only moves: fraction 0.3 puts it at 0.3, or at 0.7 when reversed.
        const float x = reversed ? 1.0f - get_fraction() : get_fraction();
        AxisOf(anchorMin, axis) = x;
        AxisOf(anchorMax, axis) = x;
        handleRectTransform->set_anchorMin(anchorMin);
        handleRectTransform->set_anchorMax(anchorMax);
    }
}

// --- the pointer -------------------------------------------------------------------------------------------------

bool Slider::CanDrag(PointerEventRecord* record)
{
    return IsOperational() && CanInteract() && record->whichButton == PointerButton::Left;
}

// A press on the handle only records where it was grabbed, while a press elsewhere moves the value
// to the pointer at once. Presses that fail CanDrag do not reach the base body either.
void Slider::HandlePointerPressOverride(PointerEventRecord* record)
{
    if (!CanDrag(record))
        return;
    HandlePointerPressBody(record);
    // Cleared on each accepted press, so that a click beside the handle does not inherit the
    // offset of an earlier grab.
    grabOffset = TE::Vector2{0, 0};
    if (Exists(handleContainer) &&
        TE::RectTransformUtility::RectangleContainsScreenPoint(handleRectTransform, record->pointerPosition,
                                                               record->get_hoverCamera()))
    {
        // Grabbing the handle keeps the value; the drag moves it from where it was grabbed.
        TE::Vector2 local{};
        if (TE::RectTransformUtility::ScreenToLocalInRectPlane(handleRectTransform, record->pointerPosition,
                                                               record->get_pressCamera(), &local))
            grabOffset = local;
        return;
    }
    DragTo(record, record->get_pressCamera());
}

void Slider::HandleDrag(PointerEventRecord* record)
{
    if (CanDrag(record))
        DragTo(record, record->get_pressCamera());
}

// Converts the pointer to a fraction of the container along the slider's axis. The value stays as
// it is when there is no container, when its extent is not positive or when the pointer cannot be
// projected onto its plane.
void Slider::DragTo(PointerEventRecord* record, TE::Camera* camera)
{
    // The handle's container wins when both exist, since the handle has to end up under the
    // pointer; the fill's container serves sliders without a handle.
    TE::RectTransform* area = Exists(handleContainer) ? handleContainer : fillContainer;
    const int32_t axis = Axis();
    if (!Exists(area))
        return;
    const TE::Rect rect = area->get_rect();
    TE::Vector2 size = rect.get_size();
    if (!(AxisOf(size, axis) > 0.0f))
        return;
    TE::Vector2 point{};
    if (!TE::RectTransformUtility::ScreenToLocalInRectPlane(area, record->pointerPosition, camera, &point))
        return;
    // Subtracting the rect's corner makes the position count from its left or bottom edge. With
    // width 200, rect.x -100, point.x -50 and a grab offset of 10, local.x is 40 and t is 0.2; a
    // leftward slider then takes 0.8.
    TE::Vector2 local{point.x - rect.x - grabOffset.x, point.y - rect.y - grabOffset.y};
    const float t = Clamp01(AxisOf(local, axis) / AxisOf(size, axis));
    set_fraction(Reversed() ? 1.0f - t : t);
}

// --- navigation ---------------------------------------------------------------------------------------------------

void Slider::HandleMoveOverride(MoveEventRecord* record)
{
    // A slider that cannot be changed leaves its value alone and hands the move to the base
    // handling.
    if (!IsOperational() || !CanInteract())
    {
        HandleMoveBody(record);
        return;
    }
    const bool horizontal = Axis() == 0;
    const float step = get_moveStep();
    switch (record->direction)
    {
    case NavDirection::Left:
        // The value steps only when the move runs along the slider's axis and no neighbour lies
        // that way; otherwise the base body gets the move. The check uses the overrides below,
        // which report no neighbour along this axis under automatic navigation. In a range of 0 to
        // 50 the step is 5, or 1 with whole numbers, and a leftward slider adds it on Left.
        if (horizontal && NeighbourOnLeft() == nullptr)
            set_value(get_value() + (Reversed() ? step : -step));
        else
            HandleMoveBody(record);
        break;
    case NavDirection::Right:
        if (horizontal && NeighbourOnRight() == nullptr)
            set_value(get_value() + (Reversed() ? -step : step));
        else
            HandleMoveBody(record);
        break;
    case NavDirection::Up:
        if (!horizontal && NeighbourAbove() == nullptr)
            set_value(get_value() + (Reversed() ? -step : step));
        else
            HandleMoveBody(record);
        break;
    case NavDirection::Down:
        if (!horizontal && NeighbourBelow() == nullptr)
            set_value(get_value() + (Reversed() ? step : -step));
        else
            HandleMoveBody(record);
        break;
    default:
        break;
    }
}

// The second argument is the axis of the move, 0 for left and right and 1 for up and down. The
// base body is passed rather than NeighbourOnLeft, whose virtual call would lead back here without
// end.
Selectable* Slider::NeighbourOnLeftOverride()
{
    return NeighbourAcrossAxis(Axis(), 0, &Selectable::NeighbourOnLeftBody);
}

Selectable* Slider::NeighbourOnRightOverride()
{
    return NeighbourAcrossAxis(Axis(), 0, &Selectable::NeighbourOnRightBody);
}

Selectable* Slider::NeighbourAboveOverride()
{
    return NeighbourAcrossAxis(Axis(), 1, &Selectable::NeighbourAboveBody);
}

Selectable* Slider::NeighbourBelowOverride()
{
    return NeighbourAcrossAxis(Axis(), 1, &Selectable::NeighbourBelowBody);
}

void Slider::ChangeDirection(SliderDirection value, bool flipLayout)
{
    // Axis and reversal are computed from direction, so the old pair must be read before
    // set_direction. Rightward to Upward then swaps the axes without mirroring, and Rightward to
    // Leftward only mirrors.
    const int32_t oldAxis = Axis();
    const bool oldReversed = Reversed();
    set_direction(value);
    if (flipLayout)
        FlipLayoutForDirection(oldAxis, oldReversed, Axis(), Reversed());
}

// --- lifecycle ------------------------------------------------------------------------------------------------------

void Slider::OnEnableOverride()
{
    Selectable::OnEnableOverride();
    // The containers are not serialized, so they are looked up before the first drawing.
    CacheParts();
    // Brings a loaded value into range without an event. The redraw after it covers a value that
    // was already valid, for which AssignValueBody returns early.
    AssignValue(storedValue, false);
    ApplyVisuals();
}

void Slider::OnRectTransformDimensionsChangeOverride()
{
    UIComponent::OnRectTransformDimensionsChangeBody();
    if (IsOperational())
        ApplyVisuals();
}

// Animation writes the fields directly and bypasses AssignValue, so the change is detected by
// comparing the fraction still shown on the parts with the one the new fields give. If the fill's
// anchor stands at 0.3 and the value is now 0.5 of 0 to 1, the parts are redrawn and 0.5 is
// reported.
void Slider::OnDidApplyAnimationPropertiesOverride()
{
    storedValue = Constrain(storedValue);
    // The starting value is the new fraction itself, so a slider with neither part finds no
    // difference and raises no event.
    float old = get_fraction();
    const int32_t axis = Axis();
    const bool reversed = Reversed();
    if (Exists(fillContainer))
    {
        if (Exists(fillImage) && fillImage->get_Mode() == ImageMode::Fill)
            old = fillImage->get_FillFraction();
        else
        {
            TE::Vector2 anchorMin = fillRectTransform->get_anchorMin();
            TE::Vector2 anchorMax = fillRectTransform->get_anchorMax();
            old = reversed ? 1.0f - AxisOf(anchorMin, axis) : AxisOf(anchorMax, axis);
        }
    }
    else if (Exists(handleContainer))
    {
        TE::Vector2 anchorMin = handleRectTransform->get_anchorMin();
        old = reversed ? 1.0f - AxisOf(anchorMin, axis) : AxisOf(anchorMin, axis);
    }
    // Must follow the reading above, because it overwrites the anchors that hold the previous
    // fraction.
    ApplyVisuals();
    if (old != get_fraction())
        onValueChanged->Invoke(storedValue);
}

// --- registration ------------------------------------------------------------------------------------------------------

void RegisterSliderClasses(rt::Image* image)
{
    using namespace rt;
    constexpr uint32_t V = MethodAttr::Public | MethodAttr::Virtual;
    constexpr uint32_t Stored = FieldAttr::Private;
    // For state that is rebuilt rather than saved: CacheParts fills the references and a press
    // sets grabOffset.
    constexpr uint32_t Runtime = FieldAttr::Private | FieldAttr::NotSerialized;
    ClassBuilder<SliderDirection>(image, kNamespace, "SliderDirection")
        .value("Rightward", SliderDirection::Rightward)
        .value("Leftward", SliderDirection::Leftward)
        .value("Upward", SliderDirection::Upward)
        .value("Downward", SliderDirection::Downward);
    ClassBuilder<SliderValueEvent, TE::EngineEventOf<float>>(image, kNamespace, "SliderValueEvent",
                                                             TypeAttr::Public | TypeAttr::Serializable);
    using S = Slider;
    // Override bodies are registered under the plain names of the methods they replace, such as
    // HandleMoveOverride as "HandleMove"; a new override needs the same treatment for virtual
    // calls to find it.
    ClassBuilder<S, Selectable>(image, kNamespace, "Slider", TypeAttr::Public)
        .attribute(Attr<TE::ComponentMenuAttribute>(
            []() -> Object* {
                return NewObject<TE::ComponentMenuAttribute>(StringNew(S::kComponentMenu), S::kComponentMenuOrder);
            }))
        .implements<IDragReceiver>()
        .implements<IDragPrepareReceiver>()
        .implements<IRebuildable>()
        .TORVO_RT_FIELD(S, fillRectTransform, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(S, handleRectTransform, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(S, direction, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(S, minimum, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(S, maximum, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(S, integersOnly, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(S, storedValue, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(S, onValueChanged, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(S, fillImage, Runtime)
        .TORVO_RT_FIELD(S, fillTransform, Runtime)
        .TORVO_RT_FIELD(S, fillContainer, Runtime)
        .TORVO_RT_FIELD(S, handleTransform, Runtime)
        .TORVO_RT_FIELD(S, handleContainer, Runtime)
        .TORVO_RT_FIELD(S, grabOffset, Runtime)
        .constructor<&S::Ctor>()
        .TORVO_RT_METHOD(S, get_fillRectTransform)
        .TORVO_RT_METHOD(S, set_fillRectTransform)
        .TORVO_RT_METHOD(S, get_handleRectTransform)
        .TORVO_RT_METHOD(S, set_handleRectTransform)
        .TORVO_RT_METHOD(S, get_direction)
        .TORVO_RT_METHOD(S, set_direction)
        .TORVO_RT_METHOD(S, get_minimum)
        .TORVO_RT_METHOD(S, set_minimum)
        .TORVO_RT_METHOD(S, get_maximum)
        .TORVO_RT_METHOD(S, set_maximum)
        .TORVO_RT_METHOD(S, get_integersOnly)
        .TORVO_RT_METHOD(S, set_integersOnly)
        .TORVO_RT_METHOD(S, get_onValueChanged)
        .TORVO_RT_METHOD(S, set_onValueChanged)
        .TORVO_RT_METHOD(S, get_fraction)
        .TORVO_RT_METHOD(S, set_fraction)
        .TORVO_RT_METHOD(S, get_moveStep, MethodAttr::Private)
        .method<&S::ValueBody>("get_value", V)
        .method<&S::SetValueBody>("set_value", V)
        .TORVO_RT_METHOD(S, Rebuild, V)
        .TORVO_RT_METHOD(S, LayoutRebuildDone, V)
        .TORVO_RT_METHOD(S, GraphicRebuildDone, V)
        .method<&S::AssignValueBody>("AssignValue", MethodAttr::Family | MethodAttr::Virtual)
        .method<&S::RebuildableTransform>("get_transform", V)
        .TORVO_RT_METHOD(S, IsDestroyed, V)
        .TORVO_RT_METHOD(S, ChangeDirection)
        .method<&S::HandlePointerPressOverride>("HandlePointerPress", V)
        .TORVO_RT_METHOD(S, HandleDrag, V)
        .TORVO_RT_METHOD(S, HandleDragPrepare, V)
        .method<&S::HandleMoveOverride>("HandleMove", V)
        .method<&S::NeighbourOnLeftOverride>("NeighbourOnLeft", V)
        .method<&S::NeighbourOnRightOverride>("NeighbourOnRight", V)
        .method<&S::NeighbourAboveOverride>("NeighbourAbove", V)
        .method<&S::NeighbourBelowOverride>("NeighbourBelow", V)
        .method<&S::OnEnableOverride>("OnEnable", V)
        .method<&S::OnDisableOverride>("OnDisable", V)
        .method<&S::OnRectTransformDimensionsChangeOverride>("OnRectTransformDimensionsChange", V)
        .method<&S::OnDidApplyAnimationPropertiesOverride>("OnDidApplyAnimationProperties", V);
}
} // namespace guisystem
