/*
 * Keeps the windows of each display and runs their functions, each under the matrix, clip and
 * control IDs of its window. DeclareWindow records what OnGUI code asks for; WindowBeginPass hands
 * an input event to at most one window, WindowEndPass lays out or paints the listed windows, and
 * PaintModalWindow paints the modal one. On Layout the begin pass clears the `used` marks,
 * declarations set them again and the end pass drops windows left unmarked, so the declarations
 * must come between the two. The records own their function, skin and style handles, which are let
 * go at the end of other passes while the records themselves stay.
 */
#include "engine/imgui/GUIWindows.h"

#include "engine/core/utilities/Logging.h"

#include <algorithm>

namespace
{
// Held but never deleted here. While it is null, windows are neither drawn nor called, and handles
// are merely set to 0.
GUIWindowCalls* g_WindowCalls = nullptr;

constexpr const char* kWindowsFile = "Runtime/IMGUI/GUIWindows";

bool Contains(const GUIRect& r, float x, float y)
{
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

bool ContainsPointer(const GUIRect& r, const NativeEvent& event)
{
    return Contains(r, event.mousePosition[0], event.mousePosition[1]);
}

void Release(uint32_t& handle)
{
    // Zeroing the handle makes a second release do nothing, so the clean-up functions may run
    // repeatedly over the same windows.
    if (handle != 0 && g_WindowCalls != nullptr)
        g_WindowCalls->ReleaseReference(handle);
    handle = 0;
}

void ReleaseReferences(WindowRecord& window)
{
    Release(window.function);
    Release(window.skin);
    Release(window.style);
}

void Replace(uint32_t& held, uint32_t incoming)
{
    // An identical handle must not be released, because it is the very one stored on the next
    // line.
    if (held != incoming)
        Release(held);
    held = incoming;
}

void CopyColour(float (&to)[4], const float (&from)[4])
{
    std::copy(from, from + 4, to);
}

// The window state a pass saves and gives back.
struct SavedGUIValues
{
    explicit SavedGUIValues(DisplayGUIState& state) : matrix(state.clip.GetMatrix()), enabled(state.enabled)
    {
        CopyColour(color, state.color);
        CopyColour(backgroundColor, state.backgroundColor);
        CopyColour(contentColor, state.contentColor);
    }
    void Restore(DisplayGUIState& state) const
    {
        // The matrix is set together with the current event, because the event's pointer position
        // is read in the coordinates of the current matrix.
        state.clip.SetMatrix(state.GetCurrentEvent(), matrix);
        CopyColour(state.color, color);
        CopyColour(state.backgroundColor, backgroundColor);
        CopyColour(state.contentColor, contentColor);
        state.enabled = enabled;
    }

    Matrix4x4f matrix;
    float color[4];
    float backgroundColor[4];
    float contentColor[4];
    int32_t enabled;
};

WindowRecord* FindWindow(DisplayWindowSet& set, int32_t id)
{
    // A record sits either in the list or in the modal slot. The pointer returned stays valid when
    // the list is sorted, since only the owning pointers move, and ends when the window is
    // dropped.
    for (auto& window : set.windows)
    {
        if (window->id == id)
            return window.get();
    }
    if (set.modalWindow != nullptr && set.modalWindow->id == id)
        return set.modalWindow.get();
    return nullptr;
}

// Sorts by depth (a clicked or new window, at -1, comes first) and renumbers 0, 1, 2, ...
void SortWindows(DisplayWindowSet& set)
{
    // Clicking the last of the depths 0, 1, 2 gives 0, 1, -1; sorting brings that window to the
    // front and the numbers become 0, 1, 2 again. The stable sort keeps windows of equal depth in
    // their present order.
    std::stable_sort(set.windows.begin(), set.windows.end(),
                     [](const auto& a, const auto& b) { return a->depth < b->depth; });
    for (size_t i = 0; i < set.windows.size(); ++i)
        set.windows[i]->depth = (int32_t)i;
}

// The window the current event's pointer lies in: the modal one, else the frontmost listed one, each
// tested under the matrix it was declared with. Leaves the state's matrix changed.
WindowRecord* WindowUnderPointer(DisplayWindowSet& set, DisplayGUIState& state)
{
    // The search works on a copy, so trying out matrices leaves the current event as it is.
    NativeEvent probe = state.GetCurrentEvent();
    if (set.modalWindow != nullptr && ContainsPointer(set.modalWindow->rect, probe))
        return set.modalWindow.get();
    // The list is sorted front to back, so the first hit is the frontmost window.
    for (auto& window : set.windows)
    {
        state.clip.SetMatrix(probe, window->matrix);
        if (ContainsPointer(window->rect, probe))
            return window.get();
    }
    return nullptr;
}

bool IsFocused(const DisplayWindowSet& set, const WindowRecord& window)
{
    return set.focusedWindow == window.id;
}

void CallWindow(DisplayGUIState& state, DisplayWindowSet& set, WindowRecord& window)
{
    NativeEvent& event = state.GetCurrentEvent();
    CopyColour(state.color, window.color);
    CopyColour(state.backgroundColor, window.backgroundColor);
    CopyColour(state.contentColor, window.contentColor);
    state.enabled = window.enabled;
    // This has to come before the pointer test, as the window's rectangle is given in the
    // coordinates of its own matrix.
    state.clip.SetMatrix(event, window.matrix);

    // While this is set, DeclareWindow refuses new windows, so the list cannot change under a pass
    // that is walking it.
    set.currentWindow = &window;
    const bool inside = ContainsPointer(window.rect, event);
    if (event.type == kNativeEventRepaint && inside)
        state.mouseUsed = 1;
    const int32_t focusShown = state.keyboardFocusShown;
    const bool focused = IsFocused(set, window);
    // The frame shows focus only if the surrounding state did as well; the window's function,
    // further down, goes by the window's focus alone.
    state.keyboardFocusShown = focusShown != 0 && focused ? 1 : 0;
    if (event.type == kNativeEventRepaint && g_WindowCalls != nullptr)
        g_WindowCalls->DrawWindow(state, window, inside, focused);

    Vector2f scroll(0, 0);
    state.clip.Push(event, window.rect, scroll, Vector2f(0, 0), false);
    // BeginOnGUI makes the window's ID list current, so the outer list is kept here and put back
    // after the call; without that, later outer controls would take IDs from the window's list.
    // BeginOnGUI also resets tints and the enabled flag, so the window's values set above serve
    // DrawWindow and not its function.
    ControlIDSequence* outerIDs = state.currentIDs;
    state.BeginOnGUI(window.ids);
    state.keyboardFocusShown = focused ? 1 : 0;
    if (g_WindowCalls != nullptr)
        g_WindowCalls->CallWindowFunction(state, window);
    state.EndOnGUI();
    state.currentIDs = outerIDs;
    state.clip.Pop(event);
    set.currentWindow = nullptr;
    state.keyboardFocusShown = focusShown;
}

void CallIfItHasAFunction(DisplayGUIState& state, DisplayWindowSet& set, WindowRecord* window)
{
    // The handle is 0 once the references have been released, so a window that has not been
    // declared again since then is passed over.
    if (window != nullptr && window->function != 0)
        CallWindow(state, set, *window);
}
} // namespace

void SetGUIWindowCalls(GUIWindowCalls* calls)
{
    // Handles already held are later released through whichever object is set at that time.
    g_WindowCalls = calls;
}

GUIWindowCalls* GetGUIWindowCalls()
{
    return g_WindowCalls;
}

GUIRect DeclareWindow(DisplayGUIState& state, int32_t id, const GUIRect& rect, WindowDeclaration declaration)
{
    // Created on first use and freed by DestroyWindowSet.
    if (state.windows == nullptr)
        state.windows = new DisplayWindowSet();
    DisplayWindowSet& set = *state.windows;
    // The handles the declaration brought are the window's to keep or to let go.
    auto dropDeclaration = [&declaration]
    {
        Release(declaration.function);
        Release(declaration.skin);
        Release(declaration.style);
    };
    if (set.currentWindow != nullptr)
    {
        TORVO_ERROR(
            "GUI Error: You called GUI.Window inside a another window's function. Ensure to call it in "
            "a OnGUI code path.");
        dropDeclaration();
        return {0, 0, 0, 0};
    }
    WindowRecord* window = FindWindow(set, id);
    if (window == nullptr)
    {
        // A new window asking to be modal beside an open modal one is not created at all, whereas
        // a listed window that asks for it, further down, stays in the list and is still updated.
        if (declaration.modal && set.modalWindow != nullptr)
        {
            ReportLogEntry("You cannot show two modal windows at once", kWindowsFile, __LINE__,
                           kLogModeError);
            dropDeclaration();
            return rect;
        }
        auto created = std::make_unique<WindowRecord>();
        created->id = id;
        window = created.get();
        if (declaration.modal)
            set.modalWindow = std::move(created);
        else
        {
            set.windows.push_back(std::move(created));
            set.orderChanged = true;
        }
    }
    else if (declaration.modal && window != set.modalWindow.get())
    {
        if (set.modalWindow == nullptr)
        {
            auto it = std::find_if(set.windows.begin(), set.windows.end(),
                                   [window](const auto& w) { return w.get() == window; });
            // Moving the owner out leaves a null entry, so it is erased at once, before anything
            // walks the list. `window` stays valid because the record itself does not move.
            set.modalWindow = std::move(*it);
            set.windows.erase(it);
            set.orderChanged = true;
        }
        else
            ReportLogEntry("Attempting to show modal windows at once; the newer windows will not be modal",
                           kWindowsFile, __LINE__, kLogModeError);
    }

    // After a move the caller may still pass the old rectangle, so it is ignored once. A window
    // moved from x 10 to 30 and declared again with 10 stays at 30 and returns 30; the declaration
    // after that is taken as passed.
    if (window->moved)
        window->moved = false;
    else
        window->rect = rect;
    window->title = std::move(declaration.title);
    // From here on the window owns the three handles, and the ones they replace are released.
    Replace(window->function, declaration.function);
    Replace(window->skin, declaration.skin);
    Replace(window->style, declaration.style);
    window->used = true;
    CopyColour(window->color, state.color);
    CopyColour(window->backgroundColor, state.backgroundColor);
    CopyColour(window->contentColor, state.contentColor);
    window->matrix = state.clip.GetMatrix();
    window->enabled = state.enabled;
    window->forceSize = declaration.forceSize;
    return window->rect;
}

GUIRect GetWindowRect(const DisplayGUIState& state, int32_t id)
{
    if (state.windows == nullptr)
        return {0, 0, 0, 0};
    const WindowRecord* window = FindWindow(*state.windows, id);
    return window != nullptr ? window->rect : GUIRect{0, 0, 0, 0};
}

void MoveWindow(DisplayGUIState& state, int32_t id, const GUIRect& rect)
{
    if (state.windows == nullptr)
        return;
    WindowRecord* window = FindWindow(*state.windows, id);
    if (window == nullptr)
        return;
    const GUIRect& r = window->rect;
    // An unchanged rectangle must not set `moved`, or the next declaration's rectangle would be
    // ignored for nothing.
    if (r.x != rect.x || r.y != rect.y || r.width != rect.width || r.height != rect.height)
    {
        window->rect = rect;
        window->moved = true;
    }
}

WindowRecord* GetFocusedWindow(DisplayGUIState& state)
{
    // An ID of -1 stands for no focus. The result is also null when no window has the focused ID
    // any more.
    if (state.windows == nullptr || state.windows->focusedWindow == -1)
        return nullptr;
    return FindWindow(*state.windows, state.windows->focusedWindow);
}

bool HasModalWindow(const DisplayGUIState& state)
{
    return state.windows != nullptr && state.windows->modalWindow != nullptr;
}

void WindowBeginPass(DisplayGUIState& state, bool clipSetup)
{
    if (state.windows == nullptr)
        return;
    DisplayWindowSet& set = *state.windows;
    NativeEvent& event = state.GetCurrentEvent();
    const SavedGUIValues saved(state);
    if (clipSetup)
        state.clip.Begin(event);
    if (set.orderChanged)
        SortWindows(set);

    WindowRecord* modal = set.modalWindow.get();
    const bool hot = state.controlState->hotControl != 0;
    WindowRecord* target = nullptr;
    // The type is copied because the window's function can change the event, while the test after
    // the call needs the type that arrived.
    const int64_t type = event.type;
    switch (type)
    {
    case kNativeEventMouseDown:
        // Focus is cleared first, so a press outside all windows takes it away.
        set.focusedWindow = -1;
        target = modal != nullptr ? modal : WindowUnderPointer(set, state);
        if (target != nullptr)
        {
            target->depth = -1;
            set.focusedWindow = target->id;
            SortWindows(set);
        }
        break;
    case kNativeEventMouseUp:
    case kNativeEventMouseMove:
    case kNativeEventMouseDrag:
        // While a control is hot, the mouse follows the focused window rather than the pointer, so
        // a drag keeps reaching its window after leaving the rectangle. If no window has the
        // focus, none is called.
        if (modal != nullptr)
            target = modal;
        else if (hot)
            target = GetFocusedWindow(state);
        else
            target = WindowUnderPointer(set, state);
        break;
    case kNativeEventScrollWheel:
    case 9:
    case 10:
    case 15:
        target = modal != nullptr ? modal : WindowUnderPointer(set, state);
        break;
    case kNativeEventRepaint:
        // This governs the controls outside windows: they may hover only with no modal window open
        // and no window under the pointer.
        state.controlState->hoverAllowed = modal == nullptr && WindowUnderPointer(set, state) == nullptr;
        break;
    case kNativeEventLayout:
        for (auto& window : set.windows)
            window->used = false;
        if (modal != nullptr)
            modal->used = false;
        break;
    default:
        target = modal != nullptr ? modal : GetFocusedWindow(state);
        break;
    }
    // The window search tried the windows' matrices.
    state.clip.SetMatrix(event, saved.matrix);

    if (target != nullptr && target->function != 0)
    {
        CallWindow(state, set, *target);
        // Behind a modal window these events must not reach other GUI code, so they are turned
        // into Ignore. Releases, moves and drags still pass while a control is hot. The hot
        // control is read after the call, so one that the window's function has just taken or
        // given up counts.
        const bool swallowed = type == kNativeEventMouseDown || type == kNativeEventScrollWheel ||
                               ((type == kNativeEventMouseUp || type == kNativeEventMouseMove ||
                                 type == kNativeEventMouseDrag) &&
                                state.controlState->hotControl == 0);
        if (modal != nullptr && swallowed)
            event.type = kNativeEventIgnore;
    }
    saved.Restore(state);
    if (clipSetup)
        state.clip.End(event);
}

void WindowEndPass(DisplayGUIState& state)
{
    if (state.windows == nullptr)
        return;
    DisplayWindowSet& set = *state.windows;
    NativeEvent& event = state.GetCurrentEvent();
    const SavedGUIValues saved(state);
    if (event.type == kNativeEventRepaint)
    {
        WindowRecord* pointed =
            set.modalWindow != nullptr ? set.modalWindow.get() : WindowUnderPointer(set, state);
        state.clip.SetMatrix(event, saved.matrix);
        const bool modalOpen = set.modalWindow != nullptr;
        // Painting runs from back to front, so the frontmost window ends up on top. Hover is
        // allowed only in the window under the pointer, and in none while a modal window is open.
        for (size_t i = set.windows.size(); i-- > 0;)
        {
            WindowRecord* window = set.windows[i].get();
            state.controlState->hoverAllowed = window == pointed && !modalOpen;
            CallIfItHasAFunction(state, set, window);
        }
        state.controlState->hoverAllowed = !modalOpen;
    }
    else if (event.type == kNativeEventLayout)
    {
        // Walking backwards keeps the remaining indices valid across the erase.
        for (size_t i = set.windows.size(); i-- > 0;)
        {
            if (!set.windows[i]->used)
            {
                // The handles are released first, while the record that holds them still exists.
                ReleaseReferences(*set.windows[i]);
                set.windows.erase(set.windows.begin() + (ptrdiff_t)i);
                set.orderChanged = true;
            }
        }
        if (set.modalWindow != nullptr && !set.modalWindow->used)
        {
            ReleaseReferences(*set.modalWindow);
            set.modalWindow.reset();
        }
        if (set.focusedWindow != -1 &&
            std::none_of(set.windows.begin(), set.windows.end(),
                         [&set](const auto& w) { return w->id == set.focusedWindow; }))
            set.focusedWindow = -1;
        if (set.orderChanged)
            SortWindows(set);
        CallIfItHasAFunction(state, set, set.modalWindow.get());
        for (size_t i = 0; i < set.windows.size(); ++i)
            CallIfItHasAFunction(state, set, set.windows[i].get());
    }
    saved.Restore(state);
    // After Layout the handles are kept, because the next event's WindowBeginPass calls the
    // window's function before the window is declared again. With a modal window open the release
    // is left to PaintModalWindow, which still needs that window's function.
    if (event.type != kNativeEventLayout && set.modalWindow == nullptr)
        ReleaseWindowReferences(state);
}

void PaintModalWindow(DisplayGUIState& state)
{
    if (state.windows == nullptr)
        return;
    DisplayWindowSet& set = *state.windows;
    NativeEvent& event = state.GetCurrentEvent();
    if (set.modalWindow != nullptr)
    {
        const SavedGUIValues saved(state);
        if (event.type == kNativeEventRepaint)
        {
            // WindowEndPass turned hovering off because of the modal window, so it is turned on
            // again for the modal window's own controls.
            state.controlState->hoverAllowed = true;
            CallIfItHasAFunction(state, set, set.modalWindow.get());
        }
        saved.Restore(state);
    }
    if (event.type != kNativeEventLayout)
        ReleaseWindowReferences(state);
}

void ReleaseWindowReferences(DisplayGUIState& state)
{
    if (state.windows == nullptr)
        return;
    // Only the handles go; rectangles, depths and control IDs last until the window is dropped.
    for (auto& window : state.windows->windows)
        ReleaseReferences(*window);
    if (state.windows->modalWindow != nullptr)
        ReleaseReferences(*state.windows->modalWindow);
}

void DestroyWindowSet(DisplayWindowSet* windows)
{
    if (windows == nullptr)
        return;
    // Deleting the set frees the records, but the handles are plain numbers and have to be
    // released by hand first. The caller's pointer is invalid afterwards.
    for (auto& window : windows->windows)
        ReleaseReferences(*window);
    if (windows->modalWindow != nullptr)
        ReleaseReferences(*windows->modalWindow);
    delete windows;
}
