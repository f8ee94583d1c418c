/*
 * Builds each listed sound into an audio clip object and packs the sounds' bytes into one shared
 * resource buffer. A clip holds no samples itself, just the offset and size of its range there, so
 * the buffer may only grow once a clip refers to it.
 */
#include "tools/databuilder/AudioClips.h"

#include <cstdio>

#include "engine/audio/AudioClip.h"
#include "tools/databuilder/SampleKeys.h"
#include "tools/databuilder/SampleSounds.h"

int WriteAudioClips(const std::map<std::string, std::string>& sample, const ObjectFileBuild& to,
                    std::map<std::string, AudioClip*>& out, dynamic_array<uint8_t>& sceneResource)
{
    for (int i = 1; i <= kAudioClipCount; ++i)
    {
        const std::string key = "audioclip." + std::to_string(i);
        const std::string text = Get(sample, key.c_str());
        if (text.empty())
            continue;
        SampleSound sound;
        std::string problem = BuildSampleSound(text, sound);
        if (problem.empty() && out.count(sound.name) != 0)
            problem = "an audio clip \"" + sound.name + "\" is listed twice";
        // Checked before the buffer or `to` is touched, so a bad line adds neither padding nor an
        // object.
        if (!problem.empty())
        {
            std::fprintf(stderr, "torvo_databuilder: %s: %s\n", PlaceOf(key).c_str(), problem.c_str());
            return 2;
        }
        // Zero bytes fill up to the next multiple of 16: a buffer of 40 bytes gets 8 and the sound
        // starts at 48.
        while (sceneResource.size() % 16 != 0)
            sceneResource.push_back(0);
        AudioClip* clip = AddFileObject<AudioClip>(to);
        clip->SetName(sound.name.c_str());
        clip->m_LoadType = kAudioClipDecoded;
        clip->m_Channels = sound.channels;
        clip->m_Frequency = sound.rate;
        clip->m_BitsPerSample = 16;
        // Seconds, divided as floats to keep the fraction: 22050 frames at 44100 Hz give 0.5.
        clip->m_Length = float(sound.frames) / float(sound.rate);
        clip->m_CompressionFormat = sound.ogg ? 1 : 0;
        clip->m_Resource.m_Source = kSceneResourceFile;
        // Must be taken after the padding and before the insert below, when the buffer's size is
        // exactly where this sound will start.
        clip->m_Resource.m_Offset = sceneResource.size();
        clip->m_Resource.m_Size = sound.bytes.size();
        sceneResource.insert(sceneResource.end(), sound.bytes.data(),
                             sound.bytes.data() + sound.bytes.size());
        out[sound.name] = clip;
        std::printf("  audio clip %s: %d frames at %d Hz, %zu bytes of %s\n", sound.name.c_str(),
                    sound.frames, sound.rate, sound.bytes.size(), sound.ogg ? "Ogg Vorbis" : "WAV");
    }
    return 0;
}
