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
    kNativeEventMouseEnterWindow = 16,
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
};

static_assert(sizeof(NativeEvent) == 56, "the event record is 56 bytes");
