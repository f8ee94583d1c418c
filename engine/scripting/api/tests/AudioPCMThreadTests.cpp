// The script-side PCM delegates of a script-fed clip, reached by name through TorvoEngine.AudioClip's
// invoke methods, on the audio kit's threads: the stream thread asks the reader for every chunk while a
// mixer thread of its own renders the capture output block after block, and the main thread meanwhile
// makes, fills and drops other script-fed clips and reads the streamed clip's length through its binding.
// Every captured sample is the one the delegate wrote. This is a stress program (./dev tsan runs the
// stress label under ThreadSanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/audio/AudioClasses.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioCustomFilter.h"
#include "engine/audio/AudioManager.h"
#include "engine/audio/AudioModule.h"
#include "engine/audio/sound/SoundChannel.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/objects/transform/Transform.h"
#include "engine/player/startup/EngineStartup.h"
#include "engine/scripting/LazyScriptCache.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/MonoScript.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingManager.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/audio/Audio.h"
#include "platform/audiokit/AudioKitTesting.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Runtime.h"

namespace
{
namespace TE = TorvoEngine;

constexpr unsigned kBlockFrames = 512;

// What the delegates saw, written on the kit's threads.
struct Seen
{
    std::atomic<int> reads{0};
    std::atomic<int> offMainReads{0};
    std::atomic<int> positions{0};
    std::atomic<uint32_t> next{0}; // the sample index the streamed clip's reader writes next
    std::atomic<int> fills{0};     // reads of the clips the main thread makes
};
Seen s_Seen;

// The sample n of the ramp the streamed clip's reader writes: exact in float, repeating every 1000.
float RampAt(uint32_t n)
{
    return float(n % 1000) / 1024.0f;
}

struct Feeder : rt::Object
{
    void OnRead(rt::Array<float>* data)
    {
        ++s_Seen.reads;
        if (!CurrentThread::IsMainThread())
            ++s_Seen.offMainReads;
        uint32_t n = s_Seen.next;
        for (int32_t i = 0; i < data->Length(); ++i)
            data->Data()[i] = RampAt(n++);
        s_Seen.next = n;
    }
    void OnPosition(int32_t position)
    {
        ++s_Seen.positions;
        s_Seen.next = uint32_t(position) * 2; // two channels: a frame is two samples
    }
    // The reader of the short-lived clips: a constant, so nothing depends on its timing.
    void OnFill(rt::Array<float>* data)
    {
        ++s_Seen.fills;
        for (int32_t i = 0; i < data->Length(); ++i)
            data->Data()[i] = 0.5f;
    }
};

void RegisterFeeder()
{
    rt::Image* image = rt::ImageGetOrCreate("Assembly-AudioPCMThreadTests.dll");
    rt::ClassBuilder<Feeder>(image, "AudioPCMThreadTests", "Feeder")
        .TORVO_RT_METHOD(Feeder, OnRead)
        .TORVO_RT_METHOD(Feeder, OnPosition)
        .TORVO_RT_METHOD(Feeder, OnFill);
}

MonoManager* s_MonoManager = nullptr;

// The player's runtime start (the engine's script modules with the audio bodies, the runtime, its hooks)
// and the script manager whose common classes name the clip's and the settings' invoke methods.
bool AfterStart()
{
    rt::RuntimeAddStartupRegistration(&RegisterFeeder);
    SetScriptingRuntimeUsesFinalizerThread(false);
    if (!StartEngineScriptRuntime("Data/Managed"))
        return false;
    s_MonoManager = CreateObjectOfClass<MonoManager>();
    SetManagerPtrInContext(kMonoManager, s_MonoManager);
    s_MonoManager->FillCoreScriptingClasses();
    s_MonoManager->RebuildClassIDMap();
    objects_test::LogCapture quiet;
    return GetCommonScriptingClasses().audioClipInvokePCMReaderCallback.IsValid();
}

void BeforeStop()
{
    DestroyScriptBufferManager();
    UninstallScriptRuntimeHooks();
    SetManagerPtrInContext(kMonoManager, nullptr);
    Object::DeleteInstance(s_MonoManager);
    ShutdownScriptingRuntime();
}
} // namespace

// The capture output, the classes audio needs with the script manager's, the audio module, and the
// player's script runtime start.
TORVO_ENGINE_TEST_STARTUP()
{
    setenv("TORVO_AUDIO_OUTPUT", "capture", 1);
    EngineTestStartup startup;
    startup.beforeStart = [] { RegisterLazyScriptCache(); };
    startup.registerClasses = []
    {
        RegisterTransformClassCallbacks();
        RegisterBehaviourClassCallbacks();
        RegisterGameManagerClassCallbacks();
        RegisterDelayedCallManagerClassCallbacks();
        RegisterMonoBehaviourClassCallbacks();
        RegisterMonoScriptClassCallbacks();
        RegisterMonoManagerClassCallbacks();
        RegisterAudioClassCallbacks();
    };
    startup.registerMessageHandlers = []
    {
        RegisterAudioModule();
        GetEngineInitCallbacks().initialize.Invoke();
    };
    startup.afterStart = &AfterStart;
    startup.beforeStop = &BeforeStop;
    startup.afterStop = [] { GetEngineInitCallbacks().cleanup.Invoke(); };
    return startup;
}

namespace
{
// Renders capture blocks on a thread of its own and keeps them, until it holds `frames` frames.
class MixerThread
{
public:
    MixerThread(FMOD::System* system, size_t frames)
        : m_System(system), m_Wanted(frames * 2), m_Thread([this] { Run(); })
    {
    }
    ~MixerThread() { Join(); }
    void Join()
    {
        if (m_Thread.joinable())
            m_Thread.join();
    }
    bool Done() const { return m_Done.load(); }
    bool Failed() const { return m_Failed.load(); }
    const std::vector<float>& Samples() const { return m_Samples; } // after Join

private:
    void Run()
    {
        std::vector<float> block(size_t(kBlockFrames) * 2);
        while (m_Samples.size() < m_Wanted)
        {
            // The stream thread's polls keep the ring ahead of a mixer that runs at about real time.
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
            if (FMOD::Testing::captureRender(m_System, block.data(), kBlockFrames) != FMOD_OK)
            {
                m_Failed = true;
                break;
            }
            m_Samples.insert(m_Samples.end(), block.begin(), block.end());
        }
        m_Done = true;
    }

    FMOD::System* m_System;
    size_t m_Wanted;
    std::vector<float> m_Samples;
    std::atomic<bool> m_Done{false};
    std::atomic<bool> m_Failed{false};
    std::thread m_Thread;
};

class AudioPCMThreadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FMOD::Testing::clearFaults();
        s_Seen.reads = s_Seen.offMainReads = s_Seen.positions = s_Seen.fills = 0;
        s_Seen.next = 0;
        m_Manager = CreateObjectOfClass<AudioManager>();
        m_Manager->Reset();
        SetManagerPtrInContext(kAudioManager, m_Manager);
        m_Manager->AfterLoad(0);
        ASSERT_NE(m_Manager->GetFMODSystem(), nullptr);
        m_Manager->GetFMODSystem()->getSoftwareFormat(&m_Rate, nullptr, nullptr, nullptr, nullptr, nullptr);
        m_Feeder = rt::NewObject<Feeder>();
        m_FeederHandle = rt::GCHandleNew(m_Feeder);
    }
    void TearDown() override
    {
        SetManagerPtrInContext(kAudioManager, nullptr);
        Object::DeleteInstance(m_Manager);
        rt::GCHandleFree(m_FeederHandle);
    }
    // A clip and its script object as scripts see it, with the reader `Read` of the feeder.
    template <void (Feeder::*Read)(rt::Array<float>*)> TE::AudioClip* MakeClip(AudioClip*& native)
    {
        native = CreateObjectOfClass<AudioClip>();
        native->Reset();
        auto* clip = reinterpret_cast<TE::AudioClip*>(Scripting::GetOrCreateScriptingObject(native));
        EXPECT_EQ(rt::ObjectGetClass(clip), rt::ClassOf<TE::AudioClip>());
        clip->m_PCMReaderCallback = rt::NewDelegate<TE::PCMReaderCallback, Read>(m_Feeder);
        clip->m_PCMSetPositionCallback =
            rt::NewDelegate<TE::PCMSetPositionCallback, &Feeder::OnPosition>(m_Feeder);
        return clip;
    }

    rt::Frame m_Frame;
    AudioManager* m_Manager = nullptr;
    Feeder* m_Feeder = nullptr;
    uint32_t m_FeederHandle = 0;
    int m_Rate = 0;
};

TEST_F(AudioPCMThreadTest, AStreamFedByItsDelegatesIsMixedOnItsOwnThreadWhileTheMainThreadMakesClips)
{
    objects_test::LogCapture log;
    AudioClip* native = nullptr;
    TE::AudioClip* clip = MakeClip<&Feeder::OnRead>(native);
    // Two channels, looped after 3000 frames (6000 samples, a multiple of the ramp's period).
    const int32_t frames = 3000;
    ASSERT_TRUE(native->CreateScriptFedSound(frames, 2, m_Rate, true));
    const float length = clip->get_length();
    EXPECT_NEAR(length, float(frames) / float(m_Rate), 1e-3f);
    SoundChannel channel = native->CreateChannel(false);
    ASSERT_TRUE(channel.IsValid());
    // Script-fed sounds are 3D; played flat, as a source without spatial blend plays them, the samples
    // reach the output unscaled whatever the kit's updates place.
    ASSERT_EQ(channel->set3DPanLevel(0.0f), FMOD_OK);

    int made = 0;
    {
        MixerThread mixer(m_Manager->GetFMODSystem(), 64 * size_t(kBlockFrames));
        // While the mixer runs: clips made with their delegates, filled at once (not streamed) on this
        // thread, and dropped, and the streamed clip's binding read.
        while (!mixer.Done())
        {
            rt::Frame frame;
            AudioClip* shortLived = nullptr;
            MakeClip<&Feeder::OnFill>(shortLived);
            EXPECT_TRUE(shortLived->CreateScriptFedSound(256, 1, m_Rate, false));
            Object::DeleteInstance(shortLived);
            EXPECT_EQ(clip->get_length(), length);
            ++made;
        }
        mixer.Join();
        ASSERT_FALSE(mixer.Failed());
        const std::vector<float>& out = mixer.Samples();
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], RampAt(uint32_t(i % (2 * frames)))) << i;
    }
    channel = SoundChannel();
    Object::DeleteInstance(native);
    EXPECT_GT(made, 0);
    EXPECT_EQ(s_Seen.fills.load(),
              made); // each clip made was filled once, at its creation, through its delegate
    EXPECT_GT(s_Seen.offMainReads.load(), 0);
    EXPECT_GE(s_Seen.positions.load(), 1);
    EXPECT_EQ(log.Count("Exception"), 0u);
}
} // namespace
