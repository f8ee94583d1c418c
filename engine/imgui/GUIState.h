#pragma once
// What the native GUI remembers for its controls. Controls have no objects: a control is known anew on
// every pass by the order in which it asks for an ID, and the ID lists make that ID stable from pass to
// pass. One GUI state per display holds the values OnGUI code reads and writes; the hot control and the
// ID counter are shared by all displays. A stack of display indices tells every GUI call which display
// it works for.
#include "engine/imgui/GUIClip.h"
#include "engine/interfaces/NativeEvent.h"

#include <cstdint>
#include <vector>

constexpr int32_t kGUIDisplayCount = 8;

struct DisplayWindowSet;

enum FocusType : int32_t
{
    kFocusTypeNative = 0,
    kFocusTypeKeyboard = 1,
    kFocusTypeNeverFocused = 2,
};

// Control rectangles are the same plain quad as clip rectangles.
using GUIRect = GUIClipRect;

// The hot control and the control-ID counter, one for the whole process.
struct SharedControlState
{
    int32_t nextControlID = 1;
    int32_t hotControl = 0;
    bool hoverAllowed = true;
};

// The IDs of one behaviour's or one window's controls. The entries persist from pass to pass; the
// keyboard-chain values are gathered anew in every pass.
class ControlIDSequence
{
public:
    struct Entry
    {
        int32_t hint;
        int32_t controlID;
        bool keyboard;
        GUIRect rect;
    };

    // Resets the keyboard-chain scan and the search position; the entries stay.
    void BeginPass();

    int32_t scanState = 1; // 1 before the keyboard control, 2 just past it, 3 done
    int32_t firstKeyboardControl = -1;
    int32_t lastKeyboardControl = -1;
    int32_t previousKeyboardControl = -1;
    int32_t nextKeyboardControl = -1;
    bool hasKeyboardControl = false;
    std::vector<Entry> entries;
    size_t position = 0;
};

class DisplayGUIState
{
public:
    explicit DisplayGUIState(int32_t displayIndex);
    ~DisplayGUIState();
    DisplayGUIState(const DisplayGUIState&) = delete;
    DisplayGUIState& operator=(const DisplayGUIState&) = delete;

    // The ID list becomes current, tints turn white, enabled on, changed off, depth 1, scan values reset.
    void BeginOnGUI(ControlIDSequence& ids);
    void EndOnGUI();

    // The ID of the next control asking with `hint`: -1 while the event is Used; a fresh counter value
    // outside OnGUI. A keyboard control (focus type 1 or above 2) joins the Tab chain on KeyDown, and
    // with a rectangle records it outside Layout.
    int32_t GetControlID(int32_t hint, int32_t focusType);
    int32_t GetControlID(int32_t hint, int32_t focusType, const GUIRect& rect);

    // Takes `event` as the current event unless it already is; an owned previous record is freed, and
    // from then on the state owns none.
    void MakeCurrentEvent(NativeEvent* event);
    NativeEvent& GetCurrentEvent() { return *m_CurrentEvent; }
    // What the event type filters read: pointer inside the current clip, hot and keyboard control.
    NativeEventFilterState GetFilterState() const
    {
        return {clip.IsPointerInside(), controlState->hotControl, keyboardControl};
    }

    int32_t displayIndex;
    int32_t keyboardControl = 0;
    float color[4] = {1, 1, 1, 1};
    float backgroundColor[4] = {1, 1, 1, 1};
    float contentColor[4] = {1, 1, 1, 1};
    int32_t enabled = 1;
    int32_t changed = 0;
    int32_t depth = 0;
    int32_t keyboardFocusShown = 1;
    // The display's windows, held here only while an event of the display is dispatched; null until the
    // first window is declared.
    DisplayWindowSet* windows = nullptr;
    ControlIDSequence* currentIDs = nullptr;
    ClipStack clip;
    int32_t mouseUsed = 0;
    SharedControlState* controlState;
    int32_t onGUIDepth = 0;
    float pixelsPerPoint = 1.0f;

private:
    int32_t FindOrAddControlID(int32_t hint, bool keyboard, const GUIRect* rect);

    NativeEvent* m_CurrentEvent;
    bool m_OwnsCurrentEvent = true;
};

// The process-wide control state and the GUI state of each display (created on first use). An index
// outside 0 to 7 logs an error and answers display 0's state.
SharedControlState& GetSharedControlState();
DisplayGUIState& GetDisplayGUIState(int32_t displayIndex);

// The keyboard control after a Tab step over `lists` in dispatch order (forwards, or backwards for
// back-tab): the neighbour of the focused control, else the first (last) keyboard control of the next
// (previous) list that has one, wrapping around; 0 when there is none. Stored into `state`.
int32_t MoveKeyboardControl(DisplayGUIState& state, const std::vector<ControlIDSequence*>& lists,
                            bool forwards);

// The stack of display indices the GUI works for; up to 128 deep.
constexpr int32_t kGUIDisplayStackDepth = 128;
// Pushing past the depth or an index outside 0 to 7 logs an error and changes nothing; so does popping an
// empty stack.
void PushGUIDisplay(int32_t displayIndex);
void PopGUIDisplay();
// The top display, 0 when the stack is empty.
int32_t GetCurrentGUIDisplay();
DisplayGUIState& GetCurrentGUIState();
