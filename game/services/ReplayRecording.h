// The gameplay-recording client, as far as the game asks it: the recording kit (platform/gamerecord)
// behind the game's calls. Its state is what the kit reports: support is the kit's answer when the game's
// classes register (a test may set it), and start, stop, pause, resume, the metadata, the frame rate, the
// memory mode, the playback of the last recording and the video screen go to the kit, the state following
// the same rules the kit keeps.
#pragma once

#include "platform/gamerecord/GameRecorder.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/lib/Collections.h"

struct ReplayRecording : rt::Object
{
    static inline bool s_supported = false;
    // The recording's frame rate (0: the client's own) and its low-memory mode.
    static inline int32_t s_targetFrameRate = 0;
    static inline bool s_lowMemoryMode = false;
    static void set_TargetFrameRate(int32_t rate)
    {
        s_targetFrameRate = rate;
        gamerecord::Recorder::SetTargetFrameRate(rate);
    }
    static void set_LowMemoryMode(bool on)
    {
        s_lowMemoryMode = on;
        gamerecord::Recorder::SetLowMemoryMode(on);
    }
    static inline bool s_recording = false;
    static inline bool s_paused = false;
    // A recording ended since the client started (what its playback plays); playbacks asked so far.
    static inline bool s_hasLastRecording = false;
    static inline int32_t s_playbacks = 0;
    // Times the client's own video screen (its recordings and shares) was asked for.
    static inline int32_t s_videoScreens = 0;
    // The metadata of the current recording, by key (null until the first entry).
    static inline rt::Dictionary<rt::String*, rt::String*>* s_metadata = nullptr;

    // Recording is offered where the client reports support, except on devices of generation 7.
    static constexpr int32_t kUnsupportedGeneration = 7;
    static bool get_IsSupported();
    static bool get_IsRecording() { return s_recording; }
    static bool get_IsPaused() { return s_paused; }
    // A recording runs or waits paused.
    static bool get_IsBusy() { return s_recording || s_paused; }
    // Ends the recording, paused or not; an ended recording is the last one, which a playback shows.
    static void Stop()
    {
        if (get_IsBusy())
            s_hasLastRecording = true;
        s_recording = false;
        s_paused = false;
        gamerecord::Recorder::StopRecording();
    }
    // The client can play back: it is supported and records nothing now.
    static bool get_IsReady() { return s_supported && !get_IsBusy(); }
    // Plays back the last recording; false (nothing played) when not ready or none was made.
    static bool PlayLastRecording()
    {
        if (!get_IsReady() || !s_hasLastRecording)
            return false;
        ++s_playbacks;
        gamerecord::Recorder::PlayLastRecording();
        return true;
    }
    // Shows the client's own video screen; false (nothing shown) without support.
    static bool ShowVideoScreen()
    {
        if (!s_supported)
            return false;
        ++s_videoScreens;
        gamerecord::Recorder::ShowVideoScreen();
        return true;
    }
    // A new recording starts; nothing without support.
    static void Start()
    {
        if (!s_supported)
            return;
        s_recording = true;
        s_paused = false;
        gamerecord::Recorder::StartRecording();
    }
    // A paused recording goes on; nothing without one.
    static void Resume()
    {
        if (s_paused)
        {
            s_paused = false;
            s_recording = true;
            gamerecord::Recorder::ResumeRecording();
        }
    }
    // A running recording waits; nothing without one.
    static void Pause()
    {
        if (s_recording)
        {
            s_recording = false;
            s_paused = true;
            gamerecord::Recorder::PauseRecording();
        }
    }
    // Sets one metadata entry; ignored without support (no client to take it).
    static void SetMetadata(rt::String* key, rt::String* value);
    static rt::String* GetMetadata(rt::String* key);
    static void RegisterClass(rt::Image* image);
};
