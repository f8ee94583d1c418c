// Script audio filters toggled and destroyed on the main thread while a mixing thread renders the
// capture output's blocks through them. The kit applies a filter's bypass at block starts and the
// filter reads its enabled mirror once per call, so every block is the source's level passed through
// or filtered by some of the filters, whole; and a destroyed filter's object is never called again.
// The same cases form the audio stress program (./dev tsan runs it under ThreadSanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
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
#include "engine/audio/tests/AudioScriptTestStartup.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/objects/transform/Transform.h"
#include "engine/interfaces/ModuleInterfaces.h"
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

namespace
{
constexpr float kLevel = 0.25f;
constexpr unsigned kBlockFrames = 1024;

// The source: every sample at kLevel.
struct LevelSource : rt::Object
{
    void OnAudioRead(rt::Array<float>* data)
    {
        for (int32_t i = 0; i < data->Length(); ++i)
            data->Data()[i] = kLevel;
    }
    void OnAudioSetPosition(int32_t) {}
};
// The filters: a gain of one half and an offset of 0.1.
struct HalvingFilter : bhtest::ScriptMonoBehaviour
{
    void OnAudioFilterRead(rt::Array<float>* data, int32_t)
    {
        for (int32_t i = 0; i < data->Length(); ++i)
            data->Data()[i] *= 0.5f;
    }
};
struct TenthFilter : bhtest::ScriptMonoBehaviour
{
    void OnAudioFilterRead(rt::Array<float>* data, int32_t)
    {
        for (int32_t i = 0; i < data->Length(); ++i)
            data->Data()[i] += 0.1f;
    }
};

// The source and filter script classes.
void RegisterFilterScripts()
{
    rt::Image* image = rt::ImageGetOrCreate("Assembly-AudioFilterThreadTests.dll");
    rt::ClassBuilder<LevelSource>(image, "Tests", "LevelSource")
        .TORVO_RT_METHOD(LevelSource, OnAudioRead)
        .TORVO_RT_METHOD(LevelSource, OnAudioSetPosition);
    rt::ClassBuilder<HalvingFilter, bhtest::ScriptMonoBehaviour>(image, "Tests", "HalvingFilter")
        .TORVO_RT_METHOD(HalvingFilter, OnAudioFilterRead);
    rt::ClassBuilder<TenthFilter, bhtest::ScriptMonoBehaviour>(image, "Tests", "TenthFilter")
        .TORVO_RT_METHOD(TenthFilter, OnAudioFilterRead);
    rt::ImageSetupAll(image);
}
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    return AudioScriptTestStartup<&RegisterFilterScripts>();
}

namespace
{
// Renders capture blocks on a thread of its own until stopped, and sorts each block: the level
// passed through, halved, offset, offset then halved, or anything else (a block whose samples differ
// among themselves or from all four).
class MixingThread
{
public:
    enum Kind
    {
        kPassed,
        kHalved,
        kOffset,
        kOffsetThenHalved,
        kOther,
        kKinds
    };

    explicit MixingThread(FMOD::System* system) : m_System(system), m_Thread([this] { Run(); }) {}
    ~MixingThread() { Stop(); }

    // Waits until `count` more blocks than now have been mixed; false after a generous limit.
    bool WaitForBlocks(uint64_t count)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        const uint64_t until = m_Mixed + count;
        return m_Wake.wait_for(lock, std::chrono::seconds(60), [&] { return m_Mixed >= until || m_Failed; }) &&
               !m_Failed;
    }

    void Stop()
    {
        m_Stop.store(true);
        if (m_Thread.joinable())
            m_Thread.join();
    }

    uint64_t Count(Kind kind) const { return m_Counts[kind]; }
    bool Failed() const { return m_Failed; }

private:
    static Kind Sort(const std::vector<float>& block)
    {
        const float expected[] = {kLevel, kLevel * 0.5f, kLevel + 0.1f, (kLevel + 0.1f) * 0.5f};
        for (int kind = 0; kind < kOther; ++kind)
        {
            bool all = true;
            for (float sample : block)
                all = all && std::fabs(sample - expected[kind]) <= 1e-6f;
            if (all)
                return Kind(kind);
        }
        return kOther;
    }

    void Run()
    {
        std::vector<float> block(size_t(kBlockFrames) * 2);
        while (!m_Stop.load())
        {
            const bool rendered =
                FMOD::Testing::captureRender(m_System, block.data(), kBlockFrames) == FMOD_OK;
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (!rendered)
                m_Failed = true;
            else
                ++m_Counts[Sort(block)];
            ++m_Mixed;
            m_Wake.notify_all();
            if (m_Failed)
                return;
        }
    }

    FMOD::System* m_System;
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    uint64_t m_Mixed = 0;
    uint64_t m_Counts[kKinds] = {};
    bool m_Failed = false;
    std::atomic<bool> m_Stop{false};
    std::thread m_Thread;
};

int CountBehaviours()
{
    dynamic_array<Object*, alignof(Object*)> objects;
    Object::FindObjectsOfType(MonoBehaviour::kClassID, objects, false);
    return int(objects.size());
}

class AudioFilterThreadTest : public ::testing::Test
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
        // A looping stereo sample at kLevel through the group the script filters join.
        ScriptingClassPtr source = Scripting::ClassFromName("Tests", "LevelSource");
        ASSERT_NE(source, nullptr);
        m_Clip = CreateObjectOfClass<AudioClip>();
        m_Clip->Reset();
        m_Clip->SetCachedScriptObject(Scripting::ObjectNew(source));
        ASSERT_TRUE(m_Clip->CreateUserSound(int32_t(kBlockFrames) * 4, 2, rate, false, Scripting::DomainGet(),
                                            Scripting::ClassGetMethodFromName(source, "OnAudioRead", 1),
                                            Scripting::ClassGetMethodFromName(source, "OnAudioSetPosition", 1)));
        m_Channel = m_Clip->CreateChannel(true);
        ASSERT_TRUE(m_Channel.IsValid());
        ASSERT_NE(m_Channel->GetFMODChannel(), nullptr);
        m_Channel->GetFMODChannel()->setChannelGroup(m_Manager->GetChannelGroup_FX_IgnoreVolume());
        m_Channel->GetFMODChannel()->setPaused(false);
        // The first blocks ramp the channel in; from then on the level is steady.
        std::vector<float> warmUp(size_t(kBlockFrames) * 2 * 2);
        ASSERT_EQ(FMOD::Testing::captureRender(m_Manager->GetFMODSystem(), warmUp.data(), kBlockFrames * 2),
                  FMOD_OK);
        ASSERT_NEAR(warmUp.back(), kLevel, 1e-6f);
    }

    void TearDown() override
    {
        m_Channel = SoundChannel();
        if (m_Clip != nullptr)
            Object::DeleteInstance(m_Clip);
        SetManagerPtrInContext(kAudioManager, nullptr);
        Object::DeleteInstance(m_Manager);
    }

    // A script filter component of the named class on `go`; its filter joins the group (a source or
    // listener adds its filters to its own chain the same way).
    MonoBehaviour* AddFilter(GameObject& go, const char* className)
    {
        MonoBehaviour* behaviour = bhtest::AddScript(go, className);
        FMOD::DSP* dsp = static_cast<FMOD::DSP*>(behaviour->GetExistingAudioFilter());
        EXPECT_NE(dsp, nullptr) << className;
        if (dsp != nullptr)
        {
            EXPECT_EQ(m_Manager->GetChannelGroup_FX_IgnoreVolume()->addDSP(dsp, nullptr), FMOD_OK);
        }
        return behaviour;
    }

    AudioManager* m_Manager = nullptr;
    AudioClip* m_Clip = nullptr;
    SoundChannel m_Channel;
};

// Rounds of: two filters on one game object (the offset processes first), toggled with and without
// a block between, then destroyed in one of four ways: the components one by one, the game object
// with both enabled, the game object with both disabled, or the game object with one disabled while
// the other was just enabled. Every block stays one whole outcome, each outcome shows up, and once
// the last round is gone the level passes through and no component is left.
TEST_F(AudioFilterThreadTest, FiltersToggledAndDestroyedWhileMixingKeepEveryBlockWhole)
{
    bhtest::World world;
    const int behavioursBefore = CountBehaviours();
    constexpr int kRounds = 48;
    MixingThread mixer(m_Manager->GetFMODSystem());
    for (int round = 0; round < kRounds; ++round)
    {
        SCOPED_TRACE(round);
        GameObject* go = bhtest::NewGameObject("Filters");
        MonoBehaviour* halving = AddFilter(*go, "HalvingFilter");
        MonoBehaviour* tenth = AddFilter(*go, "TenthFilter");
        ASSERT_TRUE(mixer.WaitForBlocks(2));
        // Both on, then each off and on again, with and without a block between.
        const struct
        {
            MonoBehaviour* behaviour;
            bool enabled;
            bool waitAfter;
        } toggles[] = {
            {tenth, false, true}, {halving, false, false}, {tenth, true, true},
            {halving, true, true}, {halving, false, true}, {tenth, false, false},
        };
        for (const auto& toggle : toggles)
        {
            toggle.behaviour->SetEnabled(toggle.enabled);
            if (toggle.waitAfter)
            {
                ASSERT_TRUE(mixer.WaitForBlocks(1));
            }
        }
        switch (round % 4)
        {
        case 0:
            halving->SetEnabled(true);
            tenth->SetEnabled(true);
            DestroyObject(halving);
            ASSERT_TRUE(mixer.WaitForBlocks(1));
            DestroyObject(tenth);
            bhtest::DestroyGameObject(go);
            break;
        case 1:
            halving->SetEnabled(true);
            tenth->SetEnabled(true);
            bhtest::DestroyGameObject(go);
            break;
        case 2:
            bhtest::DestroyGameObject(go);
            break;
        default:
            tenth->SetEnabled(true);
            bhtest::DestroyGameObject(go);
            break;
        }
    }
    ASSERT_TRUE(mixer.WaitForBlocks(2));
    mixer.Stop();
    EXPECT_FALSE(mixer.Failed());
    EXPECT_EQ(mixer.Count(MixingThread::kOther), 0u);
    for (int kind = 0; kind < MixingThread::kOther; ++kind)
        EXPECT_GT(mixer.Count(MixingThread::Kind(kind)), 0u) << kind;
    std::vector<float> after(size_t(kBlockFrames) * 2);
    ASSERT_EQ(FMOD::Testing::captureRender(m_Manager->GetFMODSystem(), after.data(), kBlockFrames), FMOD_OK);
    for (float sample : after)
        ASSERT_NEAR(sample, kLevel, 1e-6f);
    EXPECT_EQ(CountBehaviours(), behavioursBefore);
}
} // namespace
