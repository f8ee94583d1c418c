// The audio source's internal calls as scripts reach them, with the script runtime started as the player
// starts it: each script call resolves the source behind its wrapper, refuses what the call refuses
// with its own warning, and otherwise reaches the source.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <mutex>
#include <string>

#include "engine/audio/AudioBindings.h"
#include "engine/audio/AudioClasses.h"
#include "engine/audio/AudioCustomFilter.h"
#include "engine/audio/AudioFilters.h"
#include "engine/audio/AudioManager.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/tests/AudioScriptTestStartup.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/interfaces/ModuleInterfaces.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/audio/Audio.h"
#include "platform/audiokit/AudioKitTesting.h"

using objects_test::LogCapture;

namespace
{
// AudioScriptTestStartup needs a registration function as its template argument, and it is handed
// on to the runtime start. This group drives the engine's own audio wrappers and has no script
// classes to add, so an empty function fills the slot.
void NoScripts() {}
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    return AudioScriptTestStartup<&NoScripts>();
}

namespace
{
class AudioSourceBindingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // SetUp runs again for each test while the bindings are registered for the whole process,
        // so the flag limits the registration to the first test that gets here.
        static std::once_flag once;
        std::call_once(once, [] { RegisterAudioBindings(); });
        m_Manager = CreateObjectOfClass<AudioManager>();
        m_Manager->Reset();
        SetManagerPtrInContext(kAudioManager, m_Manager);
        m_Manager->AfterLoad(0);
        const char* const classes[] = {"Transform", "AudioSource", nullptr};
        // The class list carries no count, so the closing nullptr marks its end and has to stay
        // last when classes are added.
        m_Object = CreateGameObject("source", classes);
        m_Source = m_Object->QueryComponent<AudioSource>();
        // The wrapper made for the native source is viewed as the script API class, so a call on
        // m_Script takes the path a script's call takes, and m_Source shows what arrived. The cast
        // is unchecked: the wrapper has to come from an AudioSource.
        m_Script = reinterpret_cast<TorvoEngine::AudioSource*>(Scripting::GetOrCreateScriptingObject(m_Source));
        ASSERT_NE(m_Script, nullptr);
    }

    void TearDown() override
    {
        // A test that destroys the object itself sets m_Object to null, which keeps it from being
        // destroyed twice. The object goes before the manager, so its source never outlives the
        // manager it was created under, and the context slot is emptied before the manager is
        // deleted.
        if (m_Object != nullptr)
            DestroyObject(m_Object);
        SetManagerPtrInContext(kAudioManager, nullptr);
        Object::DeleteInstance(m_Manager);
    }

    AudioManager* m_Manager = nullptr;
    GameObject* m_Object = nullptr;
    AudioSource* m_Source = nullptr;
    TorvoEngine::AudioSource* m_Script = nullptr;
};
} // namespace

TEST_F(AudioSourceBindingTest, NonFinitePitchFromScriptIsRefusedWithItsWarning)
{
    // A null warning marks a pitch that must be accepted. Zero and negative pitches belong there:
    // only infinities and NaN are refused.
    struct Case
    {
        float pitch;
        const char* warning;
    } cases[] = {
        {std::numeric_limits<float>::infinity(), "Attempt to set pitch to infinite value from script ignored!"},
        {-std::numeric_limits<float>::infinity(), "Attempt to set pitch to infinite value from script ignored!"},
        {std::numeric_limits<float>::quiet_NaN(), "Attempt to set pitch to NaN value from script ignored!"},
        {0.0f, nullptr},
        {-2.0f, nullptr},
    };
    // A start value of 1.5 differs from every pitch in the table, so a refused call that still
    // changed the pitch would show. The three refused cases read 1.5 before and after; then 0 is
    // stored, and -2 replaces it.
    m_Script->set_pitch(1.5f);
    for (const Case& c : cases)
    {
        // A new capture for each case keeps the count of one entry from including an earlier
        // case's warning.
        LogCapture log;
        const float before = m_Script->get_pitch();
        m_Script->set_pitch(c.pitch);
        if (c.warning == nullptr)
        {
            EXPECT_EQ(m_Script->get_pitch(), c.pitch);
            EXPECT_TRUE(log.Entries().empty());
            continue;
        }
        // This comparison also catches a stored NaN, since NaN equals nothing, not even itself.
        EXPECT_EQ(m_Script->get_pitch(), before);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, c.warning);
        EXPECT_EQ(log.Entries()[0].instanceID, m_Source->GetInstanceID());
    }
}

// The legacy delay counts samples at 44100 per second: 44100 schedules the start one second after the
// next audio update, with the deprecation warning; 0 plays at once without one.
TEST_F(AudioSourceBindingTest, TheLegacyPlayDelayWarnsAndBecomesMinusSeconds)
{
    // The factor is -1/44100, so 44100 samples become -1.0 and the sign marks the value as a
    // delay. This line checks the arithmetic alone; the calls below check the warning.
    EXPECT_DOUBLE_EQ(44100.0 * -2.2675736961451248e-05, -1.0);
    {
        LogCapture log;
        m_Script->Play(0);
        EXPECT_TRUE(log.Entries().empty());
    }
    // Opened only after the first capture's scope has closed, so the single entry expected here
    // belongs to Play(44100).
    LogCapture log;
    m_Script->Play(44100);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message,
              "Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!");
    EXPECT_EQ(log.Entries()[0].instanceID, m_Source->GetInstanceID());
}

// Settings reach the source through their calls; a one-shot without a clip does nothing at all, even on a
// destroyed source, and a destroyed source otherwise raises.
TEST_F(AudioSourceBindingTest, SettingsReachTheSourceAndAOneShotWithoutClipDoesNothing)
{
    // The volume is limited on its way in: 2.0 reads back as 1.0.
    m_Script->set_volume(2.0f);
    EXPECT_EQ(m_Script->get_volume(), 1.0f);
    m_Script->set_loop(true);
    // Loop, mute and play-on-awake are read from the native source and not through the wrapper, so
    // a setter and getter that agreed only with each other would not pass.
    EXPECT_TRUE(m_Source->GetLoop());
    m_Script->set_mute(true);
    EXPECT_TRUE(m_Source->GetMute());
    m_Script->set_playOnAwake(false);
    EXPECT_FALSE(m_Source->GetPlayOnAwake());
    // Non-finite input must not stick: a NaN blend leaves 0, and an infinite time leaves the start
    // sample at 0.
    m_Script->set_spatialBlend(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(m_Source->GetSpatialBlend(), 0.0f);
    m_Script->set_time(std::numeric_limits<float>::infinity());
    EXPECT_EQ(m_Source->GetStartSample(), 0u);
    EXPECT_EQ(m_Script->get_clip(), nullptr);
    EXPECT_FALSE(m_Script->get_isPlaying());

    DestroyObject(m_Object);
    m_Object = nullptr;
    LogCapture log;
    // m_Script still points at the wrapper, but the source behind it is gone. The null clip
    // therefore has to end the call before the source is resolved, because resolving a destroyed
    // source raises.
    m_Script->PlayOneShot(nullptr, 1.0f);
    EXPECT_TRUE(log.Entries().empty());
}

namespace
{
namespace TE = TorvoEngine;

// A speaker with all six filters, each reached through its own script wrapper.
class AudioFilterBindingTest : public AudioSourceBindingTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because it creates the object the filters are added to. The
        // inherited TearDown destroys that object and its filters with it.
        AudioSourceBindingTest::SetUp();
        for (const char* name : {"AudioChorusFilter", "AudioDistortionFilter", "AudioEchoFilter",
                                 "AudioHighPassFilter", "AudioLowPassFilter", "AudioReverbFilter"})
            ASSERT_NE(AddComponentByName(*m_Object, name, nullptr), nullptr) << name;
    }

    // Native selects the component and Script the type its wrapper is viewed as. Nothing checks
    // that the two match, so both arguments must name the same filter.
    template <class Script, class Native> Script* Wrapper()
    {
        return reinterpret_cast<Script*>(Scripting::GetOrCreateScriptingObject(m_Object->QueryComponent<Native>()));
    }
    // Reads a parameter back from the filter's DSP, by the kit's own index. The value starts as
    // NaN, so a read that fails and writes nothing cannot equal an expected number.
    template <class Native> float Sent(int index)
    {
        float value = std::numeric_limits<float>::quiet_NaN();
        m_Object->QueryComponent<Native>()->GetDSP()->getParameter(index, &value, nullptr, 0);
        return value;
    }
};
} // namespace

// Every field-backed setter stores its value as given, without clamping, and the kit effect follows at
// once (the kit keeps its last value for one out of its own range); the getter reads the field back.
TEST_F(AudioFilterBindingTest, SettersStoreTheirValuesAsGivenAndPushThemToTheEffect)
{
    auto* chorus = Wrapper<TE::AudioChorusFilter, AudioChorusFilter>();
    auto* distortion = Wrapper<TE::AudioDistortionFilter, AudioDistortionFilter>();
    auto* echo = Wrapper<TE::AudioEchoFilter, AudioEchoFilter>();
    auto* highPass = Wrapper<TE::AudioHighPassFilter, AudioHighPassFilter>();
    auto* lowPass = Wrapper<TE::AudioLowPassFilter, AudioLowPassFilter>();
    auto* reverb = Wrapper<TE::AudioReverbFilter, AudioReverbFilter>();
    // `set` and `get` go through the script wrapper while `sent` asks the DSP, so each row
    // compares the stored field with what the effect received. `value` must lie inside the kit's
    // range for that parameter, and 50000 outside it, for the loop's checks to hold.
    struct Case
    {
        const char* name;
        std::function<void(float)> set;
        std::function<float()> get;
        std::function<float()> sent;
        float value;
    } cases[] = {
        {"chorus wet mix 2", [&](float v) { chorus->set_wetMix2(v); }, [&] { return chorus->get_wetMix2(); },
         [&] { return Sent<AudioChorusFilter>(2); }, 0.25f},
        {"chorus rate", [&](float v) { chorus->set_rate(v); }, [&] { return chorus->get_rate(); },
         [&] { return Sent<AudioChorusFilter>(5); }, 3.0f},
        {"distortion", [&](float v) { distortion->set_distortionLevel(v); },
         [&] { return distortion->get_distortionLevel(); }, [&] { return Sent<AudioDistortionFilter>(0); }, 0.75f},
        {"echo decay", [&](float v) { echo->set_decayRatio(v); }, [&] { return echo->get_decayRatio(); },
         [&] { return Sent<AudioEchoFilter>(1); }, 0.3f},
        {"echo dry mix", [&](float v) { echo->set_dryMix(v); }, [&] { return echo->get_dryMix(); },
         [&] { return Sent<AudioEchoFilter>(3); }, 0.4f},
        {"echo wet mix", [&](float v) { echo->set_wetMix(v); }, [&] { return echo->get_wetMix(); },
         [&] { return Sent<AudioEchoFilter>(4); }, 0.6f},
        {"high-pass cutoff", [&](float v) { highPass->set_cutoffFrequency(v); },
         [&] { return highPass->get_cutoffFrequency(); }, [&] { return Sent<AudioHighPassFilter>(0); }, 3000.0f},
        {"high-pass Q", [&](float v) { highPass->set_highpassResonanceQ(v); },
         [&] { return highPass->get_highpassResonanceQ(); }, [&] { return Sent<AudioHighPassFilter>(1); }, 4.0f},
        {"low-pass Q", [&](float v) { lowPass->set_lowpassResonanceQ(v); },
         [&] { return lowPass->get_lowpassResonanceQ(); }, [&] { return Sent<AudioLowPassFilter>(1); }, 2.5f},
        {"reverb decay", [&](float v) { reverb->set_decayTime(v); }, [&] { return reverb->get_decayTime(); },
         [&] { return Sent<AudioReverbFilter>(3); }, 4.0f},
        {"reverb LF reference", [&](float v) { reverb->set_lfReference(v); },
         [&] { return reverb->get_lfReference(); }, [&] { return Sent<AudioReverbFilter>(13); }, 400.0f},
        {"reverb reflections delay", [&](float v) { reverb->set_reflectionsDelay(v); },
         [&] { return reverb->get_reflectionsDelay(); }, [&] { return Sent<AudioReverbFilter>(6); }, 0.2f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.set(c.value);
        EXPECT_EQ(c.get(), c.value);
        EXPECT_EQ(c.sent(), c.value);
        // For the echo decay, 0.3 is first stored and sent; then 50000 is stored and read back as
        // 50000, while the DSP still reports 0.3. Field and effect may thus differ after an
        // out-of-range set.
        c.set(50000.0f);
        EXPECT_EQ(c.get(), 50000.0f) << "stored without clamping";
        EXPECT_EQ(c.sent(), c.value) << "the kit keeps its last value";
    }
    // A later consistency check clamps what a script stored.
    chorus->set_delay(0.0f);
    EXPECT_EQ(chorus->get_delay(), 0.0f);
    // The setter left 0 in place, and it is this call that raises the delay to its lower limit of
    // 0.1.
    m_Object->QueryComponent<AudioChorusFilter>()->CheckConsistency();
    EXPECT_FLOAT_EQ(chorus->get_delay(), 0.1f);
}

// The echo delay is whole milliseconds: 12.9 stores 12 and reads back 12.0, -5 stores 0 (and the check
// makes it 10). The low-pass cutoff is a normalised level; a reverb preset rewrites its fields.
TEST_F(AudioFilterBindingTest, TheEchoDelayLowPassCutoffAndReverbPresetHaveTheirOwnConversions)
{
    auto* echo = Wrapper<TE::AudioEchoFilter, AudioEchoFilter>();
    echo->set_delay(12.9f);
    // The fraction is dropped, not rounded: rounding 12.9 would give 13. The effect receives the
    // stored whole number, not the 12.9 that was passed.
    EXPECT_EQ(m_Object->QueryComponent<AudioEchoFilter>()->m_Delay, 12u);
    EXPECT_EQ(echo->get_delay(), 12.0f);
    EXPECT_EQ(Sent<AudioEchoFilter>(0), 12.0f);
    // A negative delay stops at 0 and does not wrap to a huge unsigned count. The setter applies
    // no lower limit of 10; that comes only with the consistency check.
    echo->set_delay(-5.0f);
    EXPECT_EQ(m_Object->QueryComponent<AudioEchoFilter>()->m_Delay, 0u);
    m_Object->QueryComponent<AudioEchoFilter>()->CheckConsistency();
    EXPECT_EQ(echo->get_delay(), 10.0f);

    auto* lowPass = Wrapper<TE::AudioLowPassFilter, AudioLowPassFilter>();
    struct Cutoff
    {
        float set;
        float read;
    } cutoffs[] = {{22000.0f, 22000.0f}, {5.0f, 10.0f}, {1000.0f, 1000.0f}};
    // Unlike the echo delay, the cutoff is limited without a consistency check: 5 reads back as 10
    // straight after the set. The tolerance of 0.01 allows for rounding on the way to the
    // normalised level and back.
    for (const Cutoff& c : cutoffs)
    {
        lowPass->set_cutoffFrequency(c.set);
        EXPECT_NEAR(lowPass->get_cutoffFrequency(), c.read, 0.01f) << c.set;
    }

    auto* reverb = Wrapper<TE::AudioReverbFilter, AudioReverbFilter>();
    reverb->set_reverbPreset(static_cast<TE::AudioReverbPreset>(1));
    EXPECT_EQ(reverb->get_reverbPreset(), static_cast<TE::AudioReverbPreset>(1));
    // While preset 1 is selected it owns the room value: -5000 is overwritten and -1000 is read
    // back.
    reverb->set_room(-5000.0f);
    EXPECT_EQ(reverb->get_room(), -1000.0f) << "the preset writes its room again";
    // The dry level is not overwritten by the preset, so -300 stays and reaches the effect as
    // parameter 0.
    reverb->set_dryLevel(-300.0f);
    EXPECT_EQ(reverb->get_dryLevel(), -300.0f);
    EXPECT_EQ(Sent<AudioReverbFilter>(0), -300.0f);
    // Under User the fields belong to the script, so the same -5000 that was overwritten above now
    // stays and is sent as parameter 1.
    reverb->set_reverbPreset(TE::AudioReverbPreset::User);
    reverb->set_room(-5000.0f);
    EXPECT_EQ(reverb->get_room(), -5000.0f);
    EXPECT_EQ(Sent<AudioReverbFilter>(1), -5000.0f);
}
