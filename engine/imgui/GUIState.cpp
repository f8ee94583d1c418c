/*
 * Keeps one GUI state per display, made on first use, and a stack of display indices whose top
 * selects the current one. During an OnGUI, a state hands out control IDs from the behaviour's
 * ControlIDSequence, matching hints in call order so that a control gets the same ID in each pass.
 * While a KeyDown is handled, the same calls note the neighbours of the focused control, from
 * which MoveKeyboardControl later picks the next one.
 */
#include "engine/imgui/GUIState.h"

#include "engine/core/utilities/Logging.h"

#include <memory>

namespace
{
bool IsKeyboardFocusType(int32_t focusType)
{
    return focusType == kFocusTypeKeyboard || focusType > kFocusTypeNeverFocused;
}

struct DisplayStack
{
    int32_t indices[kGUIDisplayStackDepth];
    int32_t top = -1;
};

DisplayStack& GetDisplayStack()
{
    static DisplayStack stack;
    return stack;
}
} // namespace

void ControlIDSequence::BeginPass()
{
    // The scan runs from 1 (focused control not met) through 2 (met, waiting for the next) to 3
    // (next one known). The entries are kept, so IDs survive from pass to pass; only the search
    // position goes back to the start.
    scanState = 1;
    firstKeyboardControl = -1;
    lastKeyboardControl = -1;
    previousKeyboardControl = -1;
    nextKeyboardControl = -1;
    hasKeyboardControl = false;
    position = 0;
}

DisplayGUIState::DisplayGUIState(int32_t display)
    : displayIndex(display)
    , controlState(&GetSharedControlState())
    , m_CurrentEvent(new NativeEvent(display))
{
}

DisplayGUIState::~DisplayGUIState()
{
    if (m_OwnsCurrentEvent)
        delete m_CurrentEvent;
}

void DisplayGUIState::BeginOnGUI(ControlIDSequence& ids)
{
    currentIDs = &ids;
    for (int i = 0; i < 4; ++i)
    {
        color[i] = 1;
        backgroundColor[i] = 1;
        contentColor[i] = 1;
    }
    enabled = 1;
    changed = 0;
    // The value an OnGUI ends with is what GUIManager sorts by, so EndOnGUI does not reset it.
    depth = 1;
    ids.BeginPass();
    ++onGUIDepth;
}

void DisplayGUIState::EndOnGUI()
{
    currentIDs = nullptr;
    --onGUIDepth;
}

int32_t DisplayGUIState::FindOrAddControlID(int32_t hint, bool keyboard, const GUIRect* rect)
{
    // Outside an OnGUI there is no list to remember the ID in, so each call gets a new one.
    if (currentIDs == nullptr)
        return controlState->nextControlID++;
    // After the event is used, controls get -1 and the list is left untouched.
    if (m_CurrentEvent->type == kNativeEventUsed)
        return -1;

    ControlIDSequence& ids = *currentIDs;
    ControlIDSequence::Entry* found = nullptr;
    // The search only goes forwards from the last match. With hints 5, 7, 9, asking for 7 skips 5
    // and moves the position to 2, so 9 is found next, but 5 no longer in this pass.
    for (size_t i = ids.position; i < ids.entries.size(); ++i)
    {
        if (ids.entries[i].hint == hint)
        {
            ids.position = i + 1;
            if (ids.entries[i].controlID != 0)
                found = &ids.entries[i];
            break;
        }
    }
    if (found == nullptr)
    {
        if (ids.entries.size() == ids.entries.capacity())
            ids.entries.reserve(ids.entries.empty() ? 1 : ids.entries.capacity() * 2);
        ids.entries.push_back({hint, controlState->nextControlID++, keyboard, {-1, -1, -1, -1}});
        // With the position at the end, the remaining requests of this pass append new entries as
        // well.
        ids.position = ids.entries.size();
        // The pointer is taken after push_back, which may have moved the entries.
        found = &ids.entries.back();
    }
    const int32_t id = found->controlID;

    // With IDs 11, 12, 13 and the focus on 12, first and previous become 11, next and last 13. If
    // the focused control never turns up, previous is just the last one seen, and
    // hasKeyboardControl stays false so that it is not used.
    if (keyboard && m_CurrentEvent->type == kNativeEventKeyDown)
    {
        if (ids.scanState == 1)
        {
            if (ids.firstKeyboardControl == -1)
                ids.firstKeyboardControl = id;
            if (id == keyboardControl)
            {
                ids.scanState = 2;
                ids.hasKeyboardControl = true;
            }
            else
                ids.previousKeyboardControl = id;
        }
        else if (ids.scanState == 2)
        {
            ids.nextKeyboardControl = id;
            ids.scanState = 3;
        }
        ids.lastKeyboardControl = id;
    }
    // A rectangle passed during Layout is not stored; the entry keeps the one from an earlier
    // event.
    if (rect != nullptr && keyboard && m_CurrentEvent->type != kNativeEventLayout)
        found->rect = *rect;
    return id;
}

int32_t DisplayGUIState::GetControlID(int32_t hint, int32_t focusType)
{
    return FindOrAddControlID(hint, IsKeyboardFocusType(focusType), nullptr);
}

int32_t DisplayGUIState::GetControlID(int32_t hint, int32_t focusType, const GUIRect& rect)
{
    return FindOrAddControlID(hint, IsKeyboardFocusType(focusType), &rect);
}

void DisplayGUIState::MakeCurrentEvent(NativeEvent* event)
{
    // Without this check, an owned event would be deleted and then kept as the current one.
    if (event == m_CurrentEvent)
        return;
    if (m_OwnsCurrentEvent)
        delete m_CurrentEvent;
    m_CurrentEvent = event;
    // The new event is borrowed and must outlive its use here.
    m_OwnsCurrentEvent = false;
}

SharedControlState& GetSharedControlState()
{
    // All displays draw from this one counter, so an ID is not given out again on another display.
    static SharedControlState state;
    return state;
}

DisplayGUIState& GetDisplayGUIState(int32_t displayIndex)
{
    static std::unique_ptr<DisplayGUIState> states[kGUIDisplayCount];
    if (displayIndex < 0 || displayIndex >= kGUIDisplayCount)
    {
        // Display indices come with platform events; one outside the range must not reach past the table.
        TORVO_ERROR("GUI state asked for a display outside 0 to 7; display 0 answers");
        displayIndex = 0;
    }
    std::unique_ptr<DisplayGUIState>& state = states[displayIndex];
    if (state == nullptr)
        state = std::make_unique<DisplayGUIState>(displayIndex);
    return *state;
}

int32_t MoveKeyboardControl(DisplayGUIState& state, const std::vector<ControlIDSequence*>& lists,
                            bool forwards)
{
    const int32_t count = int32_t(lists.size());
    int32_t q = -1;
    for (int32_t i = 0; i < count; ++i)
    {
        if (lists[size_t(i)]->hasKeyboardControl)
        {
            q = i;
            break;
        }
    }

    // Stays 0, meaning no focus, when no list has a keyboard control.
    int32_t answer = 0;
    if (forwards)
    {
        if (q >= 0 && lists[size_t(q)]->nextKeyboardControl != -1)
            answer = lists[size_t(q)]->nextKeyboardControl;
        else if (count > 0)
        {
            // Begins after the focused list and wraps, reaching that list itself last. With a
            // single list, Tab on its last control therefore returns to its first.
            const int32_t start = q >= 0 ? (q + 1) % count : 0;
            for (int32_t step = 0; step < count; ++step)
            {
                const ControlIDSequence& list = *lists[size_t((start + step) % count)];
                if (list.firstKeyboardControl != -1)
                {
                    answer = list.firstKeyboardControl;
                    break;
                }
            }
        }
    }
    else
    {
        if (q >= 0 && lists[size_t(q)]->previousKeyboardControl != -1)
            answer = lists[size_t(q)]->previousKeyboardControl;
        else if (count > 0)
        {
            const int32_t start = q >= 0 ? (q - 1 + count) % count : count - 1;
            for (int32_t step = 0; step < count; ++step)
            {
                // Adding `count` keeps the index from going negative: with 3 lists, start 0 and
                // step 1, it gives 2.
                const ControlIDSequence& list = *lists[size_t((start - step + count) % count)];
                if (list.lastKeyboardControl != -1)
                {
                    answer = list.lastKeyboardControl;
                    break;
                }
            }
        }
    }
    state.keyboardControl = answer;
    return answer;
}

void PushGUIDisplay(int32_t displayIndex)
{
    DisplayStack& stack = GetDisplayStack();
    if (displayIndex < 0 || displayIndex >= kGUIDisplayCount)
    {
        TORVO_ERROR("GUI display push of an index outside 0 to 7 was refused");
        return;
    }
    if (stack.top + 1 >= kGUIDisplayStackDepth)
    {
        TORVO_ERROR("GUI display stack overflow: a display push past 128 entries was refused");
        return;
    }
    // `top` is the index of the newest entry, -1 when empty, so it is raised before the write.
    stack.indices[++stack.top] = displayIndex;
}

void PopGUIDisplay()
{
    DisplayStack& stack = GetDisplayStack();
    if (stack.top < 0)
    {
        TORVO_ERROR("GUI display stack underflow: a pop of the empty stack was ignored");
        return;
    }
    --stack.top;
}

int32_t GetCurrentGUIDisplay()
{
    const DisplayStack& stack = GetDisplayStack();
    // With nothing pushed, display 0 is the current one.
    return stack.top < 0 ? 0 : stack.indices[stack.top];
}

DisplayGUIState& GetCurrentGUIState()
{
    return GetDisplayGUIState(GetCurrentGUIDisplay());
}
