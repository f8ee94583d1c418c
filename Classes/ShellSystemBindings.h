#pragma once
// The shell's script bodies of TorvoEngine.SystemInfo, UnhandledExceptionHandler and
// TouchScreenKeyboard, the system-information answers they read and the keyboard bridge between the
// script-side keyboard and the shell's keyboard.
#include <cstdint>
#include <string>

// System information of this device.
std::string GetOperatingSystemText(); // "<system name> <system version>"
std::string GetProcessorTypeText();   // the machine architecture, "UNKNOWN" when the system gives none
int32_t GetProcessorFrequency();      // 0: the platform does not tell
uint32_t GetSystemMemoryMB();         // cached after the first nonzero answer
bool IsGyroAvailable();

// One script-side keyboard's record.
struct KeyboardBridgeRecord
{
    int32_t type = 0;
    std::string placeholder;
    bool autocorrection = false;
    bool multiline = false;
    bool secure = false;
    bool alert = false;
};

// Hands the request to the shell's keyboard, marks it not visible and raises the pending-show flag:
// the keyboard shows at the start of the next repaint.
KeyboardBridgeRecord* KeyboardBridgeCreate(const char* text, int32_t type, bool autocorrection,
                                           bool multiline, bool secure, bool alert, const char* placeholder);
void KeyboardBridgeDestroy(KeyboardBridgeRecord* record);
// Called at the start of every repaint: shows the keyboard when a show is pending.
void KeyboardBridgeShowPending();
bool KeyboardBridgeIsShowPending();
// Hides the keyboard (a loaded scene was integrated).
void KeyboardBridgeHide();

// The engine's platform answers that the shell gives (the processor count of the device profile): run by
// the player's start-up before the engine starts its workers.
void InstallShellSystemAnswers();

// Registered by the player's start-up before the script runtime starts.
void RegisterShellSystemBindings();
void InstallShellSystemBindings();

// Test hooks: the physical memory query (null restores it; the cache is dropped) and the pending flag.
void SetSystemMemoryQueryForTests(uint64_t (*query)());
void ResetKeyboardBridgeForTests();
