/*
 * Keeps one process-wide state that the static calls move between idle, running and paused.
 * Starting snapshots the chosen frame rate and memory mode, metadata joins that snapshot while it
 * runs or waits, and stopping copies it to the kept list. The running and paused flags are never
 * both set, and both are clear when idle. Refused calls change nothing and log nothing.
 */
#include "platform/gamerecord/GameRecorder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace gamerecord
{
namespace
{
struct State
{
    // Empty leaves the answer to the environment; a stored false still overrides
    // TORVO_RECORDING=1.
    std::optional<bool> availableForTests;
    bool recording = false;
    bool paused = false;
    Recording current;
    int32_t targetFrameRate = 0;
    bool lowMemory = false;
    std::vector<Recording> kept;
    int32_t playbacks = 0;
    int32_t videoScreens = 0;
};

State& S()
{
    // Built on first use, so a call made during another file's static initialisation still finds
    // it ready.
    static State state;
    return state;
}

void Log(const std::string& line)
{
    std::printf("Recorder: %s\n", line.c_str());
    // Flushed per line so that output appears at once even when stdout is a pipe.
    std::fflush(stdout);
}
} // namespace

bool Recorder::IsAvailable()
{
    if (S().availableForTests)
        return *S().availableForTests;
    const char* value = std::getenv("TORVO_RECORDING");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

void Recorder::SetAvailableForTests(bool available)
{
    S().availableForTests = available;
}

bool Recorder::StartRecording()
{
    if (!IsAvailable() || S().recording || S().paused)
        return false;
    S().recording = true;
    // Later setter calls leave this snapshot alone; they take effect at the next start.
    S().current = Recording{{}, S().targetFrameRate, S().lowMemory};
    Log("recording started");
    return true;
}

void Recorder::StopRecording()
{
    if (!S().recording && !S().paused)
        return;
    S().recording = false;
    S().paused = false;
    S().kept.push_back(S().current);
    Log("recording stopped with " + std::to_string(S().current.metadata.size()) + " metadata entries");
}

bool Recorder::PauseRecording()
{
    if (!S().recording)
        return false;
    S().recording = false;
    S().paused = true;
    Log("recording paused");
    return true;
}

bool Recorder::ResumeRecording()
{
    if (!S().paused)
        return false;
    S().paused = false;
    S().recording = true;
    Log("recording resumed");
    return true;
}

bool Recorder::IsRecording()
{
    return S().recording;
}

bool Recorder::IsPaused()
{
    return S().paused;
}

void Recorder::SetMetadata(const std::string& key, const std::string& value)
{
    if (!S().recording && !S().paused)
        return;
    S().current.metadata[key] = value;
}

void Recorder::SetTargetFrameRate(int32_t framesPerSecond)
{
    // Negative rates become 0, the kit's own rate: -5 stores 0, 60 stores 60.
    S().targetFrameRate = framesPerSecond < 0 ? 0 : framesPerSecond;
}

void Recorder::SetLowMemoryMode(bool on)
{
    S().lowMemory = on;
}

bool Recorder::PlayLastRecording()
{
    if (!IsAvailable() || S().recording || S().paused || S().kept.empty())
        return false;
    ++S().playbacks;
    Log("playing the last recording");
    return true;
}

bool Recorder::ShowVideoScreen()
{
    if (!IsAvailable())
        return false;
    ++S().videoScreens;
    Log("video screen shown");
    return true;
}

const std::vector<Recording>& Recorder::Recordings()
{
    // The live list, not a copy: a later stop may reallocate it and invalidate references to its
    // elements.
    return S().kept;
}

int32_t Recorder::Playbacks()
{
    return S().playbacks;
}

int32_t Recorder::VideoScreens()
{
    return S().videoScreens;
}

void Recorder::ResetForTests()
{
    S() = State{};
}
} // namespace gamerecord
