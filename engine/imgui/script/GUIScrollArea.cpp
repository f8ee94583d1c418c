// Scroll areas and modal windows of TorvoEngine.GUI, and the store of per-control state objects. A scroll
// area shows a large view rectangle through a smaller one: its begin call pushes the clip of the view, its
// end call pops it and scrolls by the wheel.
#include <cmath>

#include "engine/imgui/script/GUILayoutItems.h"
#include "engine/imgui/script/IMGUIScript.h"
#include "engine/scripting/api/rendering/Drawing.h"

namespace TorvoEngine
{
namespace
{
using icall::Call;
using icall::Id;

constexpr int32_t kNeverFocused = (int32_t)FocusType::NeverFocused;
// The wheel delta counts in steps, and this turns one step into points: a delta of 3 asks for 60
// points before clamping.
constexpr float kWheelPoints = 20.0f;



// Areas nest, so their states lie on a stack: the begin call pushes and the end call takes the
// innermost. The stack object is made on first use.
rt::Stack<ScrollAreaState*>* ScrollAreaStack()
{
    if (GUI::scrollAreaStack == nullptr)
    {
        GUI::scrollAreaStack = rt::New<rt::Stack<ScrollAreaState*>>();
        GUI::scrollAreaStack->Ctor();
    }
    return GUI::scrollAreaStack;
}

// The three IDs a scroll bar takes, taken instead where none is shown so the sequence stays the same.
void SkipScrollBarIDs()
{
    GUIUtility::GetControlID(GUI::sliderHint, kNeverFocused);
    GUIUtility::GetControlID(GUI::repeatButtonHint, kNeverFocused);
    GUIUtility::GetControlID(GUI::repeatButtonHint, kNeverFocused);
}

// Compares identity, so a null style is not the none style: a null bar style still takes the bar
// branch in BeginScrollArea, with sizes and margins of 0.
bool IsNone(GUIStyle* style)
{
    return style == GUIStyle::get_none();
}

// Null counts as 0 here and in the three helpers below, so the size arithmetic needs no null
// checks of its own.
float FixedHeight(GUIStyle* style)
{
    return style != nullptr ? style->get_fixedHeight() : 0.0f;
}

float FixedWidth(GUIStyle* style)
{
    return style != nullptr ? style->get_fixedWidth() : 0.0f;
}

float MarginTop(GUIStyle* style)
{
    return style != nullptr ? (float)style->get_margin()->get_top() : 0.0f;
}

float MarginLeft(GUIStyle* style)
{
    return style != nullptr ? (float)style->get_margin()->get_left() : 0.0f;
}
} // namespace

// --- the control-state store --------------------------------------------------------------------------------

void ControlStateStore::StaticCtor()
{
    s_States = rt::NewDictionary<int32_t, rt::Object*>();
}

// One state object per control ID, kept across events. It is found again only if the control takes
// the same ID, which is why callers must keep their ID sequence equal from event to event.
rt::Object* ControlStateStore::GetOrCreate(rt::Object* typeObject, int32_t controlID)
{
    rt::Class* type = rt::ClassFromTypeObject(typeObject);
    if (type == nullptr)
        rt::RaiseArgumentNullException("t");
    if (s_States == nullptr)
        StaticCtor();
    rt::Object* state = nullptr;
    // The class must match exactly; a state of a derived class does not count. When another kind
    // of control now has this ID, its old state is replaced and the values in it are lost.
    if (s_States->TryGetValue(controlID, &state) && state != nullptr && rt::ObjectGetClass(state) == type)
        return state;
    state = rt::ObjectNew(type);
    rt::ObjectRunConstructor(state, nullptr);
    // The key may already hold a state of another class, so this overwrites instead of adding.
    s_States->set_Item(controlID, state);
    return state;
}

rt::Object* GUIUtility::GetControlState(rt::Object* type, int32_t controlID)
{
    return ControlStateStore::GetOrCreate(type, controlID);
}

// --- scroll areas -------------------------------------------------------------------------------------------

Vector2 GUI::BeginScrollArea(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal,
                             bool alwaysShowVertical, GUIStyle* horizontalScrollbar, GUIStyle* verticalScrollbar,
                             GUIStyle* background)
{
    GUIUtility::RequireGUIPass();
    EnsureHints();
    const int32_t id = GUIUtility::GetControlID(scrollAreaHint, kNeverFocused);
    ScrollAreaState* state = GUIUtility::GetControlStateOf<ScrollAreaState>(id);
    // EndScrollArea sets this flag after a wheel scroll, when the caller already holds the older
    // position. The stored position overrides the argument once, and the return value carries it
    // to the caller.
    if (state->apply)
    {
        scrollPosition = state->scrollPosition;
        state->apply = false;
    }
    state->position = position;
    state->scrollPosition = scrollPosition;
    state->viewRect = viewRect;
    // Starts as the full area at the view's origin; the branches below shrink it where a bar takes
    // space. On Layout and Used events it keeps the full size.
    state->visibleRect = Rect{viewRect.x, viewRect.y, position.width, position.height};
    // The stack holds the same object the code below goes on changing, so EndScrollArea sees the
    // reduced visibleRect.
    ScrollAreaStack()->Push(state);

    Rect clip = position;
    Event* current = Event::get_current();
    // Without an event the call acts as on a used one: no bars and no bar IDs, but the clip is
    // still pushed, so the end call has one to pop.
    const int32_t type = current != nullptr ? current->get_type() : (int32_t)EventType::Used;
    if (type == (int32_t)EventType::Layout)
    {
        // The same IDs, in the same order, as the two bars take on the other events.
        SkipScrollBarIDs();
        SkipScrollBarIDs();
    }
    else if (type != (int32_t)EventType::Used)
    {
        bool needsHorizontal = alwaysShowHorizontal || viewRect.width > clip.width;
        auto addHorizontal = [&]
        {
            state->visibleRect.height = position.height - FixedHeight(horizontalScrollbar) +
                                        MarginTop(horizontalScrollbar);
            clip.height -= FixedHeight(horizontalScrollbar) + MarginTop(horizontalScrollbar);
        };
        // The horizontal bar is settled first because it lowers clip.height, which the vertical
        // test then reads.
        if (needsHorizontal)
            addHorizontal();
        const bool needsVertical = alwaysShowVertical || viewRect.height > clip.height;
        if (needsVertical)
        {
            state->visibleRect.width = position.width - FixedWidth(verticalScrollbar) + MarginLeft(verticalScrollbar);
            clip.width -= FixedWidth(verticalScrollbar) + MarginLeft(verticalScrollbar);
            // The vertical bar can make the horizontal one necessary. With an area of 200 by 100,
            // a view of 190 by 300 and a vertical bar of width 15 and left margin 1, 190 fits into
            // 200 at first, but not into the remaining 184.
            if (!needsHorizontal && viewRect.width > clip.width)
            {
                needsHorizontal = true;
                addHorizontal();
            }
        }
        // Drawn before the bars, so they appear on top of it.
        if (type == (int32_t)EventType::Repaint && !IsNone(background))
        {
            if (background == nullptr)
                rt::RaiseNullReferenceException();
            background->Draw(position, GUIRectContains(position, current->get_mousePosition()), false,
                             needsHorizontal && needsVertical, false);
        }
        if (needsHorizontal && !IsNone(horizontalScrollbar))
        {
            const float height = FixedHeight(horizontalScrollbar);
            // The bar lies along the bottom edge and ends where the clip does, leaving the corner
            // free when both bars show. The thumb size is capped at the view width, so it never
            // exceeds the range.
            scrollPosition.x = HorizontalScrollBar(Rect{position.x, position.y + position.height - height,
                                                        clip.width, height},
                                                   scrollPosition.x, std::fmin(clip.width, viewRect.width), 0,
                                                   viewRect.width, horizontalScrollbar);
        }
        else
        {
            SkipScrollBarIDs();
            // A visible style without need of a bar means everything fits, so the position returns
            // to 0. The none style hides the bar but still allows scrolling: a view of 500 in an
            // area of 200 keeps positions from 0 to 300.
            scrollPosition.x = !IsNone(horizontalScrollbar)
                                   ? 0.0f
                                   : ClampLayoutValue(scrollPosition.x, 0, std::fmax(viewRect.width - position.width, 0));
        }
        if (needsVertical && !IsNone(verticalScrollbar))
        {
            scrollPosition.y = VerticalScrollBar(Rect{clip.x + clip.width + MarginLeft(verticalScrollbar), clip.y,
                                                      FixedWidth(verticalScrollbar), clip.height},
                                                 scrollPosition.y, std::fmin(clip.height, viewRect.height), 0,
                                                 viewRect.height, verticalScrollbar);
        }
        else
        {
            SkipScrollBarIDs();
            scrollPosition.y = !IsNone(verticalScrollbar)
                                   ? 0.0f
                                   : ClampLayoutValue(scrollPosition.y, 0, std::fmax(viewRect.height - position.height, 0));
        }
    }
    // Halves round to even, as every placed position does.
    const Vector2 offset{std::nearbyint(-scrollPosition.x - viewRect.x), std::nearbyint(-scrollPosition.y - viewRect.y)};
    // The offset brings the scrolled point to the clip's corner: with a scroll of 30 and a view
    // starting at 10, content at 40 lands at the top. The push happens on every event type,
    // matching the pop in EndScrollArea.
    GUIClip::Push(clip, offset, Vector2{0, 0}, false);
    return scrollPosition;
}

void GUI::EndScrollArea(bool handleScrollWheel)
{
    GUIUtility::RequireGUIPass();
    rt::Stack<ScrollAreaState*>* stack = ScrollAreaStack();
    // An end without its begin pops nothing, neither the areas nor the clips.
    if (stack->get_Count() == 0)
        rt::RaiseInvalidOperationException("Stack empty.");
    ScrollAreaState* state = stack->Peek();
    // Popped before the mouse position is read below, because the area's position was given in the
    // coordinates outside this clip.
    GUIClip::Pop();
    stack->Pop();
    Event* current = Event::get_current();
    // Nested areas end from the inside out. The inner one uses the event, so the outer one no
    // longer sees a wheel event and stays still.
    if (!handleScrollWheel || current == nullptr || current->get_type() != (int32_t)EventType::ScrollWheel ||
        !GUIRectContains(state->position, current->get_mousePosition()))
        return;
    const Vector2 delta = current->get_mouseDelta();
    // With a view of 500 and 200 visible, a position of 290 and a delta of 3 give 350, cut to the
    // limit of 300.
    state->scrollPosition.x = ClampLayoutValue(state->scrollPosition.x + delta.x * kWheelPoints, 0,
                                    state->viewRect.width - state->visibleRect.width);
    state->scrollPosition.y = ClampLayoutValue(state->scrollPosition.y + delta.y * kWheelPoints, 0,
                                    state->viewRect.height - state->visibleRect.height);
    // This event's content was already laid out with the old position; the next begin call with
    // this ID picks up the new one.
    state->apply = true;
    current->Use();
}

// --- windows ------------------------------------------------------------------------------------------------

Rect GUI::ModalWindow(int32_t id, Rect clientRect, rt::Object* function, rt::String* text, GUIStyle* style)
{
    GUIUtility::RequireGUIPass();
    return DoModalWindow(id, clientRect, function, GUIContent::TempContentText(text), style, get_skin());
}

Rect GUI::DoModalWindow(int32_t id, Rect clientRect, rt::Object* function, GUIContent* content, GUIStyle* style,
                        GUISkin* skin)
{
    // The native call writes the window's rectangle through the last pointer.
    Rect out{};
    Call<Id::GUI_INTERNAL_CALL_DoModalWindow>(id, &clientRect, function, content, style, skin, &out);
    return out;
}

Rect GUI::Window(int32_t id, Rect clientRect, rt::Object* function, rt::String* text, GUIStyle* style)
{
    GUIUtility::RequireGUIPass();
    return DoWindow(id, clientRect, function, GUIContent::TempContentText(text), style, get_skin(), true);
}

Rect GUI::DoWindow(int32_t id, Rect clientRect, rt::Object* function, GUIContent* content, GUIStyle* style,
                   GUISkin* skin, bool forceRect)
{
    Rect out{};
    Call<Id::GUI_INTERNAL_CALL_DoWindow>(id, &clientRect, function, content, style, skin, forceRect, &out);
    return out;
}

// A drag is a press inside the given rectangle, moves while this control is hot, and a release.
// Outside a window the call does nothing and takes no control ID.
void GUI::DragWindow(Rect position)
{
    GUIUtility::RequireGUIPass();
    Event* current = Event::get_current();
    if (currentWindowId < 0 || current == nullptr)
        return;
    // Computed once, on the first call that gets here. The arithmetic is unsigned so that overflow
    // wraps; the first two letters give 71 * 31 + 85 = 2286.
    static const int32_t dragHint = [] {
        uint32_t h = 0;
        for (const char* c = "GUIDragWindowControl"; *c != '\0'; ++c)
            h = h * 31u + (uint8_t)*c;
        return (int32_t)h;
    }();
    const int32_t id = GUIUtility::GetControlID(dragHint, (int32_t)FocusType::NeverFocused);
    switch ((EventType)current->GetTypeForControl(id))
    {
    case EventType::MouseDown:
        if (GUIRectContains(position, current->get_mousePosition()))
        {
            // From here the moves and the release are matched by the hot control alone, so the
            // drag goes on when the pointer leaves the rectangle.
            GUIUtility::set_hotControl(id);
            dragGrab = current->get_mousePosition();
            current->Use();
        }
        break;
    case EventType::MouseDrag:
        if (GUIUtility::get_hotControl() == id)
        {
            // Mouse positions are the window's own: moving the window by the pointer's offset from the grab
            // point keeps that point under the pointer.
            const Vector2 at = current->get_mousePosition();
            Rect rect = GUILayoutUtility::Internal_GetWindowRect(currentWindowId);
            rect.x += at.x - dragGrab.x;
            rect.y += at.y - dragGrab.y;
            // The grab point needs no update: grabbed at x 10 with the pointer now at 14, the
            // window moves by 4 and the pointer is at 10 in it again.
            GUILayoutUtility::Internal_MoveWindow(currentWindowId, rect);
            current->Use();
        }
        break;
    case EventType::MouseUp:
        // Only the control that owns the drag lets go, so a release meant for another control
        // stays unused.
        if (GUIUtility::get_hotControl() == id)
        {
            GUIUtility::set_hotControl(0);
            current->Use();
        }
        break;
    default:
        break;
    }
}
} // namespace TorvoEngine
