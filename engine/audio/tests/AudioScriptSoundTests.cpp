// Clips whose samples a script makes, with the script runtime started as the player starts it: the kit's
// stream thread asks the clip's reader method for each chunk through the shared PCM-reader array, and
// the captured output is what the script wrote.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/audio/AudioClasses.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioCustomFilter.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioManager.h"
#include "engine/audio/AudioModule.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/sound/SoundChannel.h"
#include "engine/audio/sound/SoundManager.h"
#include "engine/audio/tests/AudioScriptTestStartup.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/objects/transform/Transform.h"
#include "engine/interfaces/ModuleInterfaces.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/player/startup/EngineStartup.h"
#include "engine/scripting/LazyScriptCache.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingBridgeImpl.h"
#include "engine/scripting/tests/behaviour/BehaviourTestClasses.h"
#include "engine/scripting/tests/behaviour/BehaviourTestSupport.h"
#include "platform/audiokit/AudioKitTesting.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Runtime.h"

using objects_test::LogCapture;

namespace
{
constexpr double kTone = 440.0;
constexpr float kLevel = 0.5f;

// What the script saw, written on the kit's threads.
struct ReaderSeen
{
    std::atomic<int> rate{48000};
    std::atomic<uint64_t> frame{0}; // the next frame the script writes
    std::atomic<int> calls{0};
    std::atomic<int> offMainCalls{0};
    std::atomic<int> unattached{0};
    std::atomic<int> fullChunks{0};
    std::atomic<int> shortChunks{0}; // the 1000 frames at the end of each pass
    std::atomic<int> otherArrays{0};
    std::atomic<rt::Array<float>*> firstFullArray{nullptr};
    std::atomic<int> positions{0};
    std::atomic<bool> throwNext{false};
};
ReaderSeen s_Seen;

float ToneAt(uint64_t frame, int rate)
{
    return kLevel * float(std::sin(2.0 * M_PI * kTone * double(frame) / double(rate)));
}

// The clip's script object: a stereo 440 Hz tone, frame by frame, from the position it was told.
struct ToneSource : rt::Object
{
    void OnAudioRead(rt::Array<float>* data)
    {
        ++s_Seen.calls;
        if (!CurrentThread::IsMainThread())
        {
            ++s_Seen.offMainCalls;
            if (Scripting::ThreadCurrent() == nullptr)
                ++s_Seen.unattached;
        }
        if (data->Length() == 2000)
            ++s_Seen.shortChunks;
        if (data->Length() == 4096)
        {
            ++s_Seen.fullChunks;
            rt::Array<float>* expected = nullptr;
            if (!s_Seen.firstFullArray.compare_exchange_strong(expected, data) && expected != data)
                ++s_Seen.otherArrays;
        }
        float* samples = data->Data();
        const int rate = s_Seen.rate;
        uint64_t frame = s_Seen.frame;
        for (int32_t i = 0; i + 1 < data->Length(); i += 2, ++frame)
            samples[i] = samples[i + 1] = ToneAt(frame, rate);
        s_Seen.frame = frame;
        if (s_Seen.throwNext.exchange(false))
            rt::RaiseInvalidOperationException("reader failed");
    }
    void OnAudioSetPosition(int32_t position)
    {
        ++s_Seen.positions;
        s_Seen.frame = uint64_t(uint32_t(position));
    }
};

// Script audio filters: a gain of one half, an offset of 0.1, and one that always throws.
struct HalfGain : bhtest::ScriptMonoBehaviour
{
    void OnAudioFilterRead(rt::Array<float>* data, int32_t)
    {
        for (int32_t i = 0; i < data->Length(); ++i)
            data->Data()[i] *= 0.5f;
    }
};
struct PlusTenth : bhtest::ScriptMonoBehaviour
{
    void OnAudioFilterRead(rt::Array<float>* data, int32_t)
    {
        for (int32_t i = 0; i < data->Length(); ++i)
            data->Data()[i] += 0.1f;
    }
};
struct Thrower : bhtest::ScriptMonoBehaviour
{
    void OnAudioFilterRead(rt::Array<float>* data, int32_t)
    {
        data->Data()[0] = 7.0f; // never reaches the output
        rt::RaiseInvalidOperationException("filter failed");
    }
};

// A script filter that makes the 440 Hz tone on both sides at the kit's rate, whatever it is handed.
struct ToneFilter : bhtest::ScriptMonoBehaviour
{
    void OnAudioFilterRead(rt::Array<float>* data, int32_t channels)
    {
        if (channels <= 0)
            return;
        float* samples = data->Data();
        uint64_t frame = s_Seen.frame;
        for (int32_t i = 0; i + channels <= data->Length(); i += channels, ++frame)
            for (int32_t c = 0; c < channels; ++c)
                samples[i + c] = ToneAt(frame, s_Seen.rate);
        s_Seen.frame = frame;
    }
};

void RegisterToneScript()
{
    rt::Image* image = rt::ImageGetOrCreate("Assembly-AudioTests.dll");
    rt::ClassBuilder<ToneSource>(image, "AudioTests", "ToneSource")
        .TORVO_RT_METHOD(ToneSource, OnAudioRead)
        .TORVO_RT_METHOD(ToneSource, OnAudioSetPosition);
    rt::ClassBuilder<HalfGain, bhtest::ScriptMonoBehaviour>(image, "AudioTests", "HalfGain")
        .TORVO_RT_METHOD(HalfGain, OnAudioFilterRead);
    rt::ClassBuilder<PlusTenth, bhtest::ScriptMonoBehaviour>(image, "AudioTests", "PlusTenth")
        .TORVO_RT_METHOD(PlusTenth, OnAudioFilterRead);
    rt::ClassBuilder<Thrower, bhtest::ScriptMonoBehaviour>(image, "AudioTests", "Thrower")
        .TORVO_RT_METHOD(Thrower, OnAudioFilterRead);
    rt::ClassBuilder<ToneFilter, bhtest::ScriptMonoBehaviour>(image, "AudioTests", "ToneFilter")
        .TORVO_RT_METHOD(ToneFilter, OnAudioFilterRead);
    rt::ImageSetupAll(image);
}

} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    return AudioScriptTestStartup<&RegisterToneScript>();
}

namespace
{
class AudioScriptSoundTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FMOD::Testing::clearFaults();
        m_Manager = CreateObjectOfClass<AudioManager>();
        m_Manager->Reset();
        SetManagerPtrInContext(kAudioManager, m_Manager);
        m_Manager->AfterLoad(0);
        ASSERT_NE(m_Manager->GetFMODSystem(), nullptr);
        int rate = 0;
        m_Manager->GetFMODSystem()->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
        m_Rate = rate;
        s_Seen.~ReaderSeen();
        new (&s_Seen) ReaderSeen();
        s_Seen.rate = rate;
        m_Class = Scripting::ClassFromName("AudioTests", "ToneSource");
        ASSERT_NE(m_Class, nullptr);
    }

    void TearDown() override
    {
        SetManagerPtrInContext(kAudioManager, nullptr);
        Object::DeleteInstance(m_Manager);
    }

    // A clip whose script object is a ToneSource, with its reader and position methods.
    AudioClip* MakeToneClip(int32_t frames, bool streamed)
    {
        AudioClip* clip = CreateObjectOfClass<AudioClip>();
        clip->Reset();
        clip->SetCachedScriptObject(Scripting::ObjectNew(m_Class));
        const ScriptingMethodPair reader = Scripting::ClassGetMethodFromName(m_Class, "OnAudioRead", 1);
        const ScriptingMethodPair position =
            Scripting::ClassGetMethodFromName(m_Class, "OnAudioSetPosition", 1);
        EXPECT_TRUE(reader.IsValid());
        EXPECT_TRUE(
            clip->CreateUserSound(frames, 2, m_Rate, streamed, Scripting::DomainGet(), reader, position));
        return clip;
    }

    std::vector<float> Render(unsigned frames)
    {
        std::vector<float> out(size_t(frames) * 2);
        EXPECT_EQ(FMOD::Testing::captureRender(m_Manager->GetFMODSystem(), out.data(), frames), FMOD_OK);
        return out;
    }

    AudioManager* m_Manager = nullptr;
    ScriptingClassPtr m_Class = nullptr;
    int m_Rate = 0;
};

// A streamed script reader of 440 Hz is heard: every captured frame is the tone the script wrote (its
// loop told to the script's position method), the reads after the first buffer run on the stream
// thread attached to the runtime, and each full chunk goes through the one cached 4096-sample array
// (the shorter last chunk of a pass gets an array of its own).
TEST_F(AudioScriptSoundTest, AStreamedScriptReaderOf440HzIsHeard)
{
    LogCapture log;
    // Looped after 9192 frames, the script told frame 0; the last chunk of each pass is shorter.
    const uint64_t loopFrames = 2048 * 4 + 1000;
    AudioClip* clip = MakeToneClip(int32_t(loopFrames), true);
    ASSERT_TRUE(clip->GetSoundHandle().IsValid());
    FMOD_MODE mode = 0;
    clip->GetSoundHandle().GetInstance()->GetSound()->getMode(&mode);
    EXPECT_EQ(mode & 0xFFFFu, 0x4D2u);
    SoundChannel channel = clip->CreateChannel(false);
    ASSERT_TRUE(channel.IsValid());
    std::vector<float> out;
    for (int block = 0; block < 12; ++block)
    {
        usleep(10000); // the stream thread's polls keep the ring ahead
        const std::vector<float> part = Render(1024);
        out.insert(out.end(), part.begin(), part.end());
    }
    for (size_t frame = 0; frame < out.size() / 2; ++frame)
    {
        ASSERT_NEAR(out[2 * frame], ToneAt(frame % loopFrames, m_Rate), 1e-6f) << frame;
        ASSERT_NEAR(out[2 * frame + 1], ToneAt(frame % loopFrames, m_Rate), 1e-6f) << frame;
    }
    EXPECT_GT(s_Seen.offMainCalls.load(), 0);
    EXPECT_EQ(s_Seen.unattached.load(), 0);
    EXPECT_GE(s_Seen.shortChunks.load(), 1);
    EXPECT_EQ(s_Seen.fullChunks.load() + s_Seen.shortChunks.load(), s_Seen.calls.load());
    EXPECT_EQ(s_Seen.otherArrays.load(), 0); // a short chunk did not replace the cached array
    EXPECT_GE(s_Seen.positions.load(), 1);
    channel = SoundChannel();
    Object::DeleteInstance(clip);
    EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].message;
}

// A reader that throws leaves the kit's buffer as it was (silence) for that chunk, its exception is
// reported with the clip's instance ID, and the sound goes on. A clip without legacy data refuses the queue
// read with the exact error.
TEST_F(AudioScriptSoundTest, AThrowingReaderLeavesSilenceAndNonLegacyClipsAreRefused)
{
    {
        bhtest::LogSink sink;
        s_Seen.throwNext = true;
        AudioClip* clip = MakeToneClip(2048 * 4, false); // a sample: read whole, now
        ASSERT_TRUE(clip->GetSoundHandle().IsValid());
        SoundChannel channel = clip->CreateChannel(false);
        const std::vector<float> out = Render(4096);
        EXPECT_EQ(out[2 * 100], 0.0f);          // the first chunk threw
        EXPECT_NE(out[2 * (2048 + 100)], 0.0f); // the next one is the tone
        ASSERT_EQ(sink.m_Exceptions.size(), 1u);
        EXPECT_NE(sink.m_Exceptions[0].message.find("reader failed"), std::string::npos);
        EXPECT_EQ(sink.m_Exceptions[0].instanceID, clip->GetInstanceID());
        channel = SoundChannel();
        Object::DeleteInstance(clip);
    }
    LogCapture log;
    AudioClip* plain = CreateObjectOfClass<AudioClip>();
    plain->Reset();
    char bytes[4] = {};
    void* buffer = bytes;
    EXPECT_FALSE(plain->GetQueuedAudioData(&buffer, 4));
    EXPECT_EQ(log.CountExact("Trying to call bool AudioClip::GetQueuedAudioData(void **, unsigned int) on "
                             "non-legacy AudioClip!"),
              1u);
    Object::DeleteInstance(plain);
}
// A script component with a filter method, its filter DSP added to the group the sources' effects
// go through.
struct ScriptFilter
{
    ScriptFilter(GameObject& go, const char* className, AudioManager& manager)
    {
        m_Behaviour = CreateObjectOfClass<MonoBehaviour>();
        m_Behaviour->Reset();
        go.AddComponentInternal(m_Behaviour);
        m_Behaviour->SetScriptByClass(Scripting::ClassFromName("AudioTests", className));
        m_Behaviour->AfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        m_Filter = new AudioCustomFilter(*m_Behaviour);
        m_Filter->SetEnabled(true);
        EXPECT_NE(m_Filter->GetDSP(), nullptr);
        EXPECT_EQ(manager.GetChannelGroup_FX_IgnoreVolume()->addDSP(m_Filter->GetDSP(), nullptr), FMOD_OK);
    }
    ~ScriptFilter() { delete m_Filter; }
    MonoBehaviour* m_Behaviour = nullptr;
    AudioCustomFilter* m_Filter = nullptr;
};

// Filter A (x 0.5) added to "FX_IgnoreVol", then B (+ 0.1): the later one processes first, so the
// output is A(B(x)). A filter that throws is reported once per block and passes its input on.
TEST_F(AudioScriptSoundTest, ScriptFiltersChainInTheirGroupAndAThrowingOnePassesItsInput)
{
    bhtest::World world;
    struct Case
    {
        std::vector<const char*> filters;
        float gain, offset;
        size_t exceptions;
    } cases[] = {
        {{"HalfGain", "PlusTenth"}, 0.5f, 0.05f, 0},
        {{"Thrower"}, 1.0f, 0.0f, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.filters[0]);
        bhtest::LogSink sink;
        GameObject* go = bhtest::NewGameObject("Filters");
        std::vector<std::unique_ptr<ScriptFilter>> filters;
        for (const char* name : c.filters)
            filters.push_back(std::make_unique<ScriptFilter>(*go, name, *m_Manager));
        s_Seen.frame = 0;
        AudioClip* clip = MakeToneClip(2048 * 4, false);
        SoundChannel channel = clip->CreateChannel(true);
        ASSERT_TRUE(channel.IsValid());
        ASSERT_NE(channel->GetFMODChannel(), nullptr);
        channel->GetFMODChannel()->setChannelGroup(m_Manager->GetChannelGroup_FX_IgnoreVolume());
        channel->GetFMODChannel()->setPaused(false);
        const std::vector<float> out = Render(2048);
        for (size_t frame = 0; frame < 2048; ++frame)
            ASSERT_NEAR(out[2 * frame], ToneAt(frame, m_Rate) * c.gain + c.offset, 1e-6f) << frame;
        EXPECT_EQ(sink.m_Exceptions.size(), c.exceptions);
        channel = SoundChannel();
        Object::DeleteInstance(clip);
        filters.clear();
        bhtest::DestroyGameObject(go);
    }
}
} // namespace

namespace
{
// A script component of the named class on `go`, loaded as a scene read loads it.
MonoBehaviour* AddFilterScript(GameObject& go, const char* className)
{
    MonoBehaviour* behaviour = CreateObjectOfClass<MonoBehaviour>();
    behaviour->Reset();
    go.AddComponentInternal(behaviour);
    behaviour->SetScriptByClass(Scripting::ClassFromName("AudioTests", className));
    behaviour->AfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return behaviour;
}

// A source without a clip plays the script filter of its game object as its main channel: the filter's
// output (+0.1 over the silence it is handed) is heard from the update that starts it, the filter stays
// out of the source's own chain, and Stop hands it back. A built-in first filter, or a script filter the
// object's listener took first, is refused with its warning.
TEST_F(AudioScriptSoundTest, ASourceWithoutAClipPlaysItsScriptFilter)
{
    bhtest::World world;
    GameObject* go = bhtest::NewGameObject("Speaker");
    AddComponentByName(*go, "AudioSource", nullptr);
    MonoBehaviour* behaviour = AddFilterScript(*go, "PlusTenth");
    auto* source = go->QueryComponent<AudioSource>();
    ASSERT_NE(source, nullptr);
    source->Reset();
    {
        LogCapture log;
        source->Play();
        EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].message;
    }
    ASSERT_NE(source->GetPlayingDSP(), nullptr);
    EXPECT_EQ(source->GetPlayingDSP(), behaviour->GetExistingAudioFilter());
    void* userData = nullptr;
    source->GetPlayingDSP()->getUserData(&userData);
    auto* filter = static_cast<AudioCustomFilter*>(userData);
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->m_PlayingSource, source);
    GetPlayerLoopServices().audioUpdate();
    const std::vector<float> out = Render(2048);
    EXPECT_NEAR(out[2000], 0.1f, 1e-4f);
    EXPECT_NEAR(out[2001], 0.1f, 1e-4f);
    source->Stop(true);
    EXPECT_EQ(source->GetPlayingDSP(), nullptr);
    EXPECT_EQ(filter->m_PlayingSource, nullptr);

    struct Case
    {
        const char* name;
        std::vector<const char*> components;
        std::string warning;
        bool sourceInstance;
    } cases[] = {
        {"built-in first", {"AudioSource", "AudioHighPassFilter"},
         "Only custom filters can be played. Please add a custom filter or an audioclip to the audiosource "
         "(Refused).",
         false},
        {"the listener's", {"AudioListener", "AudioSource"},
         "GameObject has both an AudioSource and an AudioListener attached. While built-in filters like lowpass "
         "are instantiated separately, the custom script DSP filter components may only be used by either the "
         "AudioSource or AudioListener at a time. In this case it was attached to the AudioListener first, so it "
         "remains connected to this.",
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject* refused = bhtest::NewGameObject("Refused");
        for (const char* component : c.components)
            AddComponentByName(*refused, component, nullptr);
        AddFilterScript(*refused, "PlusTenth");
        if (auto* listener = refused->QueryComponent<AudioListener>())
            listener->ApplyFilters();
        auto* other = refused->QueryComponent<AudioSource>();
        other->Reset();
        LogCapture log;
        other->Play();
        EXPECT_EQ(other->GetPlayingDSP(), nullptr);
        EXPECT_FALSE(other->GetMainChannel().IsValid());
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, c.warning);
        EXPECT_EQ(log.Entries()[0].instanceID, c.sourceInstance ? other->GetInstanceID() : 0);
        bhtest::DestroyGameObject(refused);
    }
    bhtest::DestroyGameObject(go);
}

// Destroying the script component whose filter a source plays stops that source: it lets go of the DSP the
// filter releases, so a later Stop or Play touches nothing freed.
TEST_F(AudioScriptSoundTest, DestroyingThePlayedFilterStopsItsSource)
{
    bhtest::World world;
    GameObject* go = bhtest::NewGameObject("Speaker");
    AddComponentByName(*go, "AudioSource", nullptr);
    MonoBehaviour* behaviour = AddFilterScript(*go, "PlusTenth");
    auto* source = go->QueryComponent<AudioSource>();
    source->Reset();
    source->Play();
    ASSERT_NE(source->GetPlayingDSP(), nullptr);
    ASSERT_TRUE(source->IsPlaying());
    DestroyObject(behaviour);
    EXPECT_EQ(source->GetPlayingDSP(), nullptr);
    EXPECT_FALSE(source->IsPlaying());
    source->Stop(true);
    source->Play();
    EXPECT_EQ(source->GetPlayingDSP(), nullptr) << "nothing left to play";
    bhtest::DestroyGameObject(go);
}

// A script filter played without a clip runs at the output rate: each frame it makes is one captured
// frame, so its 440 Hz tone is heard at 440 Hz, sample for sample.
TEST_F(AudioScriptSoundTest, AScriptFilterPlayedWithoutAClipMakesItsToneAtTheOutputRate)
{
    bhtest::World world;
    GameObject* go = bhtest::NewGameObject("Generator");
    AddComponentByName(*go, "AudioSource", nullptr);
    AddFilterScript(*go, "ToneFilter");
    auto* source = go->QueryComponent<AudioSource>();
    source->Reset();
    source->Play();
    ASSERT_NE(source->GetPlayingDSP(), nullptr);
    GetPlayerLoopServices().audioUpdate();
    const std::vector<float> out = Render(unsigned(m_Rate) + 4096);
    // The tone's frame 0 is silent: its first heard frame is frame 1.
    std::size_t first = 0;
    while (first < out.size() / 2 && std::fabs(out[2 * first]) < 1e-6f)
        ++first;
    ASSERT_LT(first, 4096u) << "the filter is heard from its first block";
    std::size_t differ = 0;
    int rising = 0;
    for (std::size_t i = 0; i < std::size_t(m_Rate); ++i)
    {
        const std::size_t at = first + i;
        const float want = ToneAt(i + 1, m_Rate);
        differ += std::fabs(out[2 * at] - want) > 1e-4f || std::fabs(out[2 * at + 1] - want) > 1e-4f ? 1 : 0;
        rising += i > 0 && out[2 * at - 2] < 0.0f && out[2 * at] >= 0.0f ? 1 : 0;
    }
    EXPECT_EQ(differ, 0u) << "from frame " << first;
    EXPECT_NEAR(rising, 440, 1) << "upward zero crossings in one second";
    source->Stop(true);
    bhtest::DestroyGameObject(go);
}
} // namespace
