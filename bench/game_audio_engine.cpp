// The engine's audio for the game audio benchmark: its classes, its module on the capture output and its
// manager, as the player starts them.
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/audio/AudioClasses.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioManager.h"
#include "engine/audio/AudioModule.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/objects/GameManager.h"
#include "engine/player/startup/EngineStartup.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "platform/audiokit/tests/WavWriter.h"

namespace gameaudiobench
{
void RegisterAudioClasses()
{
    RegisterAudioClassCallbacks();
}

void StartAudio()
{
    RegisterAudioModule();
    GetEngineInitCallbacks().initialize.Invoke();
    AudioManager* audio = CreateObjectOfClass<AudioManager>();
    audio->Reset();
    SetManagerPtrInContext(kAudioManager, audio);
    audio->AfterLoad(0);
}

void* MakeLoopClip()
{
    // One second of a quiet stereo tone, as a decoded clip read from a file of this process's own.
    constexpr int kRate = 48000;
    std::vector<float> samples(size_t(kRate) * 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = (i / 2) % 100 < 50 ? 0.1f : -0.1f;
    const std::vector<unsigned char> wav = audiokit_test::makeWav(samples, 2, kRate, 32, true);
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("game-audio-bench-" + std::to_string(::getpid()) + ".wav")).string();
    if (FILE* f = std::fopen(path.c_str(), "wb"))
    {
        std::fwrite(wav.data(), 1, wav.size(), f);
        std::fclose(f);
    }
    AudioClip* clip = CreateObjectOfClass<AudioClip>();
    clip->Reset();
    clip->m_Channels = 2;
    clip->m_Frequency = kRate;
    clip->m_BitsPerSample = 32;
    clip->m_Length = 1.0f;
    clip->m_LoadType = kAudioClipDecoded;
    clip->m_Resource.m_Source = path.c_str();
    clip->m_Resource.m_Size = wav.size();
    return Scripting::GetOrCreateScriptingObject(clip);
}

void RemoveLoopClipFile()
{
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::temp_directory_path() /
                                ("game-audio-bench-" + std::to_string(::getpid()) + ".wav"),
                            ignored);
}
} // namespace gameaudiobench
