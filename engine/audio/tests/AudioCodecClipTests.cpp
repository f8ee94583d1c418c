// Clips whose resource holds Ogg Vorbis or MP3 bytes, loaded by the bridge as the player loads them (a
// synchronous open first asks for a sample bank, which the kit refuses, then lets the kit find the type
// in the bytes) and heard on the kit's capture output.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/audio/AudioClasses.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioManager.h"
#include "engine/audio/AudioModule.h"
#include "engine/audio/sound/SoundChannel.h"
#include "engine/audio/tests/AudioCaptureTestSupport.h"
#include "engine/audio/sound/SoundManager.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/interfaces/ModuleInterfaces.h"
#include "engine/interfaces/PlayerLoop.h"
#include "platform/audiokit/AudioKitTesting.h"
#include "platform/audiokit/tests/CodecWriters.h"
#include "platform/audiokit/tests/WavWriter.h"

using objects_test::LogCapture;

// Checks that clips holding compressed bytes open and sound right under each load type used here.
// The fixture writes encoded bytes into a resource file and describes them in a clip, then plays
// the clip through a bare sound channel and collects the left side of the rendered output. The
// tests compare that output between load types or measure its tone, and expect an empty log.
// Renders and audio updates are driven by hand, so their order in the fixture decides what is
// heard.
TORVO_ENGINE_TEST_STARTUP()
{
    return audio_test::CaptureOutputStartup();
}

namespace
{

class AudioCodecClipTest : public audio_test::CaptureManagerTest
{
protected:
    // A clip of the bytes, placed 64 bytes into its resource file between other bytes.
    AudioClip* MakeClip(const std::vector<unsigned char>& bytes, int channels, int frames, int loadType)
    {
        // The number of clips made so far keeps the names apart: clip0, then clip1. This relies on
        // each clip being added to m_Clips below.
        const std::string path = (m_Dir / ("clip" + std::to_string(m_Clips.size()) + ".resource")).string();
        FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        // The filler on both sides means a load that ignored the offset or the size would read
        // bytes that are not part of the clip.
        const std::vector<unsigned char> other(64, 0x5A);
        std::fwrite(other.data(), 1, other.size(), f);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fwrite(other.data(), 1, other.size(), f);
        std::fclose(f);
        AudioClip* clip = CreateObjectOfClass<AudioClip>();
        clip->Reset();
        clip->m_Channels = channels;
        clip->m_Frequency = m_Rate;
        clip->m_BitsPerSample = 16;
        clip->m_Length = float(frames) / float(m_Rate);
        clip->m_LoadType = loadType;
        // The same value is set for Ogg and MP3 bytes, so it does not tell the two apart.
        clip->m_CompressionFormat = 1;
        clip->m_Resource.m_Source = path.c_str();
        clip->m_Resource.m_Offset = other.size();
        clip->m_Resource.m_Size = bytes.size();
        // The base fixture's TearDown deletes the clips listed here, also when an ASSERT ends the
        // test early.
        m_Clips.push_back(clip);
        return clip;
    }

    // Plays the clip from its start and gives the left side of `frames` rendered frames.
    std::vector<float> Play(AudioClip* clip, unsigned frames)
    {
        SoundChannel channel = clip->CreateChannel(false);
        EXPECT_TRUE(channel.IsValid());
        // ASSERT macros need a void function, so a failed open is recorded above and gives an
        // empty result.
        if (!channel.IsValid())
            return {};
        channel->setChannelGroup(m_Manager->GetChannelGroup_FX_UseVolume());
        channel->SetLoop(false);
        channel->m_SourcePaused = false;
        GetPlayerLoopServices().audioUpdate();
        std::vector<float> left;
        std::vector<float> out(1024 * 2);
        // Rendering goes in whole blocks of 1024 and the surplus is dropped: 1500 frames take two
        // renders, the second giving 476.
        while (left.size() < frames)
        {
            // A stream is rendered once its buffer is half full; earlier it would be heard starving.
            FMOD::Sound* sound = nullptr;
            // The wait is at most 5000 sleeps of 1 ms for each block, after which the block is
            // rendered anyway. The channel is checked again for each block because it may end
            // during the play.
            unsigned percent = 100;
            if (channel.IsValid() && channel->GetFMODChannel() &&
                channel->GetFMODChannel()->getCurrentSound(&sound) == FMOD_OK && sound)
                for (int i = 0; i < 5000 && sound->getOpenState(nullptr, &percent, nullptr) == FMOD_OK &&
                                percent < 50;
                     ++i)
                    usleep(1000);
            EXPECT_EQ(FMOD::Testing::captureRender(m_Manager->GetFMODSystem(), out.data(), 1024), FMOD_OK);
            for (size_t i = 0; i < 1024 && left.size() < frames; ++i)
                left.push_back(out[2 * i]);
        }
        if (channel.IsValid())
            channel->Stop();
        GetPlayerLoopServices().audioUpdate();
        return left;
    }
};

std::vector<float> StereoTone(int rate, int frames)
{
    std::vector<float> mono = audiokit_test::tone(1000, 0.5, rate, frames), out(size_t(frames) * 2);
    for (size_t i = 0; i < mono.size(); ++i)
        out[2 * i] = out[2 * i + 1] = mono[i];
    return out;
}

} // namespace

TEST_F(AudioCodecClipTest, AStreamedOggClipSoundsLikeTheSameClipDecodedAtLoad)
{
    LogCapture log;
    const int frames = m_Rate * 2;
    const std::vector<unsigned char> ogg = audiokit_test::makeOgg(StereoTone(m_Rate, frames), 2, m_Rate);
    AudioClip* decoded = MakeClip(ogg, 2, frames, kAudioClipDecoded);
    AudioClip* streamed = MakeClip(ogg, 2, frames, kAudioClipStreamed);
    const std::vector<float> expected = Play(decoded, 1024 * 80);
    const std::vector<float> got = Play(streamed, 1024 * 80);
    ASSERT_EQ(got.size(), expected.size());
    // Both clips decode the same bytes and are rendered in equal blocks, so the samples must match
    // exactly. Counting gives one failure instead of thousands.
    size_t differ = 0;
    for (size_t i = 0; i < got.size(); ++i)
        differ += got[i] != expected[i] ? 1 : 0;
    EXPECT_EQ(differ, 0u);
    // Two silent plays would also match, so the tone itself is checked.
    EXPECT_GT(audiokit_test::toneShare(got, 1000, m_Rate, 4096), 0.95);
    // The message is evaluated only when the check fails, so Entries()[0] is not read from an
    // empty log.
    EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].message;
}

TEST_F(AudioCodecClipTest, AnMp3ClipHasItsLengthAndItsTone)
{
    LogCapture log;
    const int frames = m_Rate * 3 / 2;
    const std::vector<unsigned char> mp3 =
        audiokit_test::makeMp3(audiokit_test::tone(1000, 0.5, m_Rate, frames), 1, m_Rate);
    for (int loadType : {kAudioClipDecoded, kAudioClipCompressed, kAudioClipStreamed})
    {
        SCOPED_TRACE(loadType);
        AudioClip* clip = MakeClip(mp3, 1, frames, loadType);
        SoundChannel channel = clip->CreateChannel(true);
        ASSERT_TRUE(channel.IsValid());
        ASSERT_NE(channel->GetFMODChannel(), nullptr);
        FMOD::Sound* sound = nullptr;
        ASSERT_EQ(channel->GetFMODChannel()->getCurrentSound(&sound), FMOD_OK);
        unsigned length = 0;
        ASSERT_EQ(sound->getLength(&length, FMOD_TIMEUNIT_PCM), FMOD_OK);
        // MP3 stores whole frames of 1152 samples. At 48000 Hz the clip has 72000 samples, or 62.5
        // frames, so a length counted in whole frames would be at least 72576 and fail.
        EXPECT_EQ(length, unsigned(frames));
        FMOD_SOUND_TYPE type = FMOD_SOUND_TYPE_UNKNOWN;
        ASSERT_EQ(sound->getFormat(&type, nullptr, nullptr, nullptr), FMOD_OK);
        EXPECT_EQ(type, FMOD_SOUND_TYPE_MPEG);
        // This channel served only to inspect the sound; it is stopped before Play opens another
        // on the same clip.
        channel->Stop();
        GetPlayerLoopServices().audioUpdate();
        const std::vector<float> heard = Play(clip, 1024 * 40);
        EXPECT_GT(audiokit_test::toneShare(heard, 1000, m_Rate, 4096), 0.95);
    }
    EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].message;
}
