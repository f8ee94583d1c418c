// Sliders and scroll bars of TorvoEngine.GUI. A slider maps the pointer along its trough to a value in a
// range; a scroll bar is a slider between two step buttons. The drag of a slider survives between events in
// its SliderState; the repeat timer of a held trough or step button is shared by all of them.
#include <cmath>

#include "engine/core/threads/SystemInfo.h"
#include "engine/imgui/script/GUILayoutItems.h"
#include "engine/imgui/script/IMGUIScript.h"
#include "engine/scripting/api/rendering/Drawing.h"

namespace TorvoEngine
{
namespace
{
constexpr int64_t kFirstRepeatMs = 250;
constexpr int64_t kNextRepeatMs = 30;
constexpr float kMinimumHitLength = 12.0f;
constexpr float kPageShare = 0.9f;

// The scroll bars' part styles: the trough style's name followed by these.
constexpr const char* kThumbSuffix = "thumb";
constexpr const char* kLeftButtonSuffix = "leftbutton";
constexpr const char* kRightButtonSuffix = "rightbutton";
constexpr const char* kUpButtonSuffix = "upbutton";
constexpr const char* kDownButtonSuffix = "downbutton";



// The event handling of one slider for one call; nothing of it survives the call but its SliderState.
struct SliderHandler
{
    Rect position;
    float currentValue;
    float size;
    float start;
    float end;
    GUIStyle* slider;
    GUIStyle* thumb;
    bool horiz;
    int32_t id;
    Event* current;

    float Along(Vector2 v) const { return horiz ? v.x : v.y; }
    float Length(Rect r) const { return horiz ? r.width : r.height; }
    float Edge(Rect r) const { return horiz ? r.x : r.y; }
    float MinValue() const { return std::fmin(start, end); }
    float MaxValue() const { return std::fmax(start, end) - size; }
    float ClampValue(float v) const { return ClampLayoutValue(v, MinValue(), MaxValue()); }
    bool IsEmpty() const { return start == end; }
    SliderState* State() const { return GUIUtility::GetControlStateOf<SliderState>(id); }

    float ThumbLength() const
    {
        const float fixedLength = horiz ? thumb->get_fixedWidth() : thumb->get_fixedHeight();
        if (fixedLength != 0)
            return fixedLength;
        RectOffset* padding = thumb->get_padding();
        return (float)(horiz ? padding->get_horizontal() : padding->get_vertical());
    }

    float TroughPaddingAlong() const
    {
        RectOffset* padding = slider->get_padding();
        return (float)(horiz ? padding->get_horizontal() : padding->get_vertical());
    }

    float TravelLength() const { return Length(position) - TroughPaddingAlong() - ThumbLength(); }
    float PixelsPerUnit() const { return TravelLength() / (end - start); }

    // Presses and drags divide by the pixels per unit: the slider takes them only while the thumb has room
    // to travel and the ratio is finite (an inverted range gives a negative one, which is sound).
    bool HasUsablePixelsPerUnit() const
    {
        const float p = PixelsPerUnit();
        return TravelLength() > 0 && std::isfinite(p) && p != 0;
    }

    float PointerOffset() const { return Along(current->get_mousePosition()) - Edge(position); }

    Rect ThumbRect() const
    {
        const float p = PixelsPerUnit();
        const float v = ClampValue(currentValue);
        RectOffset* padding = slider->get_padding();
        const float thumbLength = ThumbLength();
        const float left = (float)padding->get_left();
        const float top = (float)padding->get_top();
        if (horiz)
        {
            if (start < end)
                return Rect{position.x + (v - start) * p + left, position.y + top, size * p + thumbLength,
                            position.height - top - (float)padding->get_bottom()};
            return Rect{position.x + (v + size - start) * p + left, position.y, thumbLength - size * p,
                        position.height};
        }
        const float width = position.width - left - (float)padding->get_right();
        if (start < end)
            return Rect{position.x + left, position.y + (v - start) * p + top, width, size * p + thumbLength};
        return Rect{position.x + left, position.y + (v + size - start) * p + top, width, thumbLength - size * p};
    }

    Rect ThumbHitRect() const
    {
        Rect r = ThumbRect();
        if (r.width < kMinimumHitLength)
        {
            r.x += (r.width - kMinimumHitLength) / 2;
            r.width = kMinimumHitLength;
        }
        if (r.height < kMinimumHitLength)
        {
            r.y += (r.height - kMinimumHitLength) / 2;
            r.height = kMinimumHitLength;
        }
        return r;
    }

    int32_t TroughSide() const { return Along(current->get_mousePosition()) > Edge(ThumbRect()) ? 1 : -1; }

    float PageBound() const
    {
        const Rect r = ThumbRect();
        return Edge(r) + Length(r) - Edge(position);
    }

    float ValueAtPointer() const
    {
        return (PointerOffset() - Length(ThumbRect()) * 0.5f) / PixelsPerUnit() + start - size * 0.5f;
    }

    float PagedValue() const
    {
        const float direction = start > end ? -1.0f : 1.0f;
        const float step = direction * size * kPageShare;
        return ClampValue(PointerOffset() > PageBound() ? currentValue + step : currentValue - step);
    }

    bool CanPage() const { return size != 0 && GUI::get_usePageScrollbars(); }

    void BeginDrag(float value) const
    {
        SliderState* state = State();
        state->dragStartPos = PointerOffset();
        state->dragStartValue = value;
        state->isDragging = true;
    }

    float Handle() const
    {
        if (slider == nullptr || thumb == nullptr)
            return currentValue;
        switch ((EventType)current->GetTypeForControl(id))
        {
        case EventType::MouseDown:
            return OnMouseDown();
        case EventType::MouseDrag:
            return OnMouseDrag();
        case EventType::MouseUp:
            if (GUIUtility::get_hotControl() == id)
            {
                current->Use();
                GUIUtility::set_hotControl(0);
            }
            return currentValue;
        case EventType::Repaint:
            return OnRepaint();
        default:
            return currentValue;
        }
    }

    float OnMouseDown() const
    {
        if (!GUIRectContains(position, current->get_mousePosition()) || IsEmpty() || !HasUsablePixelsPerUnit())
            return currentValue;
        GUI::troughRepeatSide = 0;
        GUIUtility::set_hotControl(id);
        current->Use();
        if (GUIRectContains(ThumbHitRect(), current->get_mousePosition()))
        {
            BeginDrag(ClampValue(currentValue));
            return currentValue;
        }
        GUI::set_changed(true);
        if (CanPage())
        {
            State()->isDragging = false;
            GUI::nextRepeatTime = GUI::RepeatNow() + kFirstRepeatMs;
            GUI::troughRepeatSide = TroughSide();
            return PagedValue();
        }
        const float v = ValueAtPointer();
        BeginDrag(v);
        return ClampValue(v);
    }

    float OnMouseDrag() const
    {
        if (GUIUtility::get_hotControl() != id)
            return currentValue;
        SliderState* state = State();
        if (!state->isDragging || !HasUsablePixelsPerUnit())
            return currentValue;
        GUI::set_changed(true);
        current->Use();
        return ClampValue(state->dragStartValue + (PointerOffset() - state->dragStartPos) / PixelsPerUnit());
    }

    float OnRepaint() const
    {
        slider->DrawForControl(position, GUIContent::get_none(), id);
        if (!IsEmpty())
            thumb->DrawForControl(ThumbRect(), GUIContent::get_none(), id);
        if (GUIUtility::get_hotControl() != id || !GUIRectContains(position, current->get_mousePosition()) || IsEmpty())
            return currentValue;
        if (GUIRectContains(ThumbRect(), current->get_mousePosition()))
        {
            if (GUI::troughRepeatSide != 0)
                GUIUtility::set_hotControl(0);
            return currentValue;
        }
        GUI::InternalRepaintEditorWindow();
        if (GUI::RepeatNow() < GUI::nextRepeatTime || TroughSide() != GUI::troughRepeatSide)
            return currentValue;
        GUI::nextRepeatTime = GUI::RepeatNow() + kNextRepeatMs;
        if (CanPage())
        {
            State()->isDragging = false;
            GUI::set_changed(true);
            return PagedValue();
        }
        return ClampValue(currentValue);
    }
};

GUIStyle* PartStyle(GUIStyle* style, const char* suffix)
{
    if (style == nullptr)
        rt::RaiseNullReferenceException();
    GUISkin* skin = GUI::get_skin();
    if (skin == nullptr)
        rt::RaiseNullReferenceException();
    const std::string name = rt::StringToUtf8(style->get_name()) + suffix;
    return skin->GetStyleOrFallback(rt::StringNew(name.c_str()));
}
} // namespace

int64_t GUI::RepeatNow()
{
    if (s_RepeatClock != nullptr)
        return s_RepeatClock();
    return (int64_t)(MachTicksToNanoseconds(GetMonotonicTicks()) / 1000000u);
}

float GUI::Slider(Rect position, float value, float size, float start, float end, GUIStyle* slider,
                  GUIStyle* thumb, bool horiz, int32_t id)
{
    GUIUtility::RequireGUIPass();
    Event* current = Event::get_current();
    if (current == nullptr)
        return value;
    const SliderHandler handler{position, value, size, start, end, slider, thumb, horiz, id, current};
    return handler.Handle();
}

bool GUI::ScrollBarStepButton(int32_t scrollBarID, Rect position, GUIStyle* style)
{
    bool result = false;
    if (RepeatButton(position, GUIContent::get_none(), style, (int32_t)FocusType::NeverFocused))
    {
        const bool firstPress = scrollControlId != scrollBarID;
        scrollControlId = scrollBarID;
        if (firstPress)
        {
            result = true;
            nextRepeatTime = RepeatNow() + kFirstRepeatMs;
        }
        else if (RepeatNow() >= nextRepeatTime)
        {
            result = true;
            nextRepeatTime = RepeatNow() + kNextRepeatMs;
        }
        Event* current = Event::get_current();
        if (current != nullptr && current->get_type() == (int32_t)EventType::Repaint)
            InternalRepaintEditorWindow();
    }
    return result;
}

float GUI::ScrollBar(Rect position, float value, float size, float leftValue, float rightValue, GUIStyle* slider,
                     GUIStyle* thumb, GUIStyle* leftButton, GUIStyle* rightButton, bool horiz)
{
    GUIUtility::RequireGUIPass();
    EnsureHints();
    if (leftButton == nullptr || rightButton == nullptr)
        rt::RaiseNullReferenceException();
    const int32_t id = GUIUtility::GetControlIDInRect(sliderHint, (int32_t)FocusType::NeverFocused, position);
    Rect trough, first, second;
    if (horiz)
    {
        const float firstWidth = leftButton->get_fixedWidth();
        const float secondWidth = rightButton->get_fixedWidth();
        trough = Rect{position.x + firstWidth, position.y, position.width - firstWidth - secondWidth,
                      position.height};
        first = Rect{position.x, position.y, firstWidth, position.height};
        second = Rect{position.x + position.width - secondWidth, position.y, secondWidth, position.height};
    }
    else
    {
        const float firstHeight = leftButton->get_fixedHeight();
        const float secondHeight = rightButton->get_fixedHeight();
        trough = Rect{position.x, position.y + firstHeight, position.width,
                      position.height - firstHeight - secondHeight};
        first = Rect{position.x, position.y, position.width, firstHeight};
        second = Rect{position.x, position.y + position.height - secondHeight, position.width, secondHeight};
    }
    value = Slider(trough, value, size, leftValue, rightValue, slider, thumb, horiz, id);
    Event* current = Event::get_current();
    const bool wasMouseUp = current != nullptr && current->get_type() == (int32_t)EventType::MouseUp;
    const float step = stepButtonAmount * (leftValue < rightValue ? 1.0f : -1.0f);
    if (ScrollBarStepButton(id, first, leftButton))
        value -= step;
    if (ScrollBarStepButton(id, second, rightButton))
        value += step;
    if (wasMouseUp && current->get_type() == (int32_t)EventType::Used)
        scrollControlId = 0;
    if (leftValue < rightValue)
        return ClampLayoutValue(value, leftValue, rightValue - size);
    return ClampLayoutValue(value, rightValue, leftValue - size);
}

float GUI::HorizontalScrollBar(Rect position, float value, float size, float leftValue, float rightValue,
                               GUIStyle* style)
{
    return ScrollBar(position, value, size, leftValue, rightValue, style, PartStyle(style, kThumbSuffix),
                     PartStyle(style, kLeftButtonSuffix), PartStyle(style, kRightButtonSuffix), true);
}

float GUI::VerticalScrollBar(Rect position, float value, float size, float topValue, float bottomValue,
                             GUIStyle* style)
{
    return ScrollBar(position, value, size, topValue, bottomValue, style, PartStyle(style, kThumbSuffix),
                     PartStyle(style, kUpButtonSuffix), PartStyle(style, kDownButtonSuffix), false);
}
} // namespace TorvoEngine
