#pragma once
// What the tests on the kit's capture output share: the kit's rate, rendering captured frames, and clips
// of one constant level read from a resource file.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "platform/audiokit/AudioKitTesting.h"
#include "platform/audiokit/tests/WavWriter.h"

namespace audio_test
{
inline int KitRate(FMOD::System* kit)
{
    int rate = 0;
    kit->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    return rate;
}

// `frames` stereo frames of the capture output.
inline std::vector<float> CaptureFrames(FMOD::System* kit, unsigned frames)
{
    std::vector<float> out(size_t(frames) * 2);
    EXPECT_EQ(FMOD::Testing::captureRender(kit, out.data(), frames), FMOD_OK);
    return out;
}

// A clip of a stereo 32-bit float WAV of `frames` frames of value `level`, written `offset` bytes into
// the resource file at `path` (followed by as many bytes of another clip when the offset is not 0).
inline AudioClip* MakeConstantClip(const std::string& path, int frames, float level, int rate, uint64_t offset,
                                   bool background)
{
    std::vector<float> samples(size_t(frames) * 2, level);
    const std::vector<unsigned char> wav = audiokit_test::makeWav(samples, 2, rate, 32, true);
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    const std::vector<unsigned char> prefix(offset, 0x5A);
    if (!prefix.empty())
        std::fwrite(prefix.data(), 1, prefix.size(), f);
    std::fwrite(wav.data(), 1, wav.size(), f);
    if (!prefix.empty())
        std::fwrite(prefix.data(), 1, prefix.size(), f);
    std::fclose(f);
    AudioClip* clip = CreateObjectOfClass<AudioClip>();
    clip->Reset();
    clip->m_Channels = 2;
    clip->m_Frequency = rate;
    clip->m_BitsPerSample = 32;
    clip->m_Length = float(frames) / float(rate);
    clip->m_LoadType = kAudioClipDecoded;
    clip->m_LoadInBackground = background;
    clip->m_Resource.m_Source = path.c_str();
    clip->m_Resource.m_Offset = offset;
    clip->m_Resource.m_Size = wav.size();
    return clip;
}
} // namespace audio_test
