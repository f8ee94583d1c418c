// The gameplay-recording client, as far as the level asks it. This platform links no recording
// client: its state is what a client would report (unsupported and idle unless one sets it), and
// stop, pause and the metadata act on that state.
#pragma once

#include "platform/runtime/Runtime.h"
#include "platform/runtime/lib/Collections.h"

struct ReplayRecording : rt::Object
{
    static inline bool s_supported = false;
    static inline bool s_recording = false;
    static inline bool s_paused = false;
    // The metadata of the current recording, by key (null until the first entry).
    static inline rt::Dictionary<rt::String*, rt::String*>* s_metadata = nullptr;

    static bool get_IsSupported() { return s_supported; }
    static bool get_IsRecording() { return s_recording; }
    static bool get_IsPaused() { return s_paused; }
    // A recording runs or waits paused.
    static bool get_IsBusy() { return s_recording || s_paused; }
    // Ends the recording, paused or not.
    static void Stop()
    {
        s_recording = false;
        s_paused = false;
    }
    // A new recording starts; nothing without support.
    static void Start()
    {
        if (!s_supported)
            return;
        s_recording = true;
        s_paused = false;
    }
    // A paused recording goes on; nothing without one.
    static void Resume()
    {
        if (s_paused)
        {
            s_paused = false;
            s_recording = true;
        }
    }
    // A running recording waits; nothing without one.
    static void Pause()
    {
        if (s_recording)
        {
            s_recording = false;
            s_paused = true;
        }
    }
    // Sets one metadata entry; ignored without support (no client to take it).
    static void SetMetadata(rt::String* key, rt::String* value);
    static rt::String* GetMetadata(rt::String* key);
    static void RegisterClass(rt::Image* image);
};
