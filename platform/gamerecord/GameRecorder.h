#pragma once
// The gameplay-recording kit, headless. Recording is offered where the device allows it: here when the
// environment says TORVO_RECORDING=1 (or a test sets it). One recording runs at a time: started, paused
// and resumed, stopped; a stopped recording is kept with the metadata entries set while it ran and the
// frame rate and memory mode it ran with, and the last one kept is what a playback shows. The kit's own
// video screen (its recordings and shares) opens on request. Nothing here draws or writes video: the
// calls change the kit's state at once and log one line each ("Recorder: ...").
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace gamerecord
{
struct Recording
{
    std::map<std::string, std::string> metadata;
    int32_t targetFrameRate = 0; // 0: the kit's own
    bool lowMemory = false;
};

class Recorder
{
public:
    static bool IsAvailable();
    // A test's (or a tool's) say over the environment's.
    static void SetAvailableForTests(bool available);

    // False (nothing starts) when recording is not offered or one already runs or waits paused.
    static bool StartRecording();
    // A running or paused recording ends and is kept; nothing without one.
    static void StopRecording();
    // False without a running (or a paused) recording.
    static bool PauseRecording();
    static bool ResumeRecording();
    static bool IsRecording();
    static bool IsPaused();
    // An entry of the running or paused recording; ignored without one.
    static void SetMetadata(const std::string& key, const std::string& value);
    // For the recordings started from now on.
    static void SetTargetFrameRate(int32_t framesPerSecond);
    static void SetLowMemoryMode(bool on);

    // Shows the last kept recording: false when none was kept, recording is not offered, or one runs.
    static bool PlayLastRecording();
    // Opens the kit's video screen: false when recording is not offered.
    static bool ShowVideoScreen();

    static const std::vector<Recording>& Recordings();
    static int32_t Playbacks();
    static int32_t VideoScreens();
    // Forgets everything, the test's say included.
    static void ResetForTests();
};
} // namespace gamerecord
