#pragma once
// The native record behind a script-side input event: what the platform layer makes from pointer and
// key input, what the event queue holds and what the immediate-mode GUI processes. 56 bytes.
#include <cstdint>

enum NativeEventType : int64_t
{
    kNativeEventMouseDown = 0,
    kNativeEventMouseUp = 1,
    kNativeEventMouseMove = 2,
    kNativeEventMouseDrag = 3,
    kNativeEventKeyDown = 4,
    kNativeEventKeyUp = 5,
    kNativeEventScrollWheel = 6,
    kNativeEventRepaint = 7,
    kNativeEventLayout = 8,
    kNativeEventIgnore = 11,
    kNativeEventUsed = 12,
    kNativeEventCommandFirst = 13,
    kNativeEventCommandSecond = 14,
    kNativeEventMouseEnterWindow = 16,
};

// The modifier bit the native GUI reads: Shift reverses Tab's keyboard-focus step.
constexpr uint32_t kNativeEventModifierShift = 1;

// The press-like types (0, 1, 9, 10 and 16) as bits over the type values: a control never sees them
// while the pointer lies outside the current clip.
constexpr uint32_t kNativeEventPressLikeMask = 0x10603;

// What the two type filters read from the GUI state of the event's display: whether the pointer lies
// inside the current clip, the hot control and the keyboard control (0 when none).
struct NativeEventFilterState
{
    bool inside;
    int32_t hotControl;
    int32_t keyboardControl;
};

struct NativeEvent
{
    int64_t type;
    float mousePosition[2];
    float mouseDelta[2];
    int32_t button;
    uint32_t modifiers;
    float pressure;
    int32_t clickCount;
    uint16_t character;
    uint16_t keyCode;
    int32_t displayIndex;
    char* commandName; // owned, zero-terminated; null when there is none

    explicit NativeEvent(int32_t displayIndex = 0);
    NativeEvent(const NativeEvent& source);
    NativeEvent& operator=(const NativeEvent& source);
    ~NativeEvent();

    // Replaces the command name with a copy of `name` (null clears it).
    void SetCommandName(const char* name);
    // What the script getter reads: a missing name is the empty string.
    const char* GetCommandName() const { return commandName != nullptr ? commandName : ""; }
    void Use() { type = kNativeEventUsed; }

    // The type as a control sees it: a press-like event outside the clip reads as Ignore.
    int64_t GetFilteredType(bool inside) const;
    // The type as control `controlID` sees it. While a control is hot, pointer events outside the clip
    // reach only the hot control, and key and wheel events only the hot and the keyboard control.
    int64_t GetTypeForControl(int32_t controlID, const NativeEventFilterState& state) const;
};

static_assert(sizeof(NativeEvent) == 56, "the event record is 56 bytes");
