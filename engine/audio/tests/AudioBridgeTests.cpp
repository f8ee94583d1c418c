// The audio bridge as the player runs it: the module registrar creates the audio module and fills the
// player loop's audio steps, the audio manager starts the kit from its settings (on the kit's capture
// output, chosen as the player's environment chooses it), and every check reads the captured samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/audio/AudioClasses.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioCustomFilter.h"
#include "engine/audio/AudioManager.h"
#include "engine/audio/AudioModule.h"
#include "engine/audio/AudioPluginEffect.h"
#include "engine/audio/AudioStreamSource.h"
#include "engine/audio/sound/SoundChannel.h"
#include "engine/audio/sound/SoundManager.h"
#include "engine/audio/tests/AudioCaptureTestSupport.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/interfaces/ModuleInterfaces.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/serialize/SerializeUtility.h"
#include "platform/audiokit/AudioKitTesting.h"
#include "platform/audiokit/tests/WavWriter.h"

using objects_test::LogCapture;

namespace
{
void RegisterAudioTestClasses()
{
    RegisterBehaviourClassCallbacks();
    RegisterGameManagerClassCallbacks();
    RegisterAudioClassCallbacks();
}
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    // The headless player's audio goes to the capture output.
    setenv("TORVO_AUDIO_OUTPUT", "capture", 1);
    EngineTestStartup startup;
    startup.registerClasses = &RegisterAudioTestClasses;
    startup.registerMessageHandlers = []
    {
        RegisterAudioModule();
        GetEngineInitCallbacks().initialize.Invoke();
    };
    startup.afterStop = [] { GetEngineInitCallbacks().cleanup.Invoke(); };
    return startup;
}

namespace
{
int s_ConfigurationChanges = 0;
bool s_ReloadInsideNotification = false;

void CountConfigurationChange()
{
    ++s_ConfigurationChanges;
    if (s_ReloadInsideNotification)
        GetAudioManager().ReloadFMOD();
}

std::string Journal()
{
    const unsigned int size = FMOD::Testing::journal(nullptr, 0);
    std::string text(size, '\0');
    FMOD::Testing::journal(text.data(), size);
    text.resize(size > 0 ? size - 1 : 0);
    return text;
}

size_t CountLines(const std::string& text, const std::string& line)
{
    size_t n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        ++n;
    return n;
}

// An audio manager in its slot, configured before its first AfterLoad.
class AudioBridgeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Dir = std::filesystem::temp_directory_path() /
                ("audiobridge-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_Dir);
        FMOD::Testing::clearFaults();
        FMOD::Testing::clearJournal();
        m_Manager = CreateObjectOfClass<AudioManager>();
        m_Manager->Reset();
        SetManagerPtrInContext(kAudioManager, m_Manager);
        s_ConfigurationChanges = 0;
        s_ReloadInsideNotification = false;
        GetGlobalCallbacks().audioConfigurationChanged.Register(&CountConfigurationChange);
    }

    void TearDown() override
    {
        GetGlobalCallbacks().audioConfigurationChanged.Unregister(&CountConfigurationChange);
        for (AudioClip* clip : m_Clips)
            Object::DeleteInstance(clip);
        SetManagerPtrInContext(kAudioManager, nullptr);
        Object::DeleteInstance(m_Manager);
        FMOD::Testing::clearFaults();
        std::error_code ec;
        std::filesystem::remove_all(m_Dir, ec);
    }

    void Start() { m_Manager->AfterLoad(0); }
    FMOD::System* Kit() const { return m_Manager->GetFMODSystem(); }
    int Rate() const { return audio_test::KitRate(Kit()); }
    // One frame of the player loop's audio step.
    void Frame() { GetPlayerLoopServices().audioUpdate(); }

    std::vector<float> Render(unsigned frames) { return audio_test::CaptureFrames(Kit(), frames); }

    // A stereo WAV of `frames` frames of value `level`, written `offset` bytes into a resource file.
    AudioClip* MakeClip(int frames, float level, int rate, uint64_t offset, bool background)
    {
        const std::string path = (m_Dir / ("clip" + std::to_string(m_Clips.size()) + ".resource")).string();
        m_Clips.push_back(audio_test::MakeConstantClip(path, frames, level, rate, offset, background));
        return m_Clips.back();
    }

    AudioManager* m_Manager = nullptr;
    std::vector<AudioClip*> m_Clips;
    std::filesystem::path m_Dir;
};

FMOD::ChannelGroup* Parent(FMOD::ChannelGroup* group)
{
    FMOD::ChannelGroup* parent = nullptr;
    EXPECT_EQ(group->getParentGroup(&parent), FMOD_OK);
    return parent;
}
} // namespace

TEST_F(AudioBridgeTest, StartupBuildsTheGroupTreeAndTheMasterDSPCountsEveryRenderedFrame)
{
    LogCapture log;
    Start();
    ASSERT_NE(Kit(), nullptr);
    ASSERT_NE(GetAudioModule(), nullptr);
    ASSERT_NE(m_Manager->GetSoundManager(), nullptr);
    FMOD::ChannelGroup* master = m_Manager->GetChannelGroup_FMODMaster();
    EXPECT_EQ(Parent(m_Manager->GetChannelGroup_FX_IgnoreVolume()), master);
    EXPECT_EQ(Parent(m_Manager->GetChannelGroup_NoFX_IgnoreVolume()), master);
    EXPECT_EQ(Parent(m_Manager->GetChannelGroup_FX_UseVolume()),
              m_Manager->GetChannelGroup_FX_IgnoreVolume());
    EXPECT_EQ(Parent(m_Manager->GetChannelGroup_NoFX_UseVolume()),
              m_Manager->GetChannelGroup_NoFX_IgnoreVolume());
    char name[32] = {};
    ASSERT_NE(m_Manager->GetMasterDSP(), nullptr);
    m_Manager->GetMasterDSP()->getInfo(name, nullptr, nullptr, nullptr, nullptr);
    EXPECT_STREQ(name, "MasterDSP");

    const uint64_t before = GetAudioHostState().dspClock.load();
    unsigned int block = 0;
    int buffers = 0;
    Kit()->getDSPBufferSize(&block, &buffers);
    Render(block * 3);
    Frame();
    EXPECT_EQ(GetAudioHostState().dspClock.load() - before, uint64_t(block) * 3);
    EXPECT_EQ(GetAudioHostState().dspClock.load(), m_Manager->GetDSPClock());
    EXPECT_EQ(GetAudioHostState().sampleRate.load(), uint32_t(Rate()));
    EXPECT_EQ(GetAudioHostState().flags.load() & 1u, 1u);
    EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].message;
}

TEST_F(AudioBridgeTest, DisabledAudioNeverTouchesTheKit)
{
    LogCapture log;
    m_Manager->m_DisableAudio = true;
    Start();
    Frame();
    EXPECT_EQ(Kit(), nullptr);
    EXPECT_EQ(Journal(), "");
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_TRUE(GetAudioModule() != nullptr);
    AudioClip* clip = MakeClip(64, 0.5f, 48000, 0, false);
    EXPECT_FALSE(clip->CreateChannel(false).IsValid());
    EXPECT_EQ(clip->GetLoadState(), 0);
}

// A clip read from a byte range of its resource file, opened in the background while the open is held:
// its channel buffers volume, group and a start delay, starts in the first update after the open goes
// on, and its samples come out at the set level, from the delay on, for exactly the clip's length.
TEST_F(AudioBridgeTest, ABackgroundLoadedClipStartsAfterItsOpenWithEveryBufferedSetting)
{
    LogCapture log;
    Start();
    ASSERT_NE(Kit(), nullptr);
    const int rate = Rate();
    const int frames = 3000;
    AudioClip* clip = MakeClip(frames, 0.5f, rate, 123, true);
    FMOD::Testing::holdOpens(Kit(), true);
    clip->LoadSound();
    EXPECT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateLoadingContainer);
    const uint64_t now = m_Manager->GetDSPClock();
    const uint64_t delay = 1500;
    SoundChannel channel = clip->CreateChannel(true, now + delay);
    ASSERT_TRUE(channel.IsValid());
    EXPECT_EQ(channel->GetFMODChannel(), nullptr);
    channel->m_SourceVolume = 0.5f;
    channel->setChannelGroup(m_Manager->GetChannelGroup_FX_UseVolume());
    channel->SetLoop(false);
    channel->setMute(false);
    channel->SetPositionPCM(0);
    channel->setPriority(64);
    FMOD_REVERB_CHANNELPROPERTIES reverb{};
    reverb.Room = -500;
    channel->setReverbProperties(&reverb);
    channel->setPan(0.0f);
    const FMOD_VECTOR at{1, 2, 3}, still{0, 0, 0};
    channel->set3DAttributes(&at, &still);
    channel->set3DDopplerLevel(1.0f);
    channel->set3DMinMaxDistance(1.0f, 500.0f);
    channel->set3DPanLevel(0.0f);
    channel->set3DSpread(0.0f);
    channel->m_SourcePaused = false;
    bool playing = true, isVirtual = false;
    channel->isPlaying(&playing);
    channel->isVirtual(&isVirtual);
    EXPECT_FALSE(playing);
    EXPECT_TRUE(isVirtual);
    uint32_t positionMS = 7;
    channel->GetPositionMS(&positionMS);
    EXPECT_EQ(positionMS, 0u);
    FMOD_REVERB_CHANNELPROPERTIES buffered{};
    EXPECT_EQ(channel->getReverbProperties(&buffered), FMOD_OK);
    EXPECT_EQ(buffered.Room, -500) << "the buffered properties while pending";
    Frame();
    EXPECT_EQ(channel->GetFMODChannel(), nullptr);

    FMOD::Testing::clearJournal();
    FMOD::Testing::holdOpens(Kit(), false);
    for (int i = 0; i < 2000 && clip->GetLoadState() != SoundHandle::kLoadStateLoaded; ++i)
    {
        usleep(1000);
        Frame();
    }
    ASSERT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateLoaded);
    ASSERT_TRUE(channel.IsValid());
    ASSERT_NE(channel->GetFMODChannel(), nullptr);
    const std::string journal = Journal();
    // The buffered settings reach the kit in their fixed order, the channel unpaused last.
    const char* const order[] = {
        "Channel::setMute",     "Channel::setMode",          "Channel::setPosition",
        "Channel::setChannelGroup", "Channel::setPriority", "Channel::setReverbProperties",
        "Channel::setDelay",    "Channel::setPan",           "Channel::set3DAttributes",
        "Channel::set3DDopplerLevel", "Channel::set3DMinMaxDistance", "Channel::set3DPanLevel",
        "Channel::set3DSpread", "Channel::setVolume"};
    size_t previous = std::string::npos;
    for (const char* call : order)
    {
        const size_t at = journal.find(call);
        ASSERT_NE(at, std::string::npos) << call;
        if (previous != std::string::npos)
        {
            EXPECT_LT(previous, at) << call << " comes after the call before it";
        }
        previous = at;
    }
    EXPECT_LT(previous, journal.rfind("Channel::setPaused")) << "unpaused last";
    FMOD_REVERB_CHANNELPROPERTIES applied{};
    EXPECT_EQ(channel->getReverbProperties(&applied), FMOD_OK);
    EXPECT_EQ(applied.Room, -500) << "the kit channel's own, as applied";

    uint32_t hi = 9, lo = 9;
    channel->getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &hi, &lo);
    EXPECT_EQ((uint64_t(hi) << 32) | lo, now + delay);
    const std::vector<float> out = Render(unsigned(delay + frames + 2048));
    size_t first = out.size(), last = 0;
    for (size_t i = 0; i < out.size(); i += 2)
    {
        if (std::fabs(out[i]) > 1e-6f)
        {
            first = std::min(first, i / 2);
            last = i / 2;
        }
    }
    ASSERT_LT(first, out.size());
    EXPECT_EQ(first, size_t(delay));
    EXPECT_EQ(last - first + 1, size_t(frames));
    EXPECT_NEAR(out[(first + 100) * 2], 0.25f, 1e-4f);
    EXPECT_NEAR(out[(first + 100) * 2 + 1], 0.25f, 1e-4f);
    Frame(); // the channel's end reaches the engine in the kit's update
    EXPECT_FALSE(channel.IsValid());
    EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].message;
}

// A clip whose resource slice runs past the end of its file (a size or an offset beyond it) gets no
// sound: the open fails with its error logged, and a channel asked for plays nothing.
TEST_F(AudioBridgeTest, AResourceSlicePastItsFileGivesAnErrorAndNoSound)
{
    Start();
    ASSERT_NE(Kit(), nullptr);
    struct Case
    {
        uint64_t extraSize, offsetShift;
    } cases[] = {{1000, 0}, {0, 1u << 20}};
    for (const Case& c : cases)
    {
        LogCapture log;
        AudioClip* clip = MakeClip(1000, 0.5f, Rate(), 0, false);
        clip->m_Resource.m_Size += c.extraSize;
        clip->m_Resource.m_Offset += c.offsetShift;
        clip->LoadSound();
        Frame();
        EXPECT_NE(clip->GetLoadState(), SoundHandle::kLoadStateLoaded);
        EXPECT_EQ(log.Count("Error: Cannot create FMOD::Sound instance"), 1u);
        SoundChannel channel = clip->CreateChannel(false);
        for (float sample : Render(1024))
            ASSERT_EQ(sample, 0.0f);
    }
}

TEST_F(AudioBridgeTest, PendingChannelsAllStoppedDisposeTheSoundAndStaySilent)
{
    Start();
    ASSERT_NE(Kit(), nullptr);
    AudioClip* clip = MakeClip(2000, 0.5f, Rate(), 0, true);
    FMOD::Testing::holdOpens(Kit(), true);
    SoundChannel a = clip->CreateChannel(false);
    SoundChannel b = clip->CreateChannel(false);
    ASSERT_TRUE(a.IsValid() && b.IsValid());
    a->Stop();
    b->Stop();
    SoundManager* sounds = m_Manager->GetSoundManager();
    EXPECT_EQ(sounds->GetLoadingCount(), 1);
    FMOD::Testing::holdOpens(Kit(), false);
    for (int i = 0; i < 2000 && sounds->GetLoadingCount() != 0; ++i)
    {
        usleep(1000);
        Frame();
    }
    Frame();
    EXPECT_EQ(sounds->GetLoadingCount(), 0);
    EXPECT_EQ(sounds->GetLoadedCount(), 0);
    EXPECT_EQ(sounds->GetDisposedCount(), 0);
    EXPECT_FALSE(a.IsValid());
    for (float x : Render(4096))
        ASSERT_EQ(x, 0.0f);
}

TEST_F(AudioBridgeTest, AStreamedClipPlayedTwiceOpensASecondInstance)
{
    Start();
    ASSERT_NE(Kit(), nullptr);
    AudioClip* clip = MakeClip(48000, 0.25f, Rate(), 16, false);
    clip->m_LoadType = kAudioClipStreamed;
    SoundChannel first = clip->CreateChannel(false);
    SoundChannel second = clip->CreateChannel(false);
    ASSERT_TRUE(first.IsValid() && second.IsValid());
    EXPECT_NE(first->m_SoundHandle.GetInstance(), second->m_SoundHandle.GetInstance());
    EXPECT_EQ(m_Manager->GetSoundManager()->GetLoadedCount(), 2);
}

TEST_F(AudioBridgeTest, PausedTimeIsCountedOnTheDSPClock)
{
    Start();
    ASSERT_NE(Kit(), nullptr);
    unsigned int block = 0;
    int buffers = 0;
    Kit()->getDSPBufferSize(&block, &buffers);
    Render(block);
    const uint64_t pausedAt = m_Manager->GetDSPClock();
    GetAudioModule() != nullptr ? static_cast<AudioModule*>(GetAudioModule())->SetApplicationPause(true)
                                : void();
    Render(block * 2);
    m_Manager->SetListenerPause(true); // a second flag does not move the pause start
    Render(block * 2);
    m_Manager->SetListenerPause(false);
    EXPECT_TRUE(m_Manager->IsPaused(true));
    static_cast<AudioModule*>(GetAudioModule())->SetApplicationPause(false);
    EXPECT_EQ(m_Manager->GetAccumulatedPauseTicks(), m_Manager->GetDSPClock() - pausedAt);
    EXPECT_EQ(m_Manager->GetAccumulatedPauseTicks(), uint64_t(block) * 4);
}

TEST(AudioScheduleTest, ScheduledStartTicks)
{
    struct Case
    {
        double t;
        int rate;
        uint64_t paused, now, expected;
    } cases[] = {
        {2.0, 48000, 4000, 777, 100000},
        {-0.5, 48000, 4000, 1000, 25000},
        {0.0, 48000, 4000, 1000, 0},
        {INFINITY, 48000, 0, 0, 0},
        {NAN, 48000, 0, 0, 0},
        {1e300, 48000, 5, 0, UINT64_MAX},
        {-1e300, 48000, 0, 5, UINT64_MAX},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AudioManager::ScheduledStartTicks(c.t, c.rate, c.paused, c.now), c.expected) << c.t;
}

TEST_F(AudioBridgeTest, AKitInitFailureFallsBackToTheNullOutput)
{
    LogCapture log;
    FMOD::Testing::setFault("System::init", FMOD_ERR_OUTPUT_INIT, 1);
    Start();
    ASSERT_NE(Kit(), nullptr);
    EXPECT_EQ(log.CountExact("FMOD failed to initialize the output device, attempting to initialize the null "
                             "output."),
              1u);
    EXPECT_EQ(log.Entries().size(), 1u);
    FMOD_OUTPUTTYPE output = FMOD_OUTPUTTYPE_AUTODETECT;
    Kit()->getOutput(&output);
    EXPECT_EQ(output, FMOD_OUTPUTTYPE_NOSOUND);
    EXPECT_NE(m_Manager->GetSoundManager(), nullptr);
}

TEST_F(AudioBridgeTest, ARefusedSpeakerModeFallsBackToStereoOnceWithoutALaterRestart)
{
    LogCapture log;
    FMOD::Testing::setFault("System::setSpeakerMode", FMOD_ERR_INVALID_PARAM, 1);
    Start();
    ASSERT_NE(Kit(), nullptr);
    EXPECT_EQ(log.CountExact("FMOD could not set speaker mode to the one specified in the project settings. "
                             "Falling back to stereo."),
              1u);
    EXPECT_EQ(log.Entries().size(), 1u);
    FMOD::Testing::clearJournal();
    Start();
    EXPECT_EQ(CountLines(Journal(), "System::close"), 0u);
    EXPECT_EQ(s_ConfigurationChanges, 0);
}

// A group that cannot be made leaves a half-started kit: the start-up line names the failure and the
// frames go on without calling through the missing groups.
TEST_F(AudioBridgeTest, AGroupFailureIsReportedAndFramesGoOn)
{
    LogCapture log;
    FMOD::Testing::setFault("System::createChannelGroup", FMOD_ERR_MEMORY, 1);
    Start();
    EXPECT_EQ(log.CountExact(std::string("FMOD failed to setup channel groups ... ") +
                             FMOD_ErrorString(FMOD_ERR_MEMORY)),
              1u);
    EXPECT_EQ(m_Manager->GetSoundManager(), nullptr);
    ASSERT_NE(Kit(), nullptr);
    for (int i = 0; i < 3; ++i)
        Frame();
    // The missing groups count as invalid handles, at each of the three volume settings (the half-started
    // kit takes the running kit's path in AfterLoad); nothing calls through them.
    m_Manager->SetMasterVolume(0.5f);
    Start();
    EXPECT_EQ(log.Count("Error executing m_ChannelGroup_FX_UseVolume->setVolume(m_MasterVolume) (" +
                        std::string(FMOD_ErrorString(FMOD_ERR_INVALID_HANDLE)) + ")"),
              3u);
    EXPECT_EQ(log.Entries().size(), 7u) << log.Entries().back().message;
}

TEST_F(AudioBridgeTest, AChangedFormatRestartsOnceAndNotifiesOnce)
{
    Start();
    ASSERT_NE(Kit(), nullptr);
    // A 1 kHz tone at the start rate; after the restart at 44100 Hz the clip's sound comes back and the
    // kit resamples it, so it is still 1 kHz.
    const int startRate = Rate();
    const int frames = startRate / 2;
    std::vector<float> tone(size_t(frames) * 2);
    for (int i = 0; i < frames; ++i)
        tone[size_t(i) * 2] = tone[size_t(i) * 2 + 1] =
            0.5f * float(std::sin(2.0 * M_PI * 1000.0 * i / startRate));
    AudioClip* clip = MakeClip(1, 0.0f, startRate, 0, false);
    {
        const std::vector<unsigned char> wav = audiokit_test::makeWav(tone, 2, startRate, 32, true);
        FILE* f = std::fopen(clip->m_Resource.m_Source.c_str(), "wb");
        std::fwrite(wav.data(), 1, wav.size(), f);
        std::fclose(f);
        clip->m_Resource.m_Size = wav.size();
        clip->m_Length = 0.5f;
    }
    clip->LoadSound();
    m_Manager->m_SampleRate = 44100;
    FMOD::Testing::clearJournal();
    Start();
    EXPECT_EQ(CountLines(Journal(), "System::close"), 1u);
    EXPECT_EQ(Rate(), 44100);
    EXPECT_EQ(s_ConfigurationChanges, 1);
    EXPECT_NE(m_Manager->GetSoundManager(), nullptr);
    EXPECT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateLoaded);
    SoundChannel channel = clip->CreateChannel(false);
    ASSERT_TRUE(channel.IsValid());
    const std::vector<float> out = Render(8820);
    int crossings = 0;
    for (size_t i = 1; i < 8820; ++i)
        crossings += (out[(i - 1) * 2] < 0.0f) != (out[i * 2] < 0.0f) ? 1 : 0;
    EXPECT_NEAR(crossings, 400, 4); // 0.2 s of 1 kHz

    // Only the volume changed: no restart, the volume reaches both UseVol groups.
    FMOD::Testing::clearJournal();
    m_Manager->m_Volume = 0.25f;
    Start();
    EXPECT_EQ(CountLines(Journal(), "System::close"), 0u);
    float volume = 0.0f;
    m_Manager->GetChannelGroup_NoFX_UseVolume()->getVolume(&volume);
    EXPECT_EQ(volume, 0.25f);
    m_Manager->GetChannelGroup_FX_UseVolume()->getVolume(&volume);
    EXPECT_EQ(volume, 0.25f);
}

TEST_F(AudioBridgeTest, ARestartInsideTheNotificationGetsOneNestedCallThenTheRecursionError)
{
    LogCapture log;
    Start();
    ASSERT_NE(Kit(), nullptr);
    s_ReloadInsideNotification = true;
    m_Manager->ReloadFMOD();
    s_ReloadInsideNotification = false;
    EXPECT_EQ(s_ConfigurationChanges, 2);
    EXPECT_EQ(
        log.CountExact("It appears that OnAudioConfigurationChanged is being called recursively and "
                       "therefore the calls have been aborted after two recursions. Use the deviceWasChanged "
                       "argument to only call AudioSettings.SetConfiguration in response to device "
                       "changes."),
        1u);
    EXPECT_EQ(m_Manager->GetConfigurationChangeDepth(), 0);
}

TEST_F(AudioBridgeTest, OutputDriverSelectionFollowsGUIDsAndFallsBackOnAFailingDriver)
{
    Start();
    ASSERT_NE(Kit(), nullptr);
    ASSERT_EQ(FMOD::Testing::addTestDriver(Kit(), "A", false), FMOD_OK);
    ASSERT_EQ(FMOD::Testing::addTestDriver(Kit(), "B", false), FMOD_OK);
    ASSERT_EQ(FMOD::Testing::addTestDriver(Kit(), "C", true), FMOD_OK);
    Frame();
    const int count = m_Manager->GetNumOutputDrivers();
    ASSERT_GE(count, 3);
    FMOD_GUID b{}, c{};
    char name[64];
    for (int i = 0; i < count; ++i)
    {
        FMOD_GUID guid{};
        Kit()->getDriverInfo(i, name, sizeof(name), &guid);
        if (std::string(name) == "B")
            b = guid;
        if (std::string(name) == "C")
            c = guid;
    }
    s_ConfigurationChanges = 0;
    EXPECT_TRUE(m_Manager->SetOutputDriver(&b));
    Frame();
    EXPECT_EQ(s_ConfigurationChanges, 1);
    int driver = -1;
    Kit()->getDriver(&driver);
    EXPECT_TRUE(m_Manager->SetOutputDriver(&b)); // already current: nothing changes
    Frame();
    EXPECT_EQ(s_ConfigurationChanges, 1);

    EXPECT_FALSE(m_Manager->SetOutputDriver(&c));
    int after = -1;
    Kit()->getDriver(&after);
    EXPECT_EQ(after, driver);
    FMOD_GUID unknown{};
    unknown.Data1 = 0xDEADBEEF;
    EXPECT_FALSE(m_Manager->SetOutputDriver(&unknown));

    // The chosen driver goes away: the warning, and the kit restarts within that update.
    LogCapture log;
    FMOD::Testing::clearJournal();
    ASSERT_EQ(FMOD::Testing::removeTestDriver(Kit(), "B"), FMOD_OK);
    Frame();
    EXPECT_EQ(log.Count("Default audio device was changed, but the audio system failed to initialize it"),
              1u);
    EXPECT_EQ(CountLines(Journal(), "System::close"), 1u);
    std::string messages;
    for (const LogCapture::Entry& entry : log.Entries())
        messages += entry.message + "\n";
    EXPECT_NE(m_Manager->GetSoundManager(), nullptr) << messages;
}

namespace
{
struct PluginSeen
{
    std::vector<uint64_t> ticks;
    uint32_t rate = 0;
    uint32_t buffer = 0;
    uint32_t version = 0;
    int created = 0;
    int released = 0;
};
PluginSeen s_Plugin;

int PluginCreate(EffectPluginState* state)
{
    ++s_Plugin.created;
    s_Plugin.version = state->hostAPIVersion;
    return 0;
}
int PluginRelease(EffectPluginState*)
{
    ++s_Plugin.released;
    return 0;
}
int PluginProcess(EffectPluginState* state, float* in, float* out, unsigned int length, int inChannels, int)
{
    s_Plugin.ticks.push_back(state->currentDSPTick);
    s_Plugin.rate = state->sampleRate;
    s_Plugin.buffer = state->dspBufferSize;
    for (unsigned int i = 0; i < length * unsigned(inChannels); ++i)
        out[i] = in[i] * 0.5f;
    return 0;
}

const EffectPluginDefinition* s_Registered[2] = {};
int TestPluginProvider(const EffectPluginDefinition** definitions, int capacity)
{
    int n = 0;
    for (const EffectPluginDefinition* d : s_Registered)
        if (d != nullptr && n < capacity)
            definitions[n++] = d;
    return n;
}
} // namespace

// A native effect on the channel-group tree sees the kit's rate and buffer length and a clock that
// advances by each mixed block.
TEST_F(AudioBridgeTest, ANativePluginEffectSeesTheHostClockRateAndBufferLength)
{
    Start();
    ASSERT_NE(Kit(), nullptr);
    s_Plugin = PluginSeen();
    EffectPluginDefinition definition{};
    definition.structSize = sizeof(definition);
    definition.parameterStructSize = sizeof(EffectPluginParameter);
    // A full-length name with no terminator: the copy stays within its 32 characters.
    std::memset(definition.name, 'x', sizeof(definition.name));
    definition.create = &PluginCreate;
    definition.release = &PluginRelease;
    definition.process = &PluginProcess;
    s_Registered[0] = &definition;
    AddNativePluginEffectProvider(&TestPluginProvider);
    std::vector<EffectPluginRef>& refs = RefreshEffectPlugins();
    ASSERT_EQ(refs.size(), 1u);
    FMOD::DSP* dsp = refs[0].CreateDSP(Kit(), nullptr, nullptr);
    ASSERT_NE(dsp, nullptr);
    EXPECT_EQ(s_Plugin.created, 1);
    EXPECT_EQ(s_Plugin.version, kEffectPluginHostAPIVersion);
    char name[32] = {};
    dsp->getInfo(name, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(std::string(name), std::string(31, 'x'));
    ASSERT_EQ(m_Manager->GetChannelGroup_FX_IgnoreVolume()->addDSP(dsp, nullptr), FMOD_OK);

    unsigned int block = 0;
    int buffers = 0;
    Kit()->getDSPBufferSize(&block, &buffers);
    Frame();
    Render(block * 3);
    ASSERT_GE(s_Plugin.ticks.size(), 3u);
    for (size_t i = 1; i < s_Plugin.ticks.size(); ++i)
        EXPECT_EQ(s_Plugin.ticks[i] - s_Plugin.ticks[i - 1], block);
    EXPECT_EQ(s_Plugin.rate, uint32_t(Rate()));
    EXPECT_EQ(s_Plugin.buffer, block);

    // Gone from the registry: the reference goes at the next refresh; the DSP keeps its wrapper.
    s_Registered[0] = nullptr;
    EXPECT_TRUE(RefreshEffectPlugins().empty());
    Render(block);
    EXPECT_EQ(dsp->release(), FMOD_OK);
    EXPECT_EQ(s_Plugin.released, 1);
    RemoveNativePluginEffectProvider(&TestPluginProvider);
}

// Two registered definitions with one name: the first is wrapped and the second adds nothing, so the
// effect runs the first one's callbacks.
TEST_F(AudioBridgeTest, ASecondDefinitionOfAWrappedNameKeepsTheFirstWrapper)
{
    Start();
    ASSERT_NE(Kit(), nullptr);
    s_Plugin = PluginSeen();
    EffectPluginDefinition first{}, second{};
    for (EffectPluginDefinition* d : {&first, &second})
    {
        d->structSize = sizeof(EffectPluginDefinition);
        d->parameterStructSize = sizeof(EffectPluginParameter);
        std::strcpy(d->name, "Echo");
    }
    first.create = &PluginCreate;
    first.release = &PluginRelease;
    s_Registered[0] = &first;
    s_Registered[1] = &second;
    AddNativePluginEffectProvider(&TestPluginProvider);
    std::vector<EffectPluginRef>& refs = RefreshEffectPlugins();
    ASSERT_EQ(refs.size(), 1u);
    ASSERT_NE(refs[0].GetDefinition(), nullptr);
    EXPECT_EQ(refs[0].GetDefinition()->create, &PluginCreate);
    // Only the second left under that name: the wrapper stays the first one's.
    s_Registered[0] = nullptr;
    ASSERT_EQ(RefreshEffectPlugins().size(), 1u);
    FMOD::DSP* dsp = RefreshEffectPlugins()[0].CreateDSP(Kit(), nullptr, nullptr);
    ASSERT_NE(dsp, nullptr);
    EXPECT_EQ(s_Plugin.created, 1);
    EXPECT_EQ(dsp->release(), FMOD_OK);
    EXPECT_EQ(s_Plugin.released, 1);
    s_Registered[1] = nullptr;
    EXPECT_TRUE(RefreshEffectPlugins().empty());
    RemoveNativePluginEffectProvider(&TestPluginProvider);
}

namespace
{
std::vector<float> s_SideChainSeen; // the first side-chain sample each process call found
int SideChainProcess(EffectPluginState* state, float* in, float* out, unsigned int length, int inChannels,
                     int)
{
    s_SideChainSeen.push_back(state->sideChainBuffer != nullptr ? state->sideChainBuffer[0] : -1.0f);
    for (unsigned int i = 0; i < length * unsigned(inChannels); ++i)
        out[i] = in[i];
    return 0;
}
} // namespace

// A side-chain effect's samples stay for the block the clock moved on by and are zeroed once the block
// is processed, so a block the side chain did not fill reads silence.
TEST_F(AudioBridgeTest, SideChainSamplesLastOneBlockAndAreZeroedAfterIt)
{
    Start();
    ASSERT_NE(Kit(), nullptr);
    unsigned int block = 0;
    int buffers = 0;
    Kit()->getDSPBufferSize(&block, &buffers);
    // Room for the widest channel layout the kit mixes.
    std::vector<float> sideChain(size_t(block) * 16, 0.0f);
    s_SideChainSeen.clear();
    EffectPluginDefinition definition{};
    definition.structSize = sizeof(definition);
    definition.parameterStructSize = sizeof(EffectPluginParameter);
    std::strcpy(definition.name, "SideChained");
    definition.flags = kEffectPluginSideChainInput;
    definition.process = &SideChainProcess;
    s_Registered[0] = &definition;
    AddNativePluginEffectProvider(&TestPluginProvider);
    std::vector<EffectPluginRef>& refs = RefreshEffectPlugins();
    ASSERT_EQ(refs.size(), 1u);
    FMOD::DSP* dsp = refs[0].CreateDSP(Kit(), nullptr, sideChain.data());
    ASSERT_NE(dsp, nullptr);
    ASSERT_EQ(m_Manager->GetChannelGroup_FX_IgnoreVolume()->addDSP(dsp, nullptr), FMOD_OK);
    Frame();
    Render(block * 2); // the clock runs block by block from here on
    for (int k = 0; k < 3; ++k)
    {
        std::fill(sideChain.begin(), sideChain.end(), 0.5f);
        s_SideChainSeen.clear();
        Render(block);
        ASSERT_EQ(s_SideChainSeen.size(), 1u) << k;
        EXPECT_EQ(s_SideChainSeen[0], 0.5f) << "the block's side chain was zeroed before it was processed";
        EXPECT_EQ(sideChain[0], 0.0f) << "the side chain outlived its block";
    }
    EXPECT_EQ(dsp->release(), FMOD_OK);
    s_Registered[0] = nullptr;
    EXPECT_TRUE(RefreshEffectPlugins().empty());
    RemoveNativePluginEffectProvider(&TestPluginProvider);
}

// The shared script arrays follow the kit's format: the filter array holds a DSP block for the larger
// of the output and input channel counts, the PCM-reader array 4096 samples.
TEST_F(AudioBridgeTest, TheScriptBuffersFollowTheKitFormatAfterEachStart)
{
    Start();
    ASSERT_NE(Kit(), nullptr);
    unsigned int block = 0;
    int buffers = 0;
    Kit()->getDSPBufferSize(&block, &buffers);
    EXPECT_EQ(GetScriptBufferManager().GetFilterLength(), block * 8);
    EXPECT_EQ(GetScriptBufferManager().GetPCMReadLength(), 4096u);
    m_Manager->m_DSPBufferSize = 512;
    Start();
    Kit()->getDSPBufferSize(&block, &buffers);
    EXPECT_EQ(block, 512u);
    EXPECT_EQ(GetScriptBufferManager().GetFilterLength(), 512u * 8);
}

// The stored forms: every field in its order with its alignment, read back whole (offsets past 4 GiB
// too), and the manager's settings clamped on load.
TEST(AudioSerializationTest, ClipAndManagerRoundTripInTheirStoredLayout)
{
    AudioClip* clip = CreateObjectOfClass<AudioClip>();
    clip->Reset();
    clip->SetName("abcde");
    clip->m_LoadType = kAudioClipStreamed;
    clip->m_Channels = 2;
    clip->m_Frequency = 44100;
    clip->m_BitsPerSample = 16;
    clip->m_Length = 1.5f;
    clip->m_PreloadAudioData = false;
    clip->m_Resource.m_Source = "r.res";
    clip->m_Resource.m_Offset = (uint64_t(1) << 32) + 7;
    clip->m_Resource.m_Size = 1234;
    clip->m_CompressionFormat = 7;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(SerializeObjectToBytes(*clip, bytes, 0));
    ASSERT_EQ(bytes.size(), 76u);
    EXPECT_EQ(bytes[0], 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[4]), 5), "abcde");
    EXPECT_EQ(bytes[9] | bytes[10] | bytes[11], 0);
    AudioClip* copy = CreateObjectOfClass<AudioClip>();
    ASSERT_TRUE(DeserializeObjectFromBytes(*copy, bytes, 0));
    EXPECT_EQ(std::string(copy->GetName()), "abcde");
    EXPECT_EQ(copy->m_LoadType, kAudioClipStreamed);
    EXPECT_EQ(copy->m_Frequency, 44100);
    EXPECT_EQ(copy->m_Length, 1.5f);
    EXPECT_FALSE(copy->m_PreloadAudioData);
    EXPECT_EQ(copy->m_Resource, clip->m_Resource);
    EXPECT_EQ(copy->m_CompressionFormat, 7);
    Object::DeleteInstance(copy);
    Object::DeleteInstance(clip);

    AudioManager* manager = CreateObjectOfClass<AudioManager>();
    manager->Reset();
    manager->m_Volume = 3.0f;
    manager->m_RealVoiceCount = 1000;
    manager->m_DisableAudio = true;
    bytes.clear();
    ASSERT_TRUE(SerializeObjectToBytes(*manager, bytes, 0));
    EXPECT_EQ(bytes.size(), 40u);
    AudioManager* read = CreateObjectOfClass<AudioManager>();
    ASSERT_TRUE(DeserializeObjectFromBytes(*read, bytes, 0));
    read->CheckConsistency();
    EXPECT_EQ(read->m_Volume, 1.0f);
    EXPECT_EQ(read->m_RealVoiceCount, 255);
    EXPECT_TRUE(read->m_DisableAudio);
    EXPECT_TRUE(read->m_VirtualizeEffects);
    Object::DeleteInstance(read);
    Object::DeleteInstance(manager);
}

TEST(AudioClipModeTest, ModesFollowLoadTypeFormatAndChannels)
{
    struct Case
    {
        int loadType, channels, format;
        float length;
        bool background, tracker;
        FMOD_MODE expected;
    } cases[] = {
        {kAudioClipStreamed, 2, 0, 0.3f, false, false, 0x52 | FMOD_CREATECOMPRESSEDSAMPLE},
        {kAudioClipStreamed, 2, 0, 2.0f, false, false, 0x52 | FMOD_CREATESTREAM},
        {kAudioClipCompressed, 6, 1, 2.0f, false, false, 0x52 | FMOD_CREATESTREAM},
        {kAudioClipCompressed, 6, 0, 2.0f, false, false, 0x52 | FMOD_CREATECOMPRESSEDSAMPLE},
        {kAudioClipDecoded, 2, 4, 1.0f, true, false, 0x32 | FMOD_CREATESAMPLE | FMOD_NONBLOCKING},
        {kAudioClipDecoded, 2, 9, 1.0f, false, false, 0x52 | FMOD_CREATESAMPLE},
        {kAudioClipDecoded, 2, 0, 1.0f, true, true, 0x52 | FMOD_CREATESAMPLE | FMOD_ACCURATETIME},
    };
    LogCapture log;
    for (const Case& c : cases)
    {
        AudioClip* clip = CreateObjectOfClass<AudioClip>();
        clip->Reset();
        clip->m_LoadType = c.loadType;
        clip->m_Channels = c.channels;
        clip->m_CompressionFormat = c.format;
        clip->m_Length = c.length;
        clip->m_LoadInBackground = c.background;
        clip->m_IsTrackerFormat = c.tracker;
        EXPECT_EQ(clip->GetMode(), c.expected) << c.loadType << " " << c.channels << " " << c.format;
        EXPECT_EQ(clip->GetLoadFlags(), (c.expected & FMOD_CREATESTREAM) != 0 ? 2u : 0u);
        Object::DeleteInstance(clip);
    }
    // Logged each time the tracker clip's mode is computed: once for the mode, once for its load flags.
    EXPECT_EQ(log.Count("At present background loading of tracked music files is not supported"), 2u);
}

namespace
{
// A download held in memory and fed in steps, with the lock the kit's threads read under.
class MemoryDownload : public IWWWStream
{
public:
    explicit MemoryDownload(std::vector<unsigned char> file) : m_File(std::move(file))
    {
        m_Bytes.reserve(m_File.size());
    }
    void Feed(size_t count)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        count = std::min(count, m_File.size() - m_Bytes.size());
        m_Bytes.insert(m_Bytes.end(), m_File.begin() + long(m_Bytes.size()),
                       m_File.begin() + long(m_Bytes.size() + count));
        m_Done = m_Bytes.size() == m_File.size();
    }
    bool IsDone() const override { return m_Done; }
    void LockPartialData() override { m_Mutex.lock(); }
    void UnlockPartialData() override { m_Mutex.unlock(); }
    uint32_t GetExpectedSize() const override { return uint32_t(m_File.size()); }
    const uint8_t* GetData() const override { return m_Bytes.data(); }
    size_t GetReceivedSize() const override { return m_Bytes.size(); }

private:
    std::vector<unsigned char> m_File;
    std::vector<unsigned char> m_Bytes;
    std::mutex m_Mutex;
    std::atomic<bool> m_Done{false};
};
} // namespace

// The kit reads a download through the clip's file callbacks: a read gives what arrived from the
// cursor on and answers the end of the file whenever it gives fewer bytes than asked, also while the
// download still runs (the kit tells that case by the file size the open gave it).
TEST(AudioClipDownloadFileTest, ReadsGiveWhatArrivedAndShortReadsAnswerTheEnd)
{
    std::vector<unsigned char> file(100);
    for (size_t i = 0; i < file.size(); ++i)
        file[i] = static_cast<unsigned char>(i + 1);
    struct Case
    {
        size_t arrived;
        unsigned seekTo, asked;
        FMOD_RESULT seek, read;
        unsigned got;
    } cases[] = {
        {40, 0, 16, FMOD_OK, FMOD_OK, 16},
        {40, 32, 16, FMOD_OK, FMOD_ERR_FILE_EOF, 8},           // a short read while the download runs
        {40, 40, 16, FMOD_OK, FMOD_ERR_FILE_EOF, 0},           // at the bytes received
        {40, 41, 16, FMOD_ERR_FILE_COULDNOTSEEK, FMOD_OK, 16}, // the cursor stays at 0
        {100, 96, 16, FMOD_OK, FMOD_ERR_FILE_EOF, 4}, // a short read at the end of a finished download
        {100, 0, 100, FMOD_OK, FMOD_OK, 100},
        {100, 101, 1, FMOD_ERR_FILE_COULDNOTSEEK, FMOD_OK, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.arrived << " arrived, at " << c.seekTo << ", " << c.asked << " asked");
        MemoryDownload download(file);
        download.Feed(c.arrived);
        unsigned size = 0;
        void* handle = nullptr;
        void* user = nullptr;
        ASSERT_EQ(
            AudioClip::WWWOpenCallback(reinterpret_cast<const char*>(&download), 0, &size, &handle, &user),
            FMOD_OK);
        EXPECT_EQ(size, 100u);
        EXPECT_EQ(AudioClip::WWWSeekCallback(handle, c.seekTo, user), c.seek);
        const unsigned from = c.seek == FMOD_OK ? c.seekTo : 0;
        std::vector<unsigned char> buffer(c.asked, 0);
        unsigned got = 12345;
        EXPECT_EQ(AudioClip::WWWReadCallback(handle, buffer.data(), c.asked, &got, user), c.read);
        ASSERT_EQ(got, c.got);
        for (unsigned i = 0; i < got; ++i)
            EXPECT_EQ(buffer[i], file[from + i]) << i;
        EXPECT_EQ(AudioClip::WWWCloseCallback(handle, user), FMOD_OK);
    }
    // Nothing arrived yet: the open waits.
    MemoryDownload empty(file);
    unsigned size = 0;
    void* handle = nullptr;
    EXPECT_EQ(AudioClip::WWWOpenCallback(reinterpret_cast<const char*>(&empty), 0, &size, &handle, nullptr),
              FMOD_ERR_NOTREADY);
    EXPECT_EQ(handle, nullptr);
}

// A download streamed while it arrives, fed ahead of play, plays the file's own samples.
TEST_F(AudioBridgeTest, ADownloadStreamedWhileArrivingPlaysTheFilesSamples)
{
    LogCapture log;
    Start();
    ASSERT_NE(Kit(), nullptr);
    const int frames = 6000;
    std::vector<float> samples(size_t(frames) * 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(int(i % 200) - 100) / 256.0f;
    const std::vector<unsigned char> wav = audiokit_test::makeWav(samples, 2, Rate(), 32, true);
    MemoryDownload* download = new MemoryDownload(wav);
    // The header and whole frames: the kit's stream reads whole frames of what a short read gives.
    download->Feed(wav.size() - samples.size() * sizeof(float) + 4096);
    AudioClip* clip = CreateObjectOfClass<AudioClip>();
    clip->Reset();
    m_Clips.push_back(clip);
    ASSERT_TRUE(
        clip->InitStream(download, "http://example.invalid/music/Theme.WAV?x=1", nullptr, true, false, 0));
    ASSERT_TRUE(clip->GetSoundHandle().IsValid());
    FMOD_MODE mode = 0;
    clip->GetSoundHandle().GetInstance()->GetSound()->getMode(&mode);
    EXPECT_NE(mode & FMOD_CREATESTREAM, 0u);
    download->Feed(1u << 20);
    SoundChannel channel = clip->CreateChannel(false);
    ASSERT_TRUE(channel.IsValid());
    FMOD::Sound* sound = clip->GetSoundHandle().GetInstance()->GetSound();
    for (int i = 0; i < 5000; ++i)
    {
        unsigned percent = 0;
        sound->getOpenState(nullptr, &percent, nullptr);
        if (percent >= 50)
            break;
        usleep(1000);
    }
    const std::vector<float> out = Render(unsigned(frames));
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR(out[i], samples[i], 1e-6f) << i;
    EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].message;
}

// A download streamed while it arrives and played before its bytes are there: the channel plays what
// arrived, then starves in silence (its reads answer the end of the file before the file's size) without
// moving on, and once the rest arrives it resumes where it stopped, with the file's own samples.
TEST_F(AudioBridgeTest, ADownloadFedLateStarvesAndResumesWhereItStopped)
{
    LogCapture log;
    Start();
    ASSERT_NE(Kit(), nullptr);
    const int frames = 6000;
    std::vector<float> samples(size_t(frames) * 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(int(i % 200) - 100) / 256.0f + 0.5f; // never 0: silence is told apart
    const std::vector<unsigned char> wav = audiokit_test::makeWav(samples, 2, Rate(), 32, true);
    const size_t head = wav.size() - samples.size() * sizeof(float);
    const size_t early = 512; // frames that arrive before play
    MemoryDownload* download = new MemoryDownload(wav);
    download->Feed(head + early * 8);
    AudioClip* clip = CreateObjectOfClass<AudioClip>();
    clip->Reset();
    m_Clips.push_back(clip);
    ASSERT_TRUE(clip->InitStream(download, "http://example.invalid/late.wav", nullptr, true, false, 0));
    SoundChannel channel = clip->CreateChannel(false);
    ASSERT_TRUE(channel.IsValid());
    usleep(10000);
    const std::vector<float> before = Render(2048);
    // The frames that arrived (the mixer may keep the last ones back while it waits), then silence.
    size_t played = 0;
    while (played < early && before[2 * played] != 0.0f)
        ++played;
    EXPECT_GT(played, early / 2);
    for (size_t i = 0; i < played * 2; ++i)
        ASSERT_NEAR(before[i], samples[i], 1e-6f) << i;
    for (size_t i = played * 2; i < before.size(); ++i)
        ASSERT_EQ(before[i], 0.0f) << i;
    bool starving = false;
    clip->GetSoundHandle().GetInstance()->GetSound()->getOpenState(nullptr, nullptr, &starving);
    EXPECT_TRUE(starving);
    download->Feed(1u << 20);
    usleep(20000); // the stream thread's next polls read the rest
    const std::vector<float> after = Render(4096);
    for (size_t i = 0; i < after.size(); ++i)
        ASSERT_NEAR(after[i], samples[played * 2 + i], 1e-6f) << i;
    EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].message;
}

namespace
{
// A download that notes, when the clip deletes it, whether the kit had already released the sound
// that reads it.
class WatchedDownload : public MemoryDownload
{
public:
    WatchedDownload(std::vector<unsigned char> file, bool& releasedFirst)
        : MemoryDownload(std::move(file)), m_ReleasedFirst(releasedFirst)
    {
    }
    ~WatchedDownload() override { m_ReleasedFirst = Journal().find("Sound::release") != std::string::npos; }

private:
    bool& m_ReleasedFirst;
};
} // namespace

// A clip destroyed while its download is still arriving, with a channel still held on it or none: its
// kit sound is released before the download stream goes, so the kit's stream thread, which keeps
// polling a starving stream, never reads a deleted one.
TEST_F(AudioBridgeTest, ADestroyedDownloadClipReleasesItsSoundBeforeItsStream)
{
    Start();
    ASSERT_NE(Kit(), nullptr);
    std::vector<float> samples(size_t(6000) * 2, 0.25f);
    const std::vector<unsigned char> wav = audiokit_test::makeWav(samples, 2, Rate(), 32, true);
    for (const bool keepChannel : {true, false})
    {
        SCOPED_TRACE(keepChannel ? "channel held" : "channel dropped");
        LogCapture log;
        bool releasedFirst = false;
        WatchedDownload* download = new WatchedDownload(wav, releasedFirst);
        download->Feed(wav.size() - samples.size() * sizeof(float) + 4096);
        AudioClip* clip = CreateObjectOfClass<AudioClip>();
        clip->Reset();
        ASSERT_TRUE(clip->InitStream(download, "http://example.invalid/a.wav", nullptr, true, false, 0));
        SoundChannel channel = clip->CreateChannel(false);
        ASSERT_TRUE(channel.IsValid());
        Render(2048); // past the bytes that arrived: the stream starves and its reads go on
        if (!keepChannel)
            channel = SoundChannel();
        FMOD::Testing::clearJournal();
        Object::DeleteInstance(clip);
        EXPECT_TRUE(releasedFirst);
        EXPECT_EQ(m_Manager->GetSoundManager()->GetDisposedCount(), 0);
        // Time for the stream thread's polls, which would reach the deleted stream.
        usleep(20000);
        Render(1024);
        Frame();
        channel = SoundChannel();
        EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].message;
    }
}

// The queue of movie audio hands out exactly what was asked for or nothing.
TEST_F(AudioBridgeTest, QueuedMovieAudioIsTakenWholeOrNotAtAll)
{
    Start();
    AudioClip* clip = CreateObjectOfClass<AudioClip>();
    clip->Reset();
    m_Clips.push_back(clip);
    clip->GetOrCreateLegacyData();
    const unsigned char bytes[6] = {1, 2, 3, 4, 5, 6};
    clip->QueueAudioData(bytes, sizeof bytes);
    unsigned char out[8] = {};
    void* buffer = out;
    EXPECT_FALSE(clip->GetQueuedAudioData(&buffer, 7)); // one more than queued: the queue stays
    EXPECT_TRUE(clip->GetQueuedAudioData(&buffer, 2));
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 2);
    EXPECT_TRUE(clip->GetQueuedAudioData(&buffer, 4)); // exactly what is left
    EXPECT_EQ(out[3], 6);
    EXPECT_FALSE(clip->GetQueuedAudioData(&buffer, 1));
}

namespace
{
struct TestMovie : IMovieAudioSource
{
};
} // namespace

// A clip fed by a movie: its sound is the endless 22050 Hz mono stream of the queued track, silent
// (starving) while nothing is queued and heard once the decoder's bytes arrive; its length reads 0.
TEST_F(AudioBridgeTest, AMovieClipPlaysTheQueuedTrack)
{
    LogCapture log;
    Start();
    ASSERT_NE(Kit(), nullptr);
    TestMovie movie;
    AudioClip* clip = CreateObjectOfClass<AudioClip>();
    clip->Reset();
    m_Clips.push_back(clip);
    ASSERT_TRUE(clip->InitStream(nullptr, nullptr, &movie, false, false, 0));
    EXPECT_EQ(clip->GetMovie(), &movie);
    ASSERT_TRUE(clip->GetSoundHandle().IsValid());
    FMOD_MODE mode = 0;
    clip->GetSoundHandle().GetInstance()->GetSound()->getMode(&mode);
    EXPECT_EQ(mode, 0x020004D1u);
    EXPECT_EQ(clip->GetFrequency(), 22050u);
    EXPECT_EQ(clip->GetLength(), 0.0f);
    SoundChannel channel = clip->CreateChannel(false);
    ASSERT_TRUE(channel.IsValid());
    usleep(10000);
    for (float sample : Render(2048))
        ASSERT_EQ(sample, 0.0f);
    // Half a second of the track at half level.
    const std::vector<int16_t> track(22050 / 2 * 2, 16384);
    clip->QueueAudioData(track.data(), track.size() * sizeof(int16_t));
    float loudest = 0.0f;
    for (int block = 0; block < 8; ++block)
    {
        usleep(10000);
        for (float sample : Render(1024))
            loudest = std::max(loudest, std::fabs(sample));
    }
    EXPECT_GT(loudest, 0.25f);
    channel = SoundChannel();
    EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].message;
}

TEST_F(AudioBridgeTest, DownloadsOfUnplayableTypesAreRefusedWithTheirErrors)
{
    Start();
    struct Case
    {
        const char* url;
        bool stream;
        const char* error;
    } cases[] = {
        {"http://example.invalid/a.ogg", false, "Streaming of 'ogg' on this platform is not supported"},
        {"http://example.invalid/noextension", false,
         "Unable to determine the audio type from the URL (http://example.invalid/noextension) . Please "
         "specify "
         "the type."},
        {"http://example.invalid/song.xm", true,
         "Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded before "
         "they "
         "can play."},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        MemoryDownload download({1, 2, 3});
        AudioClip* clip = CreateObjectOfClass<AudioClip>();
        clip->Reset();
        EXPECT_FALSE(clip->InitStream(&download, c.url, nullptr, c.stream, false, 0));
        EXPECT_EQ(log.CountExact(c.error), 1u) << c.url;
        EXPECT_FALSE(clip->GetSoundHandle().IsValid());
        Object::DeleteInstance(clip);
    }
    EXPECT_TRUE(AudioClip::CanStreamFromURL("mp3"));
    EXPECT_FALSE(AudioClip::CanStreamFromURL("ogg"));
    EXPECT_FALSE(AudioClip::CanStreamFromURL("a.wav"));
}

TEST(AudioDownloadSizeTest, TheExpectedSizeIsEstimatedAndSaturates)
{
    EXPECT_EQ(EstimateDownloadSize(1000, 0.25f), 4000u);
    EXPECT_EQ(EstimateDownloadSize(1000, 0.0f), 1000u);
    EXPECT_EQ(EstimateDownloadSize(1000, -1.0f), 1000u);
    EXPECT_EQ(EstimateDownloadSize(1000, NAN), 1000u);
    EXPECT_EQ(EstimateDownloadSize(1000, INFINITY), 1000u);
    EXPECT_EQ(EstimateDownloadSize(4000000000u, 0.5f), 0xFFFFFFFFu);
    EXPECT_EQ(EstimateDownloadSize(10, 1e-30f), 0xFFFFFFFFu);
}

// A format the kit refuses as an invalid parameter is set again at the kit's own rate, silently.
TEST_F(AudioBridgeTest, ARefusedSampleRateFallsBackToTheKitsRate)
{
    LogCapture log;
    FMOD::System* probe = nullptr;
    ASSERT_EQ(FMOD::System_Create(&probe), FMOD_OK);
    int kitRate = 0;
    probe->getSoftwareFormat(&kitRate, nullptr, nullptr, nullptr, nullptr, nullptr);
    probe->release();
    m_Manager->m_SampleRate = kitRate == 22050 ? 32000 : 22050;
    FMOD::Testing::setFault("System::setSoftwareFormat", FMOD_ERR_INVALID_PARAM, 1);
    Start();
    ASSERT_NE(Kit(), nullptr);
    EXPECT_EQ(Rate(), kitRate);
    EXPECT_NE(m_Manager->GetSoundManager(), nullptr);
    EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].message;
}

// The handle rules on one resource: a loaded instance is shared only when it is marked shareable and
// the request does not force a new one; an empty handle reads state 0, length and rate 0 and plays
// nothing; the last handle of a sound still opening keeps it on the loading list; a disposed
// instance refuses to play.
TEST_F(AudioBridgeTest, SoundHandlesShareDisposeAndAnswerOnlyWhenLoaded)
{
    Start();
    ASSERT_NE(Kit(), nullptr);
    SoundManager* sounds = m_Manager->GetSoundManager();
    AudioClip* clip = MakeClip(4410, 0.5f, Rate(), 32, false);
    const FMOD_MODE mode = clip->GetMode();
    const StreamedResource& resource = clip->GetResource();
    const int loaded = sounds->GetLoadedCount();
    const int loadingBefore = sounds->GetLoadingCount();

    SoundHandle empty;
    EXPECT_EQ(empty.GetLoadState(), SoundHandle::kLoadStateNone);
    EXPECT_EQ(empty.GetLengthMS(), 0.0f);
    EXPECT_EQ(empty.GetFrequency(), 0.0f);
    EXPECT_FALSE(empty.CreateChannel(false).IsValid());

    struct Case
    {
        const char* name;
        uint32_t flags;
        bool forceNew;
        bool shared;
    } cases[] = {{"shareable", kHandleShareable, false, true},
                 {"shareable, forced new", kHandleShareable, true, false},
                 {"not shareable", 0, false, false},
                 {"per channel", kHandleSoundPerChannel, false, false}};
    for (const Case& c : cases)
    {
        SoundHandle first = sounds->GetHandle(resource, -1, mode, c.flags, nullptr, false);
        ASSERT_EQ(first.GetLoadState(), SoundHandle::kLoadStateLoaded) << c.name;
        EXPECT_NEAR(first.GetLengthMS(), 4410.0f * 1000.0f / float(Rate()), 1.0f) << c.name;
        EXPECT_EQ(first.GetFrequency(), float(Rate())) << c.name;
        SoundHandle second = sounds->GetHandle(resource, -1, mode, c.flags, nullptr, c.forceNew);
        EXPECT_EQ(first.GetInstance() == second.GetInstance(), c.shared) << c.name;
        // A request for another sub-sound never shares.
        SoundHandle other = sounds->GetHandle(resource, 0, mode, c.flags, nullptr, false);
        EXPECT_NE(first.GetInstance(), other.GetInstance()) << c.name;
        first.Release();
        second.Release();
        other.Release();
        EXPECT_EQ(sounds->GetLoadedCount(), loaded) << c.name;
        Frame();
        EXPECT_EQ(sounds->GetDisposedCount(), 0) << c.name;
    }

    // Still opening: releasing the last handle leaves it alone, and it reads 0 for length and rate.
    FMOD::Testing::holdOpens(Kit(), true);
    SoundHandle loading = sounds->GetHandle(resource, -1, mode | FMOD_NONBLOCKING, 0, nullptr, false);
    ASSERT_EQ(loading.GetLoadState(), SoundHandle::kLoadStateLoadingContainer);
    EXPECT_EQ(loading.GetLengthMS(), 0.0f);
    EXPECT_EQ(loading.GetFrequency(), 0.0f);
    loading.Release();
    EXPECT_EQ(sounds->GetLoadingCount(), loadingBefore + 1);
    EXPECT_EQ(sounds->GetDisposedCount(), 0);
    FMOD::Testing::holdOpens(Kit(), false);
    for (int i = 0; i < 2000 && sounds->GetLoadingCount() != loadingBefore; ++i)
    {
        usleep(1000);
        Frame();
    }
    EXPECT_EQ(sounds->GetLoadingCount(), loadingBefore);
    EXPECT_EQ(sounds->GetLoadedCount(), loaded + 1);

    // Disposed while a handle still reaches it: playing it is refused with an error.
    LogCapture log;
    SoundHandle kept = sounds->GetHandle(resource, -1, mode, 0, nullptr, false);
    sounds->DisposeSound(kept.GetInstance());
    EXPECT_FALSE(kept.CreateChannel(false).IsValid());
    EXPECT_EQ(log.Count("Error: Trying to play disposed sound!"), 1u);
    kept.Release();
    sounds->FlushDisposedSounds();
    EXPECT_EQ(sounds->GetDisposedCount(), 0);
}
