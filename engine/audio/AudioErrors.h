#pragma once
// Reporting of failed audio kit calls and of main-thread-only audio functions.
#include "platform/audiokit/AudioKit.h"

// Source paths the kit-call errors name, one per calling file.
constexpr const char* kAudioManagerSourcePath = "Runtime/Audio/AudioManager";
constexpr const char* kAudioClipSourcePath = "Runtime/Audio/AudioClip";
constexpr const char* kAudioCustomFilterSourcePath = "Runtime/Audio/AudioCustomFilter";
constexpr const char* kSoundManagerSourcePath = "Runtime/Audio/sound/SoundManager";
constexpr const char* kSoundChannelSourcePath = "Runtime/Audio/sound/SoundChannel";

// Logs "%s(%d) : Error executing %s (%s)" as an error when `result` is not FMOD_OK; answers whether the
// call succeeded. The operation that made the call goes on either way.
bool ReportFMODResult(FMOD_RESULT result, const char* sourcePath, int line, const char* callText);

// A checked kit call: its text as written is the third placeholder of the message.
#define TORVO_FMOD_CHECK(path, call) ReportFMODResult((call), (path), __LINE__, #call)
// The same with the call text given as it should appear in the message.
#define TORVO_FMOD_CHECK_TEXT(path, call, text) ReportFMODResult((call), (path), __LINE__, (text))

// Reports "Function %s may only be called from main thread!" when the caller is not the main thread, then
// stops the process unless the engine runs its native tests. Answers whether the caller is the main thread.
bool AssertAudioMainThread(const char* signature);
