// The script-side audio classes on the audio bridge with the kit's capture output: a clip whose PCM
// delegates the test sets is heard with the samples they write, filled on the kit's stream thread; a
// clip without a reader delegate passes the array through unchanged; the configuration-changed handlers;
// the clip's length and the listener's volume and pause.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <unistd.h>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioManager.h"
#include "engine/audio/sound/SoundChannel.h"
#include "engine/core/threads/Thread.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/api/audio/Audio.h"
#include "engine/player/bindings/tests/BindingsTestSupport.h"
#include "platform/audiokit/AudioKitTesting.h"
#include "platform/runtime/ClassBuilder.h"

namespace audio_script_tests
{
namespace TE = TorvoEngine;

// What the delegates saw; written on the kit's threads.
struct Seen
{
    std::atomic<int> reads{0};
    std::atomic<int> offMainReads{0};
    std::atomic<int> positions{0};
    std::atomic<int64_t> lastPosition{-1};
    std::atomic<uint32_t> next{0}; // the sample index the reader writes next
    std::atomic<uint64_t> written{0}; // samples the reader wrote in all, across loops
    std::atomic<int> changes{0};
    std::atomic<bool> deviceChanged{true};
};
Seen* s_Seen = nullptr;

// The sample n of the ramp the reader writes: exact in float, repeating every 1000 samples.
float RampAt(uint32_t n)
{
    return float(n % 1000) / 1024.0f;
}

struct Feeder : rt::Object
{
    void OnRead(rt::Array<float>* data)
    {
        ++s_Seen->reads;
        if (!CurrentThread::IsMainThread())
            ++s_Seen->offMainReads;
        uint32_t n = s_Seen->next;
        for (int32_t i = 0; i < data->Length(); ++i)
            data->Data()[i] = RampAt(n++);
        s_Seen->next = n;
        s_Seen->written += uint64_t(data->Length());
    }
    void OnPosition(int32_t position)
    {
        ++s_Seen->positions;
        s_Seen->lastPosition = position;
        s_Seen->next = uint32_t(position) * 2; // two channels: a frame is two samples
    }
    void OnChanged(bool deviceWasChanged)
    {
        ++s_Seen->changes;
        s_Seen->deviceChanged = deviceWasChanged;
    }
};

void RegisterFeeder()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    rt::Image* image = rt::ImageGetOrCreate("Assembly-AudioScriptTests.dll");
    rt::ClassBuilder<Feeder>(image, "AudioScriptTests", "Feeder")
        .TORVO_RT_METHOD(Feeder, OnRead)
        .TORVO_RT_METHOD(Feeder, OnPosition)
        .TORVO_RT_METHOD(Feeder, OnChanged);
    rt::ImageSetupAll(image);
}

class AudioScriptTest : public testing::Test
{
protected:
    void SetUp() override
    {
        setenv("TORVO_AUDIO_OUTPUT", "capture", 1);
        RegisterFeeder();
        m_Seen = std::make_unique<Seen>();
        s_Seen = m_Seen.get();
        FMOD::Testing::clearFaults();
        m_Manager = CreateObjectOfClass<AudioManager>();
        m_Manager->Reset();
        SetManagerPtrInContext(kAudioManager, m_Manager);
        m_Manager->AfterLoad(0);
        ASSERT_NE(m_Manager->GetFMODSystem(), nullptr);
        m_Manager->GetFMODSystem()->getSoftwareFormat(&m_Rate, nullptr, nullptr, nullptr, nullptr, nullptr);
        m_Feeder = rt::NewObject<Feeder>();
    }
    void TearDown() override
    {
        for (AudioClip* clip : m_Clips)
            Object::DeleteInstance(clip);
        SetManagerPtrInContext(kAudioManager, nullptr);
        Object::DeleteInstance(m_Manager);
        s_Seen = nullptr;
    }
    // A clip and its script object, as scripts see it.
    TE::AudioClip* MakeClip(AudioClip*& native)
    {
        native = CreateObjectOfClass<AudioClip>();
        native->Reset();
        m_Clips.push_back(native);
        auto* clip = reinterpret_cast<TE::AudioClip*>(Scripting::GetOrCreateScriptingObject(native));
        EXPECT_EQ(rt::ObjectGetClass(clip), rt::ClassOf<TE::AudioClip>());
        return clip;
    }
    std::vector<float> Render(unsigned frames)
    {
        std::vector<float> out(size_t(frames) * 2);
        EXPECT_EQ(FMOD::Testing::captureRender(m_Manager->GetFMODSystem(), out.data(), frames), FMOD_OK);
        return out;
    }

    rt::Frame m_Frame;
    std::unique_ptr<Seen> m_Seen;
    AudioManager* m_Manager = nullptr;
    Feeder* m_Feeder = nullptr;
    std::vector<AudioClip*> m_Clips;
    int m_Rate = 0;
};

TEST_F(AudioScriptTest, AClipsPCMDelegatesFillTheStreamOnTheKitsThread)
{
    objects_test::LogCapture log;
    AudioClip* native = nullptr;
    TE::AudioClip* clip = MakeClip(native);
    clip->m_PCMReaderCallback = rt::NewDelegate<TE::PCMReaderCallback, &Feeder::OnRead>(m_Feeder);
    clip->m_PCMSetPositionCallback = rt::NewDelegate<TE::PCMSetPositionCallback, &Feeder::OnPosition>(m_Feeder);
    // Two channels, looped after 6000 frames (12000 samples, a multiple of the ramp's period).
    const int32_t frames = 6000;
    ASSERT_TRUE(native->CreateScriptFedSound(frames, 2, m_Rate, true));
    EXPECT_NEAR(clip->get_length(), float(frames) / float(m_Rate), 1e-3f);
    SoundChannel channel = native->CreateChannel(false);
    ASSERT_TRUE(channel.IsValid());
    std::vector<float> out;
    for (int block = 0; block < 10; ++block)
    {
        // The stream thread fills the ring on its own schedule: wait until the reader has written what
        // this block plays (a loaded machine can hold that thread back), then a little more for the copy
        // into the ring that follows the delegate's return.
        const uint64_t needed = uint64_t(block + 1) * 1024 * 2;
        for (int wait = 0; wait < 10000 && m_Seen->written.load() < needed; ++wait)
            usleep(1000);
        ASSERT_GE(m_Seen->written.load(), needed) << "the stream thread never read block " << block;
        usleep(10000);
        const std::vector<float> part = Render(1024);
        out.insert(out.end(), part.begin(), part.end());
    }
    // Every captured sample is the one the delegate wrote, across the loop.
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR(out[i], RampAt(uint32_t(i % (2 * frames))), 1e-6f) << i;
    EXPECT_GT(m_Seen->offMainReads.load(), 0);
    EXPECT_GE(m_Seen->positions.load(), 1);
    channel = SoundChannel();
    EXPECT_EQ(log.Count("AudioClip"), 0u);
    EXPECT_EQ(log.Count("Exception"), 0u);
}

TEST_F(AudioScriptTest, WithoutAReaderDelegateTheArrayPassesUnchanged)
{
    AudioClip* native = nullptr;
    MakeClip(native);
    ASSERT_TRUE(native->CreateScriptFedSound(4096, 1, m_Rate, false));
    SoundChannel channel = native->CreateChannel(false);
    ASSERT_TRUE(channel.IsValid());
    const std::vector<float> out = Render(2048);
    for (float sample : out)
        ASSERT_EQ(sample, 0.0f);
    EXPECT_EQ(m_Seen->reads.load(), 0);
    channel = SoundChannel();
}

TEST_F(AudioScriptTest, ConfigurationChangeHandlersAndTheListener)
{
    auto* handler = rt::NewDelegate<TE::ConfigurationChangedHandler, &Feeder::OnChanged>(m_Feeder);
    TE::AudioSettings::add_OnAudioConfigurationChanged(handler);
    m_Manager->ReloadFMOD();
    EXPECT_EQ(m_Seen->changes.load(), 1);
    EXPECT_FALSE(m_Seen->deviceChanged.load());
    TE::AudioSettings::InvokeOnAudioConfigurationChanged(true);
    EXPECT_EQ(m_Seen->changes.load(), 2);
    EXPECT_TRUE(m_Seen->deviceChanged.load());
    TE::AudioSettings::remove_OnAudioConfigurationChanged(handler);
    EXPECT_EQ(TE::AudioSettings::OnAudioConfigurationChanged, nullptr);
    TE::AudioSettings::InvokeOnAudioConfigurationChanged(true); // nothing subscribed: nothing happens
    EXPECT_EQ(m_Seen->changes.load(), 2);

    TE::AudioListener::set_volume(0.25f);
    EXPECT_EQ(m_Manager->GetMasterVolume(), 0.25f);
    TE::AudioListener::set_pause(true);
    EXPECT_TRUE(m_Manager->IsPaused(false));
    TE::AudioListener::set_pause(false);
    EXPECT_FALSE(m_Manager->IsPaused(false));
}
} // namespace audio_script_tests
