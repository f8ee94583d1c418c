#pragma once
// Graphics device events and native plug-in entries: the device reports its creation and shut-down here,
// forwards script-issued render events, and the audio system asks for plug-in audio effects. The relays
// reach the global callback array and every registered plug-in.
#include <cstdint>
#include <string>

struct NativePluginEntry
{
    void (*load)() = nullptr;
    void (*deviceEvent)(int32_t rendererType, int32_t event) = nullptr;
    void (*renderEvent)(int32_t eventID) = nullptr;
    // Answers the number of definitions and points the output at them.
    int32_t (*audioEffectDefinitions)(void*** definitions) = nullptr;
};

// Points the device layer's event sender at the plug-ins (device events after the callbacks, render
// events of SendPluginEvent) and the audio system's native effects at their audio effect definitions.
// Idempotent; plug-in registration and the device creation call it.
void InstallGfxDeviceEventRelays();

// Event 0 initialise (records the renderer type), 1 shut down.
void NotifyGfxDeviceEvent(void* device, int32_t rendererType, int32_t event);
// A script-issued plug-in event: with a device, each plug-in's render-event function between the device's
// hand-over of the graphics API and its taking it back; nothing without a device.
void RelayRenderEvent(int32_t eventID);
// The renderer type of the last device created; 4 at start. It is what the graphics plug-in interface's
// GetRenderer answers.
int32_t GetCurrentRendererType();

void RegisterNativePlugin(const std::string& name, const std::string& path, const NativePluginEntry& entry);
int32_t GetNativePluginCount();
// Number of definitions of the plug-in's audio effects; 0 for an index out of range or a plug-in without
// the function.
int32_t GetNativePluginAudioEffects(int32_t index, void*** definitions);
// Forgets every plug-in and the renderer type (tests).
void ResetNativePluginsForTests();
